#pragma once
// The remotely configurable catalogues of a session with the ones the app
// shell reads by name, each in its named place of the RemoteConfigCollection
// so the configuration loader fills them in declaration order. The
// metagame's own catalogues join their places before the first load.
#include "app/config/remote_config.h"
#include "app/model/game_data.h"
#include "app/model/leagues_data.h"

namespace cv {

class MetagameConfigCollection : public RemoteConfigCollection {
 public:
  MetagameConfigCollection() {
    RemoteConfigCollection::constantsData.Set(&constantsData);
    RemoteConfigCollection::aircraftData.Set(&aircraftData);
    RemoteConfigCollection::rankData.Set(&rankData);
    RemoteConfigCollection::ratingData.Set(&ratingData);
    RemoteConfigCollection::energyData.Set(&energyData);
    RemoteConfigCollection::leaguesData.Set(&leaguesData);
    RemoteConfigCollection::clanData.Set(&clanData);
    RemoteConfigCollection::clanWarsData.Set(&clanWarsData);
  }
  MetagameConfigCollection(const MetagameConfigCollection&) = delete;
  MetagameConfigCollection& operator=(const MetagameConfigCollection&) = delete;

  ConstantsData constantsData;
  LeaguesData leaguesData;
  RankData rankData;
  RatingData ratingData;
  AircraftData aircraftData;
  ClanData clanData;
  ClanWarsData clanWarsData;
  EnergyData energyData;
};

}  // namespace cv
