#pragma once
// The four action areas of the lootbox popup, one per state, of which the
// popup shows exactly one. Each binds its buttons when it is created; a
// click raises the area's event.
#include <cstdint>
#include <functional>
#include <utility>

#include "combat/data/purchase_info.h"
#include "platform/core/event.h"
#include "platform/math/color.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/text/time_span.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class LootboxContextButtons : public Component {
 public:
  virtual void SetBlocked(bool blocked) = 0;
};

class PurchaseContextButtons final : public LootboxContextButtons {
 public:
  Ref<Button> purchaseButton;
  Ref<Text> priceText;
  Event<> PurchaseButtonClicked;

  // The price at the player's tier, in diamonds when it names any.
  void SetupPrice(const Price& price, std::int32_t playerTier);
  void SetBlocked(bool blocked) override;

 protected:
  void Awake() override;
};

class LockedContextButtons final : public LootboxContextButtons {
 public:
  Ref<Button> openNowButton;
  Ref<Button> unlockButton;
  Ref<Text> openNowCostText;
  Ref<Text> unlockText;
  Ref<Text> deliveryDurationText;
  Color unlockEnabledTextColor = Color::white();
  Color unlockDisabledTextColor{0.5f, 0.5f, 0.5f, 1.0f};
  Event<> UnlockButtonClicked;
  Event<> OpenNowButtonClicked;

  void UpdateDeliveryDuration(TimeSpan totalTime);
  void SetOpenNowCost(std::int64_t cost);
  void SetUnlockable(bool unlockable);
  // Unblocking leaves the unlock button off while another chest unlocks.
  void SetBlocked(bool blocked) override;

 protected:
  void Awake() override;

 private:
  bool unlockable_ = true;
  // A redraw while a request runs keeps the unlock button off.
  bool blocked_ = false;
};

class PendingDeliveryContextButtons final : public LootboxContextButtons {
 public:
  // Time remaining and the skip cost in diamonds.
  using DeliveryInfoFunc = std::function<std::pair<TimeSpan, std::int64_t>()>;

  Ref<Text> timeRemainingText;
  Ref<Text> speedUpCost;
  Ref<Button> speedUpButton;
  Color clockColor{1.0f, 0.85f, 0.3f, 1.0f};
  // Polled every physics step while set.
  DeliveryInfoFunc DeliveryInfo;
  Event<> SpeedUpButtonClicked;

  void UpdateDeliveryInfo(TimeSpan timeRemaining, std::int64_t skipDeliveryCost);
  void SetBlocked(bool blocked) override;

 protected:
  void Awake() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  EventToken speedUpToken_ = 0;
};

class UnlockedContextButtons final : public LootboxContextButtons {
 public:
  Ref<Button> openButton;
  Event<> OpenButtonClicked;

  void SetBlocked(bool blocked) override;

 protected:
  void Awake() override;
};

}  // namespace cv
