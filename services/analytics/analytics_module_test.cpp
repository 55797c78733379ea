// The analytics module: sinks, the install-version check, the player-id
// header, the last session and the wait for consent.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "app/device/player_profile.h"
#include "app/settings/env_player_prefs.h"
#include "app/startup/platform_modules.h"
#include "app/testing/fixed_trusted_clock.h"
#include "platform/core/console.h"
#include "platform/scene/data_asset.h"
#include "services/analytics/analytics_module.h"
#include "services/analytics/json_lines_analytics_logger.h"
#include "services/analytics/monitor.h"
#include "services/analytics/testing/analytics_fixture.h"

namespace cv {
namespace {

// Lets a test run the app several times in a row. The settings store belongs to the fixture, so
// what one run stores is there for the next.
class AnalyticsModuleTest : public AnalyticsTest {
 protected:
  // A run of the app ends and the next starts on the same settings store.
  void NextRun(const std::string& buildNumber) {
    // The old component must be gone before the consent helper and the build file change. The sink
    // is only emptied, as StartModule adds it again; native and headers keep what earlier runs
    // left.
    AnalyticsModule::Shutdown();
    ConsentHelper::Reset();
    sink->events.clear();
    WriteBuildNumber(buildNumber);
    StartModule();
  }
  std::vector<LoggedEvent> AppUpdates() const {
    std::vector<LoggedEvent> out;
    for (const auto& e : sink->events)
      if (e.eventId == "AppUpdate") out.push_back(e);
    return out;
  }
};

TEST_F(AnalyticsModuleTest, AppUpdateTellsThePreviousBuildOnlyWhenTheBuildChanged) {
  // Three runs on one store: with nothing stored the event goes out with an empty OldVersion and
  // "100" is stored; the same number again sends nothing; "101" reports the "100" of the run
  // before.
  WriteBuildNumber("100");
  StartModule();
  ASSERT_EQ(AppUpdates().size(), 1u);
  EXPECT_EQ(AppUpdates()[0].parameters, (AnalyticsEventParameters{{"OldVersion", ""}}));
  EXPECT_EQ(store->GetString(AnalyticsModule::keyInstallVersion, "-"), "100");

  NextRun("100");
  EXPECT_TRUE(AppUpdates().empty());

  NextRun("101");
  ASSERT_EQ(AppUpdates().size(), 1u);
  EXPECT_EQ(AppUpdates()[0].parameters, (AnalyticsEventParameters{{"OldVersion", "100"}}));
}

TEST_F(AnalyticsModuleTest, EveryEventReachesEverySinkWithoutItsAbsentValues) {
  StartModule();
  sink->events.clear();
  native.clear();
  // A value of nullopt takes its key out of the event; it doesn't arrive as an empty text. Both
  // sinks get the same reduced map.
  AnalyticsModule::SendEvent("Tapped", {{"Where", "hangar"}, {"Who", std::nullopt}}, true);
  const AnalyticsEventParameters expected{{"Where", "hangar"}};
  ASSERT_EQ(native.size(), 1u);
  EXPECT_EQ(native[0].eventId, "Tapped");
  EXPECT_EQ(native[0].parameters, expected);
  EXPECT_TRUE(native[0].oneTime);
  ASSERT_EQ(sink->events.size(), 1u);
  EXPECT_EQ(sink->events[0].parameters, expected);
}

class NotASink {};
class FailingSink final : public IAnalyticsLogger {
 public:
  FailingSink() { throw std::runtime_error("no"); }
  void LogEvent(const std::string&, const AnalyticsEventParameters&, bool) override {}
};

TEST_F(AnalyticsModuleTest, OnlyEnabledSinkTypesOfTheDataAssetJoinOncePerType) {
  AnalyticsLoggerTypes::Register<NotASink>("NotASink");
  AnalyticsLoggerTypes::Register<FailingSink>("FailingSink");
  DataAssets::Register<AnalyticsData>("AnalyticsData", [](AnalyticsData& data) {
    // Of the six entries one is disabled, one has no registered type, one is no sink and one
    // throws; the two left join in the order listed, and StartModule's recording sink makes three.
    data.AvailableAnalyticsLoggers = {{"ConsoleAnalyticsLogger", false}, {"NoSuchLogger", true},
                                      {"NotASink", true},                {"QuorinAnalyticsLogger", true},
                                      {"FailingSink", true},             {"JsonLinesAnalyticsLogger", true}};
  });
  StartModule();
  const auto& loggers = AnalyticsModule::Internal()->Loggers();
  // The native SDK's sink, the file sink, then the test's recording sink.
  ASSERT_EQ(loggers.size(), 3u);
  EXPECT_NE(dynamic_cast<QuorinAnalyticsLogger*>(loggers[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<JsonLinesAnalyticsLogger*>(loggers[1].get()), nullptr);
  // The one that could not be made is reported to monitoring.
  ASSERT_EQ(Monitoring().events.size(), 1u);
  EXPECT_EQ(Monitoring().events[0].eventId, "Analytics.faildToInstantiate");
  EXPECT_EQ(Monitoring().events[0].parameters, (BridgeParameters{{"logger", "FailingSink"}}));

  // A second sink of a type already in the list is turned away, even as a new object. Removing the
  // first frees its type, so the count goes from 3 to 2 and back to 3.
  AnalyticsModule::AddLogger(std::make_shared<RecordingAnalyticsLogger>());
  EXPECT_EQ(loggers.size(), 3u);
  AnalyticsModule::RemoveLogger(sink);
  AnalyticsModule::AddLogger(std::make_shared<RecordingAnalyticsLogger>());
  EXPECT_EQ(loggers.size(), 3u);
  // TearDown doesn't clear the type registry, so the two names would stay for later tests; the
  // data asset is unregistered there.
  AnalyticsLoggerTypes::Unregister("NotASink");
  AnalyticsLoggerTypes::Unregister("FailingSink");
}

TEST_F(AnalyticsModuleTest, PlayerIdHeaderFollowsThePlayerIdAndIgnoresAnEmptyOne) {
  StartModule();
  EXPECT_TRUE(headers.empty());
  PlayerProfile::SetPlayerId("p-1");
  EXPECT_EQ(headers, (std::vector<std::pair<std::string, std::string>>{{"ZelmoPlayerId", "p-1"}}));
  // The empty text doesn't become a header. These two calls together add one more "p-1", the id
  // still in force, which is why the list below has it twice.
  PlayerProfile::SetPlayerId("");
  AnalyticsModule::UpdatePlayerId();
  PlayerProfile::SetPlayerId("p-2");
  EXPECT_EQ(headers, (std::vector<std::pair<std::string, std::string>>{{"ZelmoPlayerId", "p-1"},
                                                                       {"ZelmoPlayerId", "p-1"},
                                                                       {"ZelmoPlayerId", "p-2"}}));
}

// The module isn't started here, yet the last session can be read and stored. Dividing the
// milliseconds by 1000 compares whole seconds.
TEST_F(AnalyticsModuleTest, LastSessionIsTheTrustedNowUntilOneIsStored) {
  const DateTime now = DateTime::FromUnixTimeSeconds(1'800'000'000);
  FixedTrustedClock clock(now);
  EXPECT_EQ(AnalyticsModule::LastSession().ToUnixTimeMilliseconds() / 1000, 1'800'000'000);
  const DateTime earlier = DateTime::FromUnixTimeSeconds(1'700'000'123);
  AnalyticsModule::SetLastSession(earlier);
  EXPECT_EQ(AnalyticsModule::LastSession().ToUnixTimeMilliseconds() / 1000, 1'700'000'123);
}

TEST_F(AnalyticsModuleTest, ConsoleBindingKeepsItsFirstInstallIdUntilCleared) {
  QuorinConsoleLogger binding;
  // The first reading makes the id and keeps it in the settings under debugFiuKey, so the second
  // returns the same text until ClearFiu removes it.
  const std::string first = binding.FirstInstallId();
  EXPECT_EQ(first.size(), 36u);
  EXPECT_EQ(binding.FirstInstallId(), first);
  QuorinConsoleLogger::ClearFiu();
  EXPECT_NE(binding.FirstInstallId(), first);

  // The game reads it through the module once that is up.
  EXPECT_EQ(Analytics::FirstInstallId(), "");
  StartModule();
  EXPECT_EQ(Analytics::FirstInstallId(), store->GetString(QuorinConsoleLogger::debugFiuKey, "-"));
  EXPECT_EQ(AnalyticsModule::FirstInstallId(), Analytics::FirstInstallId());
}

TEST_F(AnalyticsModuleTest, EventsWaitForConsentThenLeaveInOrder) {
  // A build number is written so that the module's first frame has an event of its own, queued
  // ahead of the two sent by the test.
  WriteBuildNumber("7");
  StartModule(/*consentAnswered=*/false);
  AnalyticsModule::SendEvent("First", {}, false);
  AnalyticsModule::SendEvent("Second", {}, false);
  // "AppUpdate" of the first run waits too.
  EXPECT_TRUE(sink->events.empty());
  EXPECT_TRUE(native.empty());
  // The answer releases the queue at once; no frame has to pass before the sinks are checked.
  Consent().ResolveConsent(ConsentStatus::ConsentGranted);
  EXPECT_EQ(sink->Ids(), (std::vector<std::string>{"AppUpdate", "First", "Second"}));
  AnalyticsModule::SendEvent("Third", {}, false);
  EXPECT_EQ(sink->Ids().back(), "Third");
  EXPECT_EQ(native.size(), 4u);
}

TEST_F(AnalyticsModuleTest, DesktopAnswersNotApplicableSoEventsFlow) {
  // The desktop bridge's answer arrives in StartModule's frame, so the event isn't held back. No
  // build number is written, so no "AppUpdate" stands before it.
  StartModule();
  AnalyticsModule::SendEvent("Now", {}, false);
  EXPECT_EQ(sink->Ids(), (std::vector<std::string>{"Now"}));
}

TEST_F(AnalyticsModuleTest, AtMostAThousandEventsWaitTheOldestDroppedAndCountedOnce) {
  ScopedConsoleCapture console;
  StartModule(/*consentAnswered=*/false);
  // The ids run from E0 to E1004, 1005 for 1000 places, so five are dropped. An "AppUpdate" would
  // take a place too and shift these numbers, so the test writes no build number.
  for (int i = 0; i < 1005; ++i) AnalyticsModule::SendEvent("E" + std::to_string(i), {}, false);
  EXPECT_EQ(AnalyticsModule::Internal()->WaitingEvents(), AnalyticsInternal::MaxWaitingEvents);
  Consent().ResolveConsent(ConsentStatus::ConsentNotApplicable);
  ASSERT_EQ(sink->events.size(), 1000u);
  // E0 to E4 made room.
  EXPECT_EQ(sink->events.front().eventId, "E5");
  EXPECT_EQ(sink->events.back().eventId, "E1004");
  EXPECT_TRUE(console.Contains("[Analytics] 5 events dropped while waiting for consent"));
  EXPECT_EQ(std::count_if(console.Lines().begin(), console.Lines().end(),
                          [](const auto& line) { return line.text.find("events dropped") != std::string::npos; }),
            1);
}

TEST_F(AnalyticsModuleTest, ConsentNotGrantedDropsTheWaitingEventsAndStopsSending) {
  StartModule(/*consentAnswered=*/false);
  AnalyticsModule::SendEvent("Waiting", {}, false);
  // A refusal empties the queue, and the event sent afterwards isn't queued either, so the count
  // ends at 0.
  Consent().ResolveConsent(ConsentStatus::ConsentNotGranted);
  AnalyticsModule::SendEvent("Later", {}, false);
  EXPECT_TRUE(sink->events.empty());
  EXPECT_TRUE(native.empty());
  EXPECT_EQ(AnalyticsModule::Internal()->WaitingEvents(), 0u);
}

TEST_F(AnalyticsModuleTest, ConsentHelperStartsOnceAndReRaisesTheLibrarysReports) {
  StartModule(/*consentAnswered=*/false);
  std::vector<bool> shouldAsk;
  ConsentHelper::OnShouldAskForConsentUpdatedAction.Add([&](bool ask) { shouldAsk.push_back(ask); });
  // StartModule has already started both, so neither repeated call may reach the consent library a
  // second time.
  ConsentHelper::Initialize();
  AnalyticsModule::Initialize();
  EXPECT_EQ(Consent().Count("Initialize"), 1);
  EXPECT_TRUE(ConsentHelper::Initialized());
  Consent().ReportShouldAsk(true);
  EXPECT_EQ(shouldAsk, std::vector<bool>{true});
  Consent().ResolveConsent(ConsentStatus::ConsentGranted);
  EXPECT_EQ(ConsentHelper::Status(), ConsentStatus::ConsentGranted);
}

// Runs without the fixture, so it puts the desktop bridges in place itself and resets them at the
// end. The reference to the bridge is good only until that last reset.
TEST(Monitor, ACallsParameterBeatsADefaultOfItsKeyAndOtherDefaultsStay) {
  NativeBridges::ResetToDesktop();
  auto& bridge = *std::static_pointer_cast<DesktopMonitoringBridge>(NativeBridges::Instance().monitoring);
  Monitor monitor("SecureNetworking", BridgeParameters{{"method", "GET"}, {"url", "default"}});
  monitor.LogEvent("request", BridgeParameters{{"url", "https://x"}, {"statusCode", "200"}});
  // Only the defaults go out here: the "url" of the call before was merged into a copy and left
  // the monitor's own map unchanged.
  monitor.LogEvent("request");
  ASSERT_EQ(bridge.events.size(), 2u);
  EXPECT_EQ(bridge.events[0].eventId, "SecureNetworking.request");
  EXPECT_EQ(bridge.events[0].parameters,
            (BridgeParameters{{"method", "GET"}, {"url", "https://x"}, {"statusCode", "200"}}));
  EXPECT_EQ(bridge.events[1].parameters, (BridgeParameters{{"method", "GET"}, {"url", "default"}}));
  Monitor bare("Analytics");
  bare.LogEvent("e", BridgeParameters{{"a", "1"}});
  EXPECT_EQ(bridge.events[2].parameters, (BridgeParameters{{"a", "1"}}));
  NativeBridges::ResetToDesktop();
}

}  // namespace
}  // namespace cv
