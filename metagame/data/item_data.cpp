/*
 * Answers queries about collectable items from authored lists and remote configuration. For
 * chests, CycleName maps a running count onto the repeating cycle and checks the name found there;
 * the queries for points and for quality both start from it. Its failures end in an empty result
 * and a log entry instead of an exception.
 */
#include "metagame/data/item_data.h"

#include <stdexcept>

#include "shell/log/logger.h"
#include "shell/text/localization.h"

namespace cv {

std::string Consumable::GetNameLocalized() const {
  return LocalizationService::Localize("consumableName_" + id, LocalizationPreprocess::AllUpperCase);
}
std::string Consumable::GetDescriptionLocalized() const {
  return LocalizationService::Localize("consumableDescription_" + id);
}
std::string Consumable::GetShortDescriptionLocalized() const {
  return LocalizationService::Localize("consumableShortDescription_" + id);
}

bool ConsumableCollection::Initialize() {
  // Fills the lookup behind GetById from the list, keyed by id, so the list has to be complete
  // first.
  return consumablesDict_.Build(consumables, [](const Consumable& c) -> const std::string& { return c.id; },
                                "ConsumableCollection");
}

// Scans the authored list and copies the matches, so it does not depend on Initialize.
std::vector<Consumable> ConsumableCollection::GetConsumableListByType(ConsumableType type) const {
  std::vector<Consumable> out;
  for (const Consumable& c : consumables)
    if (c.type == type) out.push_back(c);
  return out;
}

std::int32_t QuestChestData::GetQuestChestPointsByDifficulty(std::string_view difficulty) const {
  const std::int32_t* points = RemoteConfig().PointsPerQuest.Find(difficulty);
  return points ? *points : 0;
}

void QuestChestData::LogOnce(const std::string& message) const {
  // Once: the quests screen asks on every redraw.
  if (logged_) return;
  // One flag serves all messages: after the first problem, a different one is not logged either.
  logged_ = true;
  Logger::Error("[QuestChestData] {0}", message);
}

const std::string* QuestChestData::CycleName(std::int32_t count) const {
  const auto& cycle = RemoteConfig().Cycle;
  // Tested before the modulo below: an empty cycle would divide by zero, and a negative count
  // would become a huge index when cast.
  if (cycle.empty() || count < 0) {
    LogOnce(cycle.empty() ? "The chest cycle is empty: no chest" : "A negative cycle count gives no chest");
    return nullptr;
  }
  // Wraps around: with four names, count 6 gives index 2.
  const std::string& name = cycle[static_cast<std::size_t>(count) % cycle.size()];
  if (!RemoteConfig().PointsToOpen.Find(name)) {
    LogOnce("The chest cycle names " + name + ", which has no points to open: no chest");
    return nullptr;
  }
  return &name;
}

std::optional<std::int32_t> QuestChestData::GetPointsToOpenByCycleCount(std::int32_t count) const {
  const std::string* name = CycleName(count);
  if (!name) return std::nullopt;
  // Dereferenced without a test because CycleName returns only names that PointsToOpen holds.
  return *RemoteConfig().PointsToOpen.Find(*name);
}

const LootboxQuality* QuestChestData::GetBoxQualityByCycleCount(std::int32_t count) const {
  const std::string* name = CycleName(count);
  if (!name) return nullptr;
  // A name can have points to open and still be no known quality. FromString throws then, and the
  // caller gets null instead.
  try {
    return &LootboxQuality::FromString(*name);
  } catch (const std::invalid_argument& e) {
    LogOnce(e.what());
    return nullptr;
  }
}

std::string QuestTemplate::LocalizationKey() const {
  const std::string* key = metadata.Find("localizationKey");
  return key ? *key : std::string();
}

QuestTemplate QuestTemplateData::GetTemplateById(std::string_view templateId) const {
  const QuestTemplate* found = RemoteConfig().Find(templateId);
  // Returns a copy, so the caller holds no pointer into the configuration.
  return found ? *found : QuestTemplate{};
}

CV_JSON_READ_FIELDS(LootboxRewardsConfig, ConsumablesAmount, MinSoftCurrency, MaxSoftCurrency, MinHardCurrency,
                    MaxHardCurrency, PatternDecalChance, EnergyRefillChance)
CV_JSON_READ_FIELDS(LootboxQualityConfig, Rewards, DeliveryDurationSeconds)
CV_JSON_READ_FIELDS(LootboxConfig, InventoryLimit, SimultaneousDeliveryLimit, Qualities)
CV_JSON_READ_FIELDS(QuestChestConfig, Cycle, PointsPerQuest, PointsToOpen)
CV_JSON_READ_FIELDS(QuestTemplate, metadata)

}  // namespace cv
