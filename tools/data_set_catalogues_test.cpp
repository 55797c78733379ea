// The project's data set as the client loads it: every id that one of its
// catalogues, or the backend's rules, names is in the catalogue it belongs to.
#include "tools/data_set_catalogues.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/render/sprite.h"

#include "app/testing/packaged_strings.h"
#include "shell/text/localization.h"

#include "combat/assembly/device_jet_model.h"
#include "combat/data/catalogues.h"
#include "combat/visuals/aircraft_customization.h"
#include "platform/scene/runtime.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "metagame/data/economy_data.h"
#include "metagame/data/jet_store_order_data.h"
#include "metagame/data/league_data.h"
#include "tools/backend/game_backend.h"

namespace cv {
namespace {

// Ids are gathered into one set per kind before the lookups, so an id named in several places is
// checked and reported once. The loads are asserted, since nothing after them means much without
// data; the ids are only expected, so one run lists all that are missing.
TEST(DataSetCataloguesTest, EveryIdTheDataSetAndTheBackendNameIsInItsCatalogue) {
  const OrderedJson dataSet = BuiltDataSet();
  ASSERT_TRUE(dataSet.contains("Aircrafts"));
  ConsumableCollection consumables;
  LootboxCollection lootboxes;
  DecalCollection decals;
  PaintJobCollection paintJobs;
  // The four collections are filled from the data set first and initialised after, and the lookups
  // below run on the initialised collections. The match catalogues read the same JSON on their
  // own, which is what makes comparing the two worthwhile.
  AuthorFromDataSet(dataSet, {&consumables, &lootboxes, &decals, &paintJobs});
  ASSERT_TRUE(consumables.Initialize());
  ASSERT_TRUE(lootboxes.Initialize());
  ASSERT_TRUE(decals.Initialize());
  ASSERT_TRUE(paintJobs.Initialize());
  MatchCatalogues match;
  ASSERT_TRUE(match.aircraftData.LoadFrom(dataSet));
  ASSERT_TRUE(match.decalData.LoadFrom(dataSet));
  ASSERT_TRUE(match.paintJobData.LoadFrom(dataSet));
  PurchasableData products;
  ASSERT_TRUE(products.LoadFrom(dataSet));
  LootboxData qualities;
  ASSERT_TRUE(qualities.LoadFrom(dataSet));

  std::set<std::string> consumableIds, lootboxIds, aircraftIds;
  for (const char* kind : {"Default", "Fast", "Strong", "Tracking"}) consumableIds.insert(dataSet["Missiles"][kind]["Id"]);
  consumableIds.insert(dataSet["PlayerFlare"]["ConsumableId"]);
  for (const auto& enhancement : dataSet["Enhancements"]) consumableIds.insert(enhancement["ConsumableId"]);
  for (const auto& [id, product] : products.GetProducts()) {
    for (const RewardConsumable& item : product.Reward.Consumables) consumableIds.insert(item.ItemId);
    // rfind from position 0 can match only at the start, so this is a prefix test that leaves
    // products of other kinds alone.
    if (id.rfind("lootbox.", 0) == 0) {
      // The product of a quality is "lootbox." and its name in lower case.
      bool named = false;
      // The quality is passed by value, so the lower-casing works on a copy and the configuration
      // keeps its spelling. A quality "Rare" would answer for the product "lootbox.rare". The
      // check runs one way: a product without a quality fails, while a quality without a product
      // goes unnoticed here.
      for (const auto& [quality, config] : qualities.RemoteConfig().Qualities)
        named = named || "lootbox." + [](std::string q) {
          // tolower takes an int that must fit an unsigned char, so a char that may be negative is
          // converted first and the result is narrowed back.
          for (char& c : q) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          return q;
        }(quality) == id;
      EXPECT_TRUE(named) << id;
    }
  }
  // What the backend gives a new account and a winner.
  const StartingAccount starting;
  // A default StartingAccount stands for the backend's own rules, so a changed default is checked
  // here without editing the test. The same holds for the lootbox quality of the default
  // GameBackendOptions below.
  for (const auto& [id, amount] : starting.consumables) consumableIds.insert(id);
  aircraftIds.insert(starting.aircraftId);
  lootboxIds.insert(GameBackendOptions().lootboxQuality);
  for (const auto& quality : dataSet["QuestChest"]["Cycle"]) lootboxIds.insert(quality);
  for (const auto& [quality, config] : qualities.RemoteConfig().Qualities) lootboxIds.insert(quality);
  for (const auto& id : dataSet["JetStoreOrderData"]["Order"]) aircraftIds.insert(id);
  // A skin names the aircraft it belongs to; one that names an aircraft absent from the catalogue
  // fails with the aircraft's id.
  for (const auto& [id, skin] : dataSet["PaintJobs"]["Skins"].items()) aircraftIds.insert(skin["Aircraft"]);

  for (const std::string& id : consumableIds) EXPECT_NE(consumables.GetById(id), nullptr) << id;
  for (const std::string& id : lootboxIds) {
    EXPECT_NE(lootboxes.GetById(id), nullptr) << id;
    // A lootbox id needs both an entry in the collection and a configured quality. For the ids
    // taken from the qualities this second check cannot fail; it is there for those named by the
    // backend and the quest chest.
    EXPECT_NE(qualities.RemoteConfig().Qualities.Find(id), nullptr) << id;
  }
  for (const std::string& id : aircraftIds) EXPECT_NE(match.aircraftData.GetAircraftById(id), nullptr) << id;
  for (const DecalConfig& decal : match.decalData.DecalItems()) EXPECT_NE(decals.GetById(decal.Id), nullptr) << decal.Id;
  // Patterns and skins are looked up apart, and a paint job may be either, so one hit is enough.
  for (const PaintJobConfig& paint : match.paintJobData.GetByTier(1000))
    EXPECT_TRUE(paintJobs.GetPatternById(paint.Id) || paintJobs.GetSkinById(paint.Id)) << paint.Id;
  // A limit of zero would pass all the id checks above, so it is checked by itself.
  EXPECT_GT(match.decalData.MaxEquipped(), 0);
}

// Art is found by a sprite's name in the pictures beside the game: a flat
// sprite (sprites/NAME.png) or the build's drawing of assets/art/NAME.svg
// (art/NAME.png).
std::string ArtName(const SpritePtr& sprite) {
  // A null sprite gives an empty name. Otherwise the texture's name wins over the sprite's, as the
  // picture file belongs to the texture.
  if (!sprite) return {};
  return sprite->texture() ? sprite->texture()->name() : sprite->name();
}

// Pixels already in the texture settle the question without touching the disk. A texture without
// pixels, or a sprite without a texture, is looked up as a file: the name "flare" is tried as
// sprites/flare.png, then art/flare.png. An empty name is refused first, since it would ask for a
// file called ".png".
bool HasArt(const SpritePtr& sprite) {
  if (!sprite) return false;
  if (sprite->texture() && sprite->texture()->hasPixels()) return true;
  const std::filesystem::path assets = CORVANTIS_GAME_ASSETS;
  const std::string name = ArtName(sprite);
  return !name.empty() && (std::filesystem::is_regular_file(assets / "sprites" / (name + ".png")) ||
                           std::filesystem::is_regular_file(assets / "art" / (name + ".png")));
}

// For failure messages, which are also built when the sprite is null, so it must not dereference
// one.
std::string NameOf(const SpritePtr& sprite) { return sprite ? sprite->name() : std::string("(none)"); }

// Every id the data set names gets an entry with art of its own, and every
// sprite the screens look up by name (ranks, currencies, flags) has art:
// one that has none would draw the magenta check.
TEST(DataSetCataloguesTest, EveryEntryOfTheDataSetAndEveryNamedSpriteHasArt) {
  const OrderedJson dataSet = BuiltDataSet();
  ConsumableCollection consumables;
  LootboxCollection lootboxes;
  DecalCollection decals;
  PaintJobCollection paintJobs;
  LeagueCollection leagues;
  AircraftPrefabsCollection aircraft;
  FlagCollection flags;
  AuthorFromDataSet(dataSet, {&consumables, &lootboxes, &decals, &paintJobs, &leagues, &aircraft, &flags});
  ASSERT_TRUE(consumables.Initialize());
  ASSERT_TRUE(lootboxes.Initialize());
  ASSERT_TRUE(decals.Initialize());
  ASSERT_TRUE(paintJobs.Initialize());
  ASSERT_TRUE(leagues.Initialize());
  aircraft.Initialize();
  flags.Initialize();

  // The count is exact: a consumable added to or taken from the data set changes this number too.
  // It also keeps the loop below from passing on an empty collection.
  ASSERT_EQ(consumables.consumables.size(), 9u);
  for (const Consumable& c : consumables.consumables) {
    EXPECT_TRUE(HasArt(c.icon)) << c.id << ": " << NameOf(c.icon);
    EXPECT_TRUE(HasArt(c.flatIcon)) << c.id << ": " << NameOf(c.flatIcon);
    EXPECT_TRUE(HasArt(c.background)) << c.id << ": " << NameOf(c.background);
    // A colour with zero alpha would be invisible even where the art itself is found.
    EXPECT_GT(c.flatColor.a, 0.0f) << c.id;
  }
  // The walk starts from the data set and not from the collection, so a quality that never got a
  // box is caught as well as one without a picture.
  for (const auto& [quality, config] : dataSet["Lootbox"]["Qualities"].items()) {
    const Lootbox* box = lootboxes.GetById(quality);
    ASSERT_NE(box, nullptr) << quality;
    EXPECT_TRUE(HasArt(box->icon)) << quality;
  }
  for (const Decal& d : decals.decals) EXPECT_TRUE(HasArt(d.icon)) << d.id;
  for (const auto& [id, pattern] : dataSet["PaintJobs"]["Patterns"].items())
    EXPECT_TRUE(HasArt(paintJobs.GetPaintJobSpriteById(id))) << id;
  for (const auto& [id, skin] : dataSet["PaintJobs"]["Skins"].items())
    EXPECT_TRUE(HasArt(paintJobs.GetPaintJobSpriteById(id))) << id;
  // The leagues share one row of division images, so the league with the most divisions decides
  // how many are needed: leagues of 3 and 5 divisions need five images, asked for as 1 to 5.
  std::size_t divisions = 0;
  for (const auto& league : dataSet["Leagues"]["Leagues"]) {
    const LeagueData* found = leagues.GetById(league["Id"]);
    ASSERT_NE(found, nullptr) << league["Id"];
    EXPECT_TRUE(HasArt(found->sprite)) << found->id;
    divisions = std::max(divisions, league["Divisions"].size());
  }
  ASSERT_EQ(leagues.divisionImages.size(), divisions);
  for (std::size_t d = 1; d <= divisions; ++d)
    EXPECT_TRUE(HasArt(leagues.GetDivisionSprite(static_cast<int>(d)))) << "division " << d;
  // Each aircraft's presentation model is one the hangar can make, with a card picture.
  for (const auto& [id, entry] : dataSet["Aircrafts"].items()) {
    // The lookup returns a reference and so cannot report an unknown identifier as null. Comparing
    // the entry's own id with the one asked for shows that the right entry came back.
    const AircraftPrefabData& model = aircraft.GetAircraftTypeById(entry["PrefabIdentifier"].get<std::string>());
    EXPECT_EQ(model.aircraftPrefabDataId, entry["PrefabIdentifier"]) << id;
    EXPECT_EQ(model.presentationPrefab, PresentationTemplateOf(model.aircraftPrefabDataId)) << id;
    EXPECT_TRUE(HasArt(model.renderImage)) << id;
  }
  EXPECT_TRUE(HasArt(aircraft.fallbackData.renderImage));
  for (const auto& rank : dataSet["Ranks"])
    EXPECT_TRUE(HasArt(SpriteRegistry::Find("Ranks/" + rank["Abbreviation"].get<std::string>())))
        << rank["Abbreviation"];
  // The roster names a player's flag by country code.
  ASSERT_FALSE(flags.flags.empty());
  // An unknown code gets the default flag, as the check with "XX" below shows, so a non-null
  // result proves little. The entry must carry the code itself, and the registry must give the
  // same sprite under that code.
  for (const std::string& code : PackagedFlagCodes()) {
    const FlagData* flag = flags.GetByCountryCode(code);
    ASSERT_NE(flag, nullptr) << code;
    EXPECT_EQ(flag->countryCode, code);
    EXPECT_TRUE(HasArt(flag->sprite)) << code;
    EXPECT_EQ(SpriteRegistry::Find(code), flag->sprite) << code;
  }
  EXPECT_EQ(flags.GetByCountryCode("XX"), flags.GetByCountryCode("default"));
  // Whatever else is registered by name (currencies, buttons) has art too.
  for (const std::string& name : SpriteRegistry::Names())
    EXPECT_TRUE(HasArt(SpriteRegistry::Find(name))) << name;
}

// Each aircraft the stores sell looks like itself: a model slot, a hangar
// model and a card picture of its own, and a model whose shape or colours
// differ from every other's.
TEST(DataSetCataloguesTest, NoTwoCatalogueAircraftShareAModelOrAPicture) {
  // Declared first and so destroyed last: it outlives the collection and the models made below.
  Runtime runtime;
  const OrderedJson dataSet = BuiltDataSet();
  AircraftPrefabsCollection aircraft;
  AuthorFromDataSet(dataSet, {.aircraft = &aircraft});
  aircraft.Initialize();
  // The templates have to be registered before the loop can instantiate them; the callback builds
  // the model's parts under the root it is given.
  RegisterPresentationModels(dataSet, [](GameObject& root, const std::string& prefab) {
    DeviceJetModel::BuildPresentation(root, prefab);
  });
  // Each map leads from a resource to the aircraft that claimed it first. An emplace that finds
  // the key taken inserts nothing, so its false marks the sharing and the map still names the
  // earlier owner.
  std::map<std::string, std::string> prefabs, templates, pictures;
  std::vector<std::pair<std::string, DeviceJetModel::PresentationLook>> looks;
  ASSERT_GE(dataSet["Aircrafts"].size(), 2u);
  for (const auto& [id, entry] : dataSet["Aircrafts"].items()) {
    const std::string prefab = entry["PrefabIdentifier"];
    const AircraftPrefabData& model = aircraft.GetAircraftTypeById(prefab);
    EXPECT_TRUE(prefabs.emplace(prefab, id).second) << id << " shares the model " << prefab << " with " << prefabs[prefab];
    EXPECT_TRUE(templates.emplace(model.presentationPrefab, id).second) << id << " shares " << model.presentationPrefab;
    const std::string picture = ArtName(model.renderImage);
    EXPECT_TRUE(pictures.emplace(picture, id).second) << id << " shares the picture " << picture << " with "
                                                      << pictures[picture];
    EXPECT_TRUE(HasArt(model.renderImage)) << id << ": " << picture;
    // The hangar can make it, with its own look.
    GameObject* made = Templates::Instantiate(model.presentationPrefab);
    ASSERT_NE(made, nullptr) << id;
    auto* custom = made->GetComponentInChildren<AircraftCustomization>(true);
    ASSERT_NE(custom, nullptr) << id;
    // Only a Texture2D lets the test read pixels; the cast gives null for another kind of texture
    // and the assertion ends the test.
    auto* albedo = dynamic_cast<Texture2D*>(custom->OriginalAlbedo().get());
    ASSERT_NE(albedo, nullptr) << id;
    const DeviceJetModel::PresentationLook look = DeviceJetModel::LookOf(prefab);
    // The pixel stands for the body's paint and is compared with the look the prefab declares. The
    // tolerance of 0.01 is about two and a half steps of an 8-bit channel (1/255 is roughly
    // 0.0039).
    const Color body = albedo->GetPixel(5, 5);
    EXPECT_NEAR(body.r, look.body.r, 0.01f) << id;
    EXPECT_NEAR(body.g, look.body.g, 0.01f) << id;
    EXPECT_NEAR(body.b, look.body.b, 0.01f) << id;
    // Each aircraft is compared with those before it, so each pair is met once: three aircraft
    // make 0 + 1 + 2 comparisons. The same shape is allowed if the body colour differs, and the
    // other way round. The look is stored only afterwards, or it would be compared with itself.
    for (const auto& [other, seen] : looks)
      EXPECT_TRUE(seen.shape != look.shape || seen.body != look.body) << id << " looks like " << other;
    looks.emplace_back(id, look);
    DestroyImmediate(made);
  }
}

// What the stores and the customisation screen sell is named in words: a
// missing string shows the player its key ("DECALNAME_DECAL_WINGS").
TEST(DataSetCataloguesTest, EveryDecalAndPaintJobOfTheDataSetHasItsNameInTheEnglishStrings) {
  const OrderedJson dataSet = BuiltDataSet();
  TableLocalization table;
  // The strings are found from the data set's path by going up two levels: /root/data/set.json
  // leads to /root.
  const std::vector<std::string> loaded = testing::LoadPackagedEnglish(
      table, std::filesystem::path(CORVANTIS_DATA_SET).parent_path().parent_path().string());
  const std::set<std::string> keys(loaded.begin(), loaded.end());
  ASSERT_FALSE(keys.empty());
  std::vector<std::string> named;
  // The key is the prefix and the id as written, "decalName_decal_wings" for decal_wings, and the
  // set compares it case by case.
  for (const auto& [id, decal] : dataSet["Decals"]["Items"].items()) named.push_back("decalName_" + id);
  for (const char* kind : {"Patterns", "Skins"})
    for (const auto& [id, paintJob] : dataSet["PaintJobs"][kind].items()) named.push_back("paintJobName_" + id);
  ASSERT_FALSE(named.empty());
  for (const std::string& key : named) EXPECT_TRUE(keys.count(key)) << key;
}

// What is authored stays; the data set only adds what is missing.
TEST(DataSetCataloguesTest, AuthoredEntriesStayAndAMisshapenDataSetAddsNothing) {
  // The authored flare has the id that the data set's PlayerFlare names, so the data set has
  // nothing to add for it.
  ConsumableCollection consumables;
  Consumable authored;
  authored.id = "flare";
  authored.type = ConsumableType::Countermeasure;
  consumables.consumables.push_back(authored);
  LootboxCollection lootboxes;
  // Each other section has the wrong shape: a number for the missiles, a list for the qualities, a
  // bare number as an enhancement. None of them may throw or leave a half-made entry. The null
  // collections are ones the call is not asked to fill.
  AuthorFromDataSet(OrderedJson::parse(R"({"PlayerFlare": {"ConsumableId": "flare"}, "Missiles": 5,
                                           "Lootbox": {"Qualities": [1]}, "Enhancements": {"a": 1}})"),
                    {&consumables, &lootboxes, nullptr, nullptr});
  ASSERT_EQ(consumables.consumables.size(), 1u);
  EXPECT_TRUE(lootboxes.lootboxes.empty());
}

}  // namespace
}  // namespace cv
