#pragma once
// "LegacyPracticeScene": an offline match run by the host-based
// LegacyMatchController. The player's seat and one computer pilot on every
// other seat, the convoy, the shared arena; a clock that ticks while the
// match runs; drawn as the device's match scene is. The scene authors the
// controller's catalogues and tuning; its caller passes the views and the
// player's loadout (LegacyPracticeLoadout without metagame caches).
#include <cstdint>
#include <string>

#include "combat/match/legacy_match_controller.h"
#include "platform/scene/scene.h"

namespace cv {

inline constexpr const char* LegacyPracticeSceneName = "LegacyPracticeScene";

struct LegacyPracticeOptions {
  std::int32_t seats = 8;
  std::int32_t playerSeat = 0;
  std::int32_t shipCount = 2;
  float convoyEta = 300.0f;
  std::string playerName = "Pilot";
  // Nobody at the controls: the computer pilot flies the player's jet too.
  bool computerPilotsOwnJet = false;
};

// What a player without metagame caches takes into the practice: the
// match's default aircraft ("aircraft_a"), nothing else.
LegacyMatchController::Loadout LegacyPracticeLoadout();

// `matchData` outlives the scene; its players and seat are filled from the options.
LegacyMatchController* BuildLegacyPracticeScene(Scene& scene, MatchData& matchData,
                                                const LegacyPracticeOptions& options);

}  // namespace cv
