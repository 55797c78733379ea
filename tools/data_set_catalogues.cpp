/*
 * Fills the item catalogues from a JSON document and registers the sprites and model templates
 * their entries refer to. BuiltDataSet reads the document; AuthorFromDataSet walks its sections
 * through lookups that tolerate null, appends the entries a catalogue lacks, and ends in GiveArt,
 * which fills sprites still unset. RegisterPresentationModels works apart from that, but both
 * sides name templates through PresentationTemplateOf, so an aircraft entry finds its model when
 * both were given the same data set. Sprites are shared by name through SpriteRegistry.
 */
#include "tools/data_set_catalogues.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/files/files.h"
#include "platform/scene/templates.h"
#include "shell/log/logger.h"

namespace cv {

namespace {

// The result points into the document itself, so it holds only while the document lives unchanged.
// The value's type is left for the caller to check.
const OrderedJson* Section(const OrderedJson& at, const char* key) {
  if (!at.is_object()) return nullptr;
  const auto it = at.find(key);
  return it == at.end() ? nullptr : &*it;
}

// Passing null through lets lookups nest: in Section(Section(dataSet, "Lootbox"), "Qualities") a
// missing outer section gives null instead of a crash.
const OrderedJson* Section(const OrderedJson* at, const char* key) { return at ? Section(*at, key) : nullptr; }

// A null parent, a missing key and a value that is not a string all give "", which callers take as
// "no id" and skip. The type test comes first because get would throw on, say, a number.
std::string DataSetText(const OrderedJson* at, const char* key) {
  const OrderedJson* value = at ? Section(*at, key) : nullptr;
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

// An entry already present is left untouched, whatever its other fields hold; a new one has only
// its id set.
template <typename Entry>
void AddById(std::vector<Entry>& entries, const std::string& id) {
  if (std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == id; })) return;
  Entry entry;
  entry.id = id;
  entries.push_back(std::move(entry));
}

template <typename Entry>
bool Holds(const std::vector<Entry>& entries, const std::string& id) {
  return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == id; });
}

// The first type to claim an id keeps it: one listed under both Missiles and Enhancements stays a
// Missile, because missiles are added first.
void AddConsumable(ConsumableCollection& into, const std::string& id, ConsumableType type) {
  if (id.empty() || Holds(into.consumables, id)) return;
  Consumable consumable;
  consumable.id = id;
  consumable.type = type;
  into.consumables.push_back(std::move(consumable));
}

// The ids of an object's keys.
std::vector<std::string> KeysOf(const OrderedJson* object) {
  std::vector<std::string> keys;
  if (object && object->is_object())
    for (auto it = object->begin(); it != object->end(); ++it) keys.push_back(it.key());
  return keys;
}

struct PackagedFlag {
  const char* code;
  const char* name;
  Continent continent;
};

// In the order the flag picker lists them; names are the stored fallbacks
// of "countryCode_" + code.
const std::vector<PackagedFlag>& PackagedFlags() {
  static const std::vector<PackagedFlag> flags{
      {"default", "No flag", Continent::Other},
      {"US", "United States", Continent::UnitedStatesCanadaAndPuertoRico},
      {"CA", "Canada", Continent::UnitedStatesCanadaAndPuertoRico},
      {"GB", "United Kingdom", Continent::Europe},
      {"DE", "Germany", Continent::Europe},
      {"FR", "France", Continent::Europe},
      {"IT", "Italy", Continent::Europe},
      {"ES", "Spain", Continent::Europe},
      {"NL", "Netherlands", Continent::Europe},
      {"BR", "Brazil", Continent::LatinAmericaAndTheCaribbean},
      {"MX", "Mexico", Continent::LatinAmericaAndTheCaribbean},
      {"IN", "India", Continent::AfricaMiddleEastAndIndia},
      {"ZA", "South Africa", Continent::AfricaMiddleEastAndIndia},
      {"JP", "Japan", Continent::AsiaPacific},
      {"KR", "South Korea", Continent::AsiaPacific},
      {"AU", "Australia", Continent::AsiaPacific},
  };
  return flags;
}

void GiveArt(const DataSetCatalogues& into) {
  if (into.consumables)
    for (Consumable& consumable : into.consumables->consumables) {
      if (!consumable.icon) consumable.icon = ArtSprite("Consumables/" + consumable.id);
      if (!consumable.flatIcon) consumable.flatIcon = ArtSprite("Consumables/" + consumable.id + "_flat");
      // One sprite serves every consumable: the first call creates it and later ones find it in
      // the registry.
      if (!consumable.background) consumable.background = ArtSprite("Consumables/background");
      // The flat icon is white art tinted by this colour: unset, it would not show.
      if (consumable.flatColor.a <= 0.0f) consumable.flatColor = Color(1, 1, 1, 1);
    }
  if (into.lootboxes)
    for (Lootbox& box : into.lootboxes->lootboxes)
      if (!box.icon) box.icon = ArtSprite("Lootboxes/" + box.qualityId);
  if (into.decals)
    for (Decal& decal : into.decals->decals)
      if (!decal.icon) decal.icon = ArtSprite("Decals/" + decal.id);
  if (into.paintJobs) {
    for (Pattern& pattern : into.paintJobs->patterns)
      if (!pattern.icon) pattern.icon = ArtSprite("PaintJobs/" + pattern.id);
    for (Skin& skin : into.paintJobs->skins)
      if (!skin.icon) skin.icon = ArtSprite("PaintJobs/" + skin.id);
  }
}

