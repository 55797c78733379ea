/*
 * Drives the notifications module through the game's facade and a simulated application, then
 * reads what the desktop bridge recorded. A test adjusts the asset's configuration, has the module
 * made and stepped through its first frame, registers providers, and pauses or resumes the
 * runtime. The requests held at that point, and sometimes the order of bridge calls, are the
 * result. The clock is fixed, so delays are exact. Much of the state is static, so the fixture
 * resets it after each test.
 */
#include "services/modules/notifications/notifications_module.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/device/player_profile.h"
#include "shell/settings/env_player_prefs.h"
#include "app/startup/platform_modules.h"
#include "app/testing/fixed_trusted_clock.h"
#include "platform/device/desktop_bridges.h"
#include "platform/device/device_info.h"
#include "platform/scene/data_asset.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"
#include "services/analytics/analytics_module.h"
#include "services/modules/remote_config/remote_config_data.h"

namespace cv {
namespace {

class NotificationsModuleTest : public ::testing::Test {
 protected:
  const DateTime now = DateTime(2026, 12, 27, 9, 0, 0, 0, DateTimeKind::Utc);

  void SetUp() override {
    NativeBridges::ResetToDesktop();
    // An unchecked cast: it holds because the reset above has just put the desktop bridges in
    // place.
    bridge = std::static_pointer_cast<DesktopNotificationsBridge>(NativeBridges::Instance().notifications);
    SceneManager::RegisterScene("Boot", [](Scene&) {});
    SceneManager::LoadScene("Boot");
    clock = std::make_unique<FixedTrustedClock>(now);
    // Preferences go to the clock's own store, which lives no longer than the test, and the player
    // id held from before is dropped.
    EnvPlayerPrefs::SetStore(clock->store);
    PlayerProfile::playerId().Forget();
    // The function runs when the asset is first loaded, not here. That is why a test can still set
    // manualStartup in its body, as long as it does so before anything asks for the configuration.
    DataAssets::Register<NotificationsData>("NotificationsData", [this](NotificationsData& d) {
      d.ProjectId = "corvantis-project";
      d.GoogleCloudManagerAppId = "app-1";
      d.disableAutomaticStartup = manualStartup;
      // A single message, so the random pick has one possible result and the tests can compare the
      // text.
      d.Config.RetentionNotifications = {Message("Come back")};
    });
    NotificationsModule::Install();
  }
  void TearDown() override {
    // The module goes before the asset, remote configuration and analytics it works with.
    NotificationsModule::Reset();
    NotificationsModule::ResetQuitting();
    Notifications::SetModuleAccess(nullptr);
    NotificationsData::Forget();
    RemoteConfig::Reset();
    AnalyticsModule::Shutdown();
    ConsentHelper::Reset();
    // The platform and the device values are static too; left on Android, they would change what
    // later tests see as enabled.
    ModuleData::SetCurrentPlatform(ModulePlatform::Other);
    DeviceInfo::Reset();
    DataAssets::UnregisterAll();
    clock.reset();
    SceneManager::UnregisterAll();
    NativeBridges::ResetToDesktop();
  }

  static GameNotification Message(std::string text, DateTime fireAt = {}) {
    GameNotification n;
    n.Message = std::move(text);
    n.FireUtcDate = fireAt;
    return n;
  }
  // A reference into the loaded asset. Edits count at the module's next read, unless a remote
  // record is set, which takes precedence.
  NotificationsConfig& Config() { return NotificationsData::Data()->Config; }
  // The module made and through its first frame (its start-up).
  NotificationsModule* Started() {
    // Used for its side effect: the call through the facade makes the module. The step then runs
    // its start-up. A module disabled at creation has removed itself by then, and the result is
    // null.
    Notifications::AskForPermission();
    runtime.Step(1.0 / 60.0);
    return NotificationsModule::IsValid() ? NotificationsModule::Instance() : nullptr;
  }
  std::vector<std::string> ScheduledIds() const {
    std::vector<std::string> ids;
    for (const auto& r : bridge->scheduled) ids.push_back(r.analyticsId);
    return ids;
  }
  std::vector<std::string> CallNames() const {
    std::vector<std::string> names;
    for (const auto& c : bridge->Calls()) names.push_back(c.name);
    return names;
  }

