/*
 * Covers typed reads, the start flag and the deployment's access data. The fixture puts the shared
 * static state back after each test, so the tests do not depend on their order.
 */
#include "services/modules/remote_config/remote_config_data.h"

#include <gtest/gtest.h>

#include "app/startup/platform_modules.h"
#include "platform/core/console.h"
#include "platform/scene/data_asset.h"

namespace cv {
namespace {

// Its defaults differ from those the tests pass in, so a result shows whether it came from a new
// record or from the caller.
struct Sample {
  int Count = 1;
  std::string Name = "default";
  CV_JSON_RECORD(Sample, Count, Name)
};

class RemoteConfigTest : public ::testing::Test {
 protected:
  void TearDown() override {
    RemoteConfig::Reset();
    RemoteConfigData::Forget();
    RemoteConfigData::SetDeploymentAccess({});
    DataAssets::UnregisterAll();
    Logger::Install(nullptr);
  }
};

TEST_F(RemoteConfigTest, AReadIsTheMemberElseTheDefaultAndIsKeptOnceADocumentIsThere) {
  // No document yet: the default, not kept.
  EXPECT_EQ(RemoteConfig::Get<Sample>("Sample", Sample{5, "given"}).Count, 5);
  // Had the first read been cached, this one would answer "given".
  EXPECT_EQ(RemoteConfig::Get<Sample>("Sample").Name, "default");

  // Sample leaves out Name to show how a partial member reads; Broken holds text where an int is
  // expected, so its conversion throws.
  RemoteConfig::SetDocument(OrderedJson::parse(R"({"Sample": {"Count": 7}, "Broken": {"Count": "seven"}})"));
  const Sample read = RemoteConfig::Get<Sample>("Sample", Sample{5, "given"});
  EXPECT_EQ(read.Count, 7);
  EXPECT_EQ(read.Name, "default");  // a new record's own value, not the default's
  EXPECT_EQ(RemoteConfig::Get<Sample>("Missing", Sample{5, "given"}).Count, 5);
  // Kept per key: a later default changes nothing.
  EXPECT_EQ(RemoteConfig::Get<Sample>("Missing", Sample{9, "other"}).Count, 5);

  Logger::Install(std::make_shared<ConsoleLogger>());
  ScopedConsoleCapture console;
  // The failed read happens in a separate record, so the caller's default comes back whole.
  EXPECT_EQ(RemoteConfig::Get<Sample>("Broken", Sample{2, "fallback"}).Name, "fallback");
  EXPECT_TRUE(console.Contains("[RemoteConfig]"));
}

TEST_F(RemoteConfigTest, StartingTheModuleRaisesTheStartUpsFlag) {
  EXPECT_FALSE(RemoteConfiguration::Initialized());
  RemoteConfig::Initialize();
  EXPECT_TRUE(RemoteConfig::Initialized());
  EXPECT_TRUE(RemoteConfiguration::Initialized());
}

TEST_F(RemoteConfigTest, TheAccessDataComesFromTheDeploymentWithNoPasswordOfItsOwn) {
  // Without a registered asset, Data would answer null and the later assertion would stop the
  // test.
  DataAssets::Register<RemoteConfigData>("RemoteConfigData");
  RemoteConfigData::ConfigAccess defaults;
  EXPECT_EQ(defaults.productionUserName, "rcuser");
  EXPECT_EQ(defaults.stagingUserName, "rcuser");
  EXPECT_TRUE(defaults.productionPassword.empty());
  EXPECT_TRUE(defaults.stagingPassword.empty());

  RemoteConfigData::ConfigAccess deployed;
  deployed.productionPassword = "AbCdEfGhIjKlMnOp";
  deployed.stagingPassword = "abcdefgh";
  // Must come before the first Data call: the asset copies the access settings when it is
  // constructed.
  RemoteConfigData::SetDeploymentAccess(deployed);
  ASSERT_NE(RemoteConfigData::Data(), nullptr);
  EXPECT_EQ(RemoteConfigData::Data()->Access.productionPassword, "AbCdEfGhIjKlMnOp");
  EXPECT_EQ(RemoteConfigData::Data()->Access.stagingUserName, "rcuser");
  EXPECT_EQ(RemoteConfigData::Data()->Mocker.Region, "BR");
}

}  // namespace
}  // namespace cv
