// The energy and free item requestors on the test backend.
#include <gtest/gtest.h>

#include "app/model/game_data.h"
#include "energy.pb.h"
#include "free_item.pb.h"
#include "metagame/cache/metagame_energy_cache.h"
#include "metagame/cache/metagame_store_cache.h"
#include "metagame/requestors/metagame_energy_requestor.h"
#include "metagame/requestors/metagame_free_item_requestor.h"
#include "metagame/testing/economy_requestor_fixture.h"

namespace cv {
namespace {

using testing::BackendReply;

// Routes are written out instead of taken from BackendRoutes, so a changed constant there shows up
// as a failing test.
constexpr const char* kBuyRefill = "metagame.energyHandler.buyRefill";
constexpr const char* kEmpty = "metagame.energyHandler.empty";
constexpr const char* kDecrease = "metagame.energyHandler.decreaseEnergy";
constexpr const char* kFreeItemGet = "metagame.freeItemHandler.get";
constexpr const char* kFreeItemClaim = "metagame.freeItemHandler.claim";

// Each test starts at tier 3 with 3 of 10 charges and a refill id in the settings, but without the
// product itself; a test that needs it calls AddProduct.
class EnergyRequestorTest : public testing::EconomyRequestorFixture {
 protected:
  void SetUp() override {
    EconomyRequestorFixture::SetUp();
    config.energyData.MutableConfig().MaxCharges = 10;
    config.energyData.MutableConfig().RefillPurchaseId = "energy.refill";
    protos::Energy message;
    message.set_charges(3);
    energy->UpdateCache(message);
    player->UpdateTier(3);
    requestor = std::make_unique<MetagameEnergyRequestor>(SharedClient(), player, energy, config);
  }
  // Built from config before SetUp fills in the settings, so the limit of 10 reaches it through
  // that shared config.
  std::shared_ptr<MetagameEnergyCache> energy = std::make_shared<MetagameEnergyCache>(config);
  std::unique_ptr<MetagameEnergyRequestor> requestor;
};

// Covers both sides of the balance check with one price, then follows an accepted refill through
// to its event.
TEST_F(EnergyRequestorTest, ARefillIsChargedThePriceItsCheckUsed) {
  AddProduct("energy.refill", Price{20, 0, 5});  // 30 hard at tier 3
  // One short of 30, yet above the untiered 20, so the failure shows that the check uses the tier
  // price.
  SetBalance(29, 1000);
  requestor->BuyRefill({}, RecordFailure());
  EXPECT_EQ(failures, std::vector<std::string>{"CV-CURR-000"});
  EXPECT_EQ(energy->Charges(), 3);

  // 35 less 30 leaves the 5 expected below.
  SetBalance(35, 1000);
  server->On(kBuyRefill, BackendReply::Answer(""));
  bool refilled = false;
  requestor->BuyRefill([&] { refilled = true; }, RecordFailure());
  EXPECT_EQ(player->HardCurrency(), 5);
  EXPECT_EQ(energy->Charges(), 10) << "refilled before the answer";
  ASSERT_TRUE(Pump([&] { return refilled; }));
  // One request for two calls: the unaffordable refill never reached the backend.
  EXPECT_EQ(ArrivedOn(kBuyRefill).size(), 1u);
  EXPECT_EQ(Event("EnergyRefill"), (std::map<std::string, std::string>{{"EnergyBeforeRefill", "3"}}));
}

// The balance is ample and the settings name a refill, so only the absent product can cause the
// failure.
TEST_F(EnergyRequestorTest, ARefillWithoutItsProductIsNoSuchProduct) {
  SetBalance(1000, 1000);
  requestor->BuyRefill({}, RecordFailure());
  EXPECT_EQ(failures, std::vector<std::string>{"CV-PURC-000"});
  // Gives a stray request time to arrive before the check that none did.
  Settle();
  EXPECT_TRUE(server->Arrived().empty());
  EXPECT_EQ(player->HardCurrency(), 1000);
}

// Charges go from 3 to 2, then Empty takes the remaining 2. Both changes are checked before Pump
// and again after the two refusals.
TEST_F(EnergyRequestorTest, EmptyingAndDecreasingKeepTheirChangeWhenRefused) {
  server->On(kDecrease, BackendReply::Error("CV-500", "down"));
  server->On(kEmpty, BackendReply::Error("CV-500", "down"));
  requestor->Decrease({}, RecordFailure());
  EXPECT_EQ(energy->Charges(), 2);
  requestor->Empty({}, RecordFailure());
  EXPECT_EQ(energy->Charges(), 0);
  ASSERT_TRUE(Pump([&] { return failures.size() == 2; }));
  EXPECT_EQ(energy->Charges(), 0);
}

class FreeItemRequestorTest : public testing::EconomyRequestorFixture {
 protected:
  void SetUp() override {
    EconomyRequestorFixture::SetUp();
    requestor = std::make_unique<MetagameFreeItemRequestor>(SharedClient(), store, applier, nullptr);
  }
  // Puts an item straight into the store, without a request. A new offer replaces the previous
  // one, claimed or not.
  void Offer(const std::string& type, std::int32_t amount, DateTime refreshedAt) {
    protos::FreeItem item;
    item.set_type(type);
    item.set_amount(amount);
    item.set_refreshedat(refreshedAt.ToUnixTimeSeconds());
    store->UpdateCache(item);
  }
  // The bytes of a backend answer to a get: an item refreshed at the test's start time.
  std::string FreshItem() const {
    protos::FreeItem item;
    item.set_type("soft");
    item.set_amount(100);
    item.set_refreshedat(now.ToUnixTimeSeconds());
    return item.SerializeAsString();
  }
  std::shared_ptr<MetagameStoreCache> store = std::make_shared<MetagameStoreCache>();
  std::unique_ptr<MetagameFreeItemRequestor> requestor;
};

// Claims three times: with no item, with a fresh one, and with the one just taken. Only the second
// reaches the backend.
TEST_F(FreeItemRequestorTest, AClaimBooksTheItemBeforeAnyAnswerAndOnlyOnce) {
  requestor->Claim({}, RecordFailure());
  EXPECT_EQ(failures, std::vector<std::string>{"Invalid free item!"}) << "no item yet";

  Offer("soft", 500, now);
  server->On(kFreeItemClaim, BackendReply::Answer(""));
  bool claimed = false;
  requestor->Claim([&] { claimed = true; }, RecordFailure());
  EXPECT_EQ(player->SoftCurrency(), 500);
  EXPECT_TRUE(store->FreeItem()->claimed);
  // Made before Pump handles the first answer, so it is the claimed mark set by the call itself
  // that blocks it.
  requestor->Claim({}, RecordFailure());
  EXPECT_EQ(failures, (std::vector<std::string>{"Invalid free item!", "Invalid free item!"}));
  ASSERT_TRUE(Pump([&] { return claimed; }));
  EXPECT_EQ(ArrivedOn(kFreeItemClaim).size(), 1u);
  EXPECT_EQ(Event("FreeItemClaimed"), (std::map<std::string, std::string>{{"ItemType", "soft"}, {"Amount", "500"}}));
}

// "Hard" is booked as a consumable of that name, while "hard" is added to the currency.
TEST_F(FreeItemRequestorTest, TheTypeIsComparedExactly) {
  server->On(kFreeItemClaim, BackendReply::Error("CV-500", "down"));
  Offer("Hard", 2, now);
  requestor->Claim({}, RecordFailure());
  EXPECT_EQ(player->HardCurrency(), 0);
  EXPECT_EQ(consumables->GetAmount("Hard"), 2);
  // The first item is already claimed; offering another makes a second claim possible.
  Offer("hard", 7, now);
  requestor->Claim({}, RecordFailure());
  EXPECT_EQ(player->HardCurrency(), 7);
  ASSERT_TRUE(Pump([&] { return failures.size() == 2; }));
  EXPECT_EQ(player->HardCurrency(), 7) << "kept when refused";
  // Both claims were refused, and the event belongs to accepted ones.
  EXPECT_TRUE(analytics->Named("FreeItemClaimed").empty());
}

TEST_F(FreeItemRequestorTest, AGetWhileOneIsOutstandingSendsNothingAndCallsNobody) {
  server->On(kFreeItemGet, BackendReply::Hold());
  requestor->Get({}, RecordFailure());
  ASSERT_TRUE(WaitForRequest(kFreeItemGet));
  bool called = false;
  // Either callback would set the flag, so it staying false rules out both success and failure.
  requestor->Get([&] { called = true; }, MarkFailure(called));
  Settle();
  EXPECT_EQ(ArrivedOn(kFreeItemGet).size(), 1u);
  ASSERT_TRUE(server->Release(ArrivedOn(kFreeItemGet)[0].id, BackendReply::Answer(FreshItem())));
  // The first get was given no success callback, so the store is what shows its answer was
  // handled.
  ASSERT_TRUE(Pump([&] { return store->FreeItem() != nullptr; }));
  EXPECT_FALSE(called);
  EXPECT_EQ(store->FreeItem()->Amount, 100);
}

TEST_F(FreeItemRequestorTest, TheTickFetchesAnExpiredItemOnlyWhileConnected) {
  Offer("soft", 100, now.AddDays(-1));
  // Confirms the item is due for a fetch, so the silence below comes from the lost connection.
  ASSERT_TRUE(store->IsFreeItemInvalidated());
  client->Disconnect();
  ASSERT_TRUE(Pump([&] { return !client->IsConnected(); }));
  requestor->ExecuteOnTick();
  Settle();
  EXPECT_TRUE(ArrivedOn(kFreeItemGet).empty());
}

TEST_F(FreeItemRequestorTest, AFailedFetchIsAskedAgainOnlyAfterItsBackOff) {
  Offer("soft", 100, now.AddDays(-1));
  server->On(kFreeItemGet, BackendReply::Error("CV-500", "down"));
  requestor->ExecuteOnTick();
  ASSERT_TRUE(WaitForRequest(kFreeItemGet));
  Settle();
  // The clock stands still, so these ticks all fall within the delay.
  for (int i = 0; i < 5; ++i) requestor->ExecuteOnTick();
  Settle();
  EXPECT_EQ(ArrivedOn(kFreeItemGet).size(), 1u) << "not on every tick";

  // Exactly the delay and not a second more: the retry is allowed at the boundary itself.
  clock.Set(now.AddSeconds(MetagameFreeItemRequestor::RetryDelaySeconds));
  server->On(kFreeItemGet, BackendReply::Answer(FreshItem()));
  requestor->ExecuteOnTick();
  // Waits for a second arrival on the route, as the failed fetch was the first.
  ASSERT_TRUE(WaitForRequest(kFreeItemGet, 2));
  ASSERT_TRUE(Pump([&] { return !store->IsFreeItemInvalidated(); }));
  // The item is now valid, so another tick leaves the count at 2.
  requestor->ExecuteOnTick();
  Settle();
  EXPECT_EQ(ArrivedOn(kFreeItemGet).size(), 2u);
}

}  // namespace
}  // namespace cv
