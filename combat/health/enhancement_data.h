#pragma once
// The enhancement catalogue as a match reads it: one record per enhancement
// consumable, with whole-second effect and cool-down times. The metagame owns
// the full catalogue (prices, icons); these are the fields a jet needs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/data_asset.h"

namespace cv {

enum class EnhancementType : std::int32_t { Attack = 0, Defense = 1, Heal = 2 };

struct Enhancement {
  std::string ConsumableId;
  std::int64_t EffectTime = 0;    // seconds
  std::int64_t CooldownTime = 0;  // seconds after the effect ends
  float Modifier = 1.0f;
  std::string Type;  // "attack", "defense", "heal" (any first-letter case)
  std::int32_t MaxPerMatch = 0;

  // The kind named by Type; none when it names no kind.
  std::optional<cv::EnhancementType> GetEnhancementType() const;

  CV_JSON_RECORD(Enhancement, ConsumableId, EffectTime, CooldownTime, Modifier, Type, MaxPerMatch)
};

// "Attack", "Defense", "Heal" after the first letter is upper-cased; none otherwise.
std::optional<EnhancementType> ParseEnhancementType(std::string_view type);

struct EnhancementData : DataAsset {
  std::vector<Enhancement> enhancements;

  // The first record whose ConsumableId equals id; none when there is none.
  const Enhancement* GetEnhancementById(std::string_view id) const;

  CV_DATA_FIELDS(enhancements)
};

}  // namespace cv
