#pragma once
// The first-run guide's screens and data: the onboarding info popup (template
// "OnboardingInfoView", the factory's CreateOnboardingInfoViewController) and
// the "Onboarding" asset.
namespace cv {

struct ScreenMakers;

void RegisterFirstRunScreens(ScreenMakers& makers);

}  // namespace cv
