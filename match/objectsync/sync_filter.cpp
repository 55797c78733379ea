/*
 * Builds relay filters and converts them to bytes and back. OnSerialize serves both directions
 * with one sequence of calls, so writer and reader keep the same layout. The flags are worked out
 * from the current fields, replaced by the stream's values when reading, and then decide which
 * parts follow.
 */
#include "match/objectsync/sync_filter.h"

#include <utility>

namespace cv {

SyncFilter::SyncFilter(PeerList include, PeerList exclude)
    : includePeers(std::move(include)), excludePeers(std::move(exclude)) {}

SyncFilter::SyncFilter(std::uint64_t bitmask_, PeerList include, PeerList exclude)
    : bitmask(bitmask_), includePeers(std::move(include)), excludePeers(std::move(exclude)) {}

SyncFilter::SyncFilter(std::uint64_t bitmask_, std::optional<Vector3> point_, float radius_, PeerList include,
                       PeerList exclude)
    : bitmask(bitmask_), point(point_), radius(radius_), includePeers(std::move(include)),
      excludePeers(std::move(exclude)) {}

// The default bitmask is 0, which IsServerOnly takes as reaching nobody, so a filter by point
// alone has to set all bits.
SyncFilter::SyncFilter(std::optional<Vector3> point_, float radius_, PeerList include, PeerList exclude)
    : bitmask(AllBits), point(point_), radius(radius_), includePeers(std::move(include)),
      excludePeers(std::move(exclude)) {}

const SyncFilter& SyncFilter::ServerOnly() {
  static const SyncFilter serverOnly(0, std::nullopt, std::nullopt);
  return serverOnly;
}

void SyncFilter::OnSerialize(Scheme& scheme) {
  bool hasBitmask = bitmask != AllBits;
  bool hasPoint = point.has_value();
  bool hasInclude = includePeers && !includePeers->empty();
  bool hasExclude = excludePeers && !excludePeers->empty();
  scheme.Set(hasBitmask);
  scheme.Set(hasPoint);
  scheme.Set(hasInclude);
  scheme.Set(hasExclude);
  // An omitted bitmask has to be set to all bits on reading, since a newly made filter holds 0.
  if (hasBitmask) scheme.SetCompressed(bitmask);
  else if (scheme.IsReading()) bitmask = AllBits;
  if (hasPoint) {
    // When reading, the flag came from the stream, so the point may still be empty and needs
    // storage before its floats arrive.
    if (scheme.IsReading()) point.emplace();
    scheme.Set([&](SchemeWriter& w) { w.Write(point->x), w.Write(point->y), w.Write(point->z); },
               [&](SchemeReader& r) { point->x = r.ReadFloat(), point->y = r.ReadFloat(), point->z = r.ReadFloat(); });
    scheme.Set(radius);
  } else if (scheme.IsReading()) {
    point.reset();
  }
  const auto peers = [&](bool present, PeerList& list) {
    if (!present) return;
    if (scheme.IsReading()) list.emplace();
    scheme.Set(*list, [&](Scheme::Slot<std::uint64_t>& slot) { scheme.SetCompressed(slot.Value); });
  };
  peers(hasInclude, includePeers);
  peers(hasExclude, excludePeers);
}

}  // namespace cv
