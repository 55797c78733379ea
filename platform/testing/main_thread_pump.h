#pragma once
// Drains the main-thread queue until a condition holds or the time is up, as
// the runtime's frames would.
#include <chrono>
#include <functional>

namespace cv::testing {

bool PumpMainThreadUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace cv::testing
