#pragma once
// Seedable pseudo-random numbers (xorshift128). `RandomSource` is an instance
// for deterministic users (bots, tests); `Random` is the process-wide source,
// seeded from the system at start, for main-thread game code.
#include <cstdint>

namespace cv {

class RandomSource {
 public:
  explicit RandomSource(std::uint32_t seed = 0) { InitState(seed); }
  void InitState(std::uint32_t seed);

  std::uint32_t NextUInt();
  // [min, maxExclusive); min when the two are equal; for max < min a value in (max, min].
  int Range(int min, int maxExclusive);
  // [min, max], both ends included.
  float Range(float min, float max);
  // [0, 1], both ends included.
  float value();

  struct State {
    std::uint32_t s0, s1, s2, s3;
  };
  State state() const { return state_; }
  void SetState(State s) { state_ = s; }

 private:
  State state_{};
};

class Random {
 public:
  static void InitState(std::uint32_t seed) { Source().InitState(seed); }
  static int Range(int min, int maxExclusive) { return Source().Range(min, maxExclusive); }
  static float Range(float min, float max) { return Source().Range(min, max); }
  static float value() { return Source().value(); }
  static RandomSource::State state() { return Source().state(); }
  static void SetState(RandomSource::State s) { Source().SetState(s); }
  static RandomSource& Source();
};

}  // namespace cv
