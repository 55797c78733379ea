#pragma once
// The battle screen in the screen factory and its view template.
namespace cv {

struct ScreenMakers;

// Registers the "BattleView" template.
void RegisterBattleViewTemplates();
// Fills the factory's battle slot.
void RegisterBattleScreen(ScreenMakers& makers);

}  // namespace cv
