#pragma once
// The full-screen lootbox opening: a tap anywhere, the chest ceremony and
// the prize ceremony, and the pictures of the two currencies.
#include <cstdint>
#include <string>

#include "app/ui/view.h"
#include "hangar/lootbox/lootbox_opening_ceremony.h"
#include "hangar/lootbox/lootbox_reward_ceremony.h"
#include "platform/core/event.h"
#include "platform/render/sprite.h"
#include "platform/ui/canvas.h"
#include "platform/ui/selectable.h"

namespace cv {

struct Consumable;

class LootboxOpeningView final : public RegularView {
 public:
  static constexpr const char* TemplateName = "LootboxOpeningView";

  Ref<Button> screenButton;
  Ref<LootboxOpeningCeremony> openingCeremony;
  Ref<LootboxRewardCeremony> rewardCeremony;
  SpritePtr hardCurrencySprite;
  SpritePtr softCurrencySprite;
  // Hidden whenever the view is enabled; the timelines show what they need.
  Ref<GameObject> currencyCanvas, consumableCanvas, resumeCanvas, itemsRemainingPanel, tapToContinueText,
      hardCurrencyResumePanel, softCurrencyResumePanel;
  Ref<CanvasGroup> containerCanvas;

  // Set when the lid starts to open.
  bool OpeningStarted = false;
  Event<> OnScreenTap;

  LootboxOpeningCeremony* OpeningCeremony() const { return openingCeremony.Get(); }
  LootboxRewardCeremony* RewardCeremony() const { return rewardCeremony.Get(); }

  // Missiles and countermeasures are epic, the rest rare.
  void ShowConsumable(const Consumable& consumable, std::int32_t amount);
  // "soft" shows coins, any other type diamonds.
  void ShowCurrency(const std::string& type, std::int64_t amount);
  void ShowSummary();
  void HandleTap() { OnScreenTap.Raise(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  EventToken tapToken_ = 0;
};

void RegisterLootboxOpeningViewTemplate();

}  // namespace cv
