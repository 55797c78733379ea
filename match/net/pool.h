#pragma once
// One process-wide free list per type: Get hands out the most recently
// returned instance (or a new one), Return keeps any instance it is given.
// It never shrinks and never resets what it keeps: the taker initialises.
// Main thread only, like everything that uses it.
#include <memory>
#include <vector>

namespace cv {

template <typename T>
class Pool {
 public:
  static std::unique_ptr<T> Get() {
    auto& spare = Spare();
    if (spare.empty()) return std::make_unique<T>();
    std::unique_ptr<T> item = std::move(spare.back());
    spare.pop_back();
    return item;
  }

  static void Return(std::unique_ptr<T> item) {
    if (item) Spare().push_back(std::move(item));
  }

  static std::size_t SpareCount() { return Spare().size(); }

 private:
  // Never destroyed: owners with static lifetime may still return at exit.
  static std::vector<std::unique_ptr<T>>& Spare() {
    static auto* spare = new std::vector<std::unique_ptr<T>>();
    return *spare;
  }
};

}  // namespace cv
