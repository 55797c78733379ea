#pragma once
// The remotely configurable game data that the app shell reads: the ranks
// ladder, the rate-the-game thresholds, the fuel rules and the clan rules
// (the aircraft, decal and paint-job catalogues and the constants sit with
// the match side). Each is a data asset with its authored default, replaced
// by the configuration document at login.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/files/json.h"

#include "shell/config/constants_data.h"
#include "shell/config/remote_config.h"
#include "app/model/metagame_records.h"
#include "combat/data/catalogues.h"
#include "platform/render/sprite.h"
#include "platform/text/time_span.h"

namespace cv {

struct Rank {
  std::string Id{};
  std::string Name{};
  // Key stem of the localised texts and of the emblem's resource path.
  std::string Abbreviation{};
  // 1 or less shows no grade in NameDisplay.
  std::int16_t GradeNumber = 0;
  std::int64_t XpNeeded = 0;
  bool Major = false;
  std::int32_t HardCurrencyReward = 0;
  std::int32_t SoftCurrencyReward = 0;
  // The aircraft tier reaching this rank unlocks; 0 for none.
  std::int32_t TierUnlock = 0;
  // Authored emblem; otherwise loaded on first use from "Ranks/" + Abbreviation.
  mutable SpritePtr sprite{};

  // "rankName_" + Abbreviation, localised with the grade (empty for 1 or less), trimmed.
  std::string NameDisplay() const;
  // "rankAbbreviation_" + Abbreviation, localised, then the grade: "{0} ({1})".
  std::string AbbreviationDisplay() const;
  std::string AbbreviationDisplayNoGrade() const;
  SpritePtr Sprite() const;
};
void from_json(const OrderedJson& j, Rank& r);

class RankData : public RemoteConfigurableData<std::vector<Rank>> {
 public:
  static constexpr std::int32_t InvalidIndex = -1;
  explicit RankData(std::string configKey = "Ranks", std::vector<Rank> authored = {})
      : RemoteConfigurableData(std::move(configKey), std::move(authored)) {}

  // Ordered by ascending XpNeeded.
  const std::vector<Rank>& Ranks() const { return RemoteConfig(); }
  const Rank* GetByIndex(std::int32_t index) const;
  const Rank* GetFirst() const { return GetByIndex(0); }
  // The last rank whose XpNeeded is at most xp; InvalidIndex below the first.
  std::int32_t GetIndexByXP(std::int64_t xp) const;
  const Rank* GetByXp(std::int64_t xp) const { return GetByIndex(GetIndexByXP(xp)); }
  // The rank after the one with the same id; none after the last or for an unknown id.
  const Rank* GetNext(const Rank& rank) const;
  // The first major rank after the one with the same id, or none.
  const Rank* GetNextMajor(const Rank& rank) const;
  // The last major rank from the first up to this very object (the whole
  // list when it is not in the list), or none.
  const Rank* GetPrevMajor(const Rank& rank) const;
  // The largest tier unlocked over the same scan; at least 1.
  std::int32_t GetTierUnlockedByRank(const Rank& rank) const;
  // The first rank unlocking that tier, or none.
  const Rank* GetRankThatUnlocksTier(std::int32_t tier) const;
};

struct RatingConfig {
  std::int32_t firstDisplayBattleAmount = 5;
  std::int32_t maxDisplayAmount = 3;
  std::int32_t battleAmountIncrement = 10;
};
void from_json(const OrderedJson& j, RatingConfig& c);

class RatingData : public RemoteConfigurableData<RatingConfig> {
 public:
  explicit RatingData(std::string configKey = "Rating", RatingConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), authored) {}
  std::int32_t FirstDisplayBattleAmount() const { return RemoteConfig().firstDisplayBattleAmount; }
  std::int32_t BattleAmountIncrement() const { return RemoteConfig().battleAmountIncrement; }
  std::int32_t MaxDisplayAmount() const { return RemoteConfig().maxDisplayAmount; }
};

struct CreateClanConfig {
  // The lowest rank index allowed to create a clan.
  std::int32_t MinRankIndex = 0;
};

struct JoinClanConfig {
  // The lowest rank index allowed to join a clan.
  std::int32_t MinRankIndex = 0;
};

// A clan type offered in search and creation: Name is what the backend
// filters by, Key the title's localisation key.
struct PrivacyConfig {
  std::string Name;
  std::string Key;
  std::int32_t Index = 0;
};

// A clan language: Value is what the backend stores.
struct LanguageConfig {
  std::string Name;
  std::string Key;
  std::string Value;
};

struct RoleConfig {
  std::string Name;
  std::string Key{};
  std::int32_t Index = 0;
};

struct ClanConfig {
  cv::CreateClanConfig CreateClan{};
  cv::JoinClanConfig JoinClan{};
  std::int32_t MaxMembers = 0;
  std::vector<PrivacyConfig> PrivacyFilters{};
  std::vector<LanguageConfig> Languages{};
  // Lowest first; the highest has every right.
  std::vector<RoleConfig> Roles{};
};
void from_json(const OrderedJson& j, ClanConfig& c);

