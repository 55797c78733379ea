/*
 * Registers the guided first run's step classes by type argument, so no step object is named or
 * kept here. The controller finds steps by name through the registry, and a name in the packaged
 * step list with no registered class behind it yields no step.
 */
#include "firstrun/onboarding/steps/onboarding_steps.h"

namespace cv {

// A new step needs a line here besides its class. The test that walks the packaged step names
// finds a null step for one that is listed but not registered.
void RegisterOnboardingSteps() {
  OnboardingStepRegistry::Register<ChangeNameStep>();
  OnboardingStepRegistry::Register<IntroductionStep>();
  OnboardingStepRegistry::Register<HighlightLootboxStep>();
  OnboardingStepRegistry::Register<ClickTutorialLootboxStep>();
  OnboardingStepRegistry::Register<HighlightUnlockTutorialLootboxStep>();
  OnboardingStepRegistry::Register<HighlightClaimTutorialLootboxStep>();
  OnboardingStepRegistry::Register<HighlightBattleStep>();
  OnboardingStepRegistry::Register<FirstBattleStep>();
  OnboardingStepRegistry::Register<HighlightUpgradeStep>();
  OnboardingStepRegistry::Register<IntroduceUpgradesStep>();
  OnboardingStepRegistry::Register<HighlightPurchaseUpgradeStep>();
  OnboardingStepRegistry::Register<HighlightClaimUpgradeStep>();
  OnboardingStepRegistry::Register<ExitUpgradesStep>();
  OnboardingStepRegistry::Register<HighlightStoreStep>();
  OnboardingStepRegistry::Register<ClickFreeItemStep>();
  OnboardingStepRegistry::Register<HighlightSecondBattleStep>();
  OnboardingStepRegistry::Register<EquipConsumablesBattleView>();
  OnboardingStepRegistry::Register<EquipConsumablesInventory>();
  OnboardingStepRegistry::Register<SecondBattleStep>();
  OnboardingStepRegistry::Register<HighlightQuestsStep>();
  OnboardingStepRegistry::Register<ClaimQuestStep>();
}

}  // namespace cv