// The hangar's and the cards' side only: the match builds its jets from its
// own assets, and the tutorial keeps the jet its scene holds.
AircraftPrefabData PresentationOf(const std::string& prefab) {
  // The values are positional, so they must follow the field order of AircraftPrefabData; the
  // second stays empty for the reason above.
  return {prefab, "", PresentationTemplateOf(prefab), ArtSprite("Aircraft/" + prefab, 256, 192)};
}

// The model slot of each aircraft in the data set's order, once each, after those given.
std::vector<std::string> AircraftPrefabsOf(const OrderedJson& dataSet, std::vector<std::string> prefabs = {}) {
  // The names passed in take part in the duplicate test: starting from {"jet_model"}, aircraft
  // naming "jet_model", "a" and "a" give {"jet_model", "a"}.
  if (const OrderedJson* aircraft = Section(dataSet, "Aircrafts"); aircraft && aircraft->is_object())
    for (auto it = aircraft->begin(); it != aircraft->end(); ++it)
      if (std::string prefab = DataSetText(&*it, "PrefabIdentifier");
          !prefab.empty() && std::find(prefabs.begin(), prefabs.end(), prefab) == prefabs.end())
        prefabs.push_back(std::move(prefab));
  return prefabs;
}

}  // namespace

const std::vector<std::string>& PackagedFlagCodes() {
  static const std::vector<std::string> codes = [] {
    std::vector<std::string> out;
    for (const PackagedFlag& flag : PackagedFlags()) out.emplace_back(flag.code);
    return out;
  }();
  return codes;
}

// For "jet_model" this gives "AircraftPresentationModel/jet_model".
std::string PresentationTemplateOf(const std::string& prefab) {
  return std::string(kPresentationModelTemplate) + "/" + prefab;
}

void RegisterPresentationModels(const OrderedJson& dataSet,
                                const std::function<void(GameObject& root, const std::string& prefab)>& build) {
  // The fallback is seeded first, so it is registered even from an empty data set. Each lambda
  // holds its own copies of build and prefab, since it may run after this call has returned.
  for (const std::string& prefab : AircraftPrefabsOf(dataSet, {kFallbackPrefab}))
    Templates::Register(PresentationTemplateOf(prefab), [build, prefab](GameObject& root) { build(root, prefab); });
}

// The size counts only when the name is first asked for; later calls get the registered sprite,
// whatever size they pass.
SpritePtr ArtSprite(const std::string& name, int width, int height) {
  if (SpritePtr found = SpriteRegistry::Find(name)) return found;
  SpritePtr sprite = Sprite::Create(name, width, height);
  SpriteRegistry::Register(sprite);
  return sprite;
}

