#pragma once
// The matchmaking wait screen's part of the screen factory: its template and
// its maker. The program calls this before the factory collects its templates.
namespace cv {

struct ScreenMakers;

void RegisterMatchmakingScreen(ScreenMakers& makers);

}  // namespace cv
