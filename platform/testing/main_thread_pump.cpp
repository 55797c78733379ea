/*
 * Runs queued main-thread work on the calling thread, polling about every millisecond; the
 * condition is tested after each drain, so even a zero timeout gets one try.
 */
#include "platform/testing/main_thread_pump.h"

#include <thread>

#include "platform/core/main_thread_queue.h"

namespace cv::testing {

bool PumpMainThreadUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    MainThreadQueue::Instance().Drain();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace cv::testing
