/*
 * Sets up the logger, analytics, scene and clock for each cache test and takes them down again
 * after it.
 */
#include "metagame/cache/testing/cache_test_fixture.h"

#include "shell/log/logger.h"
#include "platform/scene/scene.h"

namespace cv {

void CacheTest::SetUp() {
  console = std::make_unique<ScopedConsoleCapture>();
  Logger::Install(std::make_shared<ConsoleLogger>());
  AnalyticsService::Install(analytics);
  SceneManager::RegisterScene("CacheTestScene", [](Scene&) {});
  SceneManager::LoadScene("CacheTestScene");
  clock = std::make_unique<FixedTrustedClock>(start);
}

void CacheTest::TearDown() {
  clock.reset();
  AnalyticsService::Install(nullptr);
  Logger::Install(nullptr);
  SceneManager::UnregisterAll();
  // Released last, in reverse of SetUp, so the capture still spans the logger's removal.
  console.reset();
}

}  // namespace cv
