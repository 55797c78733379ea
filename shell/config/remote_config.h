#pragma once
// Game data overridden by the configuration documents: each remotely
// configurable record reads the sub-object found under its key, member names
// being the record's field names. On the client the documents arrive at
// login; on the match server with each match's roster.
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "shell/core/file_persistency.h"
#include "shell/log/logger.h"
#include "platform/files/json.h"
#include "platform/scene/data_asset.h"

namespace cv {

// The document every asset of the game is found in.
inline constexpr const char* kGameConfigName = "corvantis";

// Where an asset's value is found: the document, the path inside it and the
// record type the value is read into.
struct ConfigMetadata {
  ConfigMetadata(std::string configName, std::string key, std::type_index schema)
      : ConfigName(std::move(configName)), Key(std::move(key)), Schema(schema) {}
  std::string ConfigName;
  std::string Key;
  std::type_index Schema;
};

// What a configuration document is parsed into; the game's are all JSON objects.
enum class ConfigDocumentType { JsonObject };

// A configuration document to request.
struct ConfigInfo {
  std::string Name;
  ConfigDocumentType Type = ConfigDocumentType::JsonObject;
  bool operator==(const ConfigInfo&) const = default;
};

class IRemoteConfigurable {
 public:
  virtual ~IRemoteConfigurable() = default;
  // A path of property names joined by dots ("Convoys", "corvantis.networking").
  virtual const std::string& Key() const = 0;
  virtual bool OverrideEnabled() const = 0;
  bool ConfigOverrideEnabled() const { return OverrideEnabled(); }
  virtual cv::ConfigMetadata ConfigMetadata() const = 0;
  // Replaces the record with the one read from `token`. Throws
  // Json::exception when the token has the wrong shape; the record is then
  // unchanged. Documents are ordered, so dictionaries keep their order.
  virtual void LoadJson(const OrderedJson& token) = 0;
};

class IRemoteConfigCollection {
 public:
  virtual ~IRemoteConfigCollection() = default;
  virtual std::vector<IRemoteConfigurable*> RemoteConfigurables() const = 0;
};

// A data asset holding one record of type T (read with from_json). The record
// authored with the asset is its default until a load replaces it.
template <typename T>
class RemoteConfigurableData : public DataAsset, public IRemoteConfigurable {
 public:
  RemoteConfigurableData() = default;
  explicit RemoteConfigurableData(std::string configKey, T authored = {})
      : key(std::move(configKey)), config_(std::move(authored)) {}

  std::string key;
  bool overrideEnabled = true;

  const std::string& Key() const override { return key; }
  bool OverrideEnabled() const override { return overrideEnabled; }
  cv::ConfigMetadata ConfigMetadata() const override { return {kGameConfigName, key, typeid(T)}; }

  const T& RemoteConfig() const { return config_; }
  // For authoring, before the documents arrive.
  T& MutableConfig() { return config_; }
  bool Fetched() const { return fetched_; }

  void Load(T record) {
    config_ = std::move(record);
    fetched_ = true;
  }
  // A new record: the constructor's defaults, then the token's members.
  void LoadJson(const OrderedJson& token) override {
    T record{};
    token.get_to(record);
    Load(std::move(record));
  }

  // Loads the token under this asset's key of `documents`. False, with the
  // record unchanged, when override is disabled, the key selects nothing (or
  // null), or the token does not fit the record (logged).
  bool LoadFrom(const OrderedJson& documents);

 private:
  T config_{};
  bool fetched_ = false;
};

// A string-keyed dictionary read from a JSON object in document order.
template <typename V>
class ConfigDictionary {
 public:
  using Entry = std::pair<std::string, V>;
  const V* Find(std::string_view key) const {
    for (const Entry& e : entries_)
      if (e.first == key) return &e.second;
    return nullptr;
  }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  void Add(std::string key, V value) { entries_.emplace_back(std::move(key), std::move(value)); }

  template <typename BasicJsonType,
            ::nlohmann::detail::enable_if_t<::nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0>
  friend void from_json(const BasicJsonType& j, ConfigDictionary& d) {
    if (!j.is_object()) throw nlohmann::json::type_error::create(302, "a dictionary must be an object", &j);
    d.entries_.clear();
    for (auto it = j.begin(); it != j.end(); ++it) d.Add(it.key(), it->template get<V>());
  }

 private:
  std::vector<Entry> entries_;
};

// One named asset of the collection: the typed asset, and the same object as
// a configurable. Set where the asset's class is complete.
template <typename T>
class RemoteConfigField {
 public:
  T* Get() const { return asset_; }
  IRemoteConfigurable* Configurable() const { return configurable_; }
  template <typename U>
  void Set(U* asset) {
    asset_ = asset;
    configurable_ = asset;
  }

