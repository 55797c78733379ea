/*
 * Prepares a small catalogue, its caps and a real consumables cache for tests of the inventory
 * popup. SetUp leaves the loadouts empty; a test then states what the player holds with Own and
 * Equip, and hands the result to a controller through Caches. The controller shares that one cache
 * with the fixture, so edits made through the popup can be read back from it.
 */
#include "menus/inventory/testing/inventory_fixture.h"

#include "get_consumables.pb.h"
#include "shell/text/localization.h"
#include "menus/inventory/inventory_screens.h"
#include "platform/render/sprite.h"

namespace cv {

// Fills both arguments, since the popup needs an entry from the catalogue for each item and a cap
// for it from the configs.
void AddTestConsumables(ConsumableCollection& catalogue, MetagameConfigCollection& configs) {
  // Each with the game's art of its kind, as the data set's entries have it.
  auto add = [&catalogue](const char* id, ConsumableType type, const char* art) {
    Consumable c;
    c.id = id;
    c.type = type;
    c.icon = Sprite::Create(std::string("Consumables/") + art);
    c.background = Sprite::Create("Consumables/background");
    catalogue.consumables.push_back(c);
  };
  add("missile_fast", ConsumableType::Missile, "missile_fast");
  add("missile_strong", ConsumableType::Missile, "missile_strong");
  add("missile_tracking", ConsumableType::Missile, "missile_tracking");
  add("missile_heavy", ConsumableType::Missile, "missile_default");
  add("flare", ConsumableType::Countermeasure, "flare");
  add("chaff", ConsumableType::Countermeasure, "flare");
  add("enh_attack", ConsumableType::Enhancement, "attack_double_damage");
  add("enh_defense", ConsumableType::Enhancement, "defense_half_damage");
  add("enh_heal", ConsumableType::Enhancement, "heal_small");
  add("enh_speed", ConsumableType::Enhancement, "heal_big");
  // Runs after the last entry is added, so that it sees the complete list.
  catalogue.Initialize();

  MissileConfig missiles;
  // The caps differ by category, 4 for missiles, 5 for countermeasures and 2 for enhancements, so
  // a cap taken from the wrong config shows as a wrong number.
  missiles.MaxPerMatch = 4;
  configs.missileData.Load(missiles);
  FlareConfig flares;
  flares.MaxPerMatch = 5;
  configs.playerFlareData.Load(flares);
  std::vector<Enhancement> enhancements;
  // Enhancement caps are listed per item, so these ids must match the enhancements added to the
  // catalogue above.
  for (const char* id : {"enh_attack", "enh_defense", "enh_heal", "enh_speed"}) {
    Enhancement e;
    e.ConsumableId = id;
    e.Type = "attack";
    e.MaxPerMatch = 2;
    enhancements.push_back(e);
  }
  configs.enhancementData.Load(enhancements);
}

void InventoryFixture::SetUp() {
  ScreenTest::SetUp();
  // A fixed time gives code that reads the clock the same answer on every run.
  clock = std::make_unique<FixedTrustedClock>(DateTime(2026, 12, 26, 12, 0, 0, 0, DateTimeKind::Utc));
  RegisterInventoryViewTemplates();
  LocalizationService::Install(localization);
  AddTestConsumables(catalogue, configs);

  consumables = std::make_shared<MetagameConsumablesCache>();
  consumables->ClearLoadouts();
}

void InventoryFixture::TearDown() {
  // Released in the reverse order of SetUp, so the cache goes while the clock still exists.
  consumables.reset();
  clock.reset();
  ScreenTest::TearDown();
}

// Feeds the amounts in as protobuf messages through UpdateCache instead of setting them directly.
// A negative amount stands for an unlimited item in the popup.
void InventoryFixture::Own(std::initializer_list<std::pair<const char*, std::int32_t>> amounts) {
  google::protobuf::RepeatedPtrField<protos::Consumable> messages;
  for (const auto& [itemId, amount] : amounts) {
    protos::Consumable* message = messages.Add();
    message->set_itemid(itemId);
    message->set_amount(amount);
  }
  consumables->UpdateCache(messages);
}

// Replaces all three loadouts, so a list left empty clears its category. The order within a list
// decides the slot: the first id goes to slot 0, the second to slot 1.
void InventoryFixture::Equip(const Ids& missiles, const Ids& countermeasures, const Ids& enhancements) {
  consumables->ClearLoadouts();
  for (std::size_t i = 0; i < missiles.size(); ++i) consumables->AddMissileToLoadout(missiles[i], i);
  for (std::size_t i = 0; i < countermeasures.size(); ++i)
    consumables->AddCountermeasureToLoadout(countermeasures[i], i);
  for (std::size_t i = 0; i < enhancements.size(); ++i) consumables->AddEnhancementToLoadout(enhancements[i], i);
}

// Only the consumables entry is set. It holds the concrete cache type, which the controller's cast
// depends on.
MetagameCacheCollection InventoryFixture::Caches() const {
  MetagameCacheCollection caches;
  caches.Consumables = consumables;
  return caches;
}

}  // namespace cv
