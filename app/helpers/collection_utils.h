/*
 * Small templates that copy keys or a key and value out of map-like containers.
 */
#pragma once
#include <utility>
#include <vector>

namespace cv {

class CollectionUtils {
 public:
  // The keys in the map's enumeration order.
  template <typename Map>
  static std::vector<typename Map::key_type> GetKeysListFormDict(const Map& dict) {
    std::vector<typename Map::key_type> keys;
    keys.reserve(dict.size());
    for (const auto& entry : dict) keys.push_back(entry.first);
    return keys;
  }
  template <typename K, typename V>
  static void Deconstruct(const std::pair<const K, V>& pair, K& key, V& value) {
    // Both halves are copied, so the outputs stay usable after the map entry is gone.
    key = pair.first;
    value = pair.second;
  }
};

}  // namespace cv
