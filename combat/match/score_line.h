#pragma once
// The scoreboard as the match programs print it, the same on the server and
// on every device so that their results can be compared line by line:
//
//   WINNER <team>
//   SCORE jet=<i> id=<id> team=<team> kills=<k> deaths=<d> assists=<a> targets=<t> objectives=<o>
#include <cstdint>
#include <string>

#include "combat/jets/jet_components.h"

namespace cv {

class JetSystemsController;

const char* TeamName(Team team);
std::string ScoreLine(std::int32_t jetIndex, const std::string& id, JetSystemsController* jet);

}  // namespace cv
