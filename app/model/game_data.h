#pragma once
// The remotely configurable game data that the app shell reads: the ranks
// ladder, the rate-the-game thresholds and the shared constants. Each is a
// data asset with its authored default, replaced by the configuration
// document at login.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/files/json.h"

#include "app/config/constants_data.h"
#include "app/config/remote_config.h"
#include "app/model/metagame_records.h"
#include "platform/render/sprite.h"
#include "platform/text/time_span.h"

namespace cv {

struct Rank {
  std::string Id;
  std::string Name;
  // Key stem of the localised texts and of the emblem's resource path.
  std::string Abbreviation;
  std::int16_t GradeNumber = 0;
  std::int64_t XpNeeded = 0;
  bool Major = false;
  std::int32_t HardCurrencyReward = 0;
  std::int32_t SoftCurrencyReward = 0;
  // The aircraft tier reaching this rank unlocks; 0 for none.
  std::int32_t TierUnlock = 0;
  // Authored emblem; otherwise loaded on first use from "Ranks/" + Abbreviation.
  mutable SpritePtr sprite;

  // "rankAbbreviation_" + Abbreviation, localised, then the grade: "{0} ({1})".
  std::string AbbreviationDisplay() const;
  SpritePtr Sprite() const;

  friend void from_json(const Json& j, Rank& r);
};

class RankData : public RemoteConfigurableData<std::vector<Rank>> {
 public:
  static constexpr std::int32_t InvalidIndex = -1;
  explicit RankData(std::string configKey = "Ranks", std::vector<Rank> authored = {})
      : RemoteConfigurableData(std::move(configKey), std::move(authored)) {}

  const std::vector<Rank>& Ranks() const { return RemoteConfig(); }
  const Rank* GetByIndex(std::int32_t index) const;
  // The last rank whose XpNeeded is at most xp; InvalidIndex below the first.
  std::int32_t GetIndexByXP(std::int64_t xp) const;
  const Rank* GetByXp(std::int64_t xp) const { return GetByIndex(GetIndexByXP(xp)); }
  // The rank after the one with the same id; none after the last or for an unknown id.
  const Rank* GetNext(const Rank& rank) const;
  // The largest tier unlocked by the ranks up to this one (the whole list
  // when it is not in the list); at least 1.
  std::int32_t GetTierUnlockedByRank(const Rank& rank) const;
};

struct RatingConfig {
  std::int32_t firstDisplayBattleAmount = 5;
  std::int32_t maxDisplayAmount = 3;
  std::int32_t battleAmountIncrement = 10;
  friend void from_json(const Json& j, RatingConfig& c);
};

class RatingData : public RemoteConfigurableData<RatingConfig> {
 public:
  explicit RatingData(std::string configKey = "Rating", RatingConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), authored) {}
  std::int32_t FirstDisplayBattleAmount() const { return RemoteConfig().firstDisplayBattleAmount; }
  std::int32_t BattleAmountIncrement() const { return RemoteConfig().battleAmountIncrement; }
  std::int32_t MaxDisplayAmount() const { return RemoteConfig().maxDisplayAmount; }
};

void from_json(const Json& j, PurchaseInfo& p);

// One level of an aircraft part as the store sells it.
struct AircraftPartUpgrade {
  cv::PurchaseInfo PurchaseInfo;
  friend void from_json(const Json& j, AircraftPartUpgrade& u);
};

// A catalogue aircraft as the menus price it.
struct AircraftConfig {
  std::string Id;
  std::string Name;
  std::int32_t Tier = 1;
  cv::PurchaseInfo PurchaseInfo;
  // Part id to the part's levels in order: the entry at index n is bought to reach level n + 1.
  std::map<std::string, std::vector<AircraftPartUpgrade>> Upgrades;
  friend void from_json(const Json& j, AircraftConfig& a);
};

// The document is an object from aircraft id to aircraft (kept by id).
struct AircraftCatalogueConfig {
  std::vector<AircraftConfig> Aircrafts;
  friend void from_json(const Json& j, AircraftCatalogueConfig& c);
};

class MetagameAircraftData : public RemoteConfigurableData<AircraftCatalogueConfig> {
 public:
  explicit MetagameAircraftData(std::string configKey = "Aircrafts", AircraftCatalogueConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), std::move(authored)) {}
  const std::vector<AircraftConfig>& Aircrafts() const { return RemoteConfig().Aircrafts; }
  // None for an unknown id.
  const AircraftConfig* GetAircraftById(const std::string& id) const;
};

struct JoinClanConfig {
  // The lowest rank index allowed to join a clan.
  std::int32_t MinRankIndex = 0;
};

struct ClanConfig {
  cv::JoinClanConfig JoinClanConfig;
  friend void from_json(const Json& j, ClanConfig& c);
};

class ClanData : public RemoteConfigurableData<ClanConfig> {
 public:
  explicit ClanData(std::string configKey = "Clans", ClanConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), authored) {}
  const cv::JoinClanConfig& JoinClanConfig() const { return RemoteConfig().JoinClanConfig; }
};

struct ClanWarsConfig {
  // Whole hours before a war's end at which the reminder fires.
  std::int32_t NotificationHoursBeforeEnd = 3;
  friend void from_json(const Json& j, ClanWarsConfig& c);
};

class ClanWarsData : public RemoteConfigurableData<ClanWarsConfig> {
 public:
  explicit ClanWarsData(std::string configKey = "ClanWars", ClanWarsConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), authored) {}
  std::int32_t NotificationHoursBeforeEnd() const { return RemoteConfig().NotificationHoursBeforeEnd; }
};

struct EnergyConfig {
  // Seconds one free fuel charge takes.
  std::int64_t FreeRechargeSeconds = 3600;
  friend void from_json(const Json& j, EnergyConfig& c);
};

class EnergyData : public RemoteConfigurableData<EnergyConfig> {
 public:
  explicit EnergyData(std::string configKey = "Energy", EnergyConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), authored) {}
  TimeSpan FreeRechargeDuration() const { return TimeSpan::FromSeconds(static_cast<double>(RemoteConfig().FreeRechargeSeconds)); }
};

}  // namespace cv
