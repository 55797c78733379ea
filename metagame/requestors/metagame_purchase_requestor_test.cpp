// The purchase requestor on the test backend: local refusals, what is
// charged when, what a refusal undoes, and the events each answer reports.
#include <gtest/gtest.h>

#include "shell/log/logger.h"
#include "base.pb.h"
#include "platform/core/console.h"
#include "change_name.pb.h"
#include "direct_purchase.pb.h"
#include "metagame/requestors/metagame_purchase_requestor.h"
#include "metagame/testing/economy_requestor_fixture.h"
#include "purchase_aircraft.pb.h"
#include "purchase_aircraft_upgrade.pb.h"
#include "purchase_lootbox.pb.h"
#include "purchase_lootbox_instant_open.pb.h"
#include "purchase_paint_job.pb.h"

namespace cv {
namespace {

using testing::BackendReply;

// Each route is used twice: to script the reply the backend gives to one kind of purchase, and to
// look up what arrived there. The usual order in a test is set the balance, script the reply, call
// the requestor, check what changed at once, then pump until a callback reports and check again.
// The checks on either side of the pump tell a charge made before sending from one made on the
// answer.
constexpr const char* kDirect = "metagame.purchaseHandler.directPurchase";
constexpr const char* kLootbox = "metagame.purchaseHandler.purchaseLootbox";
constexpr const char* kAircraft = "metagame.purchaseHandler.purchaseAircraft";
constexpr const char* kUpgrade = "metagame.purchaseHandler.purchaseAircraftUpgrade";
constexpr const char* kSkip = "metagame.purchaseHandler.purchaseAircraftUpgradeSkipDeliveryTime";
constexpr const char* kInstantOpen = "metagame.purchaseHandler.purchaseLootboxInstantOpen";
constexpr const char* kPaintJob = "metagame.purchaseHandler.purchasePaintJob";
constexpr const char* kDecal = "metagame.purchaseHandler.purchaseDecal";
constexpr const char* kNameChange = "metagame.purchaseHandler.purchaseNameChange";

// Fills in the consumables alone, so a product built with it grants no currency and its price is
// the only thing that moves the balance.
Reward Consumables(std::vector<RewardConsumable> consumables) {
  Reward reward;
  reward.Consumables = std::move(consumables);
  return reward;
}

// Gives every test a player at tier 3 who flies jet_a, and a catalogue with jet_b, one paint job
// and one decal to buy. Prices are chosen so that hard and soft charges, and the increase per
// tier, can be told apart in the balances.
class PurchaseRequestorTest : public testing::EconomyRequestorFixture {
 protected:
  void SetUp() override {
    EconomyRequestorFixture::SetUp();
    lootboxData.MutableConfig().InventoryLimit = 4;
    // The 3600 seconds are what a Gold box reports as its remaining time while no delivery is
    // running for it.
    lootboxData.MutableConfig().Qualities.Add("Gold", LootboxQualityConfig{{}, 3600});

    Aircraft jet;
    jet.Id = "jet_b";
    // One above the player's tier 3, so buying this aircraft visibly raises the tier to 4.
    jet.Tier = 4;
    jet.PurchaseInfo.Hard = 500;
    PurchaseInfo level2;
    level2.Soft = 300;
    level2.DeliverTime = 7200;
    // Levels count from 1 and the list stops at 2, so "jet_b:wings:0" and "jet_b:wings:3" fall
    // just outside it on either side. Only level 2 has a price and a delivery time.
    jet.Upgrades["wings"] = {AircraftPartUpgrade{"wings", 1, {}, PurchaseInfo{}},
                             AircraftPartUpgrade{"wings", 2, {}, level2}};
    config.aircraftData.Add(jet);
    PaintJobConfig tiger;
    tiger.Id = "tiger";
    tiger.PurchaseInfo.Soft = 100;
    // The increase counts from the first tier: 100 + 50 × (3 − 1) = 200 soft at tier 3, and 250 at
    // tier 4.
    tiger.PurchaseInfo.IncreasePerTier = 50;
    config.paintJobData.AddPattern(tiger);
    DecalConfig skull;
    skull.Id = "skull";
    skull.PurchaseInfo.Hard = 40;
    config.decalData.Add(skull);

    // The only consumable in the catalogue. The flares that some rewards contain are left out of
    // it, yet they are still added to the player's consumables.
    Consumable missile;
    missile.id = "missile_fast";
    missile.type = ConsumableType::Missile;
    catalogue.consumables = {missile};
    ASSERT_TRUE(catalogue.Initialize());

    // With wings at level 2, "jet_a:wings:3" is the next step, which the skip tests raise and, on
    // a refusal, put back.
    OwnSelected("jet_a", "wings", 2);
    player->UpdateTier(3);
    // Built last, from the filled data. It keeps a reference to the config and a plain pointer to
    // the catalogue, so both must outlive it.
    requestor = std::make_unique<MetagamePurchaseRequestor>(
        SharedClient(), MetagamePurchaseCaches{player, aircrafts, deliveries, consumables, lootboxes, decals, paintJobs},
        applier, config, &catalogue);
  }

