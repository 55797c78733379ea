/*
 * Checks the start-up adapters against the desktop bridges, running frames by hand so that
 * routines and callbacks advance at known points. The fixture loads a boot scene whose component
 * hosts the attribution routine, and captures the console so that errors can be counted. Module
 * flags and bridges are process-wide, so the fixture resets them after each test.
 */
#include "app/startup/startup_services.h"

#include <gtest/gtest.h>

#include "shell/log/logger.h"
#include "app/startup/platform_modules.h"
#include "platform/core/console.h"
#include "platform/device/desktop_bridges.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

// Exists only to give the attribution routine a host in the scene.
struct BootComponent : Component {};

class StartupServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NativeBridges::ResetToDesktop();
    Logger::Install(std::make_shared<ConsoleLogger>());
    SceneManager::RegisterScene("Boot", [](Scene&) {});
    SceneManager::LoadScene("Boot");
    host = GameObject::Create("Boot")->AddComponent<BootComponent>();
  }
  void TearDown() override {
    // Left set, these static flags would let the waits of the next test pass without their
    // modules.
    Analytics::SetInitialized(false);
    ConsentHelper::SetInitialized(false);
    RemoteConfiguration::SetInitialized(false);
    Logger::Install(nullptr);
    SceneManager::UnregisterAll();
    NativeBridges::ResetToDesktop();
  }
  DesktopCrashReportingBridge& crash() {
    // Looked up on each call, so it follows the bridge that a later ResetToDesktop installs; the
    // dereference relies on that bridge being the desktop one.
    return *std::dynamic_pointer_cast<DesktopCrashReportingBridge>(NativeBridges::Instance().crashReporting);
  }
  int Errors() const {
    int n = 0;
    for (const auto& line : console.Lines()) n += line.channel == ConsoleChannel::Error ? 1 : 0;
    return n;
  }

  // Members are built before SetUp runs, so the runtime already exists when the scene is loaded.
  Runtime runtime;
  ScopedConsoleCapture console;
  Component* host = nullptr;
};

TEST_F(StartupServicesTest, AttributionWaitsForConsentAnalyticsAndRemoteConfigurationInTurn) {
  int starts = 0;
  SKAdNetworkManager manager([&] { ++starts; });
  manager.Initialize(*host);
  manager.Initialize(*host);  // a second call starts nothing more
  // Analytics and remote configuration up, consent never: the routine waits on.
  Analytics::SetInitialized(true);
  RemoteConfiguration::SetInitialized(true);
  // Enough frames for the routine to get past its first wait if it ignored the consent flag.
  runtime.RunFrames(30);
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(Errors(), 0);

  ConsentHelper::SetInitialized(true);
  runtime.RunFrames(5);
  EXPECT_EQ(starts, 1);
  // Further frames show that the finished routine does not start attribution again.
  runtime.RunFrames(5);
  EXPECT_EQ(starts, 1);
}

TEST_F(StartupServicesTest, TheAttributionStartOutlivesTheManagerThatWaitsForIt) {
  int starts = 0;
  {
    // The closure captures starts, which is declared outside this block and so remains valid after
    // the manager is gone.
    SKAdNetworkManager manager([&] { ++starts; });
    manager.Initialize(*host);
  }
  Analytics::SetInitialized(true);
  RemoteConfiguration::SetInitialized(true);
  ConsentHelper::SetInitialized(true);
  runtime.RunFrames(3);
  EXPECT_EQ(starts, 1);
}

TEST_F(StartupServicesTest, CrashReportingStartsOrLogsOneErrorOnAFailedDependencyCheck) {
  CrashReportingManager::Initialize();
  runtime.RunFrames(2);
  EXPECT_EQ(crash().Count("InitializeApp"), 1);
  EXPECT_EQ(Errors(), 0);
  ASSERT_GE(crash().Calls().size(), 3u);
  EXPECT_EQ(crash().Calls()[0].name, "SetAnalyticsCollectionEnabled");
  EXPECT_EQ(crash().Calls()[1].name, "SetCrashCollectionEnabled");

  // A new bridge has an empty call record, so the InitializeApp count below covers the failing run
  // alone.
  NativeBridges::ResetToDesktop();
  crash().dependencyStatus = DependencyStatus::UnavailableMissing;
  console.Clear();
  CrashReportingManager::Initialize();
  runtime.RunFrames(2);
  EXPECT_EQ(Errors(), 1);
  EXPECT_TRUE(console.Contains("UnavailableMissing"));
  EXPECT_EQ(crash().Count("InitializeApp"), 0);

  CrashReportingManager::SetPlayerId("p-1");
  const auto& calls = crash().Calls();
  ASSERT_GE(calls.size(), 2u);
  // Read from the end, because the calls made by Initialize come earlier in the same record.
  EXPECT_EQ(calls[calls.size() - 2].name, "SetAnalyticsUserId");
  EXPECT_EQ(calls.back().name, "SetCrashUserId");
  EXPECT_EQ(calls.back().arguments, std::vector<std::string>{"p-1"});
}

TEST_F(StartupServicesTest, GameAnalyticsLendsTheModuleIdentifiersOnceItIsUp) {
  auto& bridge = *std::dynamic_pointer_cast<DesktopAnalyticsBridge>(NativeBridges::Instance().analytics);
  bridge.firstInstallId = "fiu-1";
  bridge.adId = "ad-1";
  GameAnalytics analytics;
  // The bridge already holds both values, so these empty answers come from the module flag alone.
  EXPECT_EQ(analytics.FirstInstallId(), "");
  EXPECT_EQ(analytics.AdId(), "");
  Analytics::SetInitialized(true);
  EXPECT_EQ(analytics.FirstInstallId(), "fiu-1");
  EXPECT_EQ(analytics.AdId(), "ad-1");
}

}  // namespace
}  // namespace cv
