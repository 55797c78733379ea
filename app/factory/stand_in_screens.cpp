#include "app/factory/stand_in_screens.h"

#include "shell/settings/env_player_prefs.h"

namespace cv {

void HangarStandInViewController::Present() {
  const auto& client = factory_.client();
  if (!client || client->IsDisconnected()) {
    if (IAppDelegate* app = factory_.appDelegate()) app->RestartGame();
    return;
  }
  const auto& player = factory_.cacheCollection().Player;
  MetagameConfigCollection* configs = factory_.configCollection();
  // The null tests come first because the rule dereferences both the player and the configs.
  if (player && configs && !IsPresentingViewController() &&
      RatingViewController::CanShowRatingPopup(*player, configs->ratingData))
    if (auto rating = factory_.CreateRatingViewController()) PresentViewController(rating);
}

void TutorialStandInViewController::EndTutorial() {
  EnvPlayerPrefs::SetFinishedOfflineTutorial(true);
  if (auto* app = Argument<IAppDelegate*>("app")) app->RestartGame();
}

}  // namespace cv
