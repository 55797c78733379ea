/*
 * Checks which local notifications the device holds once the application goes to the background,
 * for given cached deliveries, lootboxes, energy and clan wars. A test writes state into the
 * in-memory caches, pauses the runtime and reads the requests recorded by the desktop bridge, so
 * the manager's providers, the notifications module and the bridge run together. A fixed clock
 * turns the expected delays into exact seconds. The module, its data asset and the bridges are
 * shared by the whole process, so the fixture sets them up before the manager and takes them down
 * after each test.
 */
#include "app/notifications/notifications_manager.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/in_memory_caches.h"
#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/screen_test_fixture.h"
#include "shell/text/localization.h"
#include "app/startup/platform_modules.h"
#include "platform/device/desktop_bridges.h"
#include "platform/device/native_bridges.h"
#include "platform/scene/data_asset.h"
#include "services/analytics/analytics_module.h"
#include "services/modules/notifications/notifications_module.h"
#include "services/modules/remote_config/remote_config_data.h"

namespace cv {
namespace {

class NotificationsTest : public ScreenTest {
 protected:
  // The one moment that both the cached dates and the clock are built on; an expected delay is
  // just the offset added to it.
  const DateTime now = DateTime(2026, 12, 26, 12, 0, 0, 0, DateTimeKind::Utc);

  void SetUp() override {
    ScreenTest::SetUp();
    NativeBridges::ResetToDesktop();
    // A borrowed pointer into the bridges made by the reset above. It has to be fetched again for
    // each test, because the next reset replaces them.
    bridge = dynamic_cast<DesktopNotificationsBridge*>(NativeBridges::Instance().notifications.get());
    ASSERT_NE(bridge, nullptr);
    clock = std::make_unique<FixedTrustedClock>(now);
    // Message keys resolve against this table alone. A key without an entry comes out as the key
    // itself, which the retention test uses to recognise an untranslated message.
    LocalizationService::Install(std::make_shared<TableLocalization>(TableLocalization({
        {"chestReadyNotification", "Your {0} is ready"},
        {"upgradeReadyNotification", "{0} of your {1} is ready"},
        {"upgradablePartWings", "Wings"},
        {"box_gold", "Gold Box"},
        {"box_silver", "Silver Box"},
        {"pilot", "PILOT"},
        {"retentionNotification2", "We miss you, {0}"},
        {"clanWarBeforeEndNotification", "{0} hours left"},
        {"clanWarStartOpponentNotification", "War against {0}"},
    })));
    lootboxCatalogue.lootboxes = {{"Gold", "box_gold"}, {"Silver", "box_silver"}};
    lootboxCatalogue.Initialize();
    configs.aircraftData.Load({{{.Id = "f1", .Name = "Falcon"}}});
    // One free charge per hour; the full-fuel test counts on this for the charges after the next
    // one.
    configs.energyData.Load({.FreeRechargeDurationSeconds = 3600});
    configs.clanWarsData.Load({.NotificationHoursBeforeEnd = 3});
    DataAssets::Register<NotificationsData>("NotificationsData");
    NotificationsModule::Install();
    // Comes last because the manager is given the configs and the lootbox catalogue filled above,
    // and its first frame already runs the module's start-up.
    StartManager();
  }
  void TearDown() override {
    // The manager goes first, while the module that holds its providers still exists.
    manager.reset();
    NotificationsModule::Reset();
    NotificationsModule::ResetQuitting();
    Notifications::SetModuleAccess(nullptr);
    NotificationsData::Forget();
    RemoteConfig::Reset();
    AnalyticsModule::Shutdown();
    ConsentHelper::Reset();
    DataAssets::UnregisterAll();
    clock.reset();
    NativeBridges::ResetToDesktop();
    ScreenTest::TearDown();
  }

  // A session's manager over a module that has had its first frame.
  void StartManager() {
    manager = std::make_unique<NotificationsManager>(caches.Collection(), &configs, &lootboxCatalogue);
    manager->Initialize();
    // The frame lets the module's start-up run. Before that the module ignores pause and resume,
    // so a test that paused at once would find nothing scheduled.
    Frames(1);
  }
  NotificationsConfig& Config() { return NotificationsData::Data()->Config; }

