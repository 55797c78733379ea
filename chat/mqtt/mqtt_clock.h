#pragma once
// The clock the library's timers read (connect time, keep-alive, resends);
// tests give a manual one.
#include <chrono>
#include <cstdint>
#include <memory>

namespace cv::mqtt {

class MqttClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~MqttClock() = default;
  virtual TimePoint Now() const = 0;
  // The time as a packet's timestamp: 100-nanosecond ticks.
  std::int64_t NowTicks() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Now().time_since_epoch()).count() / 100;
  }
};

class SystemMqttClock final : public MqttClock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
};

inline std::shared_ptr<MqttClock> DefaultMqttClock() {
  static const auto clock = std::make_shared<SystemMqttClock>();
  return clock;
}

}  // namespace cv::mqtt
