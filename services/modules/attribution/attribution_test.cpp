/*
 * Checks the order in which the attribution modules may start, against a desktop bridge that
 * records the calls it receives. The ad network module has to refuse until consent, analytics and
 * remote configuration are up, while the SDK module brings analytics up by itself. Module state is
 * static and outlives a test, so the fixture's TearDown resets it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/startup/platform_modules.h"
#include "app/startup/startup_services.h"
#include "platform/core/console.h"
#include "platform/device/desktop_bridges.h"
#include "platform/scene/data_asset.h"
#include "platform/scene/scene.h"
#include "services/analytics/analytics_module.h"
#include "services/analytics/testing/analytics_fixture.h"
#include "services/modules/attribution/attribution_module.h"
#include "services/modules/attribution/vosk_sk_ad_network.h"

namespace cv {
namespace {

class AttributionTest : public AnalyticsTest {
 protected:
  // Undoes the static state the tests leave behind. The base class goes last, so the ad network's
  // host object is destroyed before the base fixture is taken down.
  void TearDown() override {
    VoskSKAdNetwork::Reset();
    AttributionModule::Reset();
    AttributionData::Forget();
    RemoteConfiguration::SetInitialized(false);
    ModuleData::SetCurrentPlatform(ModulePlatform::Other);
    AnalyticsTest::TearDown();
  }
  DesktopAttributionBridge& Attribution() {
    // The cast is unchecked and relies on the desktop bridge being installed. The returned
    // reference stays valid because NativeBridges still holds the bridge.
    return *std::static_pointer_cast<DesktopAttributionBridge>(NativeBridges::Instance().attribution);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const auto& line : console.Lines()) lines.push_back(line.text);
    return lines;
  }
  ScopedConsoleCapture console;
};

TEST_F(AttributionTest, AdNetworkAttributionRefusesUntilItsModulesAreUpThenStartsOnce) {
  // Consent, then analytics, then remote configuration: the first missing one is named.
  VoskSKAdNetwork::Initialize();
  // The call before this line is refused for consent, the one after it for analytics, which gives
  // the two lines expected below.
  ConsentHelper::Initialize();
  VoskSKAdNetwork::Initialize();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Please, initialize GDPR prior to initializing VoskSKAdNetwork.",
                                               "Please, initialize Analytics prior to initializing VoskSKAdNetwork."}));
  EXPECT_FALSE(VoskSKAdNetwork::IsInitialized());
  EXPECT_EQ(FindGameObject("VoskSKAdNetworkHost"), nullptr);
  StartModule();
  // Drops what the start of the module logged, so the next comparison sees the refusal alone.
  console.Clear();
  VoskSKAdNetwork::Initialize();
  EXPECT_EQ(Lines(), std::vector<std::string>{"Please, initialize RemoteConfig prior to initializing VoskSKAdNetwork."});
  EXPECT_EQ(console.Lines()[0].channel, ConsoleChannel::Error);

  RemoteConfiguration::SetInitialized(true);
  console.Clear();
  VoskSKAdNetwork::Initialize();
  EXPECT_TRUE(VoskSKAdNetwork::IsInitialized());
  // The host logs nothing when it is first created, so these two lines are the whole start.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Initializing SKAdNetwork SDK", "[VoskSKAdNetworkEditorBinding] Initialize"}));
  GameObject* host = FindGameObject("VoskSKAdNetworkHost");
  ASSERT_NE(host, nullptr);
  EXPECT_NE(host->GetComponent<VoskSKAdNetworkHost>(), nullptr);
  // Off iOS nothing reaches the platform's attribution.
  EXPECT_EQ(Attribution().Count("StartAdNetworkAttribution"), 0);

  console.Clear();
  VoskSKAdNetwork::Initialize();
  EXPECT_EQ(Lines(), std::vector<std::string>{"SKAdNetwork already initialized"});
  EXPECT_EQ(console.Lines()[0].channel, ConsoleChannel::Warning);
  // The host object survives a scene load.
  SceneManager::RegisterScene("Hangar", [](Scene&) {});
  SceneManager::LoadScene("Hangar");
  Frame();
  // The same pointer shows that the object was kept, not created anew under the same name.
  EXPECT_EQ(FindGameObject("VoskSKAdNetworkHost"), host);
}

TEST_F(AttributionTest, OnIosTheBindingStartsThePlatformsAttribution) {
  // Set before Initialize, which picks the binding by platform at that moment.
  ModuleData::SetCurrentPlatform(ModulePlatform::IPhone);
  StartModule();
  RemoteConfiguration::SetInitialized(true);
  VoskSKAdNetwork::Initialize();
  EXPECT_EQ(Attribution().Count("StartAdNetworkAttribution"), 1);
}

TEST_F(AttributionTest, TheStartUpsWaitEndsInTheModuleOnce) {
  struct Host : Component {};
  Component* routineHost = GameObject::Create("Boot")->AddComponent<Host>();
  SKAdNetworkManager manager([] { VoskSKAdNetwork::Initialize(); });
  manager.Initialize(*routineHost);
  StartModule();
  // With analytics up but remote configuration not, the wait has to last through all five frames;
  // once the flag is set, a single frame ends it.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_FALSE(VoskSKAdNetwork::IsInitialized());
  RemoteConfiguration::SetInitialized(true);
  Frame();
  EXPECT_TRUE(VoskSKAdNetwork::IsInitialized());
  // A new session's manager ends in the same call, which the module refuses.
  SKAdNetworkManager next([] { VoskSKAdNetwork::Initialize(); });
  next.Initialize(*routineHost);
  Frame();
  EXPECT_TRUE(console.Contains("SKAdNetwork already initialized"));
}

TEST_F(AttributionTest, TheSdkStartsAfterAnalyticsWithTheFirstInstallId) {
  // Registered before Initialize, which looks the asset up. The two tokens differ so that the
  // check below can tell which one was used.
  DataAssets::Register<AttributionData>("AttributionData", [](AttributionData& d) {
    d.AndroidToken = "android-token";
    d.iOSToken = "ios-token";
  });
  AttributionModule::LogEvent("ignored before the start");
  AttributionModule::Initialize();
  // The second call returns at once, hence the single recorded start.
  AttributionModule::Initialize();
  EXPECT_TRUE(AnalyticsModule::Initialized());
  // Stops the test here if there was no start, since the recorded config is dereferenced next.
  ASSERT_EQ(Attribution().Count("Start"), 1);
  ASSERT_TRUE(Attribution().started.has_value());
  const AttributionConfig& config = *Attribution().started;
  EXPECT_EQ(config.appToken, "android-token");
  EXPECT_TRUE(config.production);
  EXPECT_TRUE(config.suppressLog);
  // The analytics module was started first, so its id is there to hand over.
  ASSERT_FALSE(AnalyticsModule::FirstInstallId().empty());
  EXPECT_EQ(config.sessionCallbackParameters, (BridgeParameters{{"fiu", AnalyticsModule::FirstInstallId()}}));

  AttributionModule::LogEvent("tok-1");
  AttributionModule::AppWillOpen("corvantis://store");
  // One event, not two: the one logged before the start was dropped, not queued.
  EXPECT_EQ(Attribution().Count("TrackEvent"), 1);
  EXPECT_EQ(Attribution().Calls().back().arguments, std::vector<std::string>{"corvantis://store"});
}

// No asset is registered here, so Initialize logs an error and returns before it reaches the
// bridge.
TEST_F(AttributionTest, WithoutItsAssetTheSdkDoesNotStart) {
  AttributionModule::Initialize();
  EXPECT_FALSE(AttributionModule::Initialized());
  EXPECT_EQ(Attribution().Count("Start"), 0);
  EXPECT_TRUE(console.Contains("No AttributionData"));
}

}  // namespace
}  // namespace cv
