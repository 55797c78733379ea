#pragma once
// Tests of the player-model caches: the trusted clock held at a set instant
// (moved by the test), posted notifications held until the test runs them,
// the console logger captured, and an empty configuration collection for
// the test to fill.
#include <gtest/gtest.h>

#include <memory>

#include "app/config/remote_config.h"
#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/logged_console.h"
#include "app/testing/manual_main_thread.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"

namespace cv::testing {

class CacheTest : public ::testing::Test {
 protected:
  // 2026-12-26 12:00:00 UTC.
  static DateTime Start() { return DateTime::FromUnixTimeSeconds(1'798'286'400); }

  void SetUp() override {
    SceneManager::RegisterScene("CacheTestScene", [](Scene&) {});
    SceneManager::LoadScene("CacheTestScene");
    clock = std::make_unique<FixedTrustedClock>(Start());
    now = Start();
  }
  void TearDown() override { clock.reset(); }

  void At(DateTime instant) {
    now = instant;
    clock->Set(instant);
  }
  void After(double seconds) { At(now.AddSeconds(seconds)); }

  // Adds one observer (its immediate call not counted), so that each
  // notification the cache posts is one pending action.
  template <typename TCache>
  void Observe(TCache& cache) {
    cache.AddCacheObserverCallback({this, nullptr}, [this](const auto&) { ++notified; });
    notified = 0;
  }
  // Runs what was posted; returns how many notifications that made.
  int Notifications() {
    notified = 0;
    mainThread.RunPending();
    return notified;
  }

  Runtime runtime;
  ManualMainThread mainThread;
  LoggedConsole console;
  std::unique_ptr<FixedTrustedClock> clock;
  RemoteConfigCollection configs;
  DateTime now;
  int notified = 0;
};

}  // namespace cv::testing
