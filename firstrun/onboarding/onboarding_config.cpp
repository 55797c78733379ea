/*
 * Holds the packaged list of onboarding step names and registers it as the data asset from which
 * the controller takes its steps.
 */
#include "firstrun/onboarding/onboarding_config.h"

namespace cv {

const std::vector<std::string>& PackagedOnboardingSteps() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<std::string> steps{
      "ChangeNameStep",          "IntroductionStep",
      "HighlightLootboxStep",    "ClickTutorialLootboxStep",
      "HighlightUnlockTutorialLootboxStep", "HighlightClaimTutorialLootboxStep",
      "HighlightBattleStep",     "FirstBattleStep",
      "HighlightUpgradeStep",    "IntroduceUpgradesStep",
      "HighlightPurchaseUpgradeStep", "HighlightClaimUpgradeStep",
      "ExitUpgradesStep",        "HighlightStoreStep",
      "ClickFreeItemStep",       "HighlightSecondBattleStep",
      "EquipConsumablesBattleView", "EquipConsumablesInventory",
      "SecondBattleStep",        "HighlightQuestsStep",
      "ClaimQuestStep"};
  return steps;
}

void RegisterOnboardingAsset() {
  // An asset already registered under this name wins. That makes repeated calls harmless and lets
  // a caller put a shorter list in place first.
  if (DataAssets::IsRegistered(OnboardingAsset::AssetName)) return;
  DataAssets::Register<OnboardingAsset>(OnboardingAsset::AssetName,
                                        [](OnboardingAsset& asset) { asset.data.onboardingSteps = PackagedOnboardingSteps(); });
}

}  // namespace cv
