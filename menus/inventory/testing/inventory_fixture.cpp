#include "menus/inventory/testing/inventory_fixture.h"

#include "get_consumables.pb.h"
#include "shell/text/localization.h"
#include "menus/inventory/inventory_screens.h"

namespace cv {

void AddTestConsumables(ConsumableCollection& catalogue, MetagameConfigCollection& configs) {
  auto add = [&catalogue](const char* id, ConsumableType type) {
    Consumable c;
    c.id = id;
    c.type = type;
    catalogue.consumables.push_back(c);
  };
  for (const char* id : {"missile_fast", "missile_strong", "missile_tracking", "missile_heavy"})
    add(id, ConsumableType::Missile);
  for (const char* id : {"flare", "chaff"}) add(id, ConsumableType::Countermeasure);
  for (const char* id : {"enh_attack", "enh_defense", "enh_heal", "enh_speed"}) add(id, ConsumableType::Enhancement);
  catalogue.Initialize();

  MissileConfig missiles;
  missiles.MaxPerMatch = 4;
  configs.missileData.Load(missiles);
  FlareConfig flares;
  flares.MaxPerMatch = 5;
  configs.playerFlareData.Load(flares);
  std::vector<Enhancement> enhancements;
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
  clock = std::make_unique<FixedTrustedClock>(DateTime(2026, 12, 26, 12, 0, 0, 0, DateTimeKind::Utc));
  RegisterInventoryViewTemplates();
  LocalizationService::Install(localization);
  AddTestConsumables(catalogue, configs);

  consumables = std::make_shared<MetagameConsumablesCache>();
  consumables->ClearLoadouts();
}

void InventoryFixture::TearDown() {
  consumables.reset();
  clock.reset();
  ScreenTest::TearDown();
}

void InventoryFixture::Own(std::initializer_list<std::pair<const char*, std::int32_t>> amounts) {
  google::protobuf::RepeatedPtrField<protos::Consumable> messages;
  for (const auto& [itemId, amount] : amounts) {
    protos::Consumable* message = messages.Add();
    message->set_itemid(itemId);
    message->set_amount(amount);
  }
  consumables->UpdateCache(messages);
}

void InventoryFixture::Equip(const Ids& missiles, const Ids& countermeasures, const Ids& enhancements) {
  consumables->ClearLoadouts();
  for (std::size_t i = 0; i < missiles.size(); ++i) consumables->AddMissileToLoadout(missiles[i], i);
  for (std::size_t i = 0; i < countermeasures.size(); ++i)
    consumables->AddCountermeasureToLoadout(countermeasures[i], i);
  for (std::size_t i = 0; i < enhancements.size(); ++i) consumables->AddEnhancementToLoadout(enhancements[i], i);
}

MetagameCacheCollection InventoryFixture::Caches() const {
  MetagameCacheCollection caches;
  caches.Consumables = consumables;
  return caches;
}

}  // namespace cv
