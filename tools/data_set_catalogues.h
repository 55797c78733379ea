#pragma once
// The client's catalogues (consumables, lootboxes, decals, paint jobs,
// leagues, aircraft models, flags) authored from the project's data set, the
// document the game backend serves: every id the data set names is then one
// the screens can show, each with the art of its name under assets/art
// ("Consumables/ID", "Lootboxes/QUALITY", "Ranks/ABBREVIATION", ...).
#include <functional>
#include <string>
#include <vector>

#include "app/data/flag_collection.h"
#include "app/data/league_collection.h"
#include "app/model/lootbox_collection.h"
#include "combat/visuals/gameplay_aircraft_visuals.h"
#include "metagame/data/customisation_collections.h"
#include "metagame/data/item_data.h"
#include "platform/files/json.h"

namespace cv {

struct DataSetCatalogues {
  ConsumableCollection* consumables = nullptr;
  LootboxCollection* lootboxes = nullptr;
  DecalCollection* decals = nullptr;
  PaintJobCollection* paintJobs = nullptr;
  LeagueCollection* leagues = nullptr;
  AircraftPrefabsCollection* aircraft = nullptr;
  FlagCollection* flags = nullptr;
};

// The hangar's model of each aircraft model slot (prefab): a template of its
// own ("AircraftPresentationModel/PREFAB") with the prefab's look, and the
// cards' picture "Aircraft/PREFAB". An aircraft of no known slot shows the
// fallback's.
constexpr const char* kPresentationModelTemplate = "AircraftPresentationModel";
constexpr const char* kFallbackPrefab = "jet_model";
std::string PresentationTemplateOf(const std::string& prefab);

// Registers the hangar's model of the fallback and of every model slot the
// data set's aircraft name, each built by `build` for its prefab.
void RegisterPresentationModels(const OrderedJson& dataSet,
                                const std::function<void(GameObject& root, const std::string& prefab)>& build);

// The country flags the game ships ("Flags/CODE"; "default" for none).
const std::vector<std::string>& PackagedFlagCodes();

// The art a sprite name names: the registered sprite of that name, else a
// new one drawn from the file of that name (registered from then on).
SpritePtr ArtSprite(const std::string& name, int width = 128, int height = 128);

// Adds what the data set names and the catalogues lack, keeping what is
// authored, and gives entries without art theirs; registers the sprites
// that screens look up by name (ranks, currencies, flags by country code).
// A section that is missing or misshapen adds nothing.
void AuthorFromDataSet(const OrderedJson& dataSet, const DataSetCatalogues& into);

// The data set of this build: the copy in the assets folder
// (backend/corvantis.json), else the source tree's (CORVANTIS_DATA_SET); an
// empty object when it cannot be read.
OrderedJson BuiltDataSet();

}  // namespace cv
