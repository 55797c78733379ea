#pragma once
// Map fields in wire order.
//
// google::protobuf::Map keeps no insertion order, yet some readers show map
// entries in the order the backend sent them (the consumables of a Rewards,
// revealed one by one). These functions walk the raw bytes instead:
//
//   record    := tag payload            tag = varint(number << 3 | wire type)
//   payload   := varint                 wire type 0
//              | 8 bytes                wire type 1
//              | varint(length) bytes   wire type 2
//              | 4 bytes                wire type 5
//   map entry := wire type 2 record of the map's number, holding the key as
//                field 1 and the value as field 2
//
// A key takes the place where it first occurs; a later entry with the same
// key keeps that place (the decoded message holds the later value). An entry
// without a key has the empty key. Records of a path's number with another
// wire type are unknown fields to the runtime and are skipped here too.
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <google/protobuf/map.h>

namespace cv {

// The payloads of the length-delimited records of `fieldNumber` at the top
// level of `message`, in wire order; nullopt when the bytes do not form
// records.
std::optional<std::vector<std::string_view>> WireRecords(std::string_view message, int fieldNumber);

// The keys of a string-keyed map field in wire order. Every number of `path`
// but the last names a singular message field (its records merge, so their
// entries join in order); the last names the map. Use WireRecords first to
// reach an element of a repeated field. nullopt when the bytes walked are
// malformed.
std::optional<std::vector<std::string>> MapKeysInWireOrder(std::string_view message,
                                                           std::span<const int> path);
inline std::optional<std::vector<std::string>> MapKeysInWireOrder(std::string_view message,
                                                                  std::initializer_list<int> path) {
  return MapKeysInWireOrder(message, std::span<const int>(path.begin(), path.size()));
}

// The entries of a decoded map ordered by `keys` (from MapKeysInWireOrder).
// Keys the map lacks are skipped; entries the list lacks follow, by key.
template <typename Value>
std::vector<std::pair<std::string, Value>> InWireOrder(const google::protobuf::Map<std::string, Value>& map,
                                                       std::span<const std::string> keys) {
  std::vector<std::pair<std::string, Value>> ordered;
  ordered.reserve(map.size());
  for (const std::string& key : keys) {
    auto it = map.find(key);
    if (it == map.end()) continue;
    bool seen = std::any_of(ordered.begin(), ordered.end(), [&](const auto& e) { return e.first == key; });
    if (!seen) ordered.emplace_back(it->first, it->second);
  }
  std::vector<std::pair<std::string, Value>> rest;
  for (const auto& [key, value] : map) {
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) rest.emplace_back(key, value);
  }
  std::sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  ordered.insert(ordered.end(), rest.begin(), rest.end());
  return ordered;
}

}  // namespace cv
