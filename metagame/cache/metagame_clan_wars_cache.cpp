/*
 * Copies clan war messages into one war state that holds the current war and the history of past
 * ones. A full update, a result and the local status steps each overwrite only their own fields,
 * so the history and the last known reward level survive a new war update. Freshness is tracked
 * separately for the two: the war by the time of its last full update, the history by a flag that
 * stays cleared until invalidated. The setters that change the war state finish by notifying
 * observers.
 */
#include "metagame/cache/metagame_clan_wars_cache.h"

#include <stdexcept>

#include "shell/log/logger.h"
#include "app/time/app_date_time.h"
#include "metagame/cache/backend_time.h"
#include "metagame/cache/metagame_clan_cache.h"

namespace cv {

namespace {

constexpr const char* kClanWarsSource = "MetagameClanWarsCache";

}  // namespace

ClanWarStatus MetagameClanWarsCache::GetStatus(std::string_view text) {
  // The texts are compared by content through string_view. StatusNone needs no branch, since it
  // ends in the same None as an unknown text.
  if (text == StatusWaiting) return ClanWarStatus::Waiting;
  if (text == StatusOngoing) return ClanWarStatus::Ongoing;
  if (text == StatusProcessing) return ClanWarStatus::Processing;
  if (text == StatusVictory) return ClanWarStatus::Victory;
  if (text == StatusDefeat) return ClanWarStatus::Defeat;
  return ClanWarStatus::None;
}

MetagameClanWarsHistoryEntry MetagameClanWarsCache::FromMessage(const protos::ClanWarsHistoryEntry& message) {
  MetagameClanWarsHistoryEntry entry;
  entry.StartDate = FromBackendEpoch(message.startdate(), kClanWarsSource);
  entry.EndDate = FromBackendEpoch(message.enddate(), kClanWarsSource);
  entry.Result = GetStatus(message.result());
  entry.OpponentId = message.opponentid();
  entry.OpponentName = message.opponentname();
  entry.OpponentTag = message.opponenttag();
  entry.OpponentHonor = message.opponenthonor();
  entry.OpponentMembers = message.opponentmembers();
  // An unset badge reads as protobuf's default message, so an entry without one gets a badge with
  // default fields.
  entry.OpponentBadge = MetagameClanCache::BadgeFromMessage(message.opponentbadge());
  entry.OpponentScore = message.opponentscore();
  entry.Score = message.score();
  return entry;
}

void MetagameClanWarsCache::UpdateCache(const protos::ClanWarInfo& info) {
  war_.Status = GetStatus(info.status());
  war_.NextEventDate = FromBackendEpoch(info.nexteventdate(), kClanWarsSource);
  war_.EndDate = FromBackendEpoch(info.enddate(), kClanWarsSource);
  war_.Score = info.score();
  war_.OpponentScore = info.opponentscore();
  war_.OpponentId = info.opponentid();
  war_.OpponentName = info.opponentname();
  war_.OpponentTag = info.opponenttag();
  war_.OpponentHonor = info.opponenthonor();
  war_.OpponentMembers = info.opponentmembers();
  war_.OpponentBadge = MetagameClanCache::BadgeFromMessage(info.opponentbadge());
  war_.RewardCount = info.rewardcount();
  war_.StartingHonor = info.startinghonor();
  // The list is refilled from scratch; without the clear, each update would append the same
  // players again.
  war_.Contributions.clear();
  for (const protos::ClanWarPlayerInfo& c : info.contributions())
    war_.Contributions.push_back({c.id(), c.clanid(), c.name(), c.score()});
  SetRewardLevel(info.rewardlevel());
  // Only this full update restarts the cache time. A result or a status step leaves the age of the
  // war as it was.
  refreshedAt_ = AppDateTime::UtcNow();
  NotifyObservers();
}

void MetagameClanWarsCache::UpdateHistoryCache(const protos::ClanWarsHistory& history) {
  war_.HistoryEntries.clear();
  for (const protos::ClanWarsHistoryEntry& message : history.entries())
    war_.HistoryEntries.push_back(FromMessage(message));
  isHistoryInvalidated_ = false;
  NotifyObservers();
}

void MetagameClanWarsCache::UpdateWarResult(const protos::ClanWarResultResponse& result) {
  war_.Status = GetStatus(result.result());
  war_.Score = result.score();
  war_.OpponentScore = result.opponentscore();
  war_.RewardCount = result.rewardcount();
  SetRewardLevel(result.rewardlevel());
  NotifyObservers();
}

void MetagameClanWarsCache::SetProcessing() {
  war_.Status = ClanWarStatus::Processing;
  NotifyObservers();
}

void MetagameClanWarsCache::SetClaimed() {
  war_.Status = ClanWarStatus::None;
  NotifyObservers();
}

bool MetagameClanWarsCache::IsInvalidated() const {
  const ClanWarsData* data = configCollection_.ClanWars();
  const std::int64_t cacheTicks = (data ? data->CacheTimeInSeconds() : 0) * TimeSpan::TicksPerSecond;
  // Strictly greater, so with 30 seconds configured the war is fresh at exactly 30 and stale just
  // after. Without config data the limit is 0, and it turns stale as soon as the clock moves.
  return (AppDateTime::UtcNow() - refreshedAt_).Ticks() > cacheTicks;
}

void MetagameClanWarsCache::SetRewardLevel(const std::string& rewardLevel) {
  if (rewardLevel.empty()) return;
  try {
    // If FromString throws, the assignment never happens and the old pointer stays. The pointer is
    // kept beyond this call, so it relies on FromString returning a long-lived object.
    war_.RewardLevel = &LootboxQuality::FromString(rewardLevel);
  } catch (const std::invalid_argument& e) {
    // One bad field of the war must not drop the rest of it.
    Logger::Error("[MetagameClanWarsCache] {0}; the reward level stays", e.what());
  }
}

}  // namespace cv
