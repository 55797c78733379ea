/*
 * Tests the choice of a tier and the switching of presets against small tables of its own. The
 * fixture registers those tables under the names QualitySystem looks up, so the packaged ones stay
 * out unless a test unregisters everything first. Tier tests set a made-up device and compare the
 * returned level and the console text; the hangar test loads and unloads a scene and watches
 * preset, frame rate and sync follow. All of this state is static, so TearDown puts each piece
 * back.
 */
#include "app/rendering/quality_system.h"

#include <gtest/gtest.h>

#include "platform/core/console.h"
#include "platform/device/device_info.h"
#include "platform/render/quality_settings.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

// The order is part of the tests: the Unset entry stands before the wider Mali-G one it has to
// block, and the malformed pattern stands before PowerVR, so reaching PowerVR proves that a bad
// entry is skipped.
constexpr const char* kGpuTable = R"({"items": [
  {"familyName": "Adreno 6xx", "regex": "Adreno.*6[0-9]{2}", "level": 2},
  {"familyName": "Blocked", "regex": "Mali-G52", "level": -1},
  {"familyName": "Mali-G", "regex": "Mali-G", "level": 2},
  {"familyName": "Broken", "regex": "([", "level": 2},
  {"familyName": "PowerVR", "regex": "PowerVR", "level": 0}
]})";

// Unlike the packaged table, Low asks for 1000 MB and 2 cores here, so a device can fail every
// tier and show the Medium fallback.
constexpr const char* kRequirements = R"({"items": [
  {"shaderLvl": 0, "graphicsMemory": 0, "systemMemory": 1000, "processorFrequency": 0, "processorCount": 2},
  {"shaderLvl": 35, "graphicsMemory": 256, "systemMemory": 2000, "processorFrequency": 1400, "processorCount": 4},
  {"shaderLvl": 45, "graphicsMemory": 512, "systemMemory": 4000, "processorFrequency": 1800, "processorCount": 8}
]})";

// The five figures are all plain ints, so a swapped pair still compiles; the order is shader
// level, graphics memory, system memory, MHz, cores.
DeviceInfoValues Device(std::string gpu, int shader, int vram, int ram, int mhz, int cores) {
  DeviceInfoValues v;
  v.gpuName = std::move(gpu);
  v.shaderLevel = shader;
  v.graphicsMemoryMb = vram;
  v.systemMemoryMb = ram;
  v.processorFrequencyMhz = mhz;
  v.processorCount = cores;
  return v;
}

class QualityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DataAssets::RegisterJson<AndroidGPUData>("AndroidGPUData", kGpuTable);
    DataAssets::RegisterJson<QualityRequirements>("QualityRequirements", kRequirements);
    SceneManager::RegisterScene("Menus", [](Scene&) {});
    SceneManager::RegisterScene("Hangar", [](Scene&) {
      // The component is created when the scene loads, so registering the scene leaves the context
      // untouched.
      GameObject::Create("Quality")->AddComponent<ApplyQualityOnAwake>(QualityContext::Hangar);
    });
    SceneManager::LoadScene("Menus");
  }
  void TearDown() override {
    DataAssets::UnregisterAll();
    SceneManager::UnregisterAll();
    DeviceInfo::Reset();
    QualitySystem::Reset();
    QualitySettings::Reset();
    // The hangar test sets this to 30, which would change the sync count in later tests.
    Settings::TargetFramerate = 60;
  }
  Runtime runtime;
  ScopedConsoleCapture console;
};

