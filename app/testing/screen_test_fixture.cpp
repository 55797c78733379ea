/*
 * Installs the process-wide services, scene and templates a screen test runs on, and takes them
 * down again so that the next test does not inherit them.
 */
#include "app/testing/screen_test_fixture.h"

#include "shell/text/localization.h"
#include "app/ui/templates/framework_templates.h"
#include "app/testing/sample_screen.h"
#include "app/ui/view.h"
#include "platform/render/screen.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "platform/tween/tween.h"

namespace cv {

void ScreenTest::SetUp() {
  // The capture must be in place before the console logger is installed; TearDown ends it last,
  // after the logger is gone.
  console = std::make_unique<ScopedConsoleCapture>();
  Logger::Install(std::make_shared<ConsoleLogger>());
  AnalyticsService::Install(analytics);
  OnboardingService::Install(onboarding);
  Screen::SetResolution(1280, 720);
  SceneManager::RegisterScene("ScreenTestScene", [](Scene&) {});
  Scene* scene = SceneManager::LoadScene("ScreenTestScene");
  // The scene has to be loaded first, since the framework is handed its pointer here.
  Framework::SetRootScene(scene);
  RegisterFrameworkViewTemplates();
  RegisterSampleViewTemplate();
  UiDriver::Events();
}

void ScreenTest::TearDown() {
  DOTween::KillAll();
  AnalyticsService::Install(nullptr);
  OnboardingService::Install(nullptr);
  LocalizationService::Install(nullptr);
  Logger::Install(nullptr);
  Templates::UnregisterAll();
  console.reset();
}

}  // namespace cv
