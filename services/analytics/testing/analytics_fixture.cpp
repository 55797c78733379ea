/*
 * Builds a small running app around each test and takes it apart again. SetUp puts the store,
 * bridges, runtime and scene in place and listens to the console binding; StartModule then brings
 * the module up and runs one frame. Settings, bridges and events are shared by the process, so
 * TearDown has to undo them.
 */
#include "services/analytics/testing/analytics_fixture.h"

#include <fstream>

#include "app/device/build_info.h"
#include "app/device/player_profile.h"
#include "app/settings/env_player_prefs.h"
#include "app/startup/platform_modules.h"
#include "platform/core/main_thread_queue.h"
#include "platform/files/files.h"
#include "platform/scene/data_asset.h"
#include "platform/scene/scene.h"
#include "services/analytics/analytics_manager.h"
#include "services/analytics/analytics_module.h"

namespace cv {

std::vector<std::string> RecordingAnalyticsLogger::Ids() const {
  std::vector<std::string> ids;
  for (const auto& e : events) ids.push_back(e.eventId);
  return ids;
}

void AnalyticsTest::SetUp() {
  previousAssets_ = Files::AssetsPath();
  Files::SetAssetsPath(assets.Path());
  EnvPlayerPrefs::SetStore(store);
  PlayerProfile::playerId().Forget();
  NativeBridges::ResetToDesktop();
  runtime = std::make_unique<Runtime>();
  SceneManager::RegisterScene("Boot", [](Scene&) {});
  SceneManager::LoadScene("Boot");
  AnalyticsModule::SetBinding(std::make_shared<QuorinConsoleLogger>());
  // The console binding's events are static and these handlers hold this, so TearDown clears them
  // before the fixture goes.
  QuorinConsoleLogger::ReceivedEvent.Add([this](const std::string& id, const AnalyticsEventParameters& p, bool once) {
    native.push_back({id, p, once});
  });
  QuorinConsoleLogger::HeaderModifiedEvent.Add(
      [this](const std::string& key, const std::string& value) { headers.emplace_back(key, value); });
}

void AnalyticsTest::TearDown() {
  AnalyticsManager::Reset();
  AnalyticsManager::SetClocks(nullptr, nullptr);
  AnalyticsModule::Shutdown();
  AnalyticsModule::SetBinding(nullptr);
  ConsentHelper::Reset();
  QuorinConsoleLogger::CleanupEvents();
  BuildInfo::Reset();
  DataAssets::UnregisterAll();
  SceneManager::UnregisterAll();
  runtime.reset();
  // Runs what is still posted now, so that it can't reach the next test.
  MainThreadQueue::Instance().Drain();
  NativeBridges::ResetToDesktop();
  PlayerProfile::playerId().Forget();
  Files::SetAssetsPath(previousAssets_);
  EnvPlayerPrefs::SetStore(std::make_shared<MemoryPrefsStore>());
}

void AnalyticsTest::StartModule(bool consentAnswered) {
  // Must precede Initialize, which starts the consent helper; without an answer the events wait.
  if (!consentAnswered) Consent().answer.reset();
  AnalyticsModule::Initialize();
  AnalyticsModule::AddLogger(sink);
  Frame();
}

void AnalyticsTest::Frame() {
  // The step starts new components; the drain then delivers what they or the bridges posted.
  runtime->Step(1.0 / 60.0);
  MainThreadQueue::Instance().Drain();
}

void AnalyticsTest::WriteBuildNumber(const std::string& number) {
  std::ofstream(assets.Path() / "BuildInfo.txt") << "[BuildInfo]\nAppVersion: 1.0\nBuildNumber: " << number << "\n";
  // BuildInfo is reset so that the next reading takes the new file.
  BuildInfo::Reset();
}

DesktopConsentBridge& AnalyticsTest::Consent() {
  return *std::static_pointer_cast<DesktopConsentBridge>(NativeBridges::Instance().consent);
}

DesktopMonitoringBridge& AnalyticsTest::Monitoring() {
  return *std::static_pointer_cast<DesktopMonitoringBridge>(NativeBridges::Instance().monitoring);
}

}  // namespace cv
