#pragma once
// The profile family's part of the screen factory: the player profile, the
// change name popup and the flag picker, their templates and makers.
namespace cv {

struct ScreenMakers;

void RegisterProfileScreens(ScreenMakers& makers);

}  // namespace cv
