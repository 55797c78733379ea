/*
 * Resolves league ids to their data and division numbers to images. Initialize fills the lookup
 * with pointers into `leagues`, so GetById finds nothing before it runs, and it must run again
 * after that list changes.
 */
#include "app/data/league_collection.h"

#include "shell/log/logger.h"
#include "shell/text/localization.h"

namespace cv {

std::string LeagueData::NameLocalized() const { return LocalizationService::Localize(localizationKey); }

bool LeagueCollection::Initialize() {
  leaguesDict_.clear();
  bool unique = true;
  for (const LeagueData& league : leagues) {
    if (!leaguesDict_.emplace(league.id, &league).second) {
      Logger::Error("[LeagueCollection] Two leagues have the id {0}", league.id);
      unique = false;
    }
  }
  return unique;
}

const LeagueData* LeagueCollection::GetById(const std::string& id) const {
  auto it = leaguesDict_.find(id);
  return it == leaguesDict_.end() ? nullptr : it->second;
}

SpritePtr LeagueCollection::GetDivisionSprite(int division) const {
  if (division < 1 || division > static_cast<int>(divisionImages.size())) return nullptr;
  // With 3 images, divisions 1 to 3 give entries 0 to 2.
  return divisionImages[static_cast<std::size_t>(division - 1)];
}

}  // namespace cv
