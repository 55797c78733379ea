#pragma once
// The configured onboarding steps: the data asset "Onboarding", an
// OnboardingAsset wrapping one OnboardingData record with the step names in
// chain order. The order matters only to skipping and force-completing.
#include <string>
#include <vector>

#include "platform/scene/data_asset.h"

namespace cv {

struct OnboardingData {
  std::vector<std::string> onboardingSteps;
  CV_JSON_RECORD(OnboardingData, onboardingSteps)
};

class OnboardingAsset final : public DataAsset {
 public:
  static constexpr const char* AssetName = "Onboarding";
  OnboardingData data;
  CV_DATA_FIELDS(data)
};

struct OnboardingConfig {
  std::vector<std::string> OnboardingSteps;
};

// The game's asset: the 21 steps of the guided first run. Registered once.
void RegisterOnboardingAsset();
// The names the game's asset lists.
const std::vector<std::string>& PackagedOnboardingSteps();

}  // namespace cv
