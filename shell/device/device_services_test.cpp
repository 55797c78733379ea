/*
 * Runs the device services against a temporary asset folder, an in-memory settings store and two
 * registered scenes. Tests prepare a BuildInfo.txt, device values or data assets, then read
 * through the static accessors, which create the manager on first access. Module data lookup and
 * the Android parameter map are checked here too.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "shell/device/build_info.h"
#include "shell/device/module_data.h"
#include "shell/device/region.h"
#include "shell/settings/env_player_prefs.h"
#include "platform/core/console.h"
#include "platform/device/device_info.h"
#include "platform/files/files.h"
#include "platform/scene/engine.h"
#include "platform/testing/temp_folder.h"

namespace cv {
namespace {

class DeviceServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousAssets = Files::AssetsPath();
    Files::SetAssetsPath(assets.Path());
    EnvPlayerPrefs::SetStore(store);
    SceneManager::RegisterScene("Boot", [](Scene&) {});
    SceneManager::RegisterScene("Hangar", [](Scene&) {});
    SceneManager::LoadScene("Boot");
  }
  // Managers, scenes, data assets, device values, the assets path and the store are all
  // process-wide, so anything left behind would reach the next test.
  void TearDown() override {
    BuildInfo::Reset();
    Region::Reset();
    SceneManager::UnregisterAll();
    DataAssets::UnregisterAll();
    DeviceInfo::Reset();
    Files::SetAssetsPath(previousAssets);
    EnvPlayerPrefs::SetStore(std::make_shared<MemoryPrefsStore>());
  }
  void WriteBuildInfo(const std::string& text) { std::ofstream(assets / "BuildInfo.txt") << text; }
  // A new run of the same installation: the manager is built again.
  void NextRun() {
    // Asking for the instance right after the reset runs Awake at once, so each call reads the
    // file and moves the stored build number on by one run.
    BuildInfo::Reset();
    BuildInfo::Instance();
  }

  testing::TempFolder assets;
  std::filesystem::path previousAssets;
  // Outlives the manager that NextRun drops, and so plays the settings that persist between runs.
  std::shared_ptr<MemoryPrefsStore> store = std::make_shared<MemoryPrefsStore>();
  Runtime runtime;
};

TEST_F(DeviceServicesTest, RegionComesFromTheDeviceAndRefreshesOnPause) {
  DeviceInfoValues values = DeviceInfo::Current();
  values.regionCode = "DE";
  values.languageCode = "de";
  values.timeZone = "Europe/Berlin";
  DeviceInfo::Set(values);
  EXPECT_EQ(Region::Id(), "DE");
  EXPECT_EQ(Region::Locale(), "de");
  EXPECT_EQ(Region::TimeZone(), "Europe/Berlin");
  values.regionCode = "FR";
  DeviceInfo::Set(values);
  // Region answers from its own copies, so a new device value stays unseen until the pause
  // refreshes them.
  EXPECT_EQ(Region::Id(), "DE");
  runtime.SetApplicationPaused(true);
  EXPECT_EQ(Region::Id(), "FR");
}

TEST_F(DeviceServicesTest, BuildNumberChangeIsSeenOnceAfterAnUpdate) {
  ScopedConsoleCapture console;
  // Has to be written before the first accessor, because the resource is read only when the
  // manager is created.
  WriteBuildInfo("[BuildInfo]\nAppVersion: 1.2.3\nBuildNumber:  456 \n");
  EXPECT_EQ(BuildInfo::AppVersion(), "1.2.3");
  EXPECT_EQ(BuildInfo::BuildNumber(), "456");
  EXPECT_TRUE(BuildInfo::HasBuildNumberChanged());  // first run ever
  EXPECT_TRUE(console.Contains("Last run build number: "));
  EXPECT_EQ(store->GetString("LastRunBuildNumber", ""), "456");
  EXPECT_GE(store->Saves(), 1);

  NextRun();
  // The first run stored "456" and this one loads "456", so nothing has changed.
  EXPECT_FALSE(BuildInfo::HasBuildNumberChanged());
  WriteBuildInfo("[BuildInfo]\nBuildNumber: 457\n");
  NextRun();
  // Now "457" is loaded while "456" was stored. This run stores "457" in turn, which makes the
  // next one report no change.
  EXPECT_TRUE(BuildInfo::HasBuildNumberChanged());
  EXPECT_EQ(BuildInfo::LastRunBuildNumber(), "456");
  NextRun();
  EXPECT_FALSE(BuildInfo::HasBuildNumberChanged());
}

TEST_F(DeviceServicesTest, MissingOrMalformedResourceLeavesTheVersionEmpty) {
  {
    ScopedConsoleCapture console;
    EXPECT_EQ(BuildInfo::AppVersion(), "");
    EXPECT_FALSE(BuildInfo::HasBuildNumberChanged());
    // A missing resource ends Awake before anything is logged, unlike the malformed one below.
    EXPECT_TRUE(console.Lines().empty());
  }
  ScopedConsoleCapture console;
  WriteBuildInfo("AppVersion: 1\n");
  // The accessors above already created the manager without a record; only a new one reads the
  // file.
  NextRun();
  EXPECT_EQ(BuildInfo::Data(), nullptr);
  EXPECT_TRUE(console.Contains("Not a BuildInfo"));
  // Parsing fails before the store is touched, so a broken resource cannot overwrite the last
  // known build number.
  EXPECT_FALSE(store->HasKey("LastRunBuildNumber"));
}

TEST_F(DeviceServicesTest, BuildInfoIsKeptAcrossSceneLoads) {
  WriteBuildInfo("[BuildInfo]\nBuildNumber: 1\n");
  Ref<BuildInfo> first = BuildInfo::Instance();
  SceneManager::LoadScene("Hangar");
  runtime.Step(0.016);
  EXPECT_TRUE(first.IsAlive());
  // It must be the same object: a rebuilt manager would compare "1" with the "1" it had just
  // stored and lose the change within the same run.
  EXPECT_EQ(BuildInfo::Instance(), first.Get());
}

struct KolvaData : ModuleData {
  std::string key;
  CV_DATA_FIELDS(key)
};

TEST_F(DeviceServicesTest, ModuleDataPrefersThePlatformAsset) {
  EXPECT_EQ(ModuleData::Load<KolvaData>(), nullptr);
  DataAssets::Register<KolvaData>("KolvaData", [](KolvaData& d) { d.key = "generic"; });
  DataAssets::Register<KolvaData>("KolvaData_Android", [](KolvaData& d) { d.key = "android"; });
  EXPECT_EQ(ModuleData::Load<KolvaData>(ModulePlatform::Android)->key, "android");
  // No "KolvaData_iOS" is registered, so the lookup falls back to the plain name.
  EXPECT_EQ(ModuleData::Load<KolvaData>(ModulePlatform::IPhone)->key, "generic");
  // The default platform is Other, which has no suffix to try.
  EXPECT_EQ(ModuleData::Load<KolvaData>()->key, "generic");
}

TEST(AndroidUtilsTest, HashMapDropsEmptyEntries) {
  const std::map<std::string, std::optional<std::string>> in = {
      {"a", "1"}, {"", "x"}, {"empty", ""}, {"missing", std::nullopt}, {"b", "2"}};
  EXPECT_EQ(AndroidUtils::HashMapFromDictionary(&in), (BridgeParameters{{"a", "1"}, {"b", "2"}}));
  EXPECT_TRUE(AndroidUtils::HashMapFromDictionary(nullptr).empty());
}

}  // namespace
}  // namespace cv
