#pragma once
// The client's one configuration collection, as the application root holds
// it and hands it to the caches, requestors, screens and match code: the
// app shell's catalogues and the match records in their places, then the
// metagame's and the HUD's joined before anything reads the list.
#include "app/model/metagame_config_collection.h"
#include "combat/visuals/explosion_effects.h"
#include "combat/visuals/jet_camera.h"
#include "hud/markers/radar_data.h"
#include "hud/screens/death_log_data.h"
#include "metagame/data/metagame_catalogues.h"

namespace cv {

struct ClientConfigs {
  ClientConfigs() {
    metagame.Register(collection);
    collection.RemoteConfigCollection::playerCameraData.Set(&playerCamera);
    collection.RemoteConfigCollection::radarData.Set(&radar);
    collection.RemoteConfigCollection::deathLogData.Set(&deathLog);
    collection.RemoteConfigCollection::explosionEffectData.Set(&explosion);
  }
  ClientConfigs(const ClientConfigs&) = delete;
  ClientConfigs& operator=(const ClientConfigs&) = delete;

  MetagameConfigCollection collection;
  MetagameCatalogues metagame;
  JetCameraData playerCamera;
  RadarData radar;
  DeathLogData deathLog;
  ExplosionEffectData explosion;
};

}  // namespace cv
