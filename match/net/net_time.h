#pragma once
// The process-wide match time: the wall clock, the current tick and match
// time (written by the Clock), and the round trip and clock offset to the
// match server (written by the ping controller). Main thread only.
#include <cstdint>
#include <functional>

namespace cv {

struct NetTime {
  // Wall-clock milliseconds since the Unix epoch, read anew on every call.
  static std::int64_t UnixTime();

  static inline std::int32_t tick = 0;   // ticks since the clock's start
  static inline float time = 0.0f;       // seconds since the clock's start
  static inline float rtt = 0.0f;        // ms, mean of the last round trips
  static inline float rttSd = 0.0f;      // ms, their population deviation
  static inline std::int64_t skew = 0;   // ms the server's clock is ahead of ours

  static void Reset() {
    tick = 0;
    time = 0.0f;
    rtt = 0.0f;
    rttSd = 0.0f;
    skew = 0;
  }

  // Replaces the wall clock (tests, replays); an empty function restores it.
  static void SetUnixTimeSource(std::function<std::int64_t()> source);
};

}  // namespace cv
