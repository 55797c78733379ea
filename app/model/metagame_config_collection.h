#pragma once
// The client's remotely configurable catalogues: the ones the app shell
// reads and the match records the device's jets read, each in its named
// place of the RemoteConfigCollection so the configuration loader fills them
// in declaration order. The metagame's own catalogues, the HUD's and the
// presentation's join their places before the first load (tools/ does).
// The keys are the property names of the backend's "corvantis" document,
// the same the match server reads its records by.
#include "shell/config/constants_data.h"
#include "shell/config/remote_config.h"
#include "app/model/game_data.h"
#include "app/model/leagues_data.h"
#include "combat/data/bot_power_calculator.h"
#include "combat/data/enemy_behaviour_data.h"
#include "combat/data/ship_data.h"
#include "combat/data/catalogues.h"
#include "combat/data/enhancement_data.h"
#include "combat/data/jet_health_data.h"
#include "combat/data/gyro_data.h"
#include "combat/data/jet_tuning_data.h"
#include "match/flow/match_rules.h"
#include "match/net/networking_data.h"

namespace cv {

class MetagameConfigCollection : public RemoteConfigCollection {
 public:
  MetagameConfigCollection() {
    RemoteConfigCollection::basicControlsData.Set(&basicControlsData);
    RemoteConfigCollection::advancedControlsData.Set(&advancedControlsData);
    RemoteConfigCollection::gyroData.Set(&gyroData);
    RemoteConfigCollection::playerMovementData.Set(&playerMovementData);
    RemoteConfigCollection::playerHealthData.Set(&playerHealthData);
    RemoteConfigCollection::playerWeaponData.Set(&playerWeaponData);
    RemoteConfigCollection::playerFlareData.Set(&playerFlareData);
    RemoteConfigCollection::enhancementData.Set(&enhancementData);
    RemoteConfigCollection::botBehaviourData.Set(&botBehaviourData);
    RemoteConfigCollection::botHealthData.Set(&botHealthData);
    RemoteConfigCollection::botWeaponData.Set(&botWeaponData);
    RemoteConfigCollection::botPowerCalculationData.Set(&botPowerCalculationData);
    RemoteConfigCollection::convoyData.Set(&convoyData);
    RemoteConfigCollection::convoyHealthData.Set(&convoyHealthData);
    RemoteConfigCollection::networkingData.Set(&networkingData);
    RemoteConfigCollection::constantsData.Set(&constantsData);
    RemoteConfigCollection::aircraftData.Set(&aircraftData);
    RemoteConfigCollection::rankData.Set(&rankData);
    RemoteConfigCollection::scoreData.Set(&scoreData);
    RemoteConfigCollection::ratingData.Set(&ratingData);
    RemoteConfigCollection::energyData.Set(&energyData);
    RemoteConfigCollection::missileData.Set(&missileData);
    RemoteConfigCollection::leaguesData.Set(&leaguesData);
    RemoteConfigCollection::decalData.Set(&decalData);
    RemoteConfigCollection::paintJobData.Set(&paintJobData);
    RemoteConfigCollection::clanData.Set(&clanData);
    RemoteConfigCollection::clanWarsData.Set(&clanWarsData);
  }
  MetagameConfigCollection(const MetagameConfigCollection&) = delete;
  MetagameConfigCollection& operator=(const MetagameConfigCollection&) = delete;

  BasicMoveData basicControlsData{"BasicControls"};
  AdvancedMoveData advancedControlsData{"AdvancedControls"};
  GyroData gyroData;
  JetMovementData playerMovementData{"PlayerMovementData"};
  JetHealthData playerHealthData{"PlayerHealth"};
  JetWeaponData playerWeaponData{"PlayerWeapons"};
  FlareData playerFlareData{"PlayerFlare"};
  EnhancementData enhancementData;
  EnemyBehaviourData botBehaviourData;
  JetHealthData botHealthData{"BotHealth"};
  JetWeaponData botWeaponData{"BotWeapons"};
  BotPowerCalculationData botPowerCalculationData;
  ShipData convoyData{"Convoys"};
  JetHealthData convoyHealthData{"ConvoyHealth"};
  NetworkingData networkingData;
  ConstantsData constantsData;
  AircraftData aircraftData;
  RankData rankData;
  ScoreData scoreData;
  RatingData ratingData;
  EnergyData energyData;
  MissileData missileData{"Missiles"};
  LeaguesData leaguesData;
  DecalData decalData;
  PaintJobData paintJobData;
  ClanData clanData;
  ClanWarsData clanWarsData;
};

}  // namespace cv
