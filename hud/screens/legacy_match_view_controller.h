#pragma once
// The match screen over the earlier host-based match (LegacyMatchController):
// the same HUD, countdown, kill feed, convoy bar, scoreboard, ping line and
// end screen as the device match's, driven by that controller through the
// same views. The screen starts the controller with the player's loadout
// from the metagame caches and the ranks' icons, shows the end screen as a
// practice's (the controller books nothing) and on leaving marks the match
// done.
#include <memory>

#include "combat/match/legacy_match_controller.h"
#include "hud/screens/match_view_controller.h"

namespace cv {

struct ScreenMakers;

class LegacyMatchViewController final : public MatchViewController {
 public:
  using MatchViewController::MatchViewController;
  ~LegacyMatchViewController() override;

  LegacyMatchController* LegacyController() const { return legacyController_.Get(); }
  bool HasMatchController() const override { return LegacyController() != nullptr; }

  // What the caches and configuration give the controller's Setup (the views aside).
  LegacyMatchController::Collaborators CollaboratorsFromCaches() const;

  // The flare button shows any amount, 0 too; only a loadout without flares hides it.
  void SetFlareAmount(std::int32_t amount) override;
  void HideFlareButton() override;
  // The scoreboard shows as many rows per team as the convoy bar counts.
  void SetupConvoy(const std::vector<Ship*>& ships, float startingEta, std::int32_t playersPerTeam,
                   Team ownTeam) override;

 protected:
  void SetupMatchController() override;
  void Dismiss() override;
  void ReturnToMenu() override;

 private:
  void HandleMatchEnded(Team winnerTeam);
  void LeaveLegacyController();

  Ref<LegacyMatchController> legacyController_;
  EventToken legacyStartedToken_ = 0, legacyEndedToken_ = 0;
};

// Makes the gameplay screen the host-based match's; after RegisterMatchScreens.
void RegisterLegacyMatchScreen(ScreenMakers& makers);

}  // namespace cv
