// The lootbox and delivery requestors on the test backend: one unlock at a
// time, the backend's ready time, claims of boxes and upgrades.
#include <gtest/gtest.h>

#include <limits>

#include "claim_aircraft_upgrade.pb.h"
#include "claim_lootbox_rewards.pb.h"
#include "combat/data/aircraft_upgrade_info.h"
#include "get_lootboxes.pb.h"
#include "metagame/requestors/metagame_delivery_requestor.h"
#include "metagame/requestors/metagame_lootbox_requestor.h"
#include "metagame/testing/economy_requestor_fixture.h"
#include "start_lootbox_delivery.pb.h"

namespace cv {
namespace {

using testing::BackendReply;

// The scripted answers and the request lookups below are keyed by these strings, so they must
// equal the routes the requestors send on, character for character.
constexpr const char* kGetLootboxes = "metagame.lootboxHandler.getLootboxes";
constexpr const char* kUnlock = "metagame.lootboxHandler.startLootboxDelivery";
constexpr const char* kClaimBox = "metagame.lootboxHandler.claimLootboxRewards";
constexpr const char* kClaimUpgrade = "metagame.deliveryHandler.claimAircraftUpgrade";

// A player with two Gold boxes, "box-1" and "box-2", and nothing being delivered. The requestor
// works on the fixture's own caches, so each test reads its effects straight from them.
class LootboxRequestorTest : public testing::EconomyRequestorFixture {
 protected:
  void SetUp() override {
    EconomyRequestorFixture::SetUp();
    lootboxData.MutableConfig().InventoryLimit = 4;
    // 3600 is the delivery time in seconds: a local estimate is therefore now plus 3600, and the
    // unlock event reports "3600".
    lootboxData.MutableConfig().Qualities.Add("Gold", LootboxQualityConfig{{}, 3600});
    AddLootbox("box-1", "Gold");
    AddLootbox("box-2", "Gold");
    requestor = std::make_unique<MetagameLootboxRequestor>(SharedClient(), lootboxes, deliveries, applier, config);
  }
  std::unique_ptr<MetagameLootboxRequestor> requestor;
};

// An unlock is refused on the client itself while another box has a delivery, whether that
// delivery still runs (600 seconds) or is due (0 seconds).
TEST_F(LootboxRequestorTest, AnUnlockIsRefusedWhileAnyLootboxDeliveryExistsReadyOrNot) {
  for (float seconds : {600.0f, 0.0f}) {
    deliveries->AddPendingDelivery(deliveries->CreateDelivery("box-2", ItemType::Lootbox, seconds));
    // The tick lets the cache process the 0-second delivery before the unlock looks at it, so the
    // second round covers a delivery that is due but not claimed.
    deliveries->ExecuteOnTick();
    // Each round compares the whole list, so the code from the round before must be gone.
    failures.clear();
    requestor->UnlockLootbox("box-1", {}, RecordFailure());
    // Nothing is pumped between the call and this check: the refusal is reported before
    // UnlockLootbox returns.
    EXPECT_EQ(failures, std::vector<std::string>{"CV-500"});
    EXPECT_FALSE(deliveries->PendingDeliveries().contains("box-1"));
    // Left in place, this delivery would also refuse the unlock at the end of the test, which has
    // to go out.
    deliveries->RemovePendingDelivery("box-2");
  }
  // An upgrade being built does not hold the lootboxes back.
  deliveries->CreateDelivery("jet_a:wings:3", ItemType::AircraftUpgrade, 60);
  // Only the sending matters here, so the request is held and stays unanswered.
  server->On(kUnlock, BackendReply::Hold());
  requestor->UnlockLootbox("box-1", {}, RecordFailure());
  EXPECT_TRUE(WaitForRequest(kUnlock));
  // Exactly one request in the whole test: had either refused unlock reached the server, it would
  // be counted here too.
  EXPECT_EQ(ArrivedOn(kUnlock).size(), 1u);
}

// The delivery starts on the local estimate when the unlock is sent, and the answer then moves its
// ready time to the backend's.
TEST_F(LootboxRequestorTest, AnUnlockTakesTheBackendsReadyTimeAndReportsTheLocalEstimate) {
  // 100 seconds short of the local 3600, so the two ready times cannot be mistaken for each other.
  const DateTime backendReady = now.AddSeconds(3500);
  protos::StartLootboxDeliveryResponse response;
  // The answer carries whole seconds since the Unix epoch; a fraction of a second would be lost on
  // the way.
  response.set_readyat(backendReady.ToUnixTimeSeconds());
  server->On(kUnlock, BackendReply::Answer(response.SerializeAsString()));
  // Work queued by the setup runs before the observer is added, so that the count covers the
  // unlock alone.
  mainThread.RunPending();
  // The counter's address also serves as the observer's identity. The callback holds a share of
  // it, so it stays alive for as long as the cache keeps the callback.
  auto notified = std::make_shared<int>(0);
  lootboxes->AddCacheObserverCallback({notified.get(), nullptr}, [notified](const auto&) { ++*notified; }, true);
  bool unlocked = false;
  requestor->UnlockLootbox("box-1", [&] { unlocked = true; }, RecordFailure());
  // Checked before any pumping, so the answer cannot have been handled yet. It is an ASSERT
  // because at() on the next line throws when the delivery is absent.
  ASSERT_TRUE(deliveries->PendingDeliveries().contains("box-1")) << "started before the answer";
  EXPECT_EQ(deliveries->PendingDeliveries().at("box-1").ReadyAt, now.AddSeconds(3600));
  ASSERT_TRUE(Pump([&] { return unlocked; }));
  // Notices still queued when the success callback ran are delivered before they are counted.
  mainThread.RunPending();
  EXPECT_EQ(*notified, 1) << "the lootbox observers hear of the ready time";
  EXPECT_EQ(LastRequest<protos::StartLootboxDeliveryArgs>(kUnlock).lootboxid(), "box-1");
  EXPECT_EQ(deliveries->PendingDeliveries().at("box-1").ReadyAt, backendReady);
  // The event keeps the configured 3600 seconds, although the delivery itself now ends after 3500.
  EXPECT_EQ(Event("StartLootboxDelivery"),
            (std::map<std::string, std::string>{{"QualityId", "Gold"}, {"TotalDeliveryTimeSeconds", "3600"}}));
}

// The largest 64-bit number of seconds lies far beyond the last date a DateTime can hold. The
// unlock still succeeds, and the delivery stays at now plus 3600.
TEST_F(LootboxRequestorTest, AReadyTimeOutsideTheCalendarKeepsTheLocalEstimate) {
  protos::StartLootboxDeliveryResponse response;
  response.set_readyat(std::numeric_limits<std::int64_t>::max());
  server->On(kUnlock, BackendReply::Answer(response.SerializeAsString()));
  bool unlocked = false;
  requestor->UnlockLootbox("box-1", [&] { unlocked = true; }, RecordFailure());
  ASSERT_TRUE(Pump([&] { return unlocked; }));
  EXPECT_EQ(deliveries->PendingDeliveries().at("box-1").ReadyAt, now.AddSeconds(3600));
}

// A refusal from the backend does not roll the local delivery back, so box-1 goes on blocking
// other boxes.
TEST_F(LootboxRequestorTest, ARefusedUnlockKeepsItsLocalDeliveryAndHoldsTheNextBack) {
  server->On(kUnlock, BackendReply::Error("CV-LBX-1", "no"));
  requestor->UnlockLootbox("box-1", {}, RecordFailure());
  ASSERT_TRUE(Pump([&] { return !failures.empty(); }));
  EXPECT_TRUE(deliveries->PendingDeliveries().contains("box-1"));
  requestor->UnlockLootbox("box-2", {}, RecordFailure());
  // The first code came from the server. The second was added during the call for box-2, which
  // finds box-1's delivery and fails without waiting for an answer.
  EXPECT_EQ(failures, (std::vector<std::string>{"CV-LBX-1", "CV-500"}));
  // The start event belongs to an unlock the backend accepted; neither of these two was.
  EXPECT_TRUE(analytics->Named("StartLootboxDelivery").empty());
}

// A claim changes the caches only on a good answer: first a refusal that must leave everything as
// it was, then the same claim granted.
TEST_F(LootboxRequestorTest, AClaimBooksTheRewardsAndRemovesTheBoxAndItsDelivery) {
  // A duration of 0 makes the delivery due as soon as it is created.
  deliveries->CreateDelivery("box-1", ItemType::Lootbox, 0);
  server->On(kClaimBox, BackendReply::Error("CV-LBX-2", "not ready"));
  requestor->ClaimLootboxReward("box-1", {}, RecordFailure());
  ASSERT_TRUE(Pump([&] { return !failures.empty(); }));
  EXPECT_EQ(lootboxes->lootboxes().size(), 2u) << "a refused claim changes nothing";
  EXPECT_TRUE(deliveries->PendingDeliveries().contains("box-1"));

  protos::ClaimLootboxRewardsResponse response;
  response.mutable_rewards()->set_soft(250);
  response.mutable_rewards()->set_hard(3);
  (*response.mutable_rewards()->mutable_consumables())["flare"] = 2;
  // Takes the place of the error scripted for the same route, so the second claim is answered with
  // rewards.
  server->On(kClaimBox, BackendReply::Answer(response.SerializeAsString()));
  std::optional<protos::Rewards> granted;
  requestor->ClaimLootboxReward("box-1", [&](protos::Rewards r) { granted = r; }, RecordFailure());
  ASSERT_TRUE(Pump([&] { return granted.has_value(); }));
  EXPECT_EQ(granted->soft(), 250);
  EXPECT_EQ(player->SoftCurrency(), 250);
  EXPECT_EQ(player->HardCurrency(), 3);
  EXPECT_EQ(consumables->GetAmount("flare"), 2);
  EXPECT_EQ(lootboxes->GetById("box-1"), nullptr);
  // Box and delivery are kept in separate caches, so both removals are checked; a delivery left
  // behind would refuse later unlocks.
  EXPECT_TRUE(deliveries->PendingDeliveries().empty());
  // The currencies have fixed names, while a consumable appears under its own id: 2 flares become
  // "flare" with "2".
  EXPECT_EQ(Event("ClaimLootboxRewards"),
            (std::map<std::string, std::string>{{"QualityId", "Gold"}, {"Hard", "3"}, {"Soft", "250"}, {"flare", "2"}}));
}

// The answer is the full inventory and is not merged: box-1 and box-2 from the setup are gone
// afterwards, and one box remains. Its quality, Silver, is not one that SetUp configures.
TEST_F(LootboxRequestorTest, GettingTheLootboxesReplacesTheInventory) {
  protos::GetLootboxesResponse response;
  protos::Lootbox* box = response.add_lootboxes();
  box->set_lootboxid("box-9");
  box->set_quality("Silver");
  server->On(kGetLootboxes, BackendReply::Answer(response.SerializeAsString()));
  bool loaded = false;
  requestor->GetLootboxes([&] { loaded = true; }, RecordFailure());
  ASSERT_TRUE(Pump([&] { return loaded; }));
  ASSERT_EQ(lootboxes->lootboxes().size(), 1u);
  EXPECT_EQ(lootboxes->lootboxes()[0].Id, "box-9");
}

// An upgrade id is aircraft, part and level joined by colons. "jet_a:wings:3:9" still gives level
// 3, while a missing level or one that is not a number gives no info at all.
TEST(AircraftUpgradeIdTest, TheLevelIsTheThirdPieceAndLaterPiecesAreIgnored) {
  struct Case {
    const char* id;
    std::optional<std::int32_t> level;
  };
  for (const Case& c : {Case{"jet_a:wings:3", 3}, Case{"jet_a:wings:3:9", 3}, Case{"jet_a:wings", std::nullopt},
                        Case{"jet_a:wings:x", std::nullopt}}) {
    const auto info = AircraftUpgradeInfo::FromId(c.id);
    // Both sides must agree on whether there is a result, which also makes reading *c.level below
    // valid.
    ASSERT_EQ(info.has_value(), c.level.has_value()) << c.id;
    if (info) {
      EXPECT_EQ(info->Level, *c.level) << c.id;
      EXPECT_EQ(info->AircraftPart, "wings");
    }
  }
}

// A player who owns jet_a with its wings at level 2 on a ladder of levels 1 to 3, so
// "jet_a:wings:3" is the one step left to claim.
class DeliveryRequestorTest : public testing::EconomyRequestorFixture {
 protected:
  void SetUp() override {
    EconomyRequestorFixture::SetUp();
    Aircraft jet;
    jet.Id = "jet_a";
    jet.Tier = 2;
    jet.Upgrades["wings"] = {AircraftPartUpgrade{"wings", 1, {}, {}}, AircraftPartUpgrade{"wings", 2, {}, {}},
                             AircraftPartUpgrade{"wings", 3, {}, {}}};
    config.aircraftData.Add(jet);
    OwnSelected("jet_a", "wings", 2);
    requestor = std::make_unique<MetagameDeliveryRequestor>(SharedClient(), aircrafts, deliveries, config);
  }
  std::unique_ptr<MetagameDeliveryRequestor> requestor;
};

// Ids that match no step of a ladder are dropped silently: no request, no callback, no change of
// level.
TEST_F(DeliveryRequestorTest, AnUpgradeOutsideTheLadderCallsNeitherCallback) {
  bool called = false;
  // In turn: below the ladder, above it, a part without a ladder, an unknown aircraft, and an id
  // with no level. Success and failure set the same flag, so either one would show.
  for (const char* id : {"jet_a:wings:0", "jet_a:wings:4", "jet_a:tail:1", "jet_z:wings:1", "jet_a:wings"})
    requestor->ClaimAircraftUpgrade(id, [&] { called = true; }, MarkFailure(called));
  // Gives a late callback or request time to appear; without it the checks below could pass too
  // early.
  Settle();
  EXPECT_FALSE(called);
  EXPECT_TRUE(server->Arrived().empty());
  EXPECT_EQ(SelectedLevel("wings"), 2);
}

TEST_F(DeliveryRequestorTest, AClaimRaisesThePartAtOnceAndReportsTheSecondsSinceItsStart) {
  // The delivery is created with the clock 90 seconds back, then the clock returns to now. It
  // lasts 60 seconds, so it started 90 seconds ago and has been due for 30.
  clock.Set(now.AddSeconds(-90));
  deliveries->CreateDelivery("jet_a:wings:3", ItemType::AircraftUpgrade, 60);
  clock.Set(now);
  server->On(kClaimUpgrade, BackendReply::Answer(""));
  int claimed = 0;
  requestor->ClaimAircraftUpgrade("jet_a:wings:3", [&] { ++claimed; }, RecordFailure());
  // Read before pumping: the level goes from 2 to 3 without waiting for the backend.
  EXPECT_EQ(SelectedLevel("wings"), 3);
  ASSERT_TRUE(Pump([&] { return claimed == 1; }));
  EXPECT_EQ(LastRequest<protos::ClaimAircraftUpgradeArgs>(kClaimUpgrade).upgradeid(), "jet_a:wings:3");
  EXPECT_TRUE(deliveries->PendingDeliveries().empty());
  // "90" counts from the start of the delivery, not from the moment it became ready, which would
  // give 30.
  EXPECT_EQ(Event("ClaimedAircraftUpgrade"), (std::map<std::string, std::string>{{"AircraftId", "jet_a"},
                                                                               {"AircraftTier", "2"},
                                                                               {"UpgradedPartName", "wings"},
                                                                               {"NewLevel", "3"},
                                                                               {"TimeSinceUpgradeStartedInSeconds",
                                                                                "90"}}));
  // Drops the first claim's event, so that the lookups below find the second one.
  analytics->Clear();
  // Without a delivery under the id the upgrade started 0 seconds ago.
  requestor->ClaimAircraftUpgrade("jet_a:wings:3", [&] { ++claimed; }, RecordFailure());
  ASSERT_TRUE(Pump([&] { return claimed == 2; }));
  EXPECT_EQ(Event("ClaimedAircraftUpgrade").at("TimeSinceUpgradeStartedInSeconds"), "0");
  // The same id reports 3 the first time and 4 the second: the new level counts on from the level
  // held, not from the number in the id.
  EXPECT_EQ(Event("ClaimedAircraftUpgrade").at("NewLevel"), "4");
}

// The level raised at the call is taken back when the backend refuses, from 3 to 2, and the
// delivery stays so that the upgrade can be claimed again.
TEST_F(DeliveryRequestorTest, ARefusedClaimPutsTheLevelBackAndKeepsTheDelivery) {
  deliveries->CreateDelivery("jet_a:wings:3", ItemType::AircraftUpgrade, 0);
  server->On(kClaimUpgrade, BackendReply::Error("CV-DLV-1", "not yet"));
  requestor->ClaimAircraftUpgrade("jet_a:wings:3", {}, RecordFailure());
  ASSERT_TRUE(Pump([&] { return !failures.empty(); }));
  EXPECT_EQ(failures, std::vector<std::string>{"CV-DLV-1"});
  EXPECT_EQ(SelectedLevel("wings"), 2);
  EXPECT_TRUE(deliveries->PendingDeliveries().contains("jet_a:wings:3"));
}

}  // namespace
}  // namespace cv