  Runtime runtime;
  std::shared_ptr<DesktopNotificationsBridge> bridge;
  std::unique_ptr<FixedTrustedClock> clock;
  bool manualStartup = false;
};

TEST_F(NotificationsModuleTest, OneProviderRegisteredTwiceIsAskedOnce) {
  // Retention messages are off, so the bridge's list holds the provider's notifications and
  // nothing else.
  Config().RetentionEnable = false;
  ASSERT_NE(Started(), nullptr);
  int asked = 0;
  // Serves only as an address: the key is the pair of owner and null, so the two registrations
  // below carry equal keys.
  const int owner = 0;
  auto provider = [&] {
    ++asked;
    return std::vector<GameNotification>{Message("Fuel full", now.AddHours(1))};
  };
  Notifications::RegisterLocalScheduler({&owner, nullptr}, provider);
  Notifications::RegisterLocalScheduler({&owner, nullptr}, provider);
  EXPECT_EQ(NotificationsModule::Instance()->SchedulerCount(), 1u);
  runtime.SetApplicationPaused(true);
  // Asked at the pause and not at registration; a second entry would make this 2 and double the
  // request.
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(bridge->scheduled.size(), 1u);
  EXPECT_EQ(bridge->scheduled[0].delaySeconds, 3600);
}

TEST_F(NotificationsModuleTest, OnlyNotificationsLaterThanNowAreScheduledWithTheFractionCut) {
  Config().RetentionEnable = false;
  ASSERT_NE(Started(), nullptr);
  const int owner = 0;
  Notifications::RegisterLocalScheduler({&owner, nullptr}, [&] {
    // One second ago and exactly now both fail the "later than now" test. The third is 90.9
    // seconds ahead and its delay is cut to 90, not rounded to 91.
    return std::vector<GameNotification>{Message("past", now.AddSeconds(-1)), Message("now", now),
                                         Message("soon", now.AddMilliseconds(90'900))};
  });
  runtime.SetApplicationPaused(true);
  ASSERT_EQ(bridge->scheduled.size(), 1u);
  EXPECT_EQ(bridge->scheduled[0].message, "soon");
  EXPECT_EQ(bridge->scheduled[0].delaySeconds, 90);
}

TEST_F(NotificationsModuleTest, PausingCancelsThenSchedulesProvidersThenOneRetentionMessagePerDefaultDay) {
  ASSERT_NE(Started(), nullptr);
  const int owner = 0;
  Notifications::RegisterLocalScheduler({&owner, nullptr},
                                        [&] { return std::vector<GameNotification>{Message("Box ready", now.AddMinutes(5))}; });
  // Start-up has already called ClearAll. Without this the first recorded name would prove nothing
  // about the pause.
  bridge->ClearCalls();
  runtime.SetApplicationPaused(true);

  // One provider notification plus one retention message for each of the eight default days.
  ASSERT_EQ(bridge->scheduled.size(), 9u);
  EXPECT_EQ(CallNames().front(), "ClearAll");
  EXPECT_EQ(bridge->scheduled[0].message, "Box ready");
  for (int day = 1; day <= 8; ++day) {
    // The provider's request takes index 0, so the index equals the day. Day 8, for example, is
    // "retention8" with a delay of 691200 seconds.
    const NotificationRequest& r = bridge->scheduled[static_cast<std::size_t>(day)];
    EXPECT_EQ(r.analyticsId, "retention" + std::to_string(day));
    EXPECT_EQ(r.delaySeconds, day * 86400);
    EXPECT_EQ(r.message, "Come back");
  }

  // Back in the foreground only the retention messages are scheduled again.
  runtime.SetApplicationPaused(false);
  // The box notification is gone although it is still due: on resume the providers are not asked.
  EXPECT_EQ(bridge->scheduled.size(), 8u);
  EXPECT_EQ(bridge->scheduled[0].analyticsId, "retention1");
}

TEST_F(NotificationsModuleTest, TheStartUpSchedulesTheRetentionMessagesAndNothingRunsBeforeIt) {
  // Has to be set before Started(), which loads the asset and copies this flag into it.
  manualStartup = true;
  ASSERT_NE(Started(), nullptr);
  EXPECT_FALSE(NotificationsModule::Instance()->DidStartup());
  runtime.SetApplicationPaused(true);
  runtime.SetApplicationPaused(false);
  // The module exists and has seen a pause and a resume, yet has not even cleared the bridge.
  EXPECT_EQ(bridge->Count("ClearAll"), 0);
  EXPECT_TRUE(bridge->scheduled.empty());

  NotificationsModule::StartManually();
  EXPECT_TRUE(NotificationsModule::Instance()->DidStartup());
  // This one call comes from start-up itself, which then schedules the eight messages at once,
  // without a frame or a state change.
  EXPECT_EQ(bridge->Count("ClearAll"), 1);
  EXPECT_EQ(bridge->scheduled.size(), 8u);
}

TEST_F(NotificationsModuleTest, RegistrationsAreIgnoredBelowTheMinimumPlatformVersionOnAndroid) {
  ModuleData::SetCurrentPlatform(ModulePlatform::Android);
  DeviceInfoValues device = DeviceInfo::Current();
  // Below the minimum of 26 set next, so a module made now removes itself in Awake.
  device.platformVersion = 24;
  DeviceInfo::Set(device);
  Config().MinSdkVersion = 26;
  EXPECT_FALSE(NotificationsModule::IsEnabled());
  const int owner = 0;
  Notifications::RegisterLocalScheduler({&owner, nullptr}, [] { return std::vector<GameNotification>{}; });
  // Gives the removal asked for in Awake a frame to finish before the check.
  runtime.Step(1.0 / 60.0);
  EXPECT_FALSE(NotificationsModule::IsValid());

  // The same device with the version reached: registered, and Android asks no permission.
  Config().MinSdkVersion = 24;
  EXPECT_TRUE(NotificationsModule::IsEnabled());
  Notifications::RegisterLocalScheduler({&owner, nullptr}, [] { return std::vector<GameNotification>{}; });
  ASSERT_TRUE(NotificationsModule::IsValid());
  // One, not two: the earlier registration was dropped and is not made good when the version
  // suffices.
  EXPECT_EQ(NotificationsModule::Instance()->SchedulerCount(), 1u);
  Notifications::AskForPermission();
  EXPECT_EQ(bridge->Count("AskForPermission"), 0);
  // Elsewhere the version does not count.
  ModuleData::SetCurrentPlatform(ModulePlatform::Other);
  // Far above the device's 24, which would disable the module on Android.
  Config().MinSdkVersion = 99;
  EXPECT_TRUE(NotificationsModule::IsEnabled());
  Notifications::AskForPermission();
  EXPECT_EQ(bridge->Count("AskForPermission"), 1);
}

TEST_F(NotificationsModuleTest, ACustomRetentionProviderReplacesTheConfiguredMessagesEvenWithNone) {
  ASSERT_NE(Started(), nullptr);
  // The configured "Come back" is still there, so an empty list shows that the provider decides,
  // even when it has nothing to offer.
  Notifications::RegisterCustomRetentationMessages([] { return std::vector<GameNotification>{}; });
  runtime.SetApplicationPaused(true);
  EXPECT_TRUE(bridge->scheduled.empty());
  runtime.SetApplicationPaused(false);

  // Replaces the provider registered above; the eight configured days stay in force, now with this
  // text.
  Notifications::RegisterCustomRetentationMessages([] { return std::vector<GameNotification>{Message("Miss you")}; });
  runtime.SetApplicationPaused(true);
  ASSERT_EQ(bridge->scheduled.size(), 8u);
  for (const auto& r : bridge->scheduled) EXPECT_EQ(r.message, "Miss you");
}

TEST_F(NotificationsModuleTest, TheBridgeCallFollowsTheFieldsThatAreSet) {
  Config().RetentionEnable = false;
  ASSERT_NE(Started(), nullptr);
  using Kind = NotificationRequest::Kind;
  struct Case {
    const char* name;
    // A plain function pointer; the lambdas in the table convert to it because they capture
    // nothing.
    void (*fill)(GameNotification&);
    Kind kind;
  };
  // The first two cases fill fields of lower rank as well, which proves the order: address, then
  // packaged picture, then layout. Icons without a background or a colour stay plain.
  const Case cases[] = {
      {"url wins", [](GameNotification& n) { n.PictureUrl = "https://cdn.example/a.png"; n.PictureName = "box"; n.TitleColor = "#fff"; }, Kind::UrlPicture},
      {"local picture", [](GameNotification& n) { n.PictureName = "box"; n.BackgroundImage = "bg"; }, Kind::LocalPicture},
      {"background", [](GameNotification& n) { n.BackgroundImage = "bg"; }, Kind::CustomLayout},
      {"title colour", [](GameNotification& n) { n.TitleColor = "#ff0000"; }, Kind::CustomLayout},
      {"description colour", [](GameNotification& n) { n.DescriptionColor = "#00ff00"; }, Kind::CustomLayout},
      {"icons alone", [](GameNotification& n) { n.BackgroundIcon = "icon"; n.NotificationIcon = "icon"; }, Kind::Plain},
      {"plain", [](GameNotification&) {}, Kind::Plain},
  };
  std::vector<GameNotification> notifications;
  for (const Case& c : cases) {
    GameNotification n = Message(c.name, now.AddHours(2));
    // The case name doubles as the id, so the loop below also checks that requests keep the
    // provider's order.
    n.AnalyticsId = c.name;
    // Set for each case, though the module passes it on for the two picture kinds and not for the
    // others.
    n.PictureTitle = "Look";
    c.fill(n);
    notifications.push_back(n);
  }
  const int owner = 0;
  Notifications::RegisterLocalScheduler({&owner, nullptr}, [&] { return notifications; });
  runtime.SetApplicationPaused(true);
  ASSERT_EQ(bridge->scheduled.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const NotificationRequest& r = bridge->scheduled[i];
    EXPECT_EQ(r.kind, cases[i].kind) << cases[i].name;
    EXPECT_EQ(r.analyticsId, cases[i].name);
    EXPECT_EQ(r.delaySeconds, 7200);
  }
  EXPECT_EQ(bridge->scheduled[0].pictureUrl, "https://cdn.example/a.png");
  EXPECT_EQ(bridge->scheduled[0].pictureTitle, "Look");
  // The module puts "notification_" before the packaged picture's name, so "box" arrives as
  // "notification_box".
  EXPECT_EQ(bridge->scheduled[1].pictureName, "notification_box");
  // Index 3 is the title-colour case. The layout carries the message along with the colours.
  const Json layout = Json::parse(bridge->scheduled[3].customLayoutJson);
  EXPECT_EQ(layout["titleColor"], "#ff0000");
  EXPECT_EQ(layout["message"], "title colour");
}

TEST_F(NotificationsModuleTest, WithLocalNotificationsOffCancellingStillRuns) {
  // Retention stays enabled here, so both the provider's notification and the retention messages
  // are held back by this one switch.
  Config().LocalEnable = false;
  ASSERT_NE(Started(), nullptr);
  const int owner = 0;
  Notifications::RegisterLocalScheduler({&owner, nullptr},
                                        [&] { return std::vector<GameNotification>{Message("x", now.AddHours(1))}; });
  // Drops the calls from creation and start-up, so that the exact list below belongs to the pause.
  bridge->ClearCalls();
  runtime.SetApplicationPaused(true);
  EXPECT_EQ(CallNames(), std::vector<std::string>{"ClearAll"});
}

TEST_F(NotificationsModuleTest, TheRemoteRecordReplacesTheAssetsConfiguration) {
  // Differs from the default eight days, so the two checks below can tell the asset's
  // configuration from a built-in one.
  Config().RetentionDays = {2};
  EXPECT_EQ(NotificationsModule::Config().RetentionDays, std::vector<std::int32_t>{2});
  // A document without the record: still the asset's.
  RemoteConfig::SetDocument(OrderedJson::parse(R"({"Other": {}})"));
  EXPECT_EQ(NotificationsModule::Config().RetentionDays, std::vector<std::int32_t>{2});
  RemoteConfig::SetDocument(OrderedJson::parse(
      R"({"ZelmoNotifications": {"RetentionDays": [5, 9], "RetentionNotifications": [{"Message": "Remote"}]}})"));
  // Read straight after the document is set, before any module exists: the configuration is
  // fetched on each call, not held.
  const NotificationsConfig remote = NotificationsModule::Config();
  EXPECT_EQ(remote.RetentionDays, (std::vector<std::int32_t>{5, 9}));
  ASSERT_EQ(remote.RetentionNotifications.size(), 1u);
  EXPECT_EQ(remote.RetentionNotifications[0].Message, "Remote");
  EXPECT_TRUE(remote.LocalEnable);  // members it lacks keep their defaults

  ASSERT_NE(Started(), nullptr);
  runtime.SetApplicationPaused(true);
  // Days 5 and 9 replace the asset's day 2, and the document outlives the RemoteConfig::Initialize
  // call made when the module is created.
  EXPECT_EQ(ScheduledIds(), (std::vector<std::string>{"retention5", "retention9"}));
}

TEST_F(NotificationsModuleTest, ItsCreationStartsTheModulesItNeedsAndRegistersThePlayerForPushes) {
  // Set before the module exists, so the first registration has to come from its creation, not
  // from the change event.
  PlayerProfile::SetPlayerId("p-7");
  ASSERT_NE(Started(), nullptr);
  EXPECT_TRUE(AnalyticsModule::Initialized());
  EXPECT_TRUE(RemoteConfig::Initialized());
  // The order matters: the bridge is initialized with the asset's ids first, and pushes are
  // enabled for the player after that.
  EXPECT_EQ(CallNames()[0], "Initialize");
  EXPECT_EQ(bridge->Calls()[0].arguments, (std::vector<std::string>{"corvantis-project", "app-1"}));
  EXPECT_EQ(bridge->Calls()[1].name, "EnablePush");
  EXPECT_EQ(bridge->Calls()[1].arguments, std::vector<std::string>{"p-7"});
  PlayerProfile::SetPlayerId("p-8");
  // The change event registers the new id at once, without a frame or a state change.
  EXPECT_EQ(bridge->Calls().back().arguments, std::vector<std::string>{"p-8"});

  // Disabled at creation, the module goes away and starts nothing.
  NotificationsModule::Reset();
  // The first half left analytics running. It is shut down so that the last check can show that a
  // disabled module does not start it again.
  AnalyticsModule::Shutdown();
  // The asset is still loaded after the module's reset, so this edit is what the new module reads
  // in Awake.
  Config().Enable = false;
  Notifications::AskForPermission();
  runtime.Step(1.0 / 60.0);
  EXPECT_FALSE(NotificationsModule::IsValid());
  EXPECT_FALSE(AnalyticsModule::Initialized());
}

}  // namespace
}  // namespace cv
