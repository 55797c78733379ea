#pragma once
// Statistics over the most recent `capacity` values.
#include <cmath>
#include <cstdint>
#include <deque>

namespace cv {

class MovingWindow {
 public:
  explicit MovingWindow(std::int32_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

  void Add(float value) {
    if (static_cast<std::int32_t>(data_.size()) >= capacity_) data_.pop_front();
    data_.push_back(value);
  }
  std::int32_t Count() const { return static_cast<std::int32_t>(data_.size()); }
  std::int32_t Capacity() const { return capacity_; }

  // Only meaningful after an Add; 0 for an empty window.
  float Average() const {
    if (data_.empty()) return 0.0f;
    float sum = 0.0f;
    for (float v : data_) sum += v;
    return sum / static_cast<float>(data_.size());
  }
  // Population form: divided by the count, not count - 1.
  float StandardDeviation() const {
    if (data_.empty()) return 0.0f;
    const float mean = Average();
    float sum = 0.0f;
    for (float v : data_) sum += (v - mean) * (v - mean);
    return std::sqrt(sum / static_cast<float>(data_.size()));
  }

 private:
  std::deque<float> data_;
  std::int32_t capacity_;
};

}  // namespace cv
