/*
 * A fixed table from text keys to English phrases, handed out by reference; {0} in a phrase marks
 * the place of a value put in later.
 */
#include "hud/screens/match_strings.h"

namespace cv {

const std::map<std::string, std::string, std::less<>>& EnglishMatchStrings() {
  // Built on the first call and kept until exit; std::less<> lets a string view search it without
  // a temporary std::string.
  static const std::map<std::string, std::string, std::less<>> strings{
      {"startBattle", "Fight!"},
      {"killedBy", "Shot down by {0}"},
      {"quitMatch", "Quit match"},
      {"quitMatchConfirmationPhrase", "Leave the match? Your jet flies on without you."},
      {"yes", "Yes"},
      {"no", "No"},
      {"ok", "Ok"},
      {"matchPayload", "Convoy ship"},
      {"objectiveAttack", "Sink the convoy"},
      {"objectiveDefend", "Defend the convoy"},
      {"livesLeft", "{0} lives left"},
      {"basicControlSystem", "Basic controls"},
      {"hybridControlSystem", "Hybrid controls"},
      {"disconnectedTitle", "Disconnected"},
      {"disconnectedMessage2", "The connection to the match was lost."},
  };
  return strings;
}

}  // namespace cv
