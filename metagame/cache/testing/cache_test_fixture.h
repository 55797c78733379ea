#pragma once
// A fixture for cache tests: a loaded scene with the trusted clock held at
// `start` (tests move it with SetNow and tick caches themselves), a manual
// main thread for the posted notifications, the session's configuration
// collection, a recording analytics and the console logger captured.
#include <memory>

#include <gtest/gtest.h>

#include "app/model/metagame_config_collection.h"
#include "app/services/analytics.h"
#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/manual_main_thread.h"
#include "platform/core/console.h"
#include "platform/scene/runtime.h"
#include "platform/text/date_time.h"

namespace cv {

class CacheTest : public ::testing::Test {
 protected:
  const DateTime start = DateTime(2026, 12, 26, 12, 0, 0, 0, DateTimeKind::Utc);

  void SetUp() override;
  void TearDown() override;

  void SetNow(DateTime now) { clock->Set(now); }
  // Runs the posted notifications; returns how many ran.
  std::size_t RunPosted() { return mainThread.RunPending(); }

  // Counts the calls an add-only observer of `cache` receives.
  template <typename Cache>
  std::shared_ptr<int> CountNotifications(Cache& cache) {
    auto count = std::make_shared<int>(0);
    cache.AddCacheObserverCallback({count.get(), nullptr}, [count](const auto&) { ++*count; }, true);
    return count;
  }

  Runtime runtime;
  ManualMainThread mainThread;
  std::unique_ptr<FixedTrustedClock> clock;
  MetagameConfigCollection config;
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::unique_ptr<ScopedConsoleCapture> console;
};

}  // namespace cv
