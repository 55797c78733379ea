#pragma once
// The customisation screen's part of the screen factory: its template and
// its maker. The program calls this before the factory collects its templates.
namespace cv {

struct ScreenMakers;

void RegisterCustomisationScreens(ScreenMakers& makers);

}  // namespace cv
