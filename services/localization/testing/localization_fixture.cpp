/*
 * Replaces process-wide state (file paths, settings store, device values, console) with a test's
 * own, and drives the manager frame by frame. SetUp has to run before the write helpers, which
 * need its folders. Manager creates the component on first use; Load and Switch start its work and
 * pump frames until the callback arrives. TearDown puts the paths back and clears the rest for the
 * next test in the process.
 */
#include "services/localization/testing/localization_fixture.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "shell/settings/env_player_prefs.h"
#include "platform/device/device_info.h"
#include "platform/files/files.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "services/localization/localization_manager.h"

namespace cv {

void LocalizationTest::SetUp() {
  console = std::make_unique<ScopedConsoleCapture>();
  // Read before they are replaced, so TearDown can restore them.
  previousAssets = Files::AssetsPath();
  previousData = Files::AppDataPath();
  Files::SetAssetsPath(folder / "assets");
  Files::SetAppDataPath(folder / "data");
  std::filesystem::create_directories(folder / "assets" / "Localization");
  std::filesystem::create_directories(folder / "data" / "RemoteLocalization");
  EnvPlayerPrefs::SetStore(prefs);
  // Fixed values keep the tests independent of the machine's own locale.
  SetDevice("en", "US");
  SceneManager::RegisterScene("LocalizationBoot", [](Scene&) {});
  SceneManager::LoadScene("LocalizationBoot");
}

void LocalizationTest::TearDown() {
  if (boot) DestroyImmediate(boot);
  // One more frame after the manager's object is gone, while the temporary paths and the store are
  // still in place.
  runtime.Step(1.0 / 60);
  LocalizationManager::LocalizationSupportEnabled = false;
  EnvPlayerPrefs::SetStore(nullptr);
  DeviceInfo::Reset();
  Files::SetAssetsPath(previousAssets);
  Files::SetAppDataPath(previousData);
  console.reset();
}

void LocalizationTest::WriteMetadata(const std::vector<std::string>& ids, const std::string& version) {
  std::string list;
  // Only the first id goes without a leading comma: en-US and pt-BR become "en-US", "pt-BR".
  for (const auto& id : ids) list += (list.empty() ? "\"" : ", \"") + id + "\"";
  WritePackaged("localization_metadata.json", R"({"build_time_languages": [)" + list +
                                                  R"(], "zelmo_i18n_version": ")" + version +
                                                  R"(", "using_keep_file": false})");
}

void LocalizationTest::WritePackaged(const std::string& name, const std::string& json) {
  std::ofstream(folder / "assets" / "Localization" / name) << json;
}

void LocalizationTest::WriteDownloaded(const std::string& langId, const std::string& json) {
  std::ofstream(folder / "data" / "RemoteLocalization" / (langId + ".json")) << json;
}

void LocalizationTest::SetDevice(const std::string& language, const std::string& region) {
  // Starts from the detected values, so the fields other than language and region stay real.
  DeviceInfoValues device = DeviceInfo::Detect();
  device.languageCode = language;
  device.regionCode = region;
  DeviceInfo::Set(device);
}

LocalizationManager& LocalizationTest::Manager() {
  // Created on first call, which lets a test write its files before the manager exists; later
  // calls return the same component.
  if (!boot) {
    boot = GameObject::Create("Localization");
    boot->AddComponent<LocalizationManager>();
  }
  return *boot->GetComponent<LocalizationManager>();
}

bool LocalizationTest::Pump(const std::function<bool()>& done) {
  // The limit is real time, not frames, because the awaited work runs in the background while the
  // runtime's clock moves by fixed steps. The short sleep leaves that work time to run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    runtime.Step(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void LocalizationTest::Load(const std::string& langId) {
  Manager().Initialize(langId);
  bool loaded = false;
  Manager().StartLoadLanguageStrings([&loaded] { loaded = true; });
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(Pump([&loaded] { return loaded; }));
}

void LocalizationTest::Switch(const std::string& langId) {
  bool switched = false;
  Manager().StartSetPreferredLanguage(langId, [&switched] { switched = true; });
  ASSERT_TRUE(Pump([&switched] { return switched; }));
}

int LocalizationTest::LinesContaining(const std::string& fragment) const {
  // Counts lines, so a fragment found twice in one line counts once.
  int count = 0;
  for (const auto& line : console->Lines())
    if (line.text.find(fragment) != std::string::npos) ++count;
  return count;
}

}  // namespace cv
