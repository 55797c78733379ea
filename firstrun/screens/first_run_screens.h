#pragma once
// The first run's screens and data: the onboarding info popup (template
// "OnboardingInfoView", the factory's CreateOnboardingInfoViewController),
// the "Onboarding" asset, and the offline tutorial's gameplay screen with its
// seven views.
namespace cv {

struct ScreenMakers;

void RegisterFirstRunScreens(ScreenMakers& makers);

}  // namespace cv
