/*
 * Checks device detection and the desktop bridges. The device tests steer process-wide values
 * through Set, Reset and a replaceable boot-time reader, so they put the defaults back themselves.
 * The bridge tests start from fresh desktop bridges, cast the shared interface pointers to the
 * desktop classes, set the answers there and read back what was recorded. Asynchronous answers
 * wait in the MainThreadQueue, so nothing arrives until a test calls Drain.
 */
#include <gtest/gtest.h>

#include "platform/core/main_thread_queue.h"
#include "platform/device/desktop_bridges.h"
#include "platform/device/device_info.h"
#include "platform/text/date_time.h"

namespace cv {
namespace {

TEST(DeviceInfo, DetectsTheMachineAndTakesTestValues) {
  DeviceInfo::Reset();
  const DeviceInfoValues& detected = DeviceInfo::Current();
  EXPECT_FALSE(detected.model.empty());
  EXPECT_GT(detected.processorCount, 0);
  EXPECT_GT(detected.systemMemoryMb, 0);
  EXPECT_EQ(detected.languageCode.size(), 2u);
  EXPECT_FALSE(detected.timeZone.empty());
  // Booted in the past, and after the Unix epoch.
  EXPECT_GT(detected.bootTimeUnixMs, 0);
  // Detection ran earlier than this clock reading, so the boot instant cannot lie beyond it.
  EXPECT_LE(detected.bootTimeUnixMs, DateTime::UtcNow().ToUnixTimeMilliseconds());

  DeviceInfoValues v;
  v.model = "Pixel 7";
  v.gpuName = "Mali-G710";
  v.regionCode = "BR";
  v.languageCode = "pt";
  v.platformVersion = 33;
  DeviceInfo::Set(v);
  EXPECT_EQ(DeviceInfo::Current().gpuName, "Mali-G710");
  EXPECT_EQ(DeviceInfo::Current().regionCode, "BR");
  DeviceInfo::Reset();
  EXPECT_EQ(DeviceInfo::Current().model, detected.model);
}

// A detected device keeps its figures, but its boot instant is read at every
// ask: it moves with the wall clock, and a cached one would hide a moved clock.
TEST(DeviceInfo, BootInstantIsReadAtEveryAsk) {
  DeviceInfo::Reset();
  std::int64_t boot = 1'700'000'000'000;
  // The lambda holds boot by reference, so changing the variable moves the reported instant
  // without a new reader. It must be removed before boot goes out of scope.
  DeviceInfo::SetBootTimeReader([&] { return boot; });
  EXPECT_EQ(DeviceInfo::Current().bootTimeUnixMs, boot);
  EXPECT_EQ(DeviceInfo::BootTimeUnixMs(), boot);
  boot += 86'400'000;  // the clock set forward by a day
  // The reader now gives 1'700'086'400'000, while the values detected above still hold the old
  // instant.
  EXPECT_EQ(DeviceInfo::BootTimeUnixMs(), boot);

  DeviceInfoValues set;
  set.bootTimeUnixMs = 42;
  // The reader is still installed here; values given through Set take precedence over it.
  DeviceInfo::Set(set);
  EXPECT_EQ(DeviceInfo::BootTimeUnixMs(), 42);

  // Both steps are needed: the empty function brings back the system's own reading, and Reset
  // drops the 42 that would otherwise still be returned.
  DeviceInfo::SetBootTimeReader({});
  DeviceInfo::Reset();
  const std::int64_t system = DeviceInfo::BootTimeUnixMs();
  EXPECT_GT(system, 0);
  EXPECT_LE(system, DateTime::UtcNow().ToUnixTimeMilliseconds());
}

// Gives each test new bridges, so records and set answers do not carry over. On the way out the
// bridges are replaced before the queue is drained: an answer still waiting then finds its bridge
// gone and does not call a lambda whose captured locals have ended with the test body.
class BridgesTest : public ::testing::Test {
 protected:
  void SetUp() override { NativeBridges::ResetToDesktop(); }
  void TearDown() override {
    NativeBridges::ResetToDesktop();
    MainThreadQueue::Instance().Drain();
  }
};

TEST_F(BridgesTest, BillingGivesProductsOnlyWhenAStoreIsThereAndAlwaysAnswersARefresh) {
  auto billing = std::dynamic_pointer_cast<DesktopBillingBridge>(NativeBridges::Instance().billing);
  // The cast gives null if another implementation is installed; stopping here keeps the lines
  // below from dereferencing it.
  ASSERT_TRUE(billing);
  std::vector<std::string> answers;
  billing->SetProductsUpdateHandler([&](const std::string& a) { answers.push_back(a); });
  EXPECT_FALSE(billing->GetProduct("gems.small").has_value());
  EXPECT_FALSE(billing->GetProductsList().has_value());
  billing->UpdateProducts();
  // UpdateProducts only posts its answer, so the handler has not run yet, even for a refresh that
  // fails.
  EXPECT_TRUE(answers.empty());
  MainThreadQueue::Instance().Drain();
  EXPECT_EQ(answers, std::vector<std::string>{"false"}) << "no store: the refresh fails";
  // Emptied so that the second refresh is checked for exactly one answer of its own.
  answers.clear();

  billing->available = true;
  billing->products = {{"gems.small", "Small;gems.small;$0.99"}, {"gems.big", "Big;gems.big;$9.99"}};
  EXPECT_EQ(billing->GetProduct("gems.small"), "Small;gems.small;$0.99");
  // The list follows the key order of the std::map, not the order written above: "gems.big" sorts
  // before "gems.small".
  EXPECT_EQ(billing->GetProductsList(), "Big;gems.big;$9.99|Small;gems.small;$0.99");
  billing->UpdateProducts();
  EXPECT_TRUE(answers.empty());  // the answer comes on a later frame
  MainThreadQueue::Instance().Drain();
  EXPECT_EQ(answers, std::vector<std::string>{"true"});
  // Counts the refused refresh as well as the successful one, as calls are recorded whatever their
  // answer.
  EXPECT_EQ(billing->Count("UpdateProducts"), 2);
}

TEST_F(BridgesTest, AsyncAnswersRunOnTheMainThreadAndDieWithTheBridge) {
  auto crash = std::dynamic_pointer_cast<DesktopCrashReportingBridge>(NativeBridges::Instance().crashReporting);
  crash->dependencyStatus = DependencyStatus::UnavailableMissing;
  // Stays empty until the callback runs, so a lost answer cannot pass for a real status.
  std::optional<DependencyStatus> status;
  crash->CheckAndFixDependencies([&](DependencyStatus s) { status = s; });
  MainThreadQueue::Instance().Drain();
  EXPECT_EQ(status, DependencyStatus::UnavailableMissing);

  bool called = false;
  NativeBridges::Instance().crashReporting->CheckAndFixDependencies([&](DependencyStatus) { called = true; });
  // This pointer shares ownership. If it were kept, the bridge would outlive ResetToDesktop and
  // its answer would still run.
  crash.reset();
  NativeBridges::ResetToDesktop();  // the old bridge is gone before its answer runs
  MainThreadQueue::Instance().Drain();
  EXPECT_FALSE(called);
}

TEST_F(BridgesTest, SocialSignInStandIns) {
  auto fb = std::dynamic_pointer_cast<DesktopFacebookBridge>(NativeBridges::Instance().facebook);
  // A token in the prepared result is what makes the login count as signed in.
  fb->loginResult.accessToken = FacebookAccessToken{"1001", "token-text"};
  std::optional<FacebookLoginResult> result;
  fb->LogInWithReadPermissions({"public_profile", "email"}, [&](const FacebookLoginResult& r) { result = r; });
  MainThreadQueue::Instance().Drain();
  ASSERT_TRUE(result);
  EXPECT_TRUE(fb->IsLoggedIn());
  EXPECT_EQ(fb->CurrentAccessToken()->userId, "1001");
  // The login is still the last recorded call, because IsLoggedIn and CurrentAccessToken record
  // nothing. Its permissions are kept as the arguments, in order.
  EXPECT_EQ(fb->Calls().back().arguments, (std::vector<std::string>{"public_profile", "email"}));
  fb->LogOut();
  EXPECT_FALSE(fb->IsLoggedIn());

  auto play = std::dynamic_pointer_cast<DesktopPlayGamesBridge>(NativeBridges::Instance().playGames);
  // authenticateSucceeds keeps its default of false, so the answer is a refusal carrying this
  // message.
  play->authenticateMessage = "Cancelled";
  std::optional<std::pair<bool, std::string>> auth;
  play->Authenticate([&](bool ok, const std::string& m) { auth = {ok, m}; });
  MainThreadQueue::Instance().Drain();
  EXPECT_EQ(auth, (std::pair<bool, std::string>{false, "Cancelled"}));
  EXPECT_FALSE(play->IsAuthenticated());
}

TEST_F(BridgesTest, RecordingBridges) {
  auto& b = NativeBridges::Instance();
  // Calls go through the interface, as the game makes them; the cast pointer below refers to the
  // same object and so sees their records.
  b.analytics->LogEvent("ScreenDisplayed", {{"ScreenName", "Hangar"}}, false);
  b.analytics->SetHeaderModifier("ZelmoPlayerId", "p1");
  auto analytics = std::dynamic_pointer_cast<DesktopAnalyticsBridge>(b.analytics);
  // Stops the test on a wrong count, before events[0] is read.
  ASSERT_EQ(analytics->events.size(), 1u);
  EXPECT_EQ(analytics->events[0].parameters.at("ScreenName"), "Hangar");
  EXPECT_EQ(analytics->headers.at("ZelmoPlayerId"), "p1");

  NotificationRequest n;
  n.analyticsId = "notification_full_fuel";
  n.delaySeconds = 7800;
  b.notifications->Schedule(n);
  auto notifications = std::dynamic_pointer_cast<DesktopNotificationsBridge>(b.notifications);
  EXPECT_EQ(notifications->scheduled.size(), 1u);
  b.notifications->ClearAll();
  EXPECT_TRUE(notifications->scheduled.empty());
  // ClearAll empties the pending requests but not the call history, so the one Schedule is still
  // counted.
  EXPECT_EQ(notifications->Count("Schedule"), 1);

  b.urlOpener->OpenUrl("https://example.org/store");
  EXPECT_EQ(std::dynamic_pointer_cast<DesktopUrlOpener>(b.urlOpener)->opened.back(), "https://example.org/store");
}

}  // namespace
}  // namespace cv
