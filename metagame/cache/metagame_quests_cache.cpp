/*
 * Holds the quest list with its refresh time, and beside it the quest points and chest cycle count
 * that decide whether a chest opens. A full answer replaces everything, a progress push touches
 * only scores, and claims and chest openings adjust the points locally. Chest costs are looked up
 * in the configuration by cycle count at each call, so none is stored.
 */
#include "metagame/cache/metagame_quests_cache.h"

#include <algorithm>

#include "app/time/app_date_time.h"
#include "metagame/cache/backend_time.h"
#include "metagame/data/item_data.h"

namespace cv {

MetagameQuest MetagameQuestsCache::FromMessage(const protos::Quest& message) {
  MetagameQuest quest;
  quest.Id = message.questid();
  quest.TemplateId = message.templateid();
  quest.Score = message.score();
  quest.TargetScore = message.targetscore();
  quest.Difficulty = message.difficulty();
  quest.IsClaimed = message.claimed();
  quest.ExpiresAt = FromBackendEpoch(message.expiresat(), "MetagameQuestsCache");
  quest.Rewards = Reward::BuildReward(message.questrewards().rewards());
  quest.Parameters.insert(message.parameters().begin(), message.parameters().end());
  return quest;
}

void MetagameQuestsCache::UpdateCache(const protos::GetQuestsResponse& response) {
  quests_.clear();
  for (const protos::Quest& message : response.unclaimedexpiredquests()) quests_.push_back(FromMessage(message));
  for (const protos::Quest& message : response.activequests()) quests_.push_back(FromMessage(message));
  hasQuestList_ = true;
  if (quests_.empty()) {
    // Nothing expires to ask again at: ask again soon, not at every tick.
    nextRefreshAt_ = AppDateTime::UtcNow().AddMinutes(1);
  } else {
    // Starts from the new list and not from the old refresh time, which could lie later and win
    // the maximum. Expiries in 3600, 7200 and 600 seconds give 7200.
    nextRefreshAt_ = quests_.front().ExpiresAt;
    for (const MetagameQuest& quest : quests_) nextRefreshAt_ = std::max(nextRefreshAt_, quest.ExpiresAt);
  }
  questPoints_ = response.playerquestchest().questpoints();
  questChestCycleCount_ = response.playerquestchest().cyclecount();
  NotifyObservers();
}

void MetagameQuestsCache::UpdateQuestsProgress(const protos::PlayerQuestsProgressPushResponse& push) {
  for (const protos::Quest& message : push.updatedquests())
    for (MetagameQuest& quest : quests_)
      if (quest.Id == message.questid()) quest.Score = message.score();
  NotifyObservers();
}

void MetagameQuestsCache::UpdateQuestChest(const protos::PlayerQuestChest& chest) {
  questPoints_ = chest.questpoints();
  questChestCycleCount_ = chest.cyclecount();
  NotifyObservers();
}

// Listeners run before the points are added: with 25 points and a quest worth 10 they still read
// 25, and 35 follows. They must not replace the quest list, because the iterator is used again
// after the event.
void MetagameQuestsCache::SetQuestAsClaimed(const std::string& questId) {
  auto it = std::find_if(quests_.begin(), quests_.end(), [&](const MetagameQuest& q) { return q.Id == questId; });
  if (it == quests_.end()) return;
  it->IsClaimed = true;
  OnQuestClaimed.Raise();
  const QuestChestData* chest = config_.QuestChest();
  if (chest) questPoints_ += chest->GetQuestChestPointsByDifficulty(it->Difficulty);
  NotifyObservers();
}

void MetagameQuestsCache::OpenNextQuestChest() {
  // The cost has to be taken before the cycle count moves, or the next chest's price would be
  // charged. CanOpenQuestChest is not consulted here.
  questPoints_ -= PointsToOpen();
  ++questChestCycleCount_;
  NotifyObservers();
}

void MetagameQuestsCache::UpdateQuestPoints(std::int32_t pointsDelta) {
  questPoints_ += pointsDelta;
  NotifyObservers();
}

bool MetagameQuestsCache::CanOpenQuestChest() const {
  const QuestChestData* chest = config_.QuestChest();
  const auto pointsToOpen = chest ? chest->GetPointsToOpenByCycleCount(questChestCycleCount_) : std::nullopt;
  // An absent cost means no chest, which is not the same as a free one; PointsToOpen turns that
  // absence into 0, so nothing is spent.
  return pointsToOpen && questPoints_ >= *pointsToOpen;
}

std::int32_t MetagameQuestsCache::PointsToOpen() const {
  const QuestChestData* chest = config_.QuestChest();
  return chest ? chest->GetPointsToOpenByCycleCount(questChestCycleCount_).value_or(0) : 0;
}

}  // namespace cv