  // What the device holds after a trip to the background, retention messages left out.
  std::vector<NotificationRequest> Background() {
    // Pausing clears the bridge before scheduling, so the list read below holds this pause's
    // requests and none from an earlier one.
    runtime.SetApplicationPaused(true);
    std::vector<NotificationRequest> out;
    // rfind with position 0 is a prefix test: "retention3" is left out, "notification_full_fuel"
    // is kept.
    for (const auto& r : bridge->scheduled)
      if (r.analyticsId.rfind("retention", 0) != 0) out.push_back(r);
    return out;
  }
  static std::vector<std::string> Ids(const std::vector<NotificationRequest>& requests) {
    std::vector<std::string> ids;
    for (const auto& r : requests) ids.push_back(r.analyticsId);
    return ids;
  }

  DesktopNotificationsBridge* bridge = nullptr;
  std::unique_ptr<FixedTrustedClock> clock;
  InMemoryCacheCollection caches;
  MetagameConfigCollection configs;
  LootboxCollection lootboxCatalogue;
  std::unique_ptr<NotificationsManager> manager;
};

TEST_F(NotificationsTest, RunningDeliveriesEachFireAtTheirOwnReadyTime) {
  caches.Lootbox->Update([](LootboxValues& v) {
    // The quality leads to the name in the message: box1 is Gold, the catalogue gives "box_gold",
    // and the localization turns that into "Gold Box".
    v.lootboxes = {{"box1", &LootboxQuality::Gold}, {"box2", &LootboxQuality::Silver}};
  });
  caches.PendingDeliveries->Update([&](PendingDeliveriesValues& v) {
    v.PendingDeliveries["d1"] = {.ItemType = ItemType::Lootbox, .ItemId = "box1", .ReadyAt = now.AddMinutes(30)};
    v.PendingDeliveries["d2"] = {.ItemType = ItemType::Lootbox, .ItemId = "box2", .ReadyAt = now.AddHours(2)};
    // Already claimable, so it announces nothing although its ready time is still an hour ahead;
    // two ids are expected from three deliveries.
    v.PendingDeliveries["d3"] = {
        .ItemType = ItemType::AircraftUpgrade, .ItemId = "f1:wings:2", .ReadyAt = now.AddHours(1), .IsClaimable = true};
  });
  const auto scheduled = Background();
  ASSERT_EQ(Ids(scheduled), (std::vector<std::string>{"notification_delivery_claimable", "notification_delivery_claimable"}));
  // Each delay comes from the delivery's own ReadyAt: 30 minutes is 1800 seconds for d1, two hours
  // is 7200 for d2.
  EXPECT_EQ(scheduled[0].delaySeconds, 30 * 60);
  EXPECT_EQ(scheduled[0].message, "Your Gold Box is ready");
  EXPECT_EQ(scheduled[1].delaySeconds, 2 * 3600);
  EXPECT_EQ(scheduled[1].message, "Your Silver Box is ready");
}

TEST_F(NotificationsTest, RunningUpgradeNamesThePartAndTheCatalogueAircraft) {
  caches.PendingDeliveries->Update([&](PendingDeliveriesValues& v) {
    // The item id carries aircraft, part and a number: "f1" is looked up in the aircraft data as
    // Falcon, and "wings" becomes the localized "Wings".
    v.PendingDeliveries["d1"] = {.ItemType = ItemType::AircraftUpgrade, .ItemId = "f1:wings:2", .ReadyAt = now.AddHours(1)};
    // An item type that is neither a lootbox nor an aircraft upgrade gives no notification, even
    // with a ready time in the future.
    v.PendingDeliveries["d2"] = {.ItemType = "Paint", .ItemId = "p1", .ReadyAt = now.AddHours(1)};
  });
  const auto scheduled = Background();
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(scheduled[0].message, "Wings of your Falcon is ready");
}

TEST_F(NotificationsTest, LootboxReminderOnlyWhenNoBoxIsUnlocking) {
  for (bool oneUnlocking : {false, true}) {
    caches.Lootbox->Update([](LootboxValues& v) { v.lootboxes = {{"b1"}, {"b2"}, {"b3"}}; });
    caches.PendingDeliveries->Update([&](PendingDeliveriesValues& v) {
      v.PendingDeliveries.clear();
      // The delivery is marked claimable so that it adds no notification of its own. The empty
      // result below then shows that its mere presence holds back the reminder.
      if (oneUnlocking)
        v.PendingDeliveries["d1"] = {.ItemType = ItemType::Lootbox, .ItemId = "b1", .ReadyAt = now.AddHours(1),
                                     .IsClaimable = true};
    });
    const auto scheduled = Background();
    if (oneUnlocking) {
      EXPECT_TRUE(scheduled.empty());
    } else {
      ASSERT_EQ(Ids(scheduled), (std::vector<std::string>{"notification_forgot_unlock_lootbox"}));
      // The reminder comes a fixed five minutes after leaving the application, 300 seconds; the
      // boxes have no ready time to count from.
      EXPECT_EQ(scheduled[0].delaySeconds, 5 * 60);
    }
    // Resumed so that the second round is again a change from foreground to background.
    runtime.SetApplicationPaused(false);
  }
}

TEST_F(NotificationsTest, FullFuelFiresWhenTheLastChargeArrives) {
  caches.Energy->Update([&](EnergyValues& v) {
    // Three charges are missing. The first arrives in 10 minutes and the other two take an hour
    // each, so the tank is full after 10 + 2 * 60 = 130 minutes.
    v.Charges = 2;
    v.MaxCharges = 5;
    v.NextFreeChargeAt = now.AddMinutes(10);
  });
  const auto scheduled = Background();
  ASSERT_EQ(Ids(scheduled), (std::vector<std::string>{"notification_full_fuel"}));
  EXPECT_EQ(scheduled[0].delaySeconds, 130 * 60);
}

// The war ends in two hours and the next event is in four, for each case. With 3 hours' warning
// the fire time is now - 1 h, so the module drops it; with 1 hour it is now + 1 h, a delay of 3600
// seconds. A won war announces nothing, although both dates lie ahead.
TEST_F(NotificationsTest, ClanWarNotificationsByStatusAndPastFireTimesAreDropped) {
  struct Case {
    ClanWarStatus status;
    std::int32_t hoursBeforeEnd;
    std::vector<std::string> ids;
    std::vector<std::int64_t> delays;
  };
  const std::vector<Case> cases = {
      {ClanWarStatus::Ongoing, 3, {"notification_clan_war_end"}, {2 * 3600}},
      {ClanWarStatus::Ongoing, 1, {"notification_clan_war_beforeend", "notification_clan_war_end"}, {3600, 2 * 3600}},
      {ClanWarStatus::None, 3, {"notification_clan_war_start"}, {4 * 3600}},
      {ClanWarStatus::Waiting, 3, {"notification_clan_war_startopponent"}, {4 * 3600}},
      {ClanWarStatus::Victory, 3, {}, {}},
  };
  for (const Case& c : cases) {
    // Reloaded under the running manager, which holds a pointer to these configs and so works with
    // the new hours at the next pause.
    configs.clanWarsData.Load({.NotificationHoursBeforeEnd = c.hoursBeforeEnd});
    caches.ClanWars->Update([&](ClanWarsValues& v) {
      v.Status = c.status;
      v.EndDate = now.AddHours(2);
      v.NextEventDate = now.AddHours(4);
      v.OpponentName = "Red Wolves";
    });
    const auto scheduled = Background();
    // The status and hours are printed on failure, since the loop gives no other hint of which
    // case broke.
    EXPECT_EQ(Ids(scheduled), c.ids) << static_cast<int>(c.status) << " H=" << c.hoursBeforeEnd;
    std::vector<std::int64_t> delays;
    for (const auto& r : scheduled) delays.push_back(r.delaySeconds);
    EXPECT_EQ(delays, c.delays);
    if (c.status == ClanWarStatus::Waiting) {
      EXPECT_EQ(scheduled[0].message, "War against Red Wolves");
    }
    if (c.hoursBeforeEnd == 1) {
      EXPECT_EQ(scheduled[0].message, "1 hours left");
    }
    runtime.SetApplicationPaused(false);
  }
  // Without a next event date nothing is announced.
  caches.ClanWars->Update([](ClanWarsValues& v) {
    v.Status = ClanWarStatus::None;
    v.NextEventDate = DateTime::MinValue();
  });
  EXPECT_TRUE(Background().empty());
}

TEST_F(NotificationsTest, NamelessPlayerIsCalledPilotInLowerCase) {
  auto messages = manager->GetRetentionNotifications();
  // Five texts exist whatever the player's state; the name goes into the second one, the entry
  // with a placeholder in the table.
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_EQ(messages[1].Message, "We miss you, pilot");
  EXPECT_EQ(messages[0].Message, "retentionNotification1");
  caches.Player->Update([](PlayerValues& v) { v.Name = "Maverick"; });
  // The texts are built on each call, so a name that changes during the session shows up without
  // registering the provider again.
  EXPECT_EQ(manager->GetRetentionNotifications()[1].Message, "We miss you, Maverick");
}

TEST_F(NotificationsTest, RetentionPerConfiguredDayAndForegroundReschedulesOnlyRetention) {
  caches.Energy->Update([&](EnergyValues& v) {
    v.Charges = 4;
    v.MaxCharges = 5;
    v.NextFreeChargeAt = now.AddMinutes(10);
  });
  // Changed after start-up, yet it counts: the module reads its configuration again at each state
  // change.
  Config().RetentionDays = {1, 3};
  runtime.SetApplicationPaused(true);
  // One full-fuel request, due in 10 minutes as a single charge is missing, followed by one for
  // each of the two days.
  ASSERT_EQ(bridge->scheduled.size(), 3u);
  EXPECT_EQ(bridge->scheduled[0].analyticsId, "notification_full_fuel");
  EXPECT_EQ(bridge->scheduled[1].analyticsId, "retention1");
  EXPECT_EQ(bridge->scheduled[1].delaySeconds, 86400);
  EXPECT_EQ(bridge->scheduled[2].analyticsId, "retention3");
  EXPECT_EQ(bridge->scheduled[2].delaySeconds, 3 * 86400);
  const auto retentionTexts = manager->GetRetentionNotifications();
  // The module picks the message at random, so the test can check only that it is one of the
  // manager's texts, not which.
  EXPECT_TRUE(std::any_of(retentionTexts.begin(), retentionTexts.end(),
                          [&](const GameNotification& n) { return n.Message == bridge->scheduled[1].message; }));

  runtime.SetApplicationPaused(false);
  EXPECT_EQ(Ids(bridge->scheduled), (std::vector<std::string>{"retention1", "retention3"}));
  // The pause and the resume each cancel once, and start-up has cancelled before them, hence a
  // lower bound and not an exact count.
  EXPECT_GE(bridge->Count("ClearAll"), 2);
}

TEST_F(NotificationsTest, ProvidersRegisterOnceAndAGoneManagerProvidesNothing) {
  caches.Energy->Update([&](EnergyValues& v) {
    v.Charges = 4;
    v.MaxCharges = 5;
    v.NextFreeChargeAt = now.AddMinutes(10);
  });
  // The manager has registered its providers already. The module ignores a key it knows, so the
  // fuel notification still appears once below.
  manager->ScheduleNotifications();  // as the session does on every trip to the background
  EXPECT_EQ(Ids(Background()), (std::vector<std::string>{"notification_full_fuel"}));
  runtime.SetApplicationPaused(false);

  manager.reset();
  // The fuel state would still produce a notification, so an empty list means that the provider
  // went with the manager.
  EXPECT_TRUE(Background().empty());
  EXPECT_TRUE(bridge->scheduled.empty());  // no retention provider left either
}

TEST_F(NotificationsTest, DisabledModuleSchedulesNothing) {
  manager.reset();
  // The module from SetUp was made while enabled. It has to go, and the bridge has to be emptied,
  // so that what follows comes from the disabled configuration alone.
  NotificationsModule::Reset();
  bridge->ClearAll();
  // Set before the new manager starts, because the module refuses registrations at the moment they
  // are made.
  Config().Enable = false;
  StartManager();
  // A locked box with nothing unlocking would bring the reminder if the module were enabled, so
  // the empty list is due to the switch.
  caches.Lootbox->Update([](LootboxValues& v) { v.lootboxes = {{"b1"}}; });
  runtime.SetApplicationPaused(true);
  EXPECT_TRUE(bridge->scheduled.empty());
}

}  // namespace
}  // namespace cv
