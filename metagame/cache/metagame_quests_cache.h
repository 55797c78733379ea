#pragma once
// The player's daily quests, when the set must be fetched again, the quest
// points and the place in the chest cycle. Filled by the quests requestor
// and the progress push, never at login.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/config/remote_config.h"
#include "app/model/metagame_caches.h"
#include "quest.pb.h"

namespace cv {

class MetagameQuestsCache final : public IMetagameQuestsCache {
 public:
  explicit MetagameQuestsCache(const RemoteConfigCollection& config) : config_(config) {}

  static MetagameQuest FromMessage(const protos::Quest& message);

  // Replaces the quests, the expired-unclaimed first; the set is fetched
  // again at the latest expiry, or in a minute when the answer holds none.
  void UpdateCache(const protos::GetQuestsResponse& response);
  // Held quests take the pushed scores; unknown ids are ignored. Notifies once.
  void UpdateQuestsProgress(const protos::PlayerQuestsProgressPushResponse& push);
  void UpdateQuestChest(const protos::PlayerQuestChest& chest);
  // Marks the quest claimed, raises OnQuestClaimed, adds its difficulty's
  // points; an id not held changes and posts nothing.
  void SetQuestAsClaimed(const std::string& questId);
  // Spends the points of the current chest and moves on in the cycle.
  void OpenNextQuestChest();
  void UpdateQuestPoints(std::int32_t pointsDelta);
  // False until the first quest set has arrived.
  bool HasQuestList() const { return hasQuestList_; }

  const std::vector<MetagameQuest>& quests() const override { return quests_; }
  DateTime RefreshesAt() const override { return nextRefreshAt_; }
  std::int32_t QuestPoints() const override { return questPoints_; }
  std::int32_t QuestChestCycleCount() const override { return questChestCycleCount_; }
  // False while the chest cycle names no chest.
  bool CanOpenQuestChest() const override;

 private:
  std::int32_t PointsToOpen() const;

  const RemoteConfigCollection& config_;
  std::vector<MetagameQuest> quests_;
  bool hasQuestList_ = false;
  DateTime nextRefreshAt_;
  std::int32_t questPoints_ = 0;
  std::int32_t questChestCycleCount_ = 0;
};

}  // namespace cv
