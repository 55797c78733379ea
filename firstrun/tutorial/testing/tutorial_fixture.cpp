/*
 * Sets up and takes down the world a tutorial test runs in, and lets the test move it on frame by
 * frame. SetUp installs the process-wide services and reads the scene document. LoadScene has to
 * follow, because it finds the controller that SetUpWithHud hands its HUD to. The recording screen
 * keeps the callbacks it is given, so a popup closes or a fade ends only when the test says so.
 * TearDown dismisses the screens while the runtime still exists, then clears the installed
 * services for the next test.
 */
#include "firstrun/tutorial/testing/tutorial_fixture.h"

#include <algorithm>

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "app/ui/loading/loading_view.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/templates/framework_templates.h"
#include "app/ui/view_controller_implementation.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "combat/assembly/jet_factory.h"
#include "combat/assembly/missile_template.h"
#include "combat/jets/components_container.h"
#include "combat/jets/jet_components.h"
#include "firstrun/screens/first_run_screens.h"
#include "firstrun/tutorial/tutorial_scene.h"
#include "firstrun/tutorial/tutorial_view_controller.h"
#include "hud/gameplay_view.h"
#include "hud/gameplay_view_template.h"
#include "hud/match_screens.h"
#include "match/net/net_time.h"
#include "platform/files/files.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "platform/tween/tween.h"
#include "shell/log/logger.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/settings/settings.h"