TEST_F(QualityTest, TierIsTheHighestTheGpuFamilyAndTheHardwareAllow) {
  // In the memory case 3000 MB misses High's 4000 but covers Medium's 2000. In the case that meets
  // no tier, 500 MB is below even Low's 1000, so the result is the fallback and not a tier that
  // passed.
  const struct {
    const char* name;
    DeviceInfoValues device;
    QualityLevel expected;
    const char* logged;
  } cases[] = {
      {"high GPU, high figures", Device("Adreno (TM) 650", 45, 1024, 6000, 2400, 8), QualityLevel::High,
       "Android GPU family is Adreno 6xx, quality: High"},
      {"high GPU short of memory", Device("Adreno (TM) 650", 45, 1024, 3000, 2400, 8), QualityLevel::Medium, nullptr},
      {"high GPU meeting only Low", Device("Adreno (TM) 650", 0, 64, 1500, 1000, 2), QualityLevel::Low, nullptr},
      {"high GPU meeting no tier", Device("Adreno (TM) 650", 45, 1024, 500, 2400, 8), QualityLevel::Medium, nullptr},
      {"unknown GPU", Device("Vivante GC7000", 45, 1024, 6000, 2400, 8), QualityLevel::Medium,
       "Unknown Android GPU Vivante GC7000, quality: Medium"},
      {"Unset family stops the walk", Device("Mali-G52 MC2", 45, 1024, 6000, 2400, 8), QualityLevel::Medium,
       "Unknown Android GPU Mali-G52 MC2, quality: Medium"},
      {"next family still matches", Device("Mali-G76 MP10", 45, 1024, 6000, 2400, 8), QualityLevel::High, nullptr},
      {"low GPU ceiling", Device("PowerVR Rogue GE8320", 45, 1024, 6000, 2400, 8), QualityLevel::Low, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, or a line logged by an earlier device could satisfy this one's check.
    console.Clear();
    DeviceInfo::Set(c.device);
    EXPECT_EQ(QualitySystem::GetQualityForSystem(), c.expected);
    // Cases with a null text check the level alone.
    if (c.logged) {
      EXPECT_TRUE(console.Contains(c.logged));
    }
  }
  // The walk tried no entry after the Unset one, so the broken pattern was never compiled for it.
  console.Clear();
  DeviceInfo::Set(Device("Mali-G52 MC2", 45, 1024, 6000, 2400, 8));
  QualitySystem::GetQualityForSystem();
  EXPECT_TRUE(console.Contains("Android GPU family is Blocked, quality: Unset"));
  EXPECT_FALSE(console.Contains("Invalid pattern"));
}

TEST_F(QualityTest, PackagedDataIsUsedWhenNothingElseIsRegistered) {
  // Undoes the fixture's tables, so GetQualityForSystem has to register the packaged ones.
  DataAssets::UnregisterAll();
  DeviceInfo::Set(Device("Adreno (TM) 740", 45, 2048, 8000, 3000, 8));
  EXPECT_EQ(QualitySystem::GetQualityForSystem(), QualityLevel::High);
  // An empty name matches no family, so the ceiling is Medium; shader level 0 misses Medium's 35,
  // and Low's row of zeros accepts the device.
  DeviceInfo::Set(Device("", 0, 0, 0, 0, 0));
  EXPECT_EQ(QualitySystem::GetQualityForSystem(), QualityLevel::Low);
}

TEST_F(QualityTest, HangarSceneRunsItsPresetsAtThirtyFramesPerSecond) {
  QualitySystem::SetLevel(QualityLevel::Medium);
  // The context is Game already, but this call is what sets the target frame rate checked below;
  // SetLevel does not.
  QualitySystem::SetContext(QualityContext::Game);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
  EXPECT_TRUE(console.Contains("Applying quality level: Game-Medium(1)"));
  EXPECT_EQ(Application::targetFrameRate(), 60);
  EXPECT_EQ(Application::vSyncCount(), 1);

  // Loaded additively, so Menus stays and the hangar can be unloaded again later.
  SceneManager::LoadScene("Hangar", LoadSceneMode::Additive);
  runtime.Step(0.02);
  EXPECT_EQ(QualitySystem::GetContext(), QualityContext::Hangar);
  // Hangar is 3 and Medium 1, which makes preset 4; the level set earlier survives the change of
  // context.
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 4);
  EXPECT_TRUE(console.Contains("Applying quality level: Hangar-Medium(4)"));
  EXPECT_EQ(Application::targetFrameRate(), 30);
  EXPECT_EQ(Application::vSyncCount(), 2);

  SceneManager::UnloadScene("Hangar");
  // Lets the unload finish, so that the component's OnDestroy has restored the Game context before
  // the checks.
  runtime.RunFrames(2);
  EXPECT_EQ(QualitySystem::GetContext(), QualityContext::Game);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
  EXPECT_EQ(Application::targetFrameRate(), 60);
  EXPECT_EQ(Application::vSyncCount(), 1);

  // The player's 30 frames per second syncs every second blank in the game too.
  Settings::TargetFramerate = 30;
  // Changing the setting applies nothing by itself; this call recomputes the sync count from it.
  // Game 0 plus High 2 gives preset 2.
  QualitySystem::SetLevel(QualityLevel::High);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
  EXPECT_EQ(Application::vSyncCount(), 2);
}

}  // namespace
}  // namespace cv
