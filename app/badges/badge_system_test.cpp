/*
 * Checks BadgeSystem against in-memory caches, an in-memory chat client and a fixed clock, by the
 * numbers it stores and the sequence each view receives. The fixture prepares a player with one
 * selected aircraft and small price and rank tables; tests adjust these and call Init before or
 * after their changes. Cache updates reach the system when main.RunPending() runs, so it must come
 * between an Update and the check, while chat changes arrive at once.
 */
#include "app/badges/badge_system.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/in_memory_caches.h"
#include "app/model/in_memory_chat_client.h"
#include "shell/settings/env_player_prefs.h"
#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/manual_main_thread.h"
#include "app/testing/screen_test_fixture.h"
#include "app/time/date_time_extensions.h"

namespace cv {
namespace {

// Keeps the numbers in order of arrival, so a test can tell a repeated call from a single one and
// not just see the last value.
struct RecordingBadge final : IBadgeView {
  explicit RecordingBadge(BadgeType t, std::string n = "Badge") : type(t), name(std::move(n)) {}
  BadgeType Type() const override { return type; }
  void SetBadgeNumber(std::int32_t amount) override { shown.push_back(amount); }
  std::string BadgeName() const override { return name; }
  BadgeType type;
  std::string name;
  std::vector<std::int32_t> shown;
};

PurchaseInfo Soft(std::int64_t amount) { return {.Soft = amount}; }

class BadgeSystemTest : public ScreenTest {
 protected:
  // One minute past midnight, so that an instant two minutes earlier already belongs to the
  // previous day.
  const DateTime today = DateTime(2026, 12, 26, 0, 1, 0, 0, DateTimeKind::Utc);

  void SetUp() override {
    ScreenTest::SetUp();
    clock = std::make_unique<FixedTrustedClock>(today);
    // Reaching 100 XP moves the player from rank index 0 to 1, which both unlocks tier 2 and meets
    // the clan minimum set below.
    configs.rankData.Load({{.Id = "r0", .XpNeeded = 0, .TierUnlock = 1}, {.Id = "r1", .XpNeeded = 100, .TierUnlock = 2}});
    Aircraft f1{.Id = "f1", .Name = "Falcon", .Tier = 1};
    f1.Upgrades["wings"] = {{.PurchaseInfo = Soft(100)}, {.PurchaseInfo = Soft(200)}};
    f1.Upgrades["turbo"] = {{.PurchaseInfo = Soft(100)}};
    // f3 is the cheapest aircraft on purpose: price cannot rule it out, so its tier must.
    configs.aircraftData.Load({{f1, {.Id = "f2", .Tier = 2, .PurchaseInfo = Soft(500)},
                                {.Id = "f3", .Tier = 3, .PurchaseInfo = Soft(10)}}});
    configs.clanData.Load({.JoinClan = {.MinRankIndex = 1}});
    caches.Aircrafts->Update([](AircraftsValues& v) {
      // wings at 0 has the 100 entry next; turbo at 1 is past its single entry and cannot count.
      v.Owned = {{.Id = "a1", .AircraftId = "f1", .Selected = true, .Upgrades = {{"wings", 0}, {"turbo", 1}}}};
    });
    caches.Player->Update([](PlayerValues& v) {
      // 150 lies between the two wings prices, so raising wings from level 0 to 1 takes the
      // upgrade count from 1 to 0.
      v.SoftCurrency = 150;
      v.Onboarding["FirstBattleStep"] = 1;
    });
    // Delivers the notifications of this preparation, so that none is left over for a test's own
    // RunPending.
    main.RunPending();
  }
  void TearDown() override {
    // The system is shared by the whole process and points into this fixture's caches and configs,
    // so it must go before they are destroyed.
    BadgeSystem::Reset();
    clock.reset();
    ScreenTest::TearDown();
  }
  // Left to each test, because some must change the caches before the first evaluation.
  void Init() { BadgeSystem::Initialize(caches.Collection(), &configs, chat); }
  BadgeSystem& System() { return *BadgeSystem::Instance(); }
  std::int32_t Value(BadgeType type) { return System().GetBadgeNumber(type); }

