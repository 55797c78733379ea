#pragma once
// The attention markers of the menus and the view contract the badge system
// drives.
#include <cstdint>
#include <limits>
#include <string>

namespace cv {

enum class BadgeType : std::int32_t {
  None = 0,
  StoreOffers = 1,
  StoreFreeItem = 2,
  BetterAircraftAvailable = 3,
  UpgradeAvailable = 4,
  LootboxAvailable = 5,
  TotalUnseenChatMessages = 6,
  GlobalUnseenChatMessages = 7,
  RegionalUnseenChatMessages = 8,
  ClanUnseenChatMessages = 9,
  QuestsClaimable = 10,
  NewQuests = 11,
  ClanAvailable = 12,
};

// Asks for attention without a number: views show "!" for it.
inline constexpr std::int32_t BadgeAttention = std::numeric_limits<std::int32_t>::max();

class IBadgeView {
 public:
  virtual ~IBadgeView() = default;
  virtual BadgeType Type() const = 0;
  // 0 or less hides the badge.
  virtual void SetBadgeNumber(std::int32_t amount) = 0;
  // The scene-object name, for the error about an untyped view.
  virtual std::string BadgeName() const = 0;
};

}  // namespace cv
