#pragma once
// The game's shared constants: the upgrade part names the jets and the
// catalogues use, the fixed consumable ids, and the remotely configured
// values the client reads (the purchase confirmation thresholds, the
// reconnect delay). One record for the match side and the client alike.
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/config/remote_config.h"

namespace cv {

struct ConstantsConfig {
  std::int64_t MinSoftValueToConfirmPurchase = 0;
  std::int64_t MinHardValueToConfirmPurchase = 0;
  std::int32_t ForceReconnectSeconds = 0;
};
void from_json(const OrderedJson& j, ConstantsConfig& c);

class ConstantsData : public RemoteConfigurableData<ConstantsConfig> {
 public:
  // Upgrade part names.
  static constexpr std::string_view CockpitPart = "cockpit";
  static constexpr std::string_view FuselagePart = "fuselage";
  static constexpr std::string_view TurboPart = "turbo";
  static constexpr std::string_view WeaponsPart = "weapons";
  static constexpr std::string_view WingsPart = "wings";
  // Consumable ids of the four enhancements and of the standard missile.
  static constexpr std::string_view DoubleDamageEnhancement = "attack_double_damage";
  static constexpr std::string_view HalfDamageEnhancement = "defense_half_damage";
  static constexpr std::string_view SmallHealEnhancement = "heal_small";
  static constexpr std::string_view BigHealEnhancement = "heal_big";
  static constexpr std::string_view FixedConsumableMissile = "missile_default";

  explicit ConstantsData(std::string configKey = "Constants", ConstantsConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), authored) {}
  std::int64_t MinSoftValueToConfirmPurchase() const { return RemoteConfig().MinSoftValueToConfirmPurchase; }
  std::int64_t MinHardValueToConfirmPurchase() const { return RemoteConfig().MinHardValueToConfirmPurchase; }
  std::int32_t ForceReconnectSeconds() const { return RemoteConfig().ForceReconnectSeconds; }
};

}  // namespace cv