  // Declared before the requestor because members are destroyed in reverse order: the requestor,
  // which points at this catalogue, goes first.
  ConsumableCollection catalogue;
  std::unique_ptr<MetagamePurchaseRequestor> requestor;
};

// Covers the three operations that check before sending. Each balance is one short of its price,
// so a check that is off by one would let a purchase through.
TEST_F(PurchaseRequestorTest, UnknownOrUnaffordableProductsAreRefusedLocally) {
  AddProduct("pack.hard", Price{100, 0, 10});
  AddProduct("lootbox.gold", Price{0, 800, 0});
  // The hard price is 100 + 10 × (3 − 1) = 120 against 119 held; the lootbox has no increase and
  // costs its plain 800 against 799.
  SetBalance(119, 799);  // 120 hard at tier 3, 800 soft
  requestor->DirectPurchase("pack.none", {}, RecordFailure());
  requestor->DirectPurchase("pack.hard", {}, RecordFailure());
  // No "lootbox.silver" product was added, so this is refused as an unknown product, not for its
  // price.
  requestor->PurchaseLootbox("Silver", {}, RecordFailure());
  requestor->PurchaseLootbox("Gold", {}, RecordFailure());
  // The cost comes from the caller here, not from a product. No box-1 was added either, and the
  // answer is still the currency code.
  requestor->PurchaseLootboxInstantOpen("box-1", 120, {}, RecordFailure());
  EXPECT_EQ(failures, (std::vector<std::string>{"CV-PURC-000", "CV-CURR-000", "CV-PURC-000", "CV-CURR-000",
                                                "CV-CURR-000"}));
  // Lets any request that was wrongly sent reach the server, so that the empty list below means
  // something.
  Settle();
  EXPECT_TRUE(server->Arrived().empty());
  EXPECT_EQ(player->HardCurrency(), 119);
}

// Runs the same purchase with a hard price and with a free one. The price must be worked out with
// the tier, and the charge must wait for the answer.
TEST_F(PurchaseRequestorTest, DirectPurchasesChargeTheTieredPriceOnTheAnswer) {
  struct Case {
    Price price;
    std::int64_t hardAfter, softAfter;
  };
  // Hard 100 + 10 a tier at tier 3 is 120 hard; a free price still charges
  // its increase, in soft.
  for (const Case& c : {Case{{100, 0, 10}, 880, 1000}, Case{{0, 0, 10}, 1000, 980}}) {
    // Clears the previous round's product, so "pack" stands for this round's price alone.
    products.MutableConfig().DirectPurchases = {};
    AddProduct("pack", c.price, Reward{RewardCurrency{5, 0}, {}});
    SetBalance(1000, 1000);
    server->On(kDirect, BackendReply::Answer(""));
    bool bought = false;
    requestor->DirectPurchase("pack", [&] { bought = true; }, RecordFailure());
    EXPECT_EQ(player->HardCurrency(), 1000) << "nothing charged before the answer";
    ASSERT_TRUE(Pump([&] { return bought; }));
    // The product's own reward of 5 hard is granted on the same answer, on top of what the charge
    // left: 885 in the first case, 1005 in the second.
    EXPECT_EQ(player->HardCurrency(), c.hardAfter + 5);
    EXPECT_EQ(player->SoftCurrency(), c.softAfter);
  }
  EXPECT_EQ(LastRequest<protos::DirectPurchaseArgs>(kDirect).productid(), "pack");
}

// The pack event describes one consumable and its amount, so a product that grants two different
// ones reports no such event, though both are added.
TEST_F(PurchaseRequestorTest, OnlyASingleConsumableProductIsAPackButEveryConsumableIsAdded) {
  AddProduct("pack.one", Price{0, 200, 0}, Consumables({{"missile_fast", 3}}));
  AddProduct("pack.two", Price{0, 200, 0}, Consumables({{"missile_fast", 3}, {"flare", 2}}));
  SetBalance(0, 1000);
  server->On(kDirect, BackendReply::Answer(""));
  int bought = 0;
  // The mixed product goes first and is waited for, so that the next event starts from known
  // figures: 1000 − 200 = 800 soft and 3 missiles already held.
  requestor->DirectPurchase("pack.two", [&] { ++bought; }, {});
  ASSERT_TRUE(Pump([&] { return bought == 1; }));
  EXPECT_EQ(consumables->GetAmount("missile_fast"), 3);
  EXPECT_EQ(consumables->GetAmount("flare"), 2);
  EXPECT_TRUE(analytics->Named("MissilePackPurchased").empty());

  requestor->DirectPurchase("pack.one", [&] { ++bought; }, {});
  ASSERT_TRUE(Pump([&] { return bought == 2; }));
  EXPECT_EQ(consumables->GetAmount("missile_fast"), 6);
  // Both "before" figures exclude this purchase: the balance is 800, not 600, and the inventory is
  // 3, not the 6 that the player holds by now.
  EXPECT_EQ(Event("MissilePackPurchased"),
            (std::map<std::string, std::string>{{"PlayerAircraftMaxTier", "3"},
                                                {"ConsumableId", "missile_fast"},
                                                {"Amount", "3"},
                                                {"Price", "200"},
                                                {"Currency", "soft"},
                                                {"PlayerCurrencyBeforePurchase", "800"},
                                                {"AmountInInventoryBeforePurchase", "3"}}));
}

// The failure callback receives the backend's code and metadata, while the message text goes to
// the log line. Since this purchase charges on the answer, a refusal has nothing to undo.
TEST_F(PurchaseRequestorTest, ARefusedDirectPurchaseIsLoggedAndChargesNothing) {
  AddProduct("pack", Price{10, 0, 0});
  SetBalance(100, 0);
  server->On(kDirect, BackendReply::Error("CV-PURC-404", "gone", std::map<std::string, std::string>{{"id", "pack"}}));
  ScopedConsoleCapture console;
  Logger::Install(std::make_shared<ConsoleLogger>());
  MetagameMetadata metadata;
  std::string code;
  requestor->DirectPurchase("pack", {}, [&](const std::string& c, const MetagameMetadata& m) {
    code = c;
    metadata = m;
  });
  ASSERT_TRUE(Pump([&] { return !code.empty(); }));
  EXPECT_EQ(code, "CV-PURC-404");
  EXPECT_EQ(metadata.size(), 1u);
  EXPECT_EQ(player->HardCurrency(), 100);
  EXPECT_TRUE(console.Contains("<PurchaseRequestor> Failed to request direct purchase: CV-PURC-404 / gone"));
  // Takes the logger out again so that it does not stay installed for the tests that follow.
  Logger::Install(nullptr);
}

// The quality is put in lower case only to find the product. The request and the event both carry
// "GOLD" as the caller wrote it.
TEST_F(PurchaseRequestorTest, ALootboxInCapitalsIsTheLowerCaseProductAndIsSentAsGiven) {
  AddProduct("lootbox.gold", Price{0, 300, 0});
  SetBalance(0, 500);
  protos::PurchaseLootboxResponse response;
  response.mutable_rewards()->set_hard(7);
  (*response.mutable_rewards()->mutable_consumables())["flare"] = 4;
  server->On(kLootbox, BackendReply::Answer(response.SerializeAsString()));
  std::optional<protos::Rewards> granted;
  requestor->PurchaseLootbox("GOLD", [&](protos::Rewards rewards) { granted = rewards; }, RecordFailure());
  ASSERT_TRUE(Pump([&] { return granted.has_value(); }));
  EXPECT_EQ(LastRequest<protos::PurchaseLootboxArgs>(kLootbox).qualityid(), "GOLD");
  // 500 − 300 = 200 soft. The 7 hard and 4 flares below come from the rewards in the response, not
  // from the product.
  EXPECT_EQ(player->SoftCurrency(), 200);
  EXPECT_EQ(player->HardCurrency(), 7);
  EXPECT_EQ(consumables->GetAmount("flare"), 4);
  EXPECT_TRUE(lootboxes->lootboxes().empty()) << "opened at once";
  // Each consumable granted becomes a parameter of its own, named by its id, here "flare" with 4.
  // The 7 hard granted are not reported.
  EXPECT_EQ(Event("LootboxPackPurchased"), (std::map<std::string, std::string>{{"PlayerAircraftMaxTier", "3"},
                                                                             {"QualityId", "GOLD"},
                                                                             {"Price", "300"},
                                                                             {"Currency", "soft"},
                                                                             {"PlayerCurrencyBeforePurchase", "500"},
                                                                             {"flare", "4"}}));
}

// The first half checks the balance and the tier both before and after the refusal, to show that
// the refusal changes neither. The second half buys the same aircraft successfully.
TEST_F(PurchaseRequestorTest, AnAircraftIsChargedBeforeTheRequestAndARefusalKeepsTheChargeAndTheTier) {
  SetBalance(600, 0);
  server->On(kAircraft, BackendReply::Error("CV-AIR-9", "no"));
  requestor->PurchaseAircraft("jet_b", {}, RecordFailure());
  // Checked before the pump, so 600 − 500 = 100 and tier 4 come from the call itself and not from
  // an answer.
  EXPECT_EQ(player->HardCurrency(), 100);
  EXPECT_EQ(player->Tier(), 4);
  ASSERT_TRUE(Pump([&] { return !failures.empty(); }));
  EXPECT_EQ(failures, std::vector<std::string>{"CV-AIR-9"});
  EXPECT_EQ(player->HardCurrency(), 100) << "the next payload corrects the balance";
  EXPECT_EQ(player->Tier(), 4);

  protos::PurchaseAircraftResponse response;
  response.mutable_newaircraft()->set_id("own-jet_b");
  response.mutable_newaircraft()->set_aircraftid("jet_b");
  server->On(kAircraft, BackendReply::Answer(response.SerializeAsString()));
  // The balance is set anew, to exactly the price, because the refused attempt kept its 500. Its
  // tier of 4 is kept as well.
  SetBalance(500, 0);
  bool bought = false;
  requestor->PurchaseAircraft("jet_b", [&] { bought = true; }, RecordFailure());
  ASSERT_TRUE(Pump([&] { return bought; }));
  EXPECT_EQ(player->HardCurrency(), 0);
  // The aircraft in the response joins jet_a, which the setup made the player own.
  EXPECT_EQ(aircrafts->OwnedAircrafts().size(), 2u);
  EXPECT_EQ(Event("PurchasedAircraft"), (std::map<std::string, std::string>{{"AircraftId", "jet_b"},
                                                                          {"AircraftTier", "4"},
                                                                          {"Price", "500"},
                                                                          {"Currency", "hard"},
                                                                          {"PlayerCurrencyBeforePurchase", "500"}}));
}

// Every balance is too small for its purchase, and still all six requests go out and nothing is
// refused locally. A caller that wants to stop an unaffordable purchase of these kinds has to
// check the balance before calling.
TEST_F(PurchaseRequestorTest, WhatIsChargedBeforeSendingChecksNoBalanceLocally) {
  SetBalance(39, 199);  // aircraft 500 hard, upgrade 300 soft, paint job 100 + 3 × 50 soft, decal 40 hard
  // Replies are held back so that no answer or refusal can alter the player while the immediate
  // effects are checked.
  for (const char* route : {kAircraft, kUpgrade, kSkip, kPaintJob, kDecal, kNameChange})
    server->On(route, BackendReply::Hold());
  // Has to come first: it raises the tier from 3 to 4 at once, and the paint job below is priced
  // at the new tier.
  requestor->PurchaseAircraft("jet_b", {}, RecordFailure());
  requestor->PurchaseAircraftUpgrade("jet_b:wings:2", {}, RecordFailure());
  requestor->PurchaseAircraftUpgradeSkipDeliveryTime("jet_a:wings:3", 40, {}, RecordFailure());
  requestor->PurchasePaintJob("tiger", {}, RecordFailure());
  requestor->PurchaseDecal("skull", {}, RecordFailure());
  requestor->PurchaseNameChange("Maverick", 40, {}, RecordFailure());
  EXPECT_TRUE(failures.empty());
  ASSERT_TRUE(Pump([&] { return server->Arrived().size() == 6; }));
  // Balances are not clamped: the backend refuses, and its next payload sets them right.
  EXPECT_EQ(player->HardCurrency(), 39 - 500 - 40 - 40 - 40);
  // 100 + 50 × (4 − 1) = 250 for the paint job, which with the upgrade's 300 brings 199 down to
  // −351.
  EXPECT_EQ(player->SoftCurrency(), 199 - 300 - 250);  // the paint job at tier 4, which the aircraft raised
  EXPECT_EQ(player->Tier(), 4);
  EXPECT_EQ(SelectedLevel("wings"), 3);
  EXPECT_EQ(decals->OwnedDecals().size(), 1u);
  EXPECT_EQ(player->Name(), "Maverick");
}

// An upgrade id reads aircraft, part, level. Unlike an unknown aircraft or paint job, a bad one
// here does call the failure callback, and it is logged with the id.
TEST_F(PurchaseRequestorTest, AnUpgradeTheCatalogueLacksIsRefusedWithoutSendingOrCharging) {
  SetBalance(1000, 1000);
  ScopedConsoleCapture console;
  Logger::Install(std::make_shared<ConsoleLogger>());
  // In order: the level is missing, the aircraft is unknown, the part is unknown, the level is
  // below the first, and the level is past the last.
  const std::vector<std::string> ids = {"jet_b:wings", "jet_z:wings:1", "jet_b:tail:1", "jet_b:wings:0", "jet_b:wings:3"};
  bool succeeded = false;
  for (const std::string& id : ids) requestor->PurchaseAircraftUpgrade(id, [&] { succeeded = true; }, RecordFailure());
  EXPECT_EQ(failures, std::vector<std::string>(ids.size(), MetagamePurchaseRequestor::NoSuchProduct));
  for (const std::string& id : ids)
    EXPECT_TRUE(console.Contains("<PurchaseRequestor> No aircraft upgrade \"" + id + "\" in the catalogue")) << id;
  Logger::Install(nullptr);
  Settle();
  EXPECT_FALSE(succeeded);
  EXPECT_TRUE(server->Arrived().empty());
  EXPECT_EQ(player->HardCurrency(), 1000);
  EXPECT_EQ(player->SoftCurrency(), 1000);
}

// Success and failure share one flag, so the test fails if either is called. Callers cannot count
// on a callback for such ids, for example to close a waiting screen.
TEST_F(PurchaseRequestorTest, UnknownItemsEndTheCallSilently) {
  SetBalance(1000, 1000);
  bool called = false;
  requestor->PurchaseAircraft("jet_z", [&] { called = true; }, MarkFailure(called));
  requestor->PurchasePaintJob("none", [&] { called = true; }, MarkFailure(called));
  requestor->PurchaseDecal("none", [&] { called = true; }, MarkFailure(called));
  // An id without part and level ends the skip quietly, and its cost of 5 is not charged, whereas
  // the plain upgrade purchase reports a failure for such an id.
  requestor->PurchaseAircraftUpgradeSkipDeliveryTime("jet_a", 5, [&] { called = true; }, MarkFailure(called));
  Settle();
  EXPECT_FALSE(called);
  EXPECT_TRUE(server->Arrived().empty());
  EXPECT_EQ(player->HardCurrency(), 1000);
}

// The price and the delivery time both come from the catalogue entry for the level named in the
// id. The aircraft bought for, jet_b, is not one the player owns, and the purchase does not check
// that.
TEST_F(PurchaseRequestorTest, AnUpgradeIsChargedAtItsLevelsPriceAndReportsItsDeliveryTime) {
  SetBalance(0, 400);
  server->On(kUpgrade, BackendReply::Answer(""));
  bool bought = false;
  requestor->PurchaseAircraftUpgrade("jet_b:wings:2", [&] { bought = true; }, RecordFailure());
  // 400 − 300 = 100 before any answer, while the event still reports 400, the balance noted ahead
  // of the charge.
  EXPECT_EQ(player->SoftCurrency(), 100);
  ASSERT_TRUE(Pump([&] { return bought; }));
  EXPECT_EQ(LastRequest<protos::PurchaseAircraftUpgradeArgs>(kUpgrade).upgradeid(), "jet_b:wings:2");
  const auto event = Event("PurchasedAircraftUpgrade");
  EXPECT_EQ(event.at("Price"), "300");
  EXPECT_EQ(event.at("Currency"), "soft");
  EXPECT_EQ(event.at("PlayerCurrencyBeforePurchase"), "400");
  EXPECT_EQ(event.at("UpgradedPartName"), "wings");
  EXPECT_EQ(event.at("NextLevel"), "2");
  EXPECT_EQ(event.at("TimeToDeliverInSeconds"), "7200");
}

// The level and the cost change at once and are both put back on a refusal. That leaves the second
// round starting from level 2 again.
TEST_F(PurchaseRequestorTest, ARefusedSkipRestoresTheLevelAndTheCost) {
  for (std::int64_t cost : {0, 30}) {
    SetBalance(100, 0);
    // Without this the first round's failure would end the second round's wait before its own
    // refusal had arrived.
    failures.clear();
    server->On(kSkip, BackendReply::Error("CV-500", "busy"));
    requestor->PurchaseAircraftUpgradeSkipDeliveryTime("jet_a:wings:3", cost, {}, RecordFailure());
    EXPECT_EQ(SelectedLevel("wings"), 3);
    EXPECT_EQ(player->HardCurrency(), 100 - cost);
    ASSERT_TRUE(Pump([&] { return !failures.empty(); }));
    EXPECT_EQ(SelectedLevel("wings"), 2);
    EXPECT_EQ(player->HardCurrency(), 100);
  }
  // A cost of 0 takes nothing from the balance but must still reach the backend, which is where
  // the skip is confirmed.
  EXPECT_EQ(ArrivedOn(kSkip).size(), 2u) << "a free skip is sent too";
}

// The seconds left are only known while the delivery exists, so they have to be read before it is
// removed. The event gives whole seconds: 90.5 is reported as 90.
TEST_F(PurchaseRequestorTest, ASkipRemovesTheDeliveryAndReportsTheSecondsLeft) {
  SetBalance(100, 0);
  deliveries->CreateDelivery("jet_a:wings:3", ItemType::AircraftUpgrade, 90.5f);
  server->On(kSkip, BackendReply::Answer(""));
  bool skipped = false;
  requestor->PurchaseAircraftUpgradeSkipDeliveryTime("jet_a:wings:3", 25, [&] { skipped = true; }, RecordFailure());
  ASSERT_TRUE(Pump([&] { return skipped; }));
  EXPECT_TRUE(deliveries->PendingDeliveries().empty());
  EXPECT_EQ(SelectedLevel("wings"), 3);
  // The tier here is the aircraft's and not the player's, which is 3. The new level is the one
  // named in the id.
  EXPECT_EQ(Event("SkippedAndClaimedAircraftUpgrade"),
            (std::map<std::string, std::string>{{"AircraftId", "jet_a"},
                                                {"AircraftTier", "0"},
                                                {"UpgradedPartName", "wings"},
                                                {"NewLevel", "3"},
                                                {"TimeLeftToDeliverInSeconds", "90"},
                                                {"Price", "25"},
                                                {"Currency", "hard"},
                                                {"PlayerCurrencyBeforePurchase", "100"}}));
}

// The answer charges the cost, grants the rewards and removes both the box and its delivery. The
// event needs the quality, the time left and the balance as they were before that.
TEST_F(PurchaseRequestorTest, TheInstantOpenReportsTheBalanceBeforeItsCharge) {
  AddLootbox("box-1", "Gold");
  // 1200 differs from the quality's 3600, so the event shows that a running delivery takes
  // precedence over the whole duration.
  deliveries->CreateDelivery("box-1", ItemType::Lootbox, 1200);
  SetBalance(50, 0);
  protos::PurchaseLootboxInstantOpenResponse response;
  response.mutable_rewards()->set_soft(90);
  server->On(kInstantOpen, BackendReply::Answer(response.SerializeAsString()));
  std::optional<protos::Rewards> granted;
  requestor->PurchaseLootboxInstantOpen("box-1", 20, [&](protos::Rewards r) { granted = r; }, RecordFailure());
  EXPECT_EQ(player->HardCurrency(), 50) << "charged on the answer";
  ASSERT_TRUE(Pump([&] { return granted.has_value(); }));
  // 50 − 20 = 30 hard after the charge, while the event below reports 50.
  EXPECT_EQ(player->HardCurrency(), 30);
  EXPECT_EQ(player->SoftCurrency(), 90);
  EXPECT_TRUE(lootboxes->lootboxes().empty());
  EXPECT_TRUE(deliveries->PendingDeliveries().empty());
  EXPECT_EQ(Event("LootboxInstantOpenPurchase"),
            (std::map<std::string, std::string>{{"PlayerAircraftMaxTier", "3"},
                                                {"QualityId", "Gold"},
                                                {"Price", "20"},
                                                {"Currency", "hard"},
                                                {"DeliveryTimeRemainingSeconds", "1200"},
                                                {"PlayerCurrencyBeforePurchase", "50"}}));
}

// No delivery is created for this box, so the time falls back to the 3600 seconds configured for
// Gold.
TEST_F(PurchaseRequestorTest, TheRemainingTimeOfABoxNotUnlockingIsItsQualitysWholeDuration) {
  AddLootbox("box-2", "Gold");
  EXPECT_EQ(requestor->GetRemainingTimeForLootbox(*lootboxes->GetById("box-2")).TotalSeconds(), 3600.0);
}

// Both charge at once, but they differ in what they add: the decal is put on the selected aircraft
// before sending, while the paint job arrives with the response.
TEST_F(PurchaseRequestorTest, PaintJobsAndDecalsChargeTheirTieredPriceFirst) {
  SetBalance(100, 500);
  protos::PurchasePaintJobResponse response;
  response.mutable_paintjob()->set_id("tiger");
  response.mutable_paintjob()->set_aircraftid("jet_a");
  response.mutable_paintjob()->set_selected(true);
  server->On(kPaintJob, BackendReply::Answer(response.SerializeAsString()));
  server->On(kDecal, BackendReply::Error("CV-DEC-1", "no"));
  bool painted = false;
  requestor->PurchasePaintJob("tiger", [&] { painted = true; }, RecordFailure());
  requestor->PurchaseDecal("skull", {}, RecordFailure());
  EXPECT_EQ(player->SoftCurrency(), 300);  // 100 + 50 × (3 − 1)
  EXPECT_EQ(player->HardCurrency(), 60);
  ASSERT_EQ(decals->OwnedDecals().size(), 1u);
  EXPECT_EQ(decals->OwnedDecals()[0].AircraftId, "jet_a");
  // Waits for both outcomes, since the checks below need the paint job's answer and the decal's
  // refusal.
  ASSERT_TRUE(Pump([&] { return painted && !failures.empty(); }));
  EXPECT_EQ(paintJobs->OwnedPaintJobs().size(), 1u);
  EXPECT_EQ(decals->OwnedDecals().size(), 1u) << "the refused decal stays until the next payload";
  EXPECT_EQ(player->HardCurrency(), 60) << "and so does its charge";
  EXPECT_EQ(Event("PurchasedPaintJob"), (std::map<std::string, std::string>{{"PaintJobId", "tiger"},
                                                                          {"Price", "200"},
                                                                          {"Currency", "soft"},
                                                                          {"PlayerCurrencyBeforePurchase", "500"}}));
  // A refused purchase reports no event, even though its charge stands.
  EXPECT_TRUE(analytics->Named("PurchasedDecal").empty());
}

// Checks the same balances before and after the three refusals, so a refund of any one of them
// would show.
TEST_F(PurchaseRequestorTest, ARefusedUpgradePaintJobOrDecalKeepsItsCharge) {
  SetBalance(100, 500);
  server->On(kUpgrade, BackendReply::Error("CV-UPG-1", "no"));
  server->On(kPaintJob, BackendReply::Error("CV-PJ-1", "no"));
  server->On(kDecal, BackendReply::Error("CV-DEC-1", "no"));
  // The decal is already owned before it is bought. Buying it again charges 40 hard but leaves one
  // entry in the list, and the refusal does not remove that entry.
  decals->AddDecal(MetagameDecalsCache::ForPurchase(*config.decalData.GetById("skull"), "jet_a"));
  requestor->PurchaseAircraftUpgrade("jet_b:wings:2", {}, RecordFailure());
  requestor->PurchasePaintJob("tiger", {}, RecordFailure());
  requestor->PurchaseDecal("skull", {}, RecordFailure());
  EXPECT_EQ(player->SoftCurrency(), 0);  // 300 for the level, 200 for the paint job
  EXPECT_EQ(player->HardCurrency(), 60);
  ASSERT_TRUE(Pump([&] { return failures.size() == 3; }));
  EXPECT_EQ(player->SoftCurrency(), 0);
  EXPECT_EQ(player->HardCurrency(), 60);
  EXPECT_TRUE(paintJobs->OwnedPaintJobs().empty());
  EXPECT_EQ(decals->OwnedDecals().size(), 1u);
}

// The name, the count and the cost change before sending, and a refusal puts back all three. The
// count is compared with its starting value, so the test does not depend on what that is.
TEST_F(PurchaseRequestorTest, ARefusedNameChangeRestoresTheNameTheCountAndTheCost) {
  SetBalance(100, 0);
  const std::int32_t changesBefore = player->NameChanges();
  server->On(kNameChange, BackendReply::Error("CV-NAME-002", "taken"));
  requestor->PurchaseNameChange("Maverick", 40, {}, RecordFailure());
  EXPECT_EQ(player->Name(), "Maverick");
  EXPECT_EQ(player->NameChanges(), changesBefore + 1);
  EXPECT_EQ(player->HardCurrency(), 60);
  ASSERT_TRUE(Pump([&] { return !failures.empty(); }));
  EXPECT_EQ(failures, std::vector<std::string>{"CV-NAME-002"});
  EXPECT_EQ(LastRequest<protos::ChangeNameArgs>(kNameChange).name(), "Maverick");
  EXPECT_EQ(player->Name(), "");
  EXPECT_EQ(player->NameChanges(), changesBefore);
  EXPECT_EQ(player->HardCurrency(), 100);
}

}  // namespace
}  // namespace cv