// A null catalogue pointer skips that catalogue, while rank and currency sprites are registered
// regardless. Entries are matched by id, so a second call with the same data adds no duplicates.
void AuthorFromDataSet(const OrderedJson& dataSet, const DataSetCatalogues& into) {
  if (into.consumables) {
    // This fixed list sets the order in which missiles are appended; other keys under the section
    // are ignored.
    if (const OrderedJson* missiles = Section(dataSet, "Missiles"))
      for (const char* kind : {"Default", "Fast", "Strong", "Tracking"})
        AddConsumable(*into.consumables, DataSetText(Section(missiles, kind), "Id"), ConsumableType::Missile);
    AddConsumable(*into.consumables, DataSetText(Section(dataSet, "PlayerFlare"), "ConsumableId"),
                  ConsumableType::Countermeasure);
    if (const OrderedJson* enhancements = Section(dataSet, "Enhancements"); enhancements && enhancements->is_array())
      for (const OrderedJson& enhancement : *enhancements)
        AddConsumable(*into.consumables, DataSetText(&enhancement, "ConsumableId"), ConsumableType::Enhancement);
  }
  if (into.lootboxes)
    for (const std::string& quality : KeysOf(Section(Section(dataSet, "Lootbox"), "Qualities"))) {
      // Lootboxes are matched by qualityId, whereas Holds and AddById compare id.
      if (std::any_of(into.lootboxes->lootboxes.begin(), into.lootboxes->lootboxes.end(),
                      [&](const Lootbox& box) { return box.qualityId == quality; }))
        continue;
      Lootbox box;
      box.qualityId = quality;
      box.localizationKey = "lootbox_" + quality;
      box.model = "lootbox_model";
      into.lootboxes->lootboxes.push_back(std::move(box));
    }
  if (into.decals)
    for (const std::string& id : KeysOf(Section(Section(dataSet, "Decals"), "Items")))
      AddById(into.decals->decals, id);
  if (into.paintJobs) {
    const OrderedJson* paintJobs = Section(dataSet, "PaintJobs");
    for (const std::string& id : KeysOf(Section(paintJobs, "Patterns")))
      AddById(into.paintJobs->patterns, id);
    for (const std::string& id : KeysOf(Section(paintJobs, "Skins")))
      AddById(into.paintJobs->skins, id);
  }
  if (into.leagues) {
    const OrderedJson* leagues = Section(Section(dataSet, "Leagues"), "Leagues");
    // The largest division count among the leagues added by this call.
    std::size_t divisions = 0;
    if (leagues && leagues->is_array())
      for (const OrderedJson& league : *leagues) {
        const std::string id = DataSetText(&league, "Id");
        if (id.empty() || Holds(into.leagues->leagues, id)) continue;
        // The strings name a league "bronzeLeague", "silverLeague", ...
        into.leagues->leagues.push_back({id, ArtSprite("Leagues/" + id), id + "League"});
        if (const OrderedJson* steps = Section(league, "Divisions"); steps && steps->is_array())
          divisions = std::max(divisions, steps->size());
      }
    // Element d holds the image numbered d + 1. With 3 images present and a largest count of 5, d
    // runs over 3 and 4 and appends "Divisions/4" and "Divisions/5"; with enough images already,
    // nothing is added.
    for (std::size_t d = into.leagues->divisionImages.size(); d < divisions; ++d)
      into.leagues->divisionImages.push_back(ArtSprite("Divisions/" + std::to_string(d + 1)));
  }
  if (into.aircraft) {
    AircraftPrefabsCollection& models = *into.aircraft;
    if (models.fallbackData.presentationPrefab.empty()) models.fallbackData = PresentationOf(kFallbackPrefab);
    // No seed is passed here, so a data set that names the fallback's prefab also gets an ordinary
    // entry for it.
    for (const std::string& prefab : AircraftPrefabsOf(dataSet))
      if (std::none_of(models.aircraftPrefabs.begin(), models.aircraftPrefabs.end(),
                       [&](const AircraftPrefabData& p) { return p.aircraftPrefabDataId == prefab; }))
        models.aircraftPrefabs.push_back(PresentationOf(prefab));
  }
  // All or nothing: a single flag already in the collection keeps the whole packaged list out,
  // along with the registrations by country code below.
  if (into.flags && into.flags->flags.empty())
    for (const PackagedFlag& flag : PackagedFlags()) {
      SpritePtr sprite = ArtSprite(std::string("Flags/") + flag.code, 128, 88);
      // Match tags and score rows look a flag up by the roster's country code.
      SpriteRegistry::Register(flag.code, sprite);
      into.flags->flags.push_back({flag.name, flag.code, flag.continent, sprite});
    }
  if (const OrderedJson* ranks = Section(dataSet, "Ranks"); ranks && ranks->is_array())
    for (const OrderedJson& rank : *ranks)
      if (const std::string abbreviation = DataSetText(&rank, "Abbreviation"); !abbreviation.empty())
        // Texts show the emblem inline by the abbreviation ("Unlocks at <sprite name="lt"> Lt").
        SpriteRegistry::Register(abbreviation, ArtSprite("Ranks/" + abbreviation));
  // Currencies and fuel, by the names the screens ask for.
  for (const char* name : {"icon_hard", "icon_soft", "icon-hard", "icon-soft", "icon_fuel"}) ArtSprite(name);
  // This must come last, because the consumables, lootboxes, decals and paint jobs added above
  // have no sprites yet.
  GiveArt(into);
}

OrderedJson BuiltDataSet() {
  // The copy packaged in the assets folder beside the program, so that a
  // moved or installed build has it; else the source tree's (tests that set
  // an assets folder of their own).
  std::filesystem::path file;
  // With an error code, is_regular_file returns false on a file system error instead of throwing.
  std::error_code ec;
  if (auto packaged = Files::AssetFile("backend/corvantis.json"); packaged && std::filesystem::is_regular_file(*packaged, ec))
    file = *packaged;
#ifdef CORVANTIS_DATA_SET
  // This path is not tested for existence; if it cannot be opened, the text stays empty and the
  // parse below fails.
  if (file.empty()) file = CORVANTIS_DATA_SET;
#endif
  // Having no path at all is not reported as an error, unlike a file that fails to parse.
  if (file.empty()) return OrderedJson::object();
  std::ifstream in(file);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The last argument turns exceptions off, so bad text gives a discarded value, which is not an
  // object. An unopened file, a syntax error and a root that is an array therefore all end at the
  // same error message.
  OrderedJson dataSet = OrderedJson::parse(text, nullptr, false);
  if (dataSet.is_object()) return dataSet;
  Logger::Error("[DataSetCatalogues] The data set {0} cannot be read; the item catalogues stay as authored", file.string());
  return OrderedJson::object();
}

}  // namespace cv
