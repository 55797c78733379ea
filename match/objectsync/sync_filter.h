#pragma once
// Which clients a relayed packet reaches: context groups (a bitmask), an
// optional point with a radius, and peers always included or excluded.
//
// Encoding, in order:
//   flags      has-bitmask (bitmask not all bits), has-point, has-include,
//              has-exclude: four bits of one flags byte
//   bitmask    unsigned VLQ, when has-bitmask (absent reads as all bits)
//   point      three floats, then the radius as a float, when has-point
//   include    VLQ count, then each peer id as an unsigned VLQ, when has-include
//   exclude    the same, when has-exclude
// So a filter of all bits and nothing else is one byte, 00; bitmask 0 alone
// is 01 00.
#include <cstdint>
#include <optional>
#include <vector>

#include "match/schema/scheme.h"
#include "platform/math/vector3.h"

namespace cv {

class SyncFilter {
 public:
  static constexpr std::uint64_t AllBits = ~std::uint64_t{0};
  using PeerList = std::optional<std::vector<std::uint64_t>>;

  SyncFilter() = default;
  SyncFilter(PeerList include, PeerList exclude);
  SyncFilter(std::uint64_t bitmask, PeerList include, PeerList exclude);
  SyncFilter(std::uint64_t bitmask, std::optional<Vector3> point, float radius, PeerList include, PeerList exclude);
  SyncFilter(std::optional<Vector3> point, float radius, PeerList include, PeerList exclude);

  // Bitmask 0, no lists: reaches no client.
  static const SyncFilter& ServerOnly();
  bool IsServerOnly() const { return bitmask == 0 && (!includePeers || includePeers->empty()); }

  void OnSerialize(Scheme& scheme);

  std::uint64_t bitmask = 0;
  std::optional<Vector3> point;
  float radius = 0.0f;
  PeerList includePeers = std::vector<std::uint64_t>{};
  PeerList excludePeers = std::vector<std::uint64_t>{};
};

}  // namespace cv
