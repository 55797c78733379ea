/*
 * Gives each HUD test a fresh scene, one jet and known global settings, then takes them down
 * again. SetUp registers the template and builds the consumables that PresentHud needs, so a test
 * presents the HUD afterwards and moves it on with Frames. Clicks and drags go through the event
 * system, as real input would.
 */
#include "hud/testing/hud_fixture.h"

#include "shell/log/logger.h"
#include "shell/settings/settings.h"
#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "combat/weapons/flare_component.h"
#include "combat/weapons/missile_reload_component.h"
#include "hud/gameplay_view_template.h"
#include "hud/testing/hud_catalogue.h"
#include "match/net/net_time.h"
#include "platform/input/input.h"
#include "platform/render/screen.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "platform/tween/tween.h"

namespace cv {

void HudTest::SetUp() {
  // Capture begins before the console logger is installed and ends last in TearDown, so it spans
  // the logger's whole use.
  console = std::make_unique<ScopedConsoleCapture>();
  Logger::Install(std::make_shared<ConsoleLogger>());
  texts = std::make_shared<TableLocalization>(std::map<std::string, std::string, std::less<>>{
      {"basicControlSystem", "Basic controls"},
      {"hybridControlSystem", "Hybrid controls"},
      {"livesLeft", "{0} lives left"},
      {"brake", "Brake"},
      {"consumableName_missile_default", "Homing missile"},
      {"consumableName_missile_fast", "Fast missile"},
      {"consumableName_missile_strong", "Heavy missile"},
  });
  // Has to precede the consumables below, which look up their names as they are built.
  LocalizationService::Install(texts);
  // These settings are static and outlive a test, so they are set here and again in TearDown.
  Settings::DefaultControlScheme = ControlScheme::Basic;
  Settings::AutoCalibrateGyro = false;
  Settings::SpringThrustLever = false;
  Input::Reset();
  Screen::SetResolution(1280, 720);
  SceneManager::RegisterScene("HudTestScene", [](Scene&) {});
  Framework::SetRootScene(SceneManager::LoadScene("HudTestScene"));
  UiDriver::Events();
  RegisterGameplayViewTemplate();
  consumables = MakeHudTestConsumables();

  jet = world.MakeJet(0, Team::Attacker, JetRole::OfflinePlayer);
  input = jet->GetComponent<InputComponent>();
  // The third missile has none left, so tests get an empty slot beside two filled ones.
  jet->GetComponent<MissileReloadComponent>()->slots = {{"missile_default", 3}, {"missile_fast", 2}, {"missile_strong", 0}};
  jet->GetComponent<FlareComponent>()->amount = 4;
}

void HudTest::TearDown() {
  // The controller goes first, while the services and templates it was presented with are still in
  // place.
  controller.reset();
  DOTween::KillAll();
  Input::Reset();
  LocalizationService::Install(nullptr);
  Logger::Install(nullptr);
  Templates::UnregisterAll();
  Settings::DefaultControlScheme = ControlScheme::Basic;
  Settings::AutoCalibrateGyro = false;
  Settings::SpringThrustLever = false;
  console.reset();
}

void HudTest::PresentHud(GameObject* ownJet, Camera* camera, const std::string& mapTextureId) {
  auto hud = std::make_shared<EmptyViewController<GameplayView>>(Templates::Get<GameplayView>("GameplayView"));
  hud->PresentImplementation(true);
  controller = hud;
  view = hud->TView();
  ASSERT_NE(view, nullptr);
  // The view gets a plain pointer; the fixture keeps the table alive.
  view->Setup(PlayerHudJet::Of(ownJet, camera), consumables.get(), nullptr, mapTextureId);
}

void HudTest::Frames(int count, double dt) {
  // Advances count * dt seconds in equal steps, not in one jump.
  for (int i = 0; i < count; ++i) world.runtime->Step(dt);
}

EventSystem& HudTest::Events() { return UiDriver::Events(); }

void HudTest::Click(GameObject* node) {
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(UiDriver::Click(node)) << node->name() << " is covered";
}

void HudTest::Drag(Vector2 from, Vector2 to, int pointerId, bool release, int steps) {
  Events().PointerDown(from, pointerId);
  // Moves in even steps that end exactly on the target: 4 steps from 0 to 100 visit 25, 50, 75 and
  // 100. The cast avoids integer division, which would give 0 until the last step.
  for (int i = 1; i <= steps; ++i) Events().PointerMove(from + (to - from) * (static_cast<float>(i) / steps), pointerId);
  // Without release the pointer stays down, so a test can look at a drag still being held.
  if (release) Events().PointerUp(to, pointerId);
}

}  // namespace cv
