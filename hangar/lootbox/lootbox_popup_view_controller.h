#pragma once
// The lootbox popup: one chest and the action of its state.
//
//   Purchase --buy--> opening screen --dismissed--> popup closed
//   Locked --unlock--> PendingDelivery --ready (cache event)--> Unlocked
//   Locked --open now--> opening screen;  PendingDelivery --speed up--> opening screen
//   Unlocked --open--> opening screen;    any --close or backdrop--> CloseView
//
// Every price is computed once, when its button is tapped: that number is
// confirmed (above the configured threshold), sent and charged. While a
// request runs the action buttons are blocked; every answer unblocks them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/factory/view_controller_factory.h"
#include "app/model/metagame_caches.h"
#include "app/model/metagame_config_collection.h"
#include "app/model/metagame_requestors.h"
#include "app/ui/popups/lootbox_popup.h"
#include "app/ui/view_controller_implementation.h"
#include "hangar/lootbox/lootbox_popup_view.h"
#include "platform/core/routine.h"

namespace protos {
class Rewards;
}  // namespace protos

namespace cv {

class LootboxCollection;

class LootboxPopupViewController final : public ViewControllerImplementation<LootboxPopupView>,
                                         public ILootboxPopupViewController {
 public:
  enum class State { None, Purchase, Locked, PendingDelivery, Unlocked };

  static constexpr float CloseSeconds = 0.5f;
  static constexpr float InstantCloseSeconds = 0.01f;

  LootboxPopupViewController(const LootboxPopupView* viewTemplate, const LootboxCollection* lootboxCollection,
                             MetagameCacheCollection cacheCollection, MetagameRequestorCollection requestorCollection,
                             MetagameConfigCollection* configCollection, ViewControllerFactory* vcFactory);

  // Raised after a chest was opened at once for diamonds (open now, speed up).
  Event<> OnInstantPurchase;

  void SetupPurchase(const LootboxQuality& quality) override;
  void Setup(const MetagameLootbox& lootbox);

  void CloseView();
  void CloseViewInstant();
  void UpdateDeliveryState();
  void OnDeliveryReadyHandler(const std::string& itemId);
  void SetupLocked(const MetagameLootbox& lootbox);
  void SetupUnlocked(const MetagameLootbox& lootbox);
  void SetupPendingDelivery(const MetagameLootbox& lootbox, const MetagamePendingDelivery& delivery);

  void HandlePurchaseLootbox();
  void HandleUnlock();
  void HandleOpenNow();
  void HandleSkipDelivery();
  void HandleOpen();
  void InstantOpenLootbox(std::int64_t cost);
  void PresentOpeningVc(const protos::Rewards& rewards, std::function<void()> onComplete);
  void HandleConfirmPurchase(const std::string& itemName, const PurchaseInfo& purchaseInfo,
                             std::function<void()> onConfirm);
  Routine WaitUntilConfirmDismissed(std::function<void()> action);

  State state() const { return state_; }
  const LootboxQuality* currentQuality() const { return currentQuality_; }

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  const Lootbox* DisplayData() const;
  const LootboxRewardsConfig* RewardsConfig() const;
  std::int64_t SkipCost(TimeSpan remaining) const;
  std::string ItemName() const;
  // Binds `handler` to `event`, dropping an earlier binding of the same handler.
  void Bind(Event<>& event, const char* name, void (LootboxPopupViewController::*handler)());
  void Unbind(Event<>& event, const char* name);
  RequestorFailure PurchaseFailure();
  void HandlePurchaseError(const std::string& code);
  void Close(float seconds);

  const LootboxCollection* lootboxCollection_;
  MetagameCacheCollection caches_;
  MetagameRequestorCollection requestors_;
  MetagameConfigCollection* configs_;
  ViewControllerFactory* vcFactory_;
  const LootboxQuality* currentQuality_ = nullptr;
  // The chest shown; none in the Purchase state.
  std::optional<MetagameLootbox> currentLootbox_;
  State state_ = State::None;
  EventToken deliveryReadyToken_ = 0;
  bool closing_ = false;
};

}  // namespace cv
