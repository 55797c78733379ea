#pragma once
// A clock for the client's timers that moves only when a test moves it.
#include <chrono>
#include <mutex>

#include "chat/mqtt/mqtt_clock.h"

namespace cv::mqtt::testing {

class ManualMqttClock final : public MqttClock {
 public:
  TimePoint Now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void Advance(std::chrono::milliseconds by) {
    std::lock_guard lock(mutex_);
    now_ += by;
  }

 private:
  mutable std::mutex mutex_;
  TimePoint now_{std::chrono::hours(1000)};
};

}  // namespace cv::mqtt::testing
