#pragma once
// The decal card: the shared item card with the decal's bonus ("5%
// Firepower") and, once owned, the time left before it expires. Past the
// expiry the countdown reads zero and stops.
#include <string>

#include "combat/data/aircraft_attributes.h"
#include "menus/aircraft/aircraft_item.h"
#include "platform/math/color.h"
#include "platform/text/date_time.h"

namespace cv {

class DecalItem final : public AircraftItem {
 public:
  Ref<GameObject> remainingTimeRegion;
  Ref<Text> remainingTimeText;
  Ref<Text> bonusLabelText;
  Color clockColor = Color(1.0f, 0.85f, 0.3f, 1.0f);
  DateTime expirationTime;

  void SetupDecalItem(const std::string& id, const std::string& itemName, const UpgradeIncrement& bonus,
                      bool isSelected, bool showBadge, DateTime expiration, bool isApplied, bool isOwned,
                      SpritePtr sprite);
  void RefreshDecalItem(bool isLocked, bool isSelected, bool isOwned, bool isApplied, bool showBadge,
                        DateTime expiration);
  // "{0}% {1}" for the first positive of attack, speed, manoeuvrability and
  // durability; empty when none is.
  static std::string BuildBonusLabel(const UpgradeIncrement& bonus);

  static DecalItem* AddDecalCard(const std::string& name, Transform* parent, Vector2 position, Vector2 size);

 protected:
  void FixedUpdate() override;

 private:
  void ShowRemainingTime(bool owned);
  void UpdateRemainingTime();
  bool countdownEnded_ = false;
};

}  // namespace cv
