#pragma once
// The remotely configurable catalogues of a session with the ones the app
// shell reads by name. It is a RemoteConfigCollection, so the configuration
// loader fills every record listed in it.
#include "app/config/remote_config.h"
#include "app/model/game_data.h"
#include "app/model/leagues_data.h"

namespace cv {

class MetagameConfigCollection : public RemoteConfigCollection {
 public:
  MetagameConfigCollection() {
    Add(&constantsData);
    Add(&leaguesData);
    Add(&rankData);
    Add(&ratingData);
    Add(&aircraftData);
    Add(&clanData);
    Add(&clanWarsData);
    Add(&energyData);
  }
  MetagameConfigCollection(const MetagameConfigCollection&) = delete;
  MetagameConfigCollection& operator=(const MetagameConfigCollection&) = delete;

  ConstantsData constantsData;
  LeaguesData leaguesData;
  RankData rankData;
  RatingData ratingData;
  MetagameAircraftData aircraftData;
  ClanData clanData;
  ClanWarsData clanWarsData;
  EnergyData energyData;
};

}  // namespace cv
