#pragma once
// The client's composition root: what the boot scene authors for the boot
// component (the view templates and their bundle, the catalogues, the match
// description, the tick runner), the three scenes the mode choice loads, and
// the session's parts. Parts of the folders not yet built stay empty and
// the session runs on their local stand-ins.
#include <memory>

#include "app/config/remote_config.h"
#include "app/data/flag_collection.h"
#include "app/data/league_collection.h"
#include "app/data/map_textures_asset.h"
#include "app/model/lootbox_collection.h"
#include "app/session/app_delegate.h"
#include "app/text/clan_badge_collection.h"
#include "combat/visuals/gameplay_aircraft_visuals.h"
#include "match/flow/match_data.h"
#include "metagame/data/customisation_collections.h"
#include "metagame/data/iap_store_product_catalogue.h"
#include "metagame/data/item_data.h"
#include "tools/client_configs.h"

namespace cv {

class GameObject;

class BootComposition {
 public:
  BootComposition();
  BootComposition(const BootComposition&) = delete;
  BootComposition& operator=(const BootComposition&) = delete;

  // Registers "HangarScene" (the 3D hangar), "MetagameScene" and
  // "TutorialScene", and the view templates of every screen.
  static void RegisterScenesAndTemplates();

  // Adds the boot component (with the tick runner and the localisation
  // manager beside it) to `boot`, after starting the analytics module as the
  // app loads.
  AppDelegate& AddAppDelegate(GameObject& boot, SessionParts parts = {});

  const ClientConfigs& configs() const { return configs_; }
  // The aircraft model catalogue, authored before the boot component starts.
  AircraftPrefabsCollection& aircraftModels() { return aircraft_; }
  // The match description the wait screen fills and the match scene reads.
  MatchData& matchData() { return match_; }

 private:
  // The module once per process, and the game's events in the session's slot.
  static void StartAnalytics(SessionParts& parts);

  FlagCollection flags_;
  AircraftPrefabsCollection aircraft_;
  MapTexturesAsset mapTextures_;
  ClientConfigs configs_;
  ConsumableCollection consumables_;
  LootboxCollection lootboxes_;
  DecalCollection decals_;
  LeagueCollection leagues_;
  ClanBadgeCollection clanBadges_;
  PaintJobCollection paintJobs_;
  IapStoreProductCatalogue storeProducts_;
  MatchData match_;
};

}  // namespace cv
