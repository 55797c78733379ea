#pragma once
// Awaitable waits for code on the main thread. Each runs at once up to its
// first wait that is not complete already, so a zero wait finishes before
// the call returns; later steps run on the main thread at a frame boundary.
// An error of the callback or the predicate ends the task with it.
#include <cstdint>
#include <functional>

#include "platform/core/task.h"

namespace cv {

class AsyncUtils {
 public:
  // Seconds become whole milliseconds, halves to the even neighbour.
  static std::int32_t ToMillis(float seconds);

  static Task<void> Delay(float delayInSecs);
  static Task<void> DelayAction(std::function<void()> callback, float delayInSecs);
  static Task<void> DelayActionMillis(std::function<void()> callback, std::int32_t delayInMillisecs);
  // Tests at once, then every `interval` ms until the predicate holds; no time limit.
  static Task<void> WaitUntil(std::function<bool()> predicate, std::int32_t interval);
};

}  // namespace cv
