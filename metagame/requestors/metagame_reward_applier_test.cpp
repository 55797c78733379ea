/*
 * Runs the reward applier against real player and consumables caches and checks both the amounts
 * and how often observers are notified. Notifications wait on a manual main thread, so a test
 * applies a reward, runs the pending work and then reads the counters. The fixture starts each
 * test with 2 flares, 100 soft currency and both counters at zero.
 */
#include "metagame/requestors/metagame_reward_applier.h"

#include <gtest/gtest.h>

#include "app/model/metagame_config_collection.h"
#include "app/services/analytics.h"
#include "shell/settings/env_player_prefs.h"
#include "app/testing/manual_main_thread.h"
#include "get_consumables.pb.h"
#include "metagame/cache/metagame_consumables_cache.h"
#include "metagame/cache/metagame_player_cache.h"

namespace cv {
namespace {

class RewardApplierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The preferences store is static, so it is set before the caches are made and cleared again
    // in TearDown().
    EnvPlayerPrefs::SetStore(std::make_shared<MemoryPrefsStore>());
    player = std::make_shared<MetagamePlayerCache>(config);
    consumables = std::make_shared<MetagameConsumablesCache>();
    google::protobuf::RepeatedPtrField<protos::Consumable> held;
    protos::Consumable* flare = held.Add();
    flare->set_itemid("flare");
    flare->set_amount(2);
    consumables->UpdateCache(held);
    player->AddSoftCurrency(100);
    // Runs what the seeding posted before the observers are added, so the counters see only what a
    // test does.
    mainThread.RunPending();
    player->AddCacheObserverCallback({this, "player"}, [this](const auto&) { ++playerNotes; }, true);
    consumables->AddCacheObserverCallback({this, "consumables"}, [this](const auto&) { ++consumableNotes; }, true);
  }
  void TearDown() override { EnvPlayerPrefs::SetStore(nullptr); }

  ManualMainThread mainThread;
  MetagameConfigCollection config;
  std::shared_ptr<MetagamePlayerCache> player;
  std::shared_ptr<MetagameConsumablesCache> consumables;
  int playerNotes = 0, consumableNotes = 0;
};

TEST_F(RewardApplierTest, ARewardOfNothingChangesAndPostsNothing) {
  MetagameRewardApplier applier(player, consumables);
  applier.ApplyReward(Reward{});
  // Zero tasks run means that nothing was posted at all, which is stricter than finding the
  // counters unchanged.
  EXPECT_EQ(mainThread.RunPending(), 0u);
  EXPECT_EQ(player->SoftCurrency(), 100);
  EXPECT_EQ(consumables->GetAmount("flare"), 2);
}

TEST_F(RewardApplierTest, BothCurrenciesAreBookedInOneNotificationZeroIncluded) {
  MetagameRewardApplier applier(player, consumables);
  // Soft currency goes from the seeded 100 to 350, while the zero of hard currency is booked in
  // the same notification.
  applier.ApplyCurrency(RewardCurrency{0, 250});
  mainThread.RunPending();
  EXPECT_EQ(playerNotes, 1);
  EXPECT_EQ(player->HardCurrency(), 0);
  EXPECT_EQ(player->SoftCurrency(), 350);
  // A present currency of zeros is booked too: one notification and both
  // currency events; an absent one books nothing.
  auto analytics = std::make_shared<RecordingAnalytics>();
  // Installed only around these two calls, so the booking of 250 above is not recorded. It is
  // removed before the pending work runs, so the events must be sent during the calls themselves.
  AnalyticsService::Install(analytics);
  applier.ApplyCurrency(RewardCurrency{0, 0});
  applier.ApplyCurrency(std::nullopt);
  AnalyticsService::Install(nullptr);
  mainThread.RunPending();
  EXPECT_EQ(playerNotes, 2);
  EXPECT_EQ(player->SoftCurrency(), 350);
  const auto events = analytics->Named(RecordingAnalytics::CurrencyVariationEvent);
  // Two events, hard before soft, both from the currency of zeros; the absent currency adds none.
  ASSERT_EQ(events.size(), 2u);
  using Parameter = std::pair<std::string, std::string>;
  EXPECT_NE(std::find(events[0].parameters.begin(), events[0].parameters.end(), Parameter{"hard.variation", "0"}),
            events[0].parameters.end());
  EXPECT_NE(std::find(events[1].parameters.begin(), events[1].parameters.end(), Parameter{"soft.variation", "0"}),
            events[1].parameters.end());
  // Set back from 2 to 1, so the single notification of the next booking brings it to 2 again.
  playerNotes = 1;
  applier.ApplyCurrency(RewardCurrency{-5, 0});  // amounts go in unchecked
  mainThread.RunPending();
  EXPECT_EQ(playerNotes, 2);
  EXPECT_EQ(player->HardCurrency(), -5);
}

TEST_F(RewardApplierTest, ConsumablesAddUpInOneNotification) {
  MetagameRewardApplier applier(player, consumables);
  Reward reward;
  reward.Currency = RewardCurrency{3, 0};
  // Three entries, one of them a repeated id, in one transaction: flares go from 2 to 5, and
  // missile_heavy from nothing to 1 + 2 = 3.
  reward.Consumables = {{"flare", 3}, {"missile_heavy", 1}, {"missile_heavy", 2}};
  applier.ApplyReward(reward);
  mainThread.RunPending();
  EXPECT_EQ(consumableNotes, 1);
  EXPECT_EQ(playerNotes, 1);
  EXPECT_EQ(consumables->GetAmount("flare"), 5);
  EXPECT_EQ(consumables->GetAmount("missile_heavy"), 3);
  EXPECT_EQ(player->HardCurrency(), 3);
}

}  // namespace
}  // namespace cv
