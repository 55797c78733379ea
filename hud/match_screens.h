#pragma once
// The match screens' part of the screen factory: their templates, built in
// code, and the match screen's maker. The program calls this before the
// factory collects its templates.
namespace cv {

struct ScreenMakers;

void RegisterMatchScreens(ScreenMakers& makers);

}  // namespace cv
