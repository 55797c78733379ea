#pragma once
// The HUD on a combat test world's own jet: a loaded scene with an event
// system on a 1280x720 screen, the jet (three missile slots, flares), the
// "GameplayView" template presented and set up as the match screen does,
// a table of texts, and the console captured.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "shell/text/localization.h"
#include "combat/match/match_arena.h"
#include "combat/testing/combat_fixture.h"
#include "hud/gameplay_view.h"
#include "hud/hud_consumables.h"
#include "platform/core/console.h"
#include "platform/ui/event_system.h"

namespace cv {


class ViewController;

class HudTest : public ::testing::Test {
 public:
  static constexpr double kFrame = 0.0625;

  void SetUp() override;
  void TearDown() override;

  // Presents the HUD and calls Setup on `jet` (none: no own jet), seen
  // through `camera` (none: the jet's or the scene's main camera).
  void PresentHud(GameObject* jet, Camera* camera = nullptr, const std::string& mapTextureId = ArenaMap::Id);
  void Frames(int count, double dt = kFrame);
  // A press and release at the node's centre through the event system.
  void Click(GameObject* node);
  // Press at `from`, moves towards `to` in `steps`, optionally release.
  void Drag(Vector2 from, Vector2 to, int pointerId = 0, bool release = true, int steps = 4);
  EventSystem& Events();

  testing::CombatWorld world;
  std::shared_ptr<TableLocalization> texts;
  std::shared_ptr<TableHudConsumables> consumables;
  std::unique_ptr<ScopedConsoleCapture> console;
  GameObject* jet = nullptr;
  InputComponent* input = nullptr;
  std::shared_ptr<ViewController> controller;
  GameplayView* view = nullptr;
};

}  // namespace cv
