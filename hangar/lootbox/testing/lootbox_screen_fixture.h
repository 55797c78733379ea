#pragma once
// Lootbox screen tests: the screen factory with the lootbox screens in its
// slots over in-memory caches, a catalogue of the placeholder chests and of
// three consumables, a Gold chest of 3 hours' unlock sold for 50 diamonds
// (+5 a tier) with a skip cost of 1 diamond per 100 s, and requestors that
// hold each answer until the test gives it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/factory/view_controller_factory.h"
#include "app/model/in_memory_caches.h"
#include "app/model/in_memory_chat_client.h"
#include "app/model/lootbox_collection.h"
#include "app/model/metagame_config_collection.h"
#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/manual_main_thread.h"
#include "app/testing/screen_test_fixture.h"
#include "shell/text/localization.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "metagame/data/item_data.h"
#include "metagame/data/metagame_catalogues.h"
#include "rewards.pb.h"

namespace cv {

// Purchases and lootbox calls, recorded as text and answered by the test.
// Unlocking acts on the pending-deliveries cache as the real requestor does:
// refused ("CV-500", nothing sent) while a lootbox delivery exists, else the
// delivery starts at once with the quality's duration.
class ScriptedLootboxRequestors final : public IMetagamePurchaseRequestor, public IMetagameLootboxRequestor {
 public:
  ScriptedLootboxRequestors(std::shared_ptr<InMemoryPendingDeliveriesCache> deliveries,
                            std::shared_ptr<InMemoryLootboxCache> lootboxes, const LootboxData* lootboxData)
      : deliveries_(std::move(deliveries)), lootboxes_(std::move(lootboxes)), lootboxData_(lootboxData) {}

  void DirectPurchase(const std::string& productId, RequestorSuccess, RequestorFailure) override {
    sent.push_back("DirectPurchase(" + productId + ")");
  }
  void PurchaseAircraft(const std::string& aircraftId, RequestorSuccess, RequestorFailure) override {
    sent.push_back("PurchaseAircraft(" + aircraftId + ")");
  }
  void PurchaseNameChange(const std::string& name, std::int64_t cost, RequestorSuccess, RequestorFailure) override {
    sent.push_back("PurchaseNameChange(" + name + "," + std::to_string(cost) + ")");
  }
  void PurchaseAircraftUpgrade(const std::string& upgradeId, RequestorSuccess, RequestorFailure) override {
    sent.push_back("PurchaseAircraftUpgrade(" + upgradeId + ")");
  }
  void PurchaseAircraftUpgradeSkipDeliveryTime(const std::string& upgradeId, std::int64_t cost, RequestorSuccess,
                                               RequestorFailure) override {
    sent.push_back("PurchaseAircraftUpgradeSkipDeliveryTime(" + upgradeId + "," + std::to_string(cost) + ")");
  }
  void PurchasePaintJob(const std::string& paintJobId, RequestorSuccess, RequestorFailure) override {
    sent.push_back("PurchasePaintJob(" + paintJobId + ")");
  }
  void PurchaseDecal(const std::string& decalId, RequestorSuccess, RequestorFailure) override {
    sent.push_back("PurchaseDecal(" + decalId + ")");
  }
  void PurchaseLootbox(const std::string& qualityId, RewardsSuccess s, RequestorFailure f) override {
    Hold("PurchaseLootbox(" + qualityId + ")", std::move(s), std::move(f));
  }
  void PurchaseLootboxInstantOpen(const std::string& lootboxId, std::int64_t cost, RewardsSuccess s,
                                  RequestorFailure f) override {
    Hold("PurchaseLootboxInstantOpen(" + lootboxId + "," + std::to_string(cost) + ")", std::move(s), std::move(f));
  }
  void ClaimLootboxReward(const std::string& lootboxId, RewardsSuccess s, RequestorFailure f) override {
    Hold("ClaimLootboxReward(" + lootboxId + ")", std::move(s), std::move(f));
  }
  void UnlockLootbox(const std::string& lootboxId, RequestorSuccess s, RequestorFailure f) override;

  // Answers the oldest held call.
  void Succeed(const protos::Rewards& rewards = {});
  void Fail(const std::string& code);

  std::vector<std::string> sent;
  std::vector<std::string> refusals;

 private:
  struct Held {
    RewardsSuccess success;
    RequestorFailure failure;
  };
  void Hold(std::string call, RewardsSuccess s, RequestorFailure f) {
    sent.push_back(std::move(call));
    held_.push_back({std::move(s), std::move(f)});
  }
  std::shared_ptr<InMemoryPendingDeliveriesCache> deliveries_;
  std::shared_ptr<InMemoryLootboxCache> lootboxes_;
  const LootboxData* lootboxData_;
  std::vector<Held> held_;
};

class LootboxScreenTest : public ScreenTest {
 protected:
  static const DateTime kNow;
  static constexpr std::int64_t kUnlockSeconds = 3 * 3600;

  void SetUp() override;
  void TearDown() override;

  // A root screen to present over, and its presented popups.
  void PresentRoot();
  // The player holds these boxes ("box0", "box1", ...), in order.
  void HoldBoxes(std::initializer_list<const LootboxQuality*> qualities);
  // A delivery of that box, ready after `seconds` (claimable at 0).
  void StartDelivery(const std::string& boxId, double seconds);
  void Notify() { mainThread->RunPending(); }
  bool Shown(const std::string& path) const;
  std::string TextAt(const std::string& path) const;

  std::unique_ptr<ManualMainThread> mainThread;
  std::unique_ptr<FixedTrustedClock> clock;
  std::shared_ptr<TableLocalization> localization = std::make_shared<TableLocalization>();
  MetagameConfigCollection configs;
  MetagameCatalogues catalogues;
  InMemoryCacheCollection caches;
  LootboxCollection lootboxes;
  ConsumableCollection consumables;
  FlagCollection flags;
  LeagueCollection leagues;
  std::shared_ptr<ScriptedLootboxRequestors> requestors;
  std::shared_ptr<InMemoryChatClient> chat = std::make_shared<InMemoryChatClient>();
  ScreenMakers makers;
  std::unique_ptr<ViewControllerFactory> factory;
  std::unique_ptr<SceneWireframe> wireframe;
  std::shared_ptr<ViewController> root;
};

}  // namespace cv
