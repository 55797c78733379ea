/*
 * Defines the JSON reading of the leaderboard settings' two numbers.
 */
#include "metagame/data/league_data.h"

namespace cv {

CV_JSON_READ_FIELDS(LeaderboardConfigs, NumberOfLeadersToShow, CacheTimeInSeconds)

}  // namespace cv