class ClanData : public RemoteConfigurableData<ClanConfig> {
 public:
  static constexpr std::int32_t advisorRoleIndex = 1;
  static constexpr std::int32_t viceCommanderRoleIndex = 2;

  explicit ClanData(std::string configKey = "Clans", ClanConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), std::move(authored)) {}
  const cv::CreateClanConfig& CreateClanConfig() const { return RemoteConfig().CreateClan; }
  const cv::JoinClanConfig& JoinClanConfig() const { return RemoteConfig().JoinClan; }
  std::int32_t MaxMembers() const { return RemoteConfig().MaxMembers; }
  const std::vector<PrivacyConfig>& PrivacyFilters() const { return RemoteConfig().PrivacyFilters; }
  const std::vector<LanguageConfig>& Languages() const { return RemoteConfig().Languages; }
  const std::vector<RoleConfig>& Roles() const { return RemoteConfig().Roles; }

  // Clamped into the roles: below the first gives the first, past the end
  // the last; none only when there are no roles.
  const RoleConfig* GetRoleByIndex(std::int32_t index) const;
  bool HasNextRole(std::int32_t roleIndex) const { return roleIndex < static_cast<std::int32_t>(Roles().size()) - 1; }
  bool HasPreviousRole(std::int32_t roleIndex) const { return roleIndex > 0; }
  bool CanRoleBanOther(std::int32_t roleIndex, std::int32_t otherRoleIndex) const;
  bool CanRoleDemoteOther(std::int32_t roleIndex, std::int32_t otherRoleIndex) const {
    return CanRoleBanOther(roleIndex, otherRoleIndex);
  }
  // Below the highest role, only members at least two roles lower.
  bool CanRolePromoteOther(std::int32_t roleIndex, std::int32_t otherRoleIndex) const;
  bool CanRoleApproveNewMembers(std::int32_t roleIndex) const { return roleIndex > 0; }

 private:
  bool IsHighestRole(std::int32_t roleIndex) const {
    return !Roles().empty() && roleIndex == static_cast<std::int32_t>(Roles().size()) - 1;
  }
};

struct ClanWarsLeagueConfig {
  std::string Name;
  std::int32_t Level = 0;
  // A fraction of the match's gain.
  float Bonus = 0.0f;
};

struct ClanWarsEligibility {
  std::int32_t MinActiveMembers = 0;
  std::int32_t MembersLastLoginDays = 0;
};

struct ClanWarsConfig {
  ConfigDictionary<ClanWarsLeagueConfig> Leagues{};
  std::int32_t MinutesBeforeToShowCountdown = 0;
  std::int32_t CacheTimeInSeconds = 0;
  ClanWarsEligibility Eligibility{};
  std::int32_t Penalty = 0;
  // Whole hours before a war's end at which the reminder fires.
  std::int32_t NotificationHoursBeforeEnd = 3;
};
void from_json(const OrderedJson& j, ClanWarsConfig& c);

class ClanWarsData : public RemoteConfigurableData<ClanWarsConfig> {
 public:
  static constexpr const char* LeagueBronze = "bronze";
  explicit ClanWarsData(std::string configKey = "ClanWars", ClanWarsConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), std::move(authored)) {}
  const ConfigDictionary<ClanWarsLeagueConfig>& Leagues() const { return RemoteConfig().Leagues; }
  std::int32_t MinutesBeforeToShowCountdown() const { return RemoteConfig().MinutesBeforeToShowCountdown; }
  std::int32_t CacheTimeInSeconds() const { return RemoteConfig().CacheTimeInSeconds; }
  const ClanWarsEligibility& Eligibility() const { return RemoteConfig().Eligibility; }
  std::int32_t Penalty() const { return RemoteConfig().Penalty; }
  std::int32_t NotificationHoursBeforeEnd() const { return RemoteConfig().NotificationHoursBeforeEnd; }
  // The league's bonus ("bronze" for an empty name); 0 without an entry.
  float GetClanLeagueBonus(std::string_view league) const;
};

struct EnergyConfig {
  std::int32_t MaxCharges = 0;
  std::int32_t ChargesPerMatch = 0;
  // Seconds one free fuel charge takes.
  std::int32_t FreeRechargeDurationSeconds = 3600;
  // The direct purchase of a full refill.
  std::string RefillPurchaseId{};
};
void from_json(const OrderedJson& j, EnergyConfig& c);

class EnergyData : public RemoteConfigurableData<EnergyConfig> {
 public:
  explicit EnergyData(std::string configKey = "Energy", EnergyConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), std::move(authored)) {}
  std::int32_t MaxCharges() const { return RemoteConfig().MaxCharges; }
  std::int32_t ChargesPerMatch() const { return RemoteConfig().ChargesPerMatch; }
  const std::string& RefillPurchaseId() const { return RemoteConfig().RefillPurchaseId; }
  TimeSpan FreeRechargeDuration() const {
    return TimeSpan::FromSeconds(static_cast<double>(RemoteConfig().FreeRechargeDurationSeconds));
  }
};

}  // namespace cv