  ManualMainThread main;
  std::unique_ptr<FixedTrustedClock> clock;
  InMemoryCacheCollection caches;
  MetagameConfigCollection configs;
  std::shared_ptr<InMemoryChatClient> chat = std::make_shared<InMemoryChatClient>();
};

TEST_F(BadgeSystemTest, UpgradeViewShowsTheCountAtOnceFollowsChangesAndIgnoresUnchangedRecomputations) {
  Init();
  RecordingBadge view(BadgeType::UpgradeAvailable);
  BadgeSystem::Register(&view);
  // wings at level 0 can buy its 100 entry; turbo is at its last level.
  EXPECT_EQ(view.shown, (std::vector<std::int32_t>{1}));

  // The player callback does recompute the count, but it is 1 again and SetValue sends nothing.
  caches.Player->Update([](PlayerValues& v) { v.Wins = 4; });  // nothing the count reads
  main.RunPending();
  EXPECT_EQ(view.shown.size(), 1u);

  caches.Aircrafts->Update([](AircraftsValues& v) { v.Owned[0].Upgrades["wings"] = 1; });  // next costs 200
  main.RunPending();
  EXPECT_EQ(view.shown, (std::vector<std::int32_t>{1, 0}));

  // An upgrade delivery of the selected aircraft decides alone.
  caches.PendingDeliveries->Update([](PendingDeliveriesValues& v) {
    // Claimable gives the attention mark although the next wings level, at 200, is beyond the 150
    // held.
    v.PendingDeliveries["d1"] = {.ItemType = ItemType::AircraftUpgrade, .ItemId = "f1:wings:2", .IsClaimable = true};
  });
  main.RunPending();
  EXPECT_EQ(view.shown.back(), BadgeAttention);
  caches.PendingDeliveries->Update([](PendingDeliveriesValues& v) { v.PendingDeliveries["d1"].IsClaimable = false; });
  main.RunPending();
  EXPECT_EQ(view.shown.back(), 0);
}

TEST_F(BadgeSystemTest, ViewStartedBeforeTheFirstBattleStaysHiddenForItsLifetime) {
  // Takes back the onboarding step that SetUp completed.
  caches.Player->Update([](PlayerValues& v) { v.Onboarding.clear(); });
  main.RunPending();
  Init();
  RecordingBadge view(BadgeType::UpgradeAvailable);
  BadgeSystem::Register(&view);
  EXPECT_EQ(view.shown, (std::vector<std::int32_t>{0}));

  caches.Player->Update([](PlayerValues& v) {
    v.Onboarding["FirstBattleStep"] = 1;
    v.SoftCurrency = 1000;
  });
  caches.Aircrafts->Update([](AircraftsValues& v) { v.Owned[0].Upgrades["wings"] = 1; });
  main.RunPending();
  // The system itself keeps counting: wings at 200 fits into 1000 and turbo has no next level. The
  // view was turned away when it registered, so it keeps its single 0.
  EXPECT_EQ(Value(BadgeType::UpgradeAvailable), 1);
  EXPECT_EQ(view.shown, (std::vector<std::int32_t>{0}));
}

TEST_F(BadgeSystemTest, BuyingTheOnlyAffordableBetterAircraftClearsTheMark) {
  caches.Player->Update([](PlayerValues& v) {
    v.XP = 100;  // rank r1 unlocks tier 2
    v.SoftCurrency = 600;
  });
  main.RunPending();
  Init();
  RecordingBadge view(BadgeType::BetterAircraftAvailable);
  BadgeSystem::Register(&view);
  EXPECT_EQ(view.shown, (std::vector<std::int32_t>{BadgeAttention}));  // f2; f3 is above the unlocked tier

  // Both changes are made before the notifications run. Each notification recomputes the mark, yet
  // the view gets one 0, since the second result is unchanged.
  caches.Player->Update([](PlayerValues& v) { v.SoftCurrency = 100; });
  caches.Aircrafts->Update([](AircraftsValues& v) { v.Owned.push_back({.Id = "a2", .AircraftId = "f2"}); });
  main.RunPending();
  EXPECT_EQ(view.shown, (std::vector<std::int32_t>{BadgeAttention, 0}));
}

TEST_F(BadgeSystemTest, LootboxesCountOnlyWhileNoneIsUnlocking) {
  struct Case {
    int held;
    bool oneUnlocking;
    std::int32_t expected;
  };
  Init();
  // Init ran once before the loop, so each case also shows that the number follows the caches from
  // the previous case's state.
  for (const Case& c : {Case{3, true, 0}, Case{3, false, 3}, Case{0, false, 0}}) {
    caches.Lootbox->Update([&](LootboxValues& v) {
      v.lootboxes.clear();
      for (int i = 0; i < c.held; ++i) v.lootboxes.push_back({.Id = "box" + std::to_string(i)});
    });
    caches.PendingDeliveries->Update([&](PendingDeliveriesValues& v) {
      v.PendingDeliveries.clear();
      // The key is what matches: box1 is among box0 to box2 in the first case, so its delivery
      // hides all three.
      if (c.oneUnlocking) v.PendingDeliveries["box1"] = {.ItemType = ItemType::Lootbox, .ItemId = "box1"};
    });
    main.RunPending();
    EXPECT_EQ(Value(BadgeType::LootboxAvailable), c.expected) << c.held << " held, unlocking " << c.oneUnlocking;
  }
}

TEST_F(BadgeSystemTest, ChatCountsFollowTheClientAndTheClanRoomNeedsAClan) {
  chat->SetUnreadCount(ChatTopic::Global, 2);
  // Set before Init, so the numbers must come from the evaluation that Setup itself makes: 2 + 5 =
  // 7 in total.
  chat->SetUnreadCount(ChatTopic::Clan, 5);
  Init();
  RecordingBadge clanView(BadgeType::ClanUnseenChatMessages);
  BadgeSystem::Register(&clanView);
  EXPECT_EQ(Value(BadgeType::TotalUnseenChatMessages), 7);
  EXPECT_EQ(Value(BadgeType::GlobalUnseenChatMessages), 2);
  EXPECT_EQ(clanView.shown, (std::vector<std::int32_t>{0}));

  chat->SetUnreadCount(ChatTopic::Clan, 9);  // still no clan
  EXPECT_EQ(Value(BadgeType::ClanUnseenChatMessages), 0);
  // 2 + 9: the total includes the clan topic even while the clan badge is held at 0.
  EXPECT_EQ(Value(BadgeType::TotalUnseenChatMessages), 11);

  caches.Clan->Update([](ClanValues& v) { v.ClanId = "c1"; });
  main.RunPending();
  // The clan's arrival does not run the chat evaluation; this regional change does, and it reads
  // every topic again, which brings out the clan's 9.
  chat->SetUnreadCount(ChatTopic::Regional, 1);
  EXPECT_EQ(clanView.shown, (std::vector<std::int32_t>{0, 9}));
}

TEST_F(BadgeSystemTest, NewQuestsWhenTheQuestsWereLastSeenOnAnEarlierDay) {
  struct Case {
    DateTime lastSeen;
    std::int32_t expected;
  };
  for (const Case& c : {Case{DateTime(2026, 12, 25, 23, 59, 0, 0, DateTimeKind::Utc), BadgeAttention},
                        Case{DateTime(2026, 12, 26, 0, 0, 30, 0, DateTimeKind::Utc), 0}}) {
    EnvPlayerPrefs::SetQuestLastDateSeen(DateTimeExtensions::ToEpoch(c.lastSeen));
    // Initialising again clears the stored values and subscribes anew; the quests cache calls back
    // during that, so the new last-seen time is read without RunPending.
    Init();
    EXPECT_EQ(Value(BadgeType::NewQuests), c.expected) << c.lastSeen.ToString("O");
  }
}

TEST_F(BadgeSystemTest, StoreQuestAndClanEvaluations) {
  caches.Store->Update([](StoreValues& v) { v.FreeItem = MetagameFreeItem{"free", false}; });
  caches.Quests->Update([](QuestsValues& v) {
    // q1 and q4 are complete and unclaimed, which makes 2; q2 is already claimed and q3 has not
    // reached its target.
    v.quests = {{.Id = "q1", .Score = 1, .TargetScore = 1},
                {.Id = "q2", .Score = 1, .TargetScore = 1, .IsClaimed = true},
                {.Id = "q3", .Score = 0, .TargetScore = 1},
                {.Id = "q4", .Score = 1, .TargetScore = 1}};
  });
  main.RunPending();
  // The changes were delivered before any subscription existed, so the values below come from the
  // callbacks made while subscribing.
  Init();
  EXPECT_EQ(Value(BadgeType::StoreFreeItem), 1);
  EXPECT_EQ(Value(BadgeType::QuestsClaimable), 2);
  EXPECT_EQ(Value(BadgeType::StoreOffers), 0);
  EXPECT_EQ(Value(BadgeType::ClanAvailable), 0);  // rank index 0 is below the minimum 1

  caches.Store->Update([](StoreValues& v) { v.FreeItem->claimed = true; });
  caches.Player->Update([](PlayerValues& v) { v.XP = 100; });
  main.RunPending();
  EXPECT_EQ(Value(BadgeType::StoreFreeItem), 0);
  EXPECT_EQ(Value(BadgeType::ClanAvailable), 1);
  // The rank still meets the minimum; having a clan alone brings the badge back to 0.
  caches.Clan->Update([](ClanValues& v) { v.ClanId = "c1"; });
  main.RunPending();
  EXPECT_EQ(Value(BadgeType::ClanAvailable), 0);
}

TEST_F(BadgeSystemTest, UntypedViewIsLoggedHiddenAndNeverRegistered) {
  Init();
  RecordingBadge view(BadgeType::None, "ShopBadge");
  BadgeSystem::Register(&view);
  EXPECT_TRUE(console->Contains("Untyped Badge [ShopBadge]"));
  EXPECT_EQ(view.shown, (std::vector<std::int32_t>{0}));
  // Deregistering returns at the None type before sending its usual 0, so the count of calls stays
  // at one.
  BadgeSystem::Deregister(&view);  // left alone
  EXPECT_EQ(view.shown.size(), 1u);
}

TEST_F(BadgeSystemTest, SecondInitializeSubscribesOnceAndForgetsEarlierViews) {
  Init();
  RecordingBadge earlier(BadgeType::UpgradeAvailable);
  BadgeSystem::Register(&earlier);
  Init();
  // Setup unsubscribes before it subscribes, so a second run leaves one entry in each list, not
  // two.
  EXPECT_EQ(caches.Player->ObserverCount(), 1u);
  EXPECT_EQ(caches.Aircrafts->ObserverCount(), 1u);
  EXPECT_EQ(caches.PendingDeliveries->ObserverCount(), 1u);
  EXPECT_EQ(caches.Store->ObserverCount(), 1u);
  EXPECT_EQ(caches.Lootbox->ObserverCount(), 1u);
  EXPECT_EQ(caches.Clan->ObserverCount(), 1u);
  EXPECT_EQ(caches.Quests->ObserverCount(), 1u);
  EXPECT_EQ(chat->ObserverCount(), 1u);

  // Takes the stored count from 1 to 0, a change that a view still registered would receive.
  caches.Aircrafts->Update([](AircraftsValues& v) { v.Owned[0].Upgrades["wings"] = 1; });
  main.RunPending();
  EXPECT_EQ(earlier.shown, (std::vector<std::int32_t>{1}));

  // A new session's caches: the old ones lose their subscriptions.
  InMemoryCacheCollection next;
  BadgeSystem::Initialize(next.Collection(), &configs, chat);
  EXPECT_EQ(caches.Player->ObserverCount(), 0u);
  EXPECT_EQ(next.Player->ObserverCount(), 1u);
  // Destroying the system must also end its subscriptions. It happens here, while the local caches
  // it now observes still exist.
  BadgeSystem::Reset();
  EXPECT_EQ(next.Quests->ObserverCount(), 0u);
  EXPECT_EQ(chat->ObserverCount(), 0u);
}

TEST_F(BadgeSystemTest, DeregisteredViewIsZeroedAndNoLongerCalled) {
  Init();
  RecordingBadge view(BadgeType::UpgradeAvailable);
  BadgeSystem::Register(&view);
  BadgeSystem::Deregister(&view);
  caches.Aircrafts->Update([](AircraftsValues& v) { v.Owned[0].Upgrades["wings"] = 1; });
  main.RunPending();
  // The 0 is the one sent by Deregister. The count also fell to 0 afterwards, so a view still
  // listed would hold a third entry.
  EXPECT_EQ(view.shown, (std::vector<std::int32_t>{1, 0}));
}

}  // namespace
}  // namespace cv
