#pragma once
// The enhancement catalogue: one record per enhancement consumable, with its
// match effect (whole-second effect and cool-down times, the modifier the
// enhancement system applies) and its price. The match and the client read
// the same records.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/config/remote_config.h"
#include "combat/data/purchase_info.h"

namespace cv {

enum class EnhancementType : std::int32_t { Attack = 0, Defense = 1, Heal = 2 };

// "Attack", "Defense", "Heal" after the first letter is upper-cased; none otherwise.
std::optional<EnhancementType> ParseEnhancementType(std::string_view type);

struct Enhancement {
  std::string ConsumableId;
  std::int64_t EffectTime = 0;    // seconds
  std::int64_t CooldownTime = 0;  // seconds after the effect ends
  float Modifier = 1.0f;
  std::string Type;  // "attack", "defense", "heal" (any first-letter case)
  std::int32_t MaxPerMatch = 0;
  cv::PurchaseInfo PurchaseInfo{};

  // The kind named by Type; none when it names no kind.
  std::optional<cv::EnhancementType> GetEnhancementType() const { return ParseEnhancementType(Type); }
  // A loaded record always names a kind (checked when it loads); an authored
  // one that does not reads as Attack.
  cv::EnhancementType EnhancementType() const { return GetEnhancementType().value_or(EnhancementType::Attack); }
};

void from_json(const OrderedJson& j, Enhancement& e);

class EnhancementData : public RemoteConfigurableData<std::vector<Enhancement>> {
 public:
  explicit EnhancementData(std::string configKey = "Enhancements", std::vector<Enhancement> authored = {})
      : RemoteConfigurableData(std::move(configKey), std::move(authored)) {}
  const std::vector<Enhancement>& EnhancementsList() const { return RemoteConfig(); }
  // The first record whose ConsumableId equals id; none when there is none.
  const Enhancement* GetEnhancementById(std::string_view id) const;

  // A Type that names no kind fails the whole list (Json::exception, the
  // previous list kept), so a match never meets one.
  void LoadJson(const OrderedJson& token) override;
};

}  // namespace cv