 private:
  T* asset_ = nullptr;
  IRemoteConfigurable* configurable_ = nullptr;
};

class BasicMoveData;
class AdvancedMoveData;
class GyroData;
class JetMovementData;
class JetCameraData;
class JetHealthData;
class JetWeaponData;
class FlareData;
class EnhancementData;
class EnemyBehaviourData;
class BotPowerCalculationData;
class ShipData;
class NetworkingData;
class RadarData;
class DeathLogData;
class ExplosionEffectData;
class ConstantsData;
class AircraftData;
class RankData;
class ScoreData;
class PurchasableData;
class RatingData;
class EnergyData;
class SkipDeliveryCostData;
class LeaderboardData;
class MissileData;
class LootboxData;
class QuestTemplateData;
class QuestChestData;
class LeaguesData;
class DecalData;
class PaintJobData;
class ClanData;
class ClanWarsData;
class JetStoreOrderData;

// Every remotely configurable asset of the game, one named field each in the
// order the game declares them (38). A field stays empty where its asset is
// not part of the program (the match server holds no store catalogues).
// Records outside the named ones (bullets) are added with Add and follow.
class RemoteConfigCollection : public IRemoteConfigCollection {
 public:
  RemoteConfigField<BasicMoveData> basicControlsData;
  RemoteConfigField<AdvancedMoveData> advancedControlsData;
  RemoteConfigField<GyroData> gyroData;
  RemoteConfigField<JetMovementData> playerMovementData;
  RemoteConfigField<JetCameraData> playerCameraData;
  RemoteConfigField<JetHealthData> playerHealthData;
  RemoteConfigField<JetWeaponData> playerWeaponData;
  RemoteConfigField<FlareData> playerFlareData;
  RemoteConfigField<EnhancementData> enhancementData;
  RemoteConfigField<EnemyBehaviourData> botBehaviourData;
  RemoteConfigField<JetHealthData> botHealthData;
  RemoteConfigField<JetWeaponData> botWeaponData;
  RemoteConfigField<BotPowerCalculationData> botPowerCalculationData;
  RemoteConfigField<ShipData> convoyData;
  RemoteConfigField<JetHealthData> convoyHealthData;
  RemoteConfigField<NetworkingData> networkingData;
  RemoteConfigField<RadarData> radarData;
  RemoteConfigField<DeathLogData> deathLogData;
  RemoteConfigField<ExplosionEffectData> explosionEffectData;
  RemoteConfigField<ConstantsData> constantsData;
  RemoteConfigField<AircraftData> aircraftData;
  RemoteConfigField<RankData> rankData;
  RemoteConfigField<ScoreData> scoreData;
  RemoteConfigField<PurchasableData> purchasableData;
  RemoteConfigField<RatingData> ratingData;
  RemoteConfigField<EnergyData> energyData;
  RemoteConfigField<SkipDeliveryCostData> skipDeliveryCostsData;
  RemoteConfigField<LeaderboardData> leaderboardData;
  RemoteConfigField<MissileData> missileData;
  RemoteConfigField<LootboxData> lootboxData;
  RemoteConfigField<QuestTemplateData> questData;
  RemoteConfigField<QuestChestData> questChestData;
  RemoteConfigField<LeaguesData> leaguesData;
  RemoteConfigField<DecalData> decalData;
  RemoteConfigField<PaintJobData> paintJobData;
  RemoteConfigField<ClanData> clanData;
  RemoteConfigField<ClanWarsData> clanWarsData;
  RemoteConfigField<JetStoreOrderData> jetStoreOrderData;

