#pragma once
// The id lookup of an authored catalogue, built in list order.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace cv {

// Throws std::invalid_argument for a repeated id.
template <typename T, typename IdOf>
std::unordered_map<std::string, std::size_t> IndexById(const std::vector<T>& items, IdOf idOf) {
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!index.emplace(idOf(items[i]), i).second)
      throw std::invalid_argument("An item with the same key has already been added. Key: " + idOf(items[i]));
  return index;
}

}  // namespace cv
