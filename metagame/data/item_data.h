#pragma once
// What a player collects between matches: consumables, lootboxes by
// quality, the daily-quest chest cycle and the quest templates. The
// enhancements' records sit with the match, which reads them too; the
// lootbox presentation (LootboxCollection) with the app shell.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/config/remote_config.h"
#include "app/model/authored_lookup.h"
#include "app/model/metagame_records.h"
#include "combat/data/purchase_info.h"
#include "combat/data/enhancement_data.h"
#include "platform/math/color.h"
#include "platform/render/sprite.h"
#include "platform/scene/data_asset.h"

namespace cv {

enum class ConsumableType { None = 0, Missile = 1, Countermeasure = 2, Enhancement = 3 };

// One authored consumable.
struct Consumable {
  std::string id;
  ConsumableType type = ConsumableType::None;
  SpritePtr icon{};
  SpritePtr background{};
  SpritePtr flatIcon{};
  Color flatColor{};

  // "consumableName_" + id, in upper case.
  std::string GetNameLocalized() const;
  std::string GetDescriptionLocalized() const;
  std::string GetShortDescriptionLocalized() const;
};

class ConsumableCollection : public DataAsset {
 public:
  // In display order.
  std::vector<Consumable> consumables;

  // False (logged) when two consumables share an id.
  bool Initialize();
  const Consumable* GetById(std::string_view itemId) const { return consumablesDict_.Find(itemId); }
  // A new list of that type, in list order.
  std::vector<Consumable> GetConsumableListByType(ConsumableType type) const;

 private:
  AuthoredLookup<Consumable> consumablesDict_;
};

// The possible contents the lootbox popup shows.
struct LootboxRewardsConfig {
  std::int32_t ConsumablesAmount = 0;
  std::int64_t MinSoftCurrency = 0;
  std::int64_t MaxSoftCurrency = 0;
  std::int64_t MinHardCurrency = 0;
  std::int64_t MaxHardCurrency = 0;
  double PatternDecalChance = 0.0;
  double EnergyRefillChance = 0.0;
};

struct LootboxQualityConfig {
  LootboxRewardsConfig Rewards;
  // From starting to unlock until the box opens.
  std::int64_t DeliveryDurationSeconds = 0;
};

struct LootboxConfig {
  std::int32_t InventoryLimit = 0;
  std::int32_t SimultaneousDeliveryLimit = 0;
  // By quality name as LootboxQuality spells it.
  ConfigDictionary<LootboxQualityConfig> Qualities;
};

class LootboxData : public RemoteConfigurableData<LootboxConfig> {
 public:
  explicit LootboxData(std::string configKey = "Lootbox", LootboxConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), std::move(authored)) {}
  std::int32_t InventoryLimit() const { return RemoteConfig().InventoryLimit; }
  std::int32_t SimultaneousDeliveryLimit() const { return RemoteConfig().SimultaneousDeliveryLimit; }
  // None when the document lacks the quality.
  const LootboxQualityConfig* GetQualityConfig(const LootboxQuality& quality) const {
    return RemoteConfig().Qualities.Find(quality.Id());
  }
  // The name matched to a quality letter case aside; throws
  // std::invalid_argument "Invalid lootbox quality " + name for none of the six.
  const LootboxQualityConfig* GetQualityConfig(std::string_view qualityId) const {
    return GetQualityConfig(LootboxQuality::FromString(qualityId));
  }
};

struct QuestChestConfig {
  // The quality of each chest of the repeating cycle.
  std::vector<std::string> Cycle;
  ConfigDictionary<std::int32_t> PointsPerQuest;
  ConfigDictionary<std::int32_t> PointsToOpen;
};

class QuestChestData : public RemoteConfigurableData<QuestChestConfig> {
 public:
  explicit QuestChestData(std::string configKey = "QuestChest", QuestChestConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), std::move(authored)) {}
  // 0 for a difficulty the document lacks.
  std::int32_t GetQuestChestPointsByDifficulty(std::string_view difficulty) const;
  // The chest at that cycle position. An empty cycle, a negative count, or a
  // name missing from PointsToOpen (or none of the qualities) gives no chest,
  // logged once.
  std::optional<std::int32_t> GetPointsToOpenByCycleCount(std::int32_t count) const;
  const LootboxQuality* GetBoxQualityByCycleCount(std::int32_t count) const;

 private:
  // The cycle's name at count, or none (logged once).
  const std::string* CycleName(std::int32_t count) const;
  void LogOnce(const std::string& message) const;
  mutable bool logged_ = false;
};

struct QuestTemplate {
  ConfigDictionary<std::string> metadata;
  // metadata["localizationKey"], or the empty text.
  std::string LocalizationKey() const;
};

class QuestTemplateData : public RemoteConfigurableData<ConfigDictionary<QuestTemplate>> {
 public:
  explicit QuestTemplateData(std::string configKey = "Quests", ConfigDictionary<QuestTemplate> authored = {})
      : RemoteConfigurableData(std::move(configKey), std::move(authored)) {}
  // A new empty template for an id the document lacks.
  QuestTemplate GetTemplateById(std::string_view templateId) const;
};

void from_json(const OrderedJson& j, LootboxRewardsConfig& c);
void from_json(const OrderedJson& j, LootboxQualityConfig& c);
void from_json(const OrderedJson& j, LootboxConfig& c);
void from_json(const OrderedJson& j, QuestChestConfig& c);
void from_json(const OrderedJson& j, QuestTemplate& t);

}  // namespace cv
