#pragma once
// What a player collects between matches: consumables and the enhancements'
// effects, lootboxes by quality, the daily-quest chest cycle and the quest
// templates. The lootbox presentation (LootboxCollection) sits with the app
// shell, which reads it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/config/remote_config.h"
#include "app/model/authored_lookup.h"
#include "app/model/metagame_records.h"
#include "combat/data/purchase_info.h"
#include "platform/math/color.h"
#include "platform/render/sprite.h"
#include "platform/scene/data_asset.h"

namespace cv {

enum class ConsumableType { None = 0, Missile = 1, Countermeasure = 2, Enhancement = 3 };

// One authored consumable.
struct Consumable {
  std::string id;
  ConsumableType type = ConsumableType::None;
  SpritePtr icon;
  SpritePtr background;
  SpritePtr flatIcon;
  Color flatColor;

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

enum class EnhancementType { Attack = 0, Defense = 1, Heal = 2 };

// The kind named by `text` with its first letter made upper case; none for
// any other text.
std::optional<cv::EnhancementType> ParseEnhancementType(std::string_view text);

struct Enhancement {
  std::string ConsumableId;
  // In the time unit of the match's enhancement system.
  std::int64_t EffectTime = 0;
  std::int64_t CooldownTime = 0;
  float Modifier = 0.0f;
  // An EnhancementType member name, its first letter in either case.
  std::string Type = "Attack";
  std::int32_t MaxPerMatch = 0;
  cv::PurchaseInfo PurchaseInfo;

  // Checked when the record loads, so a match never meets a bad kind.
  cv::EnhancementType EnhancementType() const { return ParseEnhancementType(Type).value_or(EnhancementType::Attack); }
};

class EnhancementData : public RemoteConfigurableData<std::vector<Enhancement>> {
 public:
  explicit EnhancementData(std::string configKey = "Enhancements", std::vector<Enhancement> authored = {})
      : RemoteConfigurableData(std::move(configKey), std::move(authored)) {}
  const std::vector<Enhancement>& EnhancementsList() const { return RemoteConfig(); }
  // The first of that consumable id, or none.
  const Enhancement* GetEnhancementById(std::string_view id) const;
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

void from_json(const OrderedJson& j, Enhancement& e);
void from_json(const OrderedJson& j, LootboxRewardsConfig& c);
void from_json(const OrderedJson& j, LootboxQualityConfig& c);
void from_json(const OrderedJson& j, LootboxConfig& c);
void from_json(const OrderedJson& j, QuestChestConfig& c);
void from_json(const OrderedJson& j, QuestTemplate& t);

}  // namespace cv
