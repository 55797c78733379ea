#pragma once
// The settings screen's part of the screen factory: its template and maker.
namespace cv {

struct ScreenMakers;

void RegisterSettingsScreens(ScreenMakers& makers);

}  // namespace cv
