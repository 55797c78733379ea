#pragma once
// The id of a synchronised object: the peer that created it and that peer's
// running number. On the wire both are unsigned VLQs: (3, 300) is 03 AC 02.
#include <cstdint>
#include <functional>

#include "match/schema/scheme.h"

namespace cv {

class Uid {
 public:
  Uid() = default;  // (0, 0), as a new id read from the wire starts
  Uid(std::uint64_t ownerPeerId, std::uint64_t serial) : _ownerPeerId(ownerPeerId), _serial(serial) {}

  std::uint64_t OwnerPeerId() const { return _ownerPeerId; }
  std::uint64_t Serial() const { return _serial; }

  void OnSerialize(Scheme& scheme) {
    scheme.SetCompressed(_ownerPeerId);
    scheme.SetCompressed(_serial);
  }

  friend bool operator==(const Uid& a, const Uid& b) {
    return a._ownerPeerId == b._ownerPeerId && a._serial == b._serial;
  }

  // hash(owner) x 397 XOR hash(serial), in 32-bit arithmetic, where a 64-bit
  // value's hash is its two halves XORed: every peer computes the same.
  std::int32_t GetHashCode() const {
    const std::uint32_t owner = HashOf(_ownerPeerId);
    const std::uint32_t serial = HashOf(_serial);
    return static_cast<std::int32_t>((owner * 397u) ^ serial);
  }

  template <typename T>
  class Reference;

 private:
  static std::uint32_t HashOf(std::uint64_t v) {
    return static_cast<std::uint32_t>(v) ^ static_cast<std::uint32_t>(v >> 32);
  }

  std::uint64_t _ownerPeerId = 0;
  std::uint64_t _serial = 0;
};

}  // namespace cv

template <>
struct std::hash<cv::Uid> {
  std::size_t operator()(const cv::Uid& uid) const { return static_cast<std::uint32_t>(uid.GetHashCode()); }
};
