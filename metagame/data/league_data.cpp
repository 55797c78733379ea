#include "metagame/data/league_data.h"

#include "metagame/data/json_fields.h"

namespace cv {

using catalogue_json::Read;

void from_json(const OrderedJson& j, LeaderboardConfigs& c) {
  Read(j, "NumberOfLeadersToShow", c.NumberOfLeadersToShow);
  Read(j, "CacheTimeInSeconds", c.CacheTimeInSeconds);
}

}  // namespace cv
