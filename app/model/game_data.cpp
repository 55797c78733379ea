/*
 * Answers questions about the configured ranks, clan roles and clan war leagues, and defines the
 * JSON readers that fill their configs. Lookups go through RemoteConfig() on each call instead of
 * keeping an index of their own. The pointers they return refer to entries inside that config, so
 * callers own nothing and must not outlive it with them. Rank searches rely on the order of the
 * ladder, and the role rules compare positions in the role list.
 */
#include "app/model/game_data.h"

#include <algorithm>

#include "shell/text/localization.h"
#include "platform/text/format.h"

namespace cv {

namespace {

// Strips only these four ASCII blanks, so the bytes of multi-byte UTF-8 characters stay whole.
// Text made of blanks alone is emptied by the first loop.
std::string Trim(std::string text) {
  const auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::size_t first = 0;
  while (first < text.size() && blank(static_cast<unsigned char>(text[first]))) ++first;
  return text.substr(first);
}

}  // namespace

std::string Rank::NameDisplay() const {
  // For grade 1 a text like "Captain {0}" would end in a space, which Trim removes; grade 2 gives
  // "Captain 2".
  const std::string grade = GradeNumber <= 1 ? std::string() : std::to_string(GradeNumber);
  const FormatArg args[] = {FormatArg(grade)};
  return Trim(LocalizationService::Localize("rankName_" + Abbreviation, LocalizationPreprocess::None, args));
}

std::string Rank::AbbreviationDisplay() const {
  // Unlike NameDisplay, this shows a grade of 1 as well.
  return Format("{0} ({1})", AbbreviationDisplayNoGrade(), static_cast<std::int32_t>(GradeNumber));
}

std::string Rank::AbbreviationDisplayNoGrade() const {
  return LocalizationService::Localize("rankAbbreviation_" + Abbreviation);
}

SpritePtr Rank::Sprite() const {
  // The emblem is kept in the mutable member after the first hit; an empty result is looked up
  // again on the next call.
  if (!sprite) sprite = SpriteRegistry::Find("Ranks/" + Abbreviation);
  return sprite;
}

// sprite is not among the fields read, so it has no JSON key.
CV_JSON_READ_FIELDS(Rank, Id, Name, Abbreviation, GradeNumber, XpNeeded, Major, HardCurrencyReward, SoftCurrencyReward,
                    TierUnlock)

const Rank* RankData::GetByIndex(std::int32_t index) const {
  // InvalidIndex also ends here, which lets GetByXp pass on the result of GetIndexByXP unchecked.
  if (index < 0 || index >= static_cast<std::int32_t>(Ranks().size())) return nullptr;
  return &Ranks()[static_cast<std::size_t>(index)];
}

// Binary search over the half-open range [low, high). With thresholds 0, 100, 300 and xp 150, mid
// is 1: 150 reaches 100 but not 300, so the result is 1. With xp -5, high shrinks to 1 and then 0,
// and the result is InvalidIndex.
std::int32_t RankData::GetIndexByXP(std::int64_t xp) const {
  const auto& ranks = Ranks();
  std::int32_t low = 0;
  std::int32_t high = static_cast<std::int32_t>(ranks.size());
  while (low <= high - 1) {
    const std::int32_t mid = low + (high - low - 1) / 2;
    const auto at = [&](std::int32_t i) { return ranks[static_cast<std::size_t>(i)].XpNeeded; };
    if (xp < at(mid)) {
      // The test for the last rank must come first, as at(mid + 1) would read past the end there.
      high = mid;
    } else if (mid == static_cast<std::int32_t>(ranks.size()) - 1 || xp < at(mid + 1)) {
      return mid;
    } else {
      low = mid + 1;
    }
  }
  return InvalidIndex;
}

const Rank* RankData::GetNext(const Rank& rank) const {
  const auto& ranks = Ranks();
  auto it = std::find_if(ranks.begin(), ranks.end(), [&](const Rank& r) { return r.Id == rank.Id; });
  if (it == ranks.end() || std::next(it) == ranks.end()) return nullptr;
  return &*std::next(it);
}

const Rank* RankData::GetNextMajor(const Rank& rank) const {
  const auto& ranks = Ranks();
  auto it = std::find_if(ranks.begin(), ranks.end(), [&](const Rank& r) { return r.Id == rank.Id; });
  if (it == ranks.end()) return nullptr;
  // Starts after the given rank, so a major rank is not its own next major.
  auto major = std::find_if(std::next(it), ranks.end(), [](const Rank& r) { return r.Major; });
  return major == ranks.end() ? nullptr : &*major;
}

const Rank* RankData::GetPrevMajor(const Rank& rank) const {
  const Rank* found = nullptr;
  for (const Rank& r : Ranks()) {
    // Tested before the stop, so a major rank yields itself: with majors at 0 and 3, rank 2 gives
    // 0 and rank 3 gives 3.
    if (r.Major) found = &r;
    if (&r == &rank) break;
  }
  return found;
}

std::int32_t RankData::GetTierUnlockedByRank(const Rank& rank) const {
  std::int32_t tier = 1;
  for (const Rank& r : Ranks()) {
    // A running maximum, because ranks that unlock nothing hold 0: unlocks of 1, 0, 2, 0 give 2 at
    // the fourth rank.
    tier = std::max(tier, r.TierUnlock);
    if (&r == &rank) break;
  }
  return tier;
}

const Rank* RankData::GetRankThatUnlocksTier(std::int32_t tier) const {
  for (const Rank& r : Ranks())
    if (r.TierUnlock == tier) return &r;
  return nullptr;
}

CV_JSON_READ_FIELDS(RatingConfig, firstDisplayBattleAmount, maxDisplayAmount, battleAmountIncrement)
CV_JSON_READ_FIELDS(CreateClanConfig, MinRankIndex)
CV_JSON_READ_FIELDS(JoinClanConfig, MinRankIndex)
CV_JSON_READ_FIELDS(PrivacyConfig, Name, Key, Index)
CV_JSON_READ_FIELDS(LanguageConfig, Name, Key, Value)
CV_JSON_READ_FIELDS(RoleConfig, Name, Key, Index)
CV_JSON_READ_FIELDS(ClanConfig, CreateClan, JoinClan, MaxMembers, PrivacyFilters, Languages, Roles)

const RoleConfig* ClanData::GetRoleByIndex(std::int32_t index) const {
  const auto& roles = Roles();
  // Without this, last would be -1 and std::clamp would get a lower bound above its upper one,
  // which is undefined.
  if (roles.empty()) return nullptr;
  const std::int32_t last = static_cast<std::int32_t>(roles.size()) - 1;
  return &roles[static_cast<std::size_t>(std::clamp(index, 0, last))];
}

bool ClanData::CanRoleBanOther(std::int32_t roleIndex, std::int32_t otherRoleIndex) const {
  // With four roles, role 2 can ban 0 and 1 but not another 2, role 1 can ban nobody, and role 3
  // can ban anyone.
  return IsHighestRole(roleIndex) || (roleIndex >= viceCommanderRoleIndex && roleIndex > otherRoleIndex);
}

bool ClanData::CanRolePromoteOther(std::int32_t roleIndex, std::int32_t otherRoleIndex) const {
  // The gap of two keeps a member raised by one role below the promoter: role 2 may promote 0, but
  // not 1.
  return IsHighestRole(roleIndex) || (roleIndex >= viceCommanderRoleIndex && roleIndex - otherRoleIndex > 1);
}

CV_JSON_READ_FIELDS(ClanWarsLeagueConfig, Name, Level, Bonus)
CV_JSON_READ_FIELDS(ClanWarsEligibility, MinActiveMembers, MembersLastLoginDays)
CV_JSON_READ_FIELDS(ClanWarsConfig, Leagues, MinutesBeforeToShowCountdown, CacheTimeInSeconds, Eligibility, Penalty,
                    NotificationHoursBeforeEnd)

float ClanWarsData::GetClanLeagueBonus(std::string_view league) const {
  // Only an empty name falls back to bronze; an unknown one finds no entry and earns no bonus.
  const ClanWarsLeagueConfig* entry = Leagues().Find(league.empty() ? std::string_view(LeagueBronze) : league);
  return entry ? entry->Bonus : 0.0f;
}

CV_JSON_READ_FIELDS(EnergyConfig, MaxCharges, ChargesPerMatch, FreeRechargeDurationSeconds, RefillPurchaseId)

}  // namespace cv
