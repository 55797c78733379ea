#pragma once
// The tutorial scene in a test: a runtime stepped by hand, physics, a
// 1280x720 screen with an event system, the packaged scene document (which a
// test may edit before the scene loads), the recording analytics and a
// settings store in memory. Two ways to run it: the HUD alone with a
// recording tutorial screen (`SetUpWithHud`), or the real tutorial screen
// made by the factory (`PresentTutorialScreen`).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/factory/view_controller_factory.h"
#include "app/services/analytics.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "app/testing/counting_app_delegate.h"
#include "firstrun/tutorial/tutorial_controller.h"
#include "firstrun/tutorial/tutorial_interfaces.h"
#include "platform/core/console.h"
#include "platform/files/json.h"
#include "platform/physics/physics.h"
#include "platform/scene/runtime.h"
#include "shell/settings/prefs_store.h"
#include "shell/text/localization.h"

namespace cv {

class GameplayView;
class ViewController;
class TutorialViewController;

// Records what the controller asks of its screen; fades and popups wait for
// the test.
class RecordingTutorialScreen final : public ITutorialViewController {
 public:
  struct Popup {
    std::string title;
    std::vector<std::string> messages;
    std::function<void()> onClose;
  };

  void CreatePopup(const std::string& title, const std::vector<std::string>& messages,
                   std::function<void()> onPopupClose) override {
    popups.push_back({title, messages, std::move(onPopupClose)});
  }
  void SetupSteps(int numberOfSteps) override { steps = numberOfSteps; }
  void SetCurrentStepProgression(int currentStep) override { progression.push_back(currentStep); }
  void SetSkipEnabled(bool enabled) override { skipEnabled = enabled; }
  void FadeAnimation(std::function<void()> callback) override { fade = std::move(callback); }
  void SetObjectiveText(const std::string& objectiveText) override { objectives.push_back(objectiveText); }

  // Closes the newest popup.
  void ClosePopup();
  // The screen is covered: the fade's callback runs.
  void CompleteFade();

  std::vector<Popup> popups;
  int steps = -1;
  std::vector<int> progression;
  bool skipEnabled = false;
  std::function<void()> fade;
  std::vector<std::string> objectives;
};

class TutorialSceneTest : public ::testing::Test {
 public:
  static constexpr double kFrame = 0.0625;

  void SetUp() override;
  void TearDown() override;

  // Loads "TutorialScene" from the packaged document after `edit`.
  void LoadScene(const std::function<void(Json&)>& edit = {});
  // The HUD on the scene's jet and the controller set up over `screen`.
  void SetUpWithHud();
  // The factory's tutorial screen, presented as the root screen; the factory
  // lacks the templates named.
  void PresentTutorialScreen(const std::vector<std::string>& withoutTemplates = {});

  void Frames(int count, double dt = kFrame);
  void Seconds(double seconds) { Frames(static_cast<int>(seconds / kFrame + 0.999)); }
  // The analytics event names in order.
  std::vector<std::string> EventNames() const;

  Json document;
  std::unique_ptr<Runtime> runtime;
  std::unique_ptr<Physics> physics;
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<MemoryPrefsStore> prefs = std::make_shared<MemoryPrefsStore>();
  std::shared_ptr<TableLocalization> texts;
  std::unique_ptr<ScopedConsoleCapture> console;
  TutorialController* controller = nullptr;
  RecordingTutorialScreen screen;
  std::shared_ptr<ViewController> hud;
  GameplayView* view = nullptr;

  testing::CountingAppDelegate app;
  std::unique_ptr<ViewControllerFactory> factory;
  std::unique_ptr<SceneWireframe> wireframe;
  std::shared_ptr<TutorialViewController> tutorialScreen;
};

}  // namespace cv