  BasicMoveData* BasicControls() const { return basicControlsData.Get(); }
  AdvancedMoveData* AdvancedControls() const { return advancedControlsData.Get(); }
  GyroData* Gyro() const { return gyroData.Get(); }
  JetMovementData* PlayerMovementData() const { return playerMovementData.Get(); }
  JetCameraData* PlayerCamera() const { return playerCameraData.Get(); }
  JetHealthData* PlayerHealth() const { return playerHealthData.Get(); }
  JetWeaponData* PlayerWeapons() const { return playerWeaponData.Get(); }
  FlareData* PlayerFlare() const { return playerFlareData.Get(); }
  EnhancementData* Enhancements() const { return enhancementData.Get(); }
  EnemyBehaviourData* BotBehaviour() const { return botBehaviourData.Get(); }
  JetHealthData* BotHealth() const { return botHealthData.Get(); }
  JetWeaponData* BotWeapons() const { return botWeaponData.Get(); }
  BotPowerCalculationData* BotPowerCalculation() const { return botPowerCalculationData.Get(); }
  ShipData* Convoys() const { return convoyData.Get(); }
  JetHealthData* ConvoyHealth() const { return convoyHealthData.Get(); }
  NetworkingData* Networking() const { return networkingData.Get(); }
  RadarData* Radar() const { return radarData.Get(); }
  DeathLogData* DeathLog() const { return deathLogData.Get(); }
  ExplosionEffectData* Explosion() const { return explosionEffectData.Get(); }
  ConstantsData* Constants() const { return constantsData.Get(); }
  AircraftData* Aircrafts() const { return aircraftData.Get(); }
  RankData* Ranks() const { return rankData.Get(); }
  ScoreData* Scores() const { return scoreData.Get(); }
  PurchasableData* Purchasables() const { return purchasableData.Get(); }
  RatingData* Rating() const { return ratingData.Get(); }
  EnergyData* Energy() const { return energyData.Get(); }
  SkipDeliveryCostData* SkipDeliveryCosts() const { return skipDeliveryCostsData.Get(); }
  LeaderboardData* Leaderboard() const { return leaderboardData.Get(); }
  MissileData* Missile() const { return missileData.Get(); }
  LootboxData* Lootbox() const { return lootboxData.Get(); }
  QuestTemplateData* Quests() const { return questData.Get(); }
  QuestChestData* QuestChest() const { return questChestData.Get(); }
  LeaguesData* Leagues() const { return leaguesData.Get(); }
  DecalData* Decals() const { return decalData.Get(); }
  PaintJobData* PaintJobs() const { return paintJobData.Get(); }
  ClanData* Clans() const { return clanData.Get(); }
  ClanWarsData* ClanWars() const { return clanWarsData.Get(); }
  JetStoreOrderData* JetStoreOrder() const { return jetStoreOrderData.Get(); }

  void Add(IRemoteConfigurable* data) { extra_.push_back(data); }
  void Remove(IRemoteConfigurable* data) { std::erase(extra_, data); }

  // The named fields that hold an asset, in declaration order (taken once,
  // at the first call: assets set later are not seen), then those added.
  std::vector<IRemoteConfigurable*> RemoteConfigurables() const override;

 private:
  mutable std::optional<std::vector<IRemoteConfigurable*>> named_;
  std::vector<IRemoteConfigurable*> extra_;
};

class RemoteConfigLoader {
 public:
  // Keeps the collection's records whose override is enabled.
  RemoteConfigLoader(const IRemoteConfigCollection& collection, IFilePersistency& persistency);

  // The documents the kept records are found in, each once, in order of first use.
  const std::vector<ConfigInfo>& ConfigInfos() const { return configInfos_; }
  const std::vector<IRemoteConfigurable*>& RemoteConfigurables() const { return configurables_; }

  // Writes each top-level property to the persistency under its name, then
  // loads the kept records (LoadConfigs). Throws Json::exception when the
  // text is not a JSON object or a record does not fit its token, and
  // std::runtime_error when a write fails, before anything is loaded. A property whose name is not a plain file
  // name is logged and not stored.
  void OverrideConfigs(std::string_view json);

  // Loads every kept record whose key selects a token of `document` other
  // than null. A record that does not fit its token throws Json::exception:
  // the records before it keep their new values, it and the ones after it
  // their old ones.
  static void LoadConfigs(const std::vector<IRemoteConfigurable*>& configurables, const OrderedJson& document);
  void LoadConfigs(const OrderedJson& document) const { LoadConfigs(configurables_, document); }

  // The token under a dotted path, or null.
  static const OrderedJson* SelectToken(const OrderedJson& root, std::string_view path);

 private:
  std::vector<IRemoteConfigurable*> configurables_;
  IFilePersistency& persistency_;
  std::vector<ConfigInfo> configInfos_;
};

// Loads `documents` (the text of a JSON object) into the collection's records
// whose override is enabled, without storing anything. Text that is not a
// JSON object is logged and changes nothing; false then. A record that does
// not fit its token is logged and skipped.
bool LoadRemoteConfigs(const IRemoteConfigCollection& collection, std::string_view documents);

template <typename T>
bool RemoteConfigurableData<T>::LoadFrom(const OrderedJson& documents) {
  if (!overrideEnabled) return false;
  const OrderedJson* token = RemoteConfigLoader::SelectToken(documents, key);
  if (!token || token->is_null()) return false;
  try {
    LoadJson(*token);
    return true;
  } catch (const std::exception& e) {
    Logger::Error(e, "[RemoteConfigurableData] Bad configuration for {0}", key);
    return false;
  }
}

}  // namespace cv
