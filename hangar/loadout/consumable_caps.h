#pragma once
// How many of one consumable a match takes at most: the missile and flare
// settings for their categories, the enhancement's own record otherwise.
// Amounts shown as "taken into the match" are capped by it.
#include <cstdint>
#include <string>

#include "metagame/data/item_data.h"

namespace cv {

class RemoteConfigCollection;

struct ConsumableCaps {
  // 0 when the settings lack the category or the enhancement.
  static std::int32_t MaxPerMatch(const RemoteConfigCollection* configs, ConsumableType type,
                                  const std::string& itemId);
};

}  // namespace cv
