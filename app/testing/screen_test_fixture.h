#pragma once
// A fixture for screen tests: a runtime with a manual clock, one loaded
// scene, a 1280x720 screen, the framework's and the sample's templates, an
// installed recording analytics and onboarding, and the console logger with
// its output captured.
#include <memory>

#include <gtest/gtest.h>

#include "shell/log/logger.h"
#include "app/services/analytics.h"
#include "app/services/onboarding.h"
#include "platform/core/console.h"
#include "platform/scene/runtime.h"

namespace cv {

class ScreenTest : public ::testing::Test {
 protected:
  // Frames lasting an exact binary fraction of a second, so that tween
  // times add up without rounding.
  static constexpr double kFrame = 0.0625;

  void SetUp() override;
  void TearDown() override;

  void Frames(int count, double dt = kFrame) {
    for (int i = 0; i < count; ++i) runtime.Step(dt);
  }
  // Runs frames for at least `seconds`.
  void Seconds(double seconds) { Frames(static_cast<int>(seconds / kFrame + 0.999)); }

  Runtime runtime;
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<RecordingOnboarding> onboarding = std::make_shared<RecordingOnboarding>();
  std::unique_ptr<ScopedConsoleCapture> console;
};

}  // namespace cv
