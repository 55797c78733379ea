#include "tools/data_set_catalogues.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "shell/log/logger.h"

namespace cv {

namespace {

const OrderedJson* Section(const OrderedJson& at, const char* key) {
  if (!at.is_object()) return nullptr;
  const auto it = at.find(key);
  return it == at.end() ? nullptr : &*it;
}

const OrderedJson* Section(const OrderedJson* at, const char* key) { return at ? Section(*at, key) : nullptr; }

std::string DataSetText(const OrderedJson* at, const char* key) {
  const OrderedJson* value = at ? Section(*at, key) : nullptr;
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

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

}  // namespace

void AuthorFromDataSet(const OrderedJson& dataSet, const DataSetCatalogues& into) {
  if (into.consumables) {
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
}

OrderedJson BuiltDataSet() {
#ifdef CORVANTIS_DATA_SET
  std::ifstream in(CORVANTIS_DATA_SET);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  OrderedJson dataSet = OrderedJson::parse(text, nullptr, false);
  if (dataSet.is_object()) return dataSet;
  Logger::Error("[DataSetCatalogues] The data set {0} cannot be read; the item catalogues stay as authored",
                std::string(CORVANTIS_DATA_SET));
#endif
  return OrderedJson::object();
}

}  // namespace cv