namespace cv {

// The callback is taken out of the list before it runs: closing may lead the controller to open
// another popup, and the growing vector could move the entry. The emptied entry stays, so a test
// can still read its texts, and a second close fails.
void RecordingTutorialScreen::ClosePopup() {
  ASSERT_FALSE(popups.empty());
  auto close = std::exchange(popups.back().onClose, nullptr);
  ASSERT_TRUE(close) << "the popup was closed already";
  close();
}

// The member is emptied first, so a fade that the callback itself starts is kept, and a test can
// tell by `fade` whether one is waiting.
void RecordingTutorialScreen::CompleteFade() {
  ASSERT_TRUE(fade) << "no fade under way";
  auto run = std::exchange(fade, nullptr);
  run();
}

void TutorialSceneTest::SetUp() {
  console = std::make_unique<ScopedConsoleCapture>();
  Logger::Install(std::make_shared<ConsoleLogger>());
  AnalyticsService::Install(analytics);
  EnvPlayerPrefs::SetStore(prefs);
  // These settings are static and outlive a test, so each test starts from the same values.
  Settings::DefaultControlScheme = ControlScheme::Basic;
  Settings::AutoCalibrateGyro = false;
  Settings::SpringThrustLever = false;
  Settings::InvertYAxis = false;
  Input::Reset();
  NetTime::Reset();
  Files::SetAssetsPath(CORVANTIS_SOURCE_ASSETS);
  // The game's own English strings: a key they lack shows as itself.
  std::map<std::string, std::string, std::less<>> strings;
  // Entries that are not strings are left out, and an unreadable file leaves the table empty
  // without failing the set-up.
  if (auto english = Files::ReadJson(std::filesystem::path(CORVANTIS_SOURCE_ASSETS) / "Localization" / "en-US.json"))
    for (auto it = english->begin(); it != english->end(); ++it)
      if (it->is_string()) strings[it.key()] = it->get<std::string>();
  texts = std::make_shared<TableLocalization>(std::move(strings));
  LocalizationService::Install(texts);
  Screen::SetResolution(1280, 720);
  runtime = std::make_unique<Runtime>();
  physics = std::make_unique<Physics>();
  JetFactory::ConfigureLayers(*physics);
  MissileTemplate::ConfigureLayers(*physics);
  auto loaded = LoadTutorialSceneDocument();
  ASSERT_TRUE(loaded) << "the packaged tutorial scene";
  document = *loaded;
}

void TutorialSceneTest::TearDown() {
  // A test uses one of the two ways to run the scene, so the pointers of the other are null here.
  if (tutorialScreen && tutorialScreen->Presented()) tutorialScreen->DismissImplementation();
  tutorialScreen.reset();
  if (hud) hud->DismissImplementation();
  hud.reset();
  wireframe.reset();
  // Tweens stop before the last frame, so none of them works on a view dismissed above.
  DOTween::KillAll();
  Frames(1);
  factory.reset();
  physics.reset();
  runtime.reset();
  Templates::UnregisterAll();
  AnalyticsService::Install(nullptr);
  LocalizationService::Install(nullptr);
  EnvPlayerPrefs::SetStore(nullptr);
  Input::Reset();
  NetTime::Reset();
  Settings::InvertYAxis = false;
  Logger::Install(nullptr);
  console.reset();
}

void TutorialSceneTest::LoadScene(const std::function<void(Json&)>& edit) {
  // The edit has to come before the load, since the registered builder reads `document` when it
  // runs.
  if (edit) edit(document);
  RegisterGameplayViewTemplate();
  SceneManager::RegisterScene(TutorialSceneName, [this](Scene& scene) { BuildTutorialScene(scene, document); });
  Scene* scene = SceneManager::LoadScene(TutorialSceneName);
  ASSERT_NE(scene, nullptr);
  Framework::SetRootScene(scene);
  UiDriver::Events();
  controller = FindObjectOfType<TutorialController>();
  ASSERT_NE(controller, nullptr);
}

void TutorialSceneTest::SetUpWithHud() {
  auto made = std::make_shared<EmptyViewController<GameplayView>>(Templates::Get<GameplayView>("GameplayView"));
  made->PresentImplementation(true);
  hud = made;
  view = made->TView();
  ASSERT_NE(view, nullptr);
  PlayerJetComponent* own = ComponentsContainer<PlayerJetComponent>::First();
  view->Setup(PlayerHudJet::Of(own->gameObject(), Camera::main()), nullptr, nullptr, "MatchMap");
  // Without an aircraft collection the scene's jet keeps its own model, and without an overlay the
  // controller's overlay calls do nothing.
  controller->Setup(nullptr, nullptr, view, &screen);
}

void TutorialSceneTest::PresentTutorialScreen(const std::vector<std::string>& withoutTemplates) {
  RegisterFrameworkViewTemplates();
  ScreenMakers makers;
  RegisterMatchScreens(makers);
  RegisterFirstRunScreens(makers);
  ViewControllerFactory::RegisterStandInTemplates();
  std::vector<std::string> names;
  for (const std::string& name : ViewControllerFactory::TemplateNames())
    if (std::find(withoutTemplates.begin(), withoutTemplates.end(), name) == withoutTemplates.end())
      names.push_back(name);
  // Only the bundle lacks the names left out. The loading, popup and message views are fetched
  // directly, whatever the list says.
  factory = std::make_unique<ViewControllerFactory>(
      ViewBundle::FromTemplates(names), FactoryCatalogues{},
      Templates::Get<LoadingView>("LoadingView"), Templates::Get<GenericPopupView>("GenericPopupView"),
      Templates::Get<View>("QuickMessageView"), &app, makers);
  // The wireframe needs the factory to exist and is then injected back into it, so TearDown
  // releases the wireframe first.
  wireframe = std::make_unique<SceneWireframe>(*factory);
  factory->Inject(nullptr, wireframe.get(), {}, {}, nullptr, nullptr);
  tutorialScreen = std::dynamic_pointer_cast<TutorialViewController>(factory->CreateTutorialViewController());
  ASSERT_NE(tutorialScreen, nullptr);
  wireframe->PresentViewController(tutorialScreen);
  view = tutorialScreen->TView();
}

void TutorialSceneTest::Frames(int count, double dt) {
  // Seconds rounds up to whole frames before it comes here: 1.5 s at 0.0625 s a frame gives
  // 24.999, cut to 24 steps.
  for (int i = 0; i < count; ++i) runtime->Step(dt);
}

std::vector<std::string> TutorialSceneTest::EventNames() const {
  std::vector<std::string> names;
  for (const auto& record : analytics->Records()) names.push_back(record.name);
  return names;
}

}  // namespace cv
