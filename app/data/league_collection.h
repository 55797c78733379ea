#pragma once
// How leagues look: each league's emblem and localised name, and the
// division images, authored with the scenes.
#include <map>
#include <string>
#include <vector>

#include "platform/render/sprite.h"
#include "platform/scene/data_asset.h"

namespace cv {

struct LeagueData {
  std::string id;
  SpritePtr sprite{};
  std::string localizationKey{};

  const std::string& Id() const { return id; }
  const SpritePtr& Sprite() const { return sprite; }
  const std::string& LocalizationKey() const { return localizationKey; }
  // The key itself when there is no translation.
  std::string NameLocalized() const;
};

class LeagueCollection : public DataAsset {
 public:
  // The tiers in tier order.
  std::vector<LeagueData> leagues;
  // Entry k is the image of division k + 1.
  std::vector<SpritePtr> divisionImages;

  // Builds the lookup; false (logged) when two tiers share an id, the first keeping it.
  bool Initialize();
  std::vector<LeagueData> Leagues() const { return leagues; }
  const LeagueData* GetById(const std::string& id) const;
  // None past the end of the list (and for divisions below 1).
  SpritePtr GetDivisionSprite(int division) const;

 private:
  std::map<std::string, const LeagueData*> leaguesDict_;
};

}  // namespace cv
