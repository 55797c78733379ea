#pragma once
// The match screens' part of the screen factory: the HUD's template, built
// in code. The program calls this before the factory collects its templates.
namespace cv {

struct ScreenMakers;

void RegisterMatchScreens(ScreenMakers& makers);

}  // namespace cv
