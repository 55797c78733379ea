/*
 * Keeps four 32-bit words of state and draws integers and floats from the same stream, so equal
 * seeds give equal results only when the calls come in the same order.
 */
#include "platform/core/random.h"

#include <random>

namespace cv {

void RandomSource::InitState(std::uint32_t seed) {
  state_.s0 = seed;
  // Even seed 0 gives s1 = 1 here, so seeding never leaves all four words zero, a state from which
  // xorshift yields only zeros.
  state_.s1 = state_.s0 * 1812433253u + 1u;
  state_.s2 = state_.s1 * 1812433253u + 1u;
  state_.s3 = state_.s2 * 1812433253u + 1u;
}

std::uint32_t RandomSource::NextUInt() {
  std::uint32_t t = state_.s0 ^ (state_.s0 << 11);
  state_.s0 = state_.s1;
  state_.s1 = state_.s2;
  state_.s2 = state_.s3;
  state_.s3 = state_.s3 ^ (state_.s3 >> 19) ^ t ^ (t >> 8);
  return state_.s3;
}

int RandomSource::Range(int min, int maxExclusive) {
  // Equal bounds return before any draw: the stream stays put and no modulo by zero occurs.
  if (min == maxExclusive) return min;
  if (min < maxExclusive) {
    auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - min);
    return static_cast<int>(min + static_cast<std::int64_t>(NextUInt() % span));
  }
  auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(min) - maxExclusive);
  return static_cast<int>(min - static_cast<std::int64_t>(NextUInt() % span));
}

float RandomSource::value() { return static_cast<float>(NextUInt() & 0x7FFFFFu) / 8388607.0f; }

float RandomSource::Range(float min, float max) {
  float t = value();
  return min + (max - min) * t;
}

RandomSource& Random::Source() {
  static RandomSource source(std::random_device{}());
  return source;
}

}  // namespace cv
