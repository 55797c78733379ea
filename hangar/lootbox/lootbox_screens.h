#pragma once
// The lootbox screens' part of the screen factory: their templates and the
// makers of the inventory screen, the lootbox popup and the opening screen.
// The program calls this before the factory collects its templates.
namespace cv {

struct ScreenMakers;

void RegisterLootboxViewTemplates();
void RegisterLootboxScreens(ScreenMakers& makers);

}  // namespace cv
