/*
 * Declares a view that shows what it is told and reports taps, without deciding anything itself. A
 * controller picks the state through one of the longer Setup functions, subscribes to the area
 * events and answers OnClose by calling Hide.
 */
#pragma once
// The lootbox popup's display: the chest's name, picture and possible
// rewards, and the four action areas of which one is shown.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/model/metagame_records.h"
#include "app/ui/popups/lootbox_popup.h"
#include "app/ui/topbar/button_highlight.h"
#include "app/ui/view.h"
#include "hangar/lootbox/lootbox_context_buttons.h"
#include "hangar/lootbox/lootbox_reward_rows.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace cv {

struct Lootbox;
struct LootboxRewardsConfig;
struct Product;

class LootboxPopupView final : public RegularView {
 public:
  static constexpr const char* TemplateName = ILootboxPopupViewController::TemplateName;
  static constexpr float FadeSeconds = 0.5f;

  // Carries the fade. Without it Show skips the fade-in and Hide finishes at once.
  Ref<CanvasGroup> canvasGroup;
  Ref<Button> closeButton;
  Ref<Button> backdrop;
  Ref<Text> title;
  Ref<Image> boxImage;
  Ref<ChanceRewards> chanceRewards;
  Ref<CurrencyReward> goldReward;
  Ref<CurrencyReward> diamondReward;
  Ref<ItemRewards> itemRewards;
  Ref<PurchaseContextButtons> purchaseContextButtons;
  Ref<LockedContextButtons> lockedContextButtons;
  Ref<PendingDeliveryContextButtons> pendingDeliveryContextButtons;
  Ref<UnlockedContextButtons> unlockedContextButtons;
  Ref<ButtonHighlight> UnlockButtonHighlight;
  // Attached to the open button of the unlocked area, despite the different word in its name.
  Ref<ButtonHighlight> ClaimButtonHighlight;

  Event<> OnClose;
  // The action areas' own events.
  Event<>& PurchaseButtonClicked() { return purchaseContextButtons->PurchaseButtonClicked; }
  // These accessors dereference their area without a test, so the area must be assigned before
  // anyone subscribes.
  Event<>& UnlockButtonClicked() { return lockedContextButtons->UnlockButtonClicked; }
  Event<>& OpenNowButtonClicked() { return lockedContextButtons->OpenNowButtonClicked; }
  Event<>& SpeedUpButtonClicked() { return pendingDeliveryContextButtons->SpeedUpButtonClicked; }
  Event<>& OpenButtonClicked() { return unlockedContextButtons->OpenButtonClicked; }
  // Gives the pending area its source for time left and cost; pass null to take it away.
  void SetDeliveryInfo(PendingDeliveryContextButtons::DeliveryInfoFunc info);

  std::vector<std::string> OnboardingSteps() const override {
    return {"HighlightUnlockTutorialLootboxStep", "HighlightClaimTutorialLootboxStep"};
  }

  // Fades in over 0.5 s with every area unblocked.
  void Show();
  // Fades out over `duration`, hides the view, then runs onCompletion.
  void Hide(std::function<void()> onCompletion, float duration);
  void SetBlocked(bool blocked);

  // Does not choose an action area. Use one of the four functions below to get a complete state.
  void Setup(const Lootbox& box, const LootboxRewardsConfig& rewards);
  void SetupPurchase(const Lootbox& box, const LootboxRewardsConfig& rewards, const Product& product,
                     std::int32_t playerTier);
  void SetupLocked(const Lootbox& box, const LootboxRewardsConfig& rewards, TimeSpan deliveryDuration,
                   std::int64_t openNowCost, bool canUnlock);
  void SetupPendingDelivery(const Lootbox& box, const LootboxRewardsConfig& rewards,
                            const MetagamePendingDelivery& delivery, std::int64_t speedUpCost);
  void SetupUnlocked(const Lootbox& box, const LootboxRewardsConfig& rewards);

  // These four are steps of Setup. Each decides from the configuration alone whether its row is
  // visible.
  void SetupChanceRewards(const LootboxRewardsConfig& rewards);
  void SetupItemRewards(const LootboxRewardsConfig& rewards);
  void SetupDiamondReward(const LootboxRewardsConfig& rewards);
  void SetupGoldReward(const LootboxRewardsConfig& rewards);

  // Only announces the wish to close. The popup stays up until a listener calls Hide.
  void HandleCloseClicked() { OnClose.Raise(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Null hides the four areas.
  void ShowOnly(const LootboxContextButtons* area);

  // The fade started last, in either direction, kept so that Hide can stop it.
  Tween fade_;
  // Valid between OnEnable and OnDisable; 0 means no listener is held.
  EventToken closeToken_ = 0, backdropToken_ = 0;
};

void RegisterLootboxPopupViewTemplate();

}  // namespace cv
