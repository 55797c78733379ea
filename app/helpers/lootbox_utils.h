#pragma once
// Store product ids of lootbox qualities: "lootbox." + the quality id in lower case.
#include <string>
#include <string_view>

#include "app/model/metagame_records.h"

namespace cv {

class LootboxUtils {
 public:
  // The quality named by the second "."-separated part, ignoring case.
  // Throws std::invalid_argument without a second part or for an unknown quality.
  static const LootboxQuality& QualityFromProductId(std::string_view productId);
  static std::string ProductIdFromQualityId(std::string_view qualityId);
};

}  // namespace cv
