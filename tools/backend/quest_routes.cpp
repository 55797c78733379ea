// The daily quests: one of each template of the data set a UTC day, advanced
// by the results "endMatch" books, claimed once for the rewards of their
// difficulty and the chest's points; the chest opens along its cycle.
// A new account also holds the tutorial quest ("PlayPracticeMatches"): it
// counts the guided first run's practice matches, which the device flies
// alone and tells of only in its onboarding record, and it is carried from
// day to day until claimed, so that a guide spread over days still ends on it.
#include <algorithm>

#include "shell/log/logger.h"
#include "metagame/client/backend_routes.h"
#include "tools/backend/game_backend.h"

namespace cv {

namespace {

// Seconds in a UTC day. Expiry times and the day numbers in quest ids are both built from it.
constexpr std::int64_t kQuestDay = 24 * 60 * 60;

// Midnight UTC at or before now. The second modulo keeps the remainder non-negative for times
// before 1970: 90000 gives 86400, and -1 gives -86400 rather than 0.
std::int64_t QuestDayStart(std::int64_t now) { return now - ((now % kQuestDay) + kQuestDay) % kQuestDay; }

// What a booked result tells of a template: only wins are in a match's results.
std::int32_t ProgressOf(const std::string& templateId, bool won) { return templateId == "win_matches" && won ? 1 : 0; }

// Both the key looked up in the data set and the start of the quest's id, so a change here also
// stops stored tutorial quests from being recognised.
constexpr const char* kTutorialQuestTemplate = "PlayPracticeMatches";
// The onboarding steps that complete as the guided first run's practice matches begin.
constexpr const char* kPracticeMatchSteps[] = {"FirstBattleStep", "SecondBattleStep"};

bool IsTutorialQuest(const PlayerQuest& quest) { return quest.templateId == kTutorialQuestTemplate; }

// A quest of the template with its goal (at least 1) and difficulty ("easy" by default), unstarted.
PlayerQuest QuestOfTemplate(const std::string& templateId, const QuestTemplate& quest, std::string questId,
                            std::int64_t expiresAt) {
  PlayerQuest made;
  made.templateId = templateId;
  made.questId = std::move(questId);
  const std::string* goal = quest.metadata.Find("goal");
  // atoi gives 0 for text that is no number, so a goal of "0" or "abc" becomes 1. A target below 1
  // would make the quest finished before anything is played.
  made.target = goal ? std::max(std::atoi(goal->c_str()), 1) : 1;
  const std::string* difficulty = quest.metadata.Find("difficulty");
  made.difficulty = difficulty ? *difficulty : "easy";
  made.expiresAt = expiresAt;
  return made;
}

}  // namespace

// Routes without arguments take the raw request through On; those with an argument message go
// through Serve, which hands the handler its typed form.
void GameBackend::ServeQuests() {
  server_->On(BackendRoutes::QuestsGetQuests, [this](const FrameworkRequest& r) { return GetQuests(r); });
  Serve<protos::ClaimQuestArgs>(BackendRoutes::QuestsClaimQuest, &GameBackend::ClaimQuest);
  server_->On(BackendRoutes::QuestsClaimQuestChest, [this](const FrameworkRequest& r) { return ClaimQuestChest(r); });
  server_->On(BackendRoutes::QuestsResetPlayerQuests, [this](const FrameworkRequest& r) { return ResetPlayerQuests(r); });
  Serve<protos::SetQuestScoreArgs>(BackendRoutes::QuestsSetQuestScore, &GameBackend::SetQuestScore);
}

// Brings the record's quests to the current day. The order matters: the tutorial quest is carried
// over first, or the erase below would drop it as expired and unfinished. Calling it again on the
// same day changes nothing once the day's quests are there.
void GameBackend::RenewQuests(PlayerRecord& record, std::int64_t now) const {
  // Every daily quest of one UTC day gets exactly this value, which is how the day's set is
  // recognised below. At now = 100000 the day starts at 86400 and expires is 172800.
  const std::int64_t expires = QuestDayStart(now) + kQuestDay;
  // The tutorial quest lives on until claimed; it expires with the day's
  // quests, so the device's refresh time stays the day's end.
  for (PlayerQuest& q : record.quests)
    if (IsTutorialQuest(q) && !q.claimed && q.expiresAt <= now) q.expiresAt = expires;
  // Gone: what expired claimed or unfinished; an expired finished one waits to be claimed.
  std::erase_if(record.quests, [&](const PlayerQuest& q) {
    // A claimed quest stays until its day ends, so a repeated claim is still answered as claimed
    // and the set is not made anew. An expired quest at 3 of 3 stays while unclaimed; one at 2 of
    // 3 goes.
    return q.expiresAt <= now && (q.claimed || q.score < q.target);
  });
  // The tutorial quest is left out of the test because it carries the same expiry; counting it
  // would leave a day without its daily quests. One daily quest is enough to stop, so a template
  // added to the data set during a day first appears on the next.
  if (std::any_of(record.quests.begin(), record.quests.end(),
                  [&](const PlayerQuest& q) { return q.expiresAt == expires && !IsTutorialQuest(q); }))
    return;
  for (const auto& [templateId, quest] : store_->quests.RemoteConfig()) {
    if (templateId == kTutorialQuestTemplate) continue;  // given once, to new accounts
    // The suffix is the day number of the expiry, so 172800 gives "win_matches-2". Distinct ids
    // let yesterday's finished quest sit beside today's of the same template; the quests table is
    // keyed by player and quest id.
    record.quests.push_back(QuestOfTemplate(templateId, quest, templateId + "-" + std::to_string(expires / kQuestDay),
                                            expires));
  }
}

protos::Quest GameBackend::QuestMessage(const std::string& playerId, const PlayerQuest& quest) const {
  protos::Quest message;
  message.set_playerid(playerId);
  message.set_questid(quest.questId);
  message.set_templateid(quest.templateId);
  message.set_score(quest.score);
  message.set_targetscore(quest.target);
  message.set_difficulty(quest.difficulty);
  message.set_claimed(quest.claimed);
  message.set_expiresat(quest.expiresAt);
  (*message.mutable_parameters())["__goal__"] = std::to_string(quest.target);
  // A difficulty without an entry sends the quest with no rewards set, just as ClaimQuest then
  // grants none.
  if (const auto it = store_->questRewards.find(quest.difficulty); it != store_->questRewards.end())
    *message.mutable_questrewards()->mutable_rewards() = it->second;
  return message;
}

// Splits the quests by expiry: one expiring exactly at now already counts as expired. Right after
// RenewQuests at the same time, the expired group holds just finished, unclaimed quests.
protos::GetQuestsResponse GameBackend::QuestsOf(const PlayerRecord& record, std::int64_t now) const {
  protos::GetQuestsResponse response;
  for (const PlayerQuest& quest : record.quests)
    *(quest.expiresAt > now ? response.add_activequests() : response.add_unclaimedexpiredquests()) =
        QuestMessage(record.id, quest);
  response.mutable_playerquestchest()->set_questpoints(record.questPoints);
  response.mutable_playerquestchest()->set_cyclecount(record.questCycle);
  return response;
}

// Books one match result and returns copies of the quests it moved, in the form PushQuestsProgress
// takes per player. It renews first, so a result booked after midnight counts for the new day's
// quests even if the device has not asked for them yet.
std::vector<PlayerQuest> GameBackend::AdvanceQuests(PlayerRecord& record, bool won, std::int64_t now) const {
  RenewQuests(record, now);
  std::vector<PlayerQuest> advanced;
  for (PlayerQuest& quest : record.quests) {
    const std::int32_t progress = ProgressOf(quest.templateId, won);
    // The tutorial quest falls out here too, since ProgressOf gives 0 for its template. Finished
    // quests are skipped so that they are not reported as advanced again.
    if (progress <= 0 || quest.expiresAt <= now || quest.score >= quest.target) continue;
    quest.score = std::min(quest.score + progress, quest.target);
    advanced.push_back(quest);
  }
  return advanced;
}

// Call it once per account. The id is made from the account's id without a day, because the quest
// outlives days, and a second call would add the same id twice, which the key of the quests table
// refuses.
void GameBackend::GiveTutorialQuest(PlayerRecord& record, std::int64_t now) const {
  const QuestTemplate* quest = store_->quests.RemoteConfig().Find(kTutorialQuestTemplate);
  // A data set without the template simply gives new accounts no tutorial quest.
  if (!quest) return;
  record.quests.push_back(QuestOfTemplate(kTutorialQuestTemplate, *quest,
                                          std::string(kTutorialQuestTemplate) + "-" + record.id,
                                          QuestDayStart(now) + kQuestDay));
}

// Recounts the practice matches from the onboarding record instead of adding one per call, so
// recording the same step twice cannot count a match twice. The returned copy is what there is to
// push; no value means nothing changed.
std::optional<PlayerQuest> GameBackend::AdvanceTutorialQuest(PlayerRecord& record) const {
  std::int32_t flown = 0;
  for (const char* step : kPracticeMatchSteps)
    if (const auto it = record.onboarding.find(step); it != record.onboarding.end() && it->second != 0) ++flown;
  for (PlayerQuest& quest : record.quests) {
    if (!IsTutorialQuest(quest) || quest.claimed) continue;
    const std::int32_t score = std::min(flown, quest.target);
    // The score only rises. With both steps recorded and a target of 2 the first call moves it to
    // 2, and the next finds 2 <= 2 and reports nothing.
    if (score <= quest.score) return std::nullopt;
    quest.score = score;
    return quest;
  }
  return std::nullopt;
}

// Takes the advanced quests by player id and sends each player's own to every connection that
// player has open; a player without a session gets no push and sees the scores on the next
// GetQuests.
void GameBackend::PushQuestsProgress(const std::map<std::string, std::vector<PlayerQuest>>& advanced) {
  if (advanced.empty()) return;
  std::vector<std::pair<std::uint64_t, std::string>> pushes;
  {
    // The lock covers the walk over sessions_ only. The messages are built as bytes here and sent
    // after it is released, so no push runs while mutex_ is held.
    std::lock_guard lock(mutex_);
    for (const auto& [connection, player] : sessions_) {
      const auto it = advanced.find(player);
      if (it == advanced.end()) continue;
      protos::PlayerQuestsProgressPushResponse push;
      for (const PlayerQuest& quest : it->second) *push.add_updatedquests() = QuestMessage(player, quest);
      pushes.emplace_back(connection, push.SerializeAsString());
    }
  }
  for (const auto& [connection, body] : pushes) server_->Push(connection, BackendRoutes::QuestsQuestsProgressPush, body);
}

// Asking for the quests goes through ChangePlayer because the first request of a day alters the
// record. The answer is filled while the record is at hand and returned by the last callback.
FrameworkReply GameBackend::GetQuests(const FrameworkRequest& request) {
  protos::GetQuestsResponse response;
  return ChangePlayer(
      request, "getQuests",
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        RenewQuests(record, Now());
        response = QuestsOf(record, Now());
        return std::nullopt;
      },
      [&](const PlayerRecord&) { return FrameworkReply::AnswerWith(response); });
}

// The checks come before the first change, so a refused claim leaves the record as it was. Expiry
// is not among them: a finished quest of an earlier day can still be claimed while RenewQuests
// keeps it.
FrameworkReply GameBackend::ClaimQuest(const FrameworkRequest& request, const protos::ClaimQuestArgs& args) {
  return ChangePlayer(
      request, "claimQuest " + QuotedForLog(args.questid()),
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        const auto quest = std::find_if(record.quests.begin(), record.quests.end(),
                                        [&](const PlayerQuest& q) { return q.questId == args.questid(); });
        if (quest == record.quests.end()) return Refusal{kNotFoundCode, "no quest " + QuotedForLog(args.questid())};
        // Claimed once: a repeat finds it claimed.
        if (quest->claimed) return Refusal{kConflictCode, "the quest " + QuotedForLog(args.questid()) + " is claimed"};
        if (quest->score < quest->target)
          return Refusal{kConflictCode, "the quest " + QuotedForLog(args.questid()) + " is at " + std::to_string(quest->score) +
                                            " of " + std::to_string(quest->target)};
        // The quest is marked rather than removed; RenewQuests drops it once it has expired.
        quest->claimed = true;
        if (const auto it = store_->questRewards.find(quest->difficulty); it != store_->questRewards.end())
          Grant(record, it->second);
        // Points are optional per difficulty, and a negative number in the configuration counts as
        // 0, so a claim cannot lower the player's points.
        if (const std::int32_t* points = store_->questChest.RemoteConfig().PointsPerQuest.Find(quest->difficulty))
          record.questPoints += std::max(*points, 0);
        return std::nullopt;
      },
      [](const PlayerRecord&) { return FrameworkReply::AnswerWith(protos::ClaimQuestResponse()); });
}

FrameworkReply GameBackend::ClaimQuestChest(const FrameworkRequest& request) {
  protos::ClaimQuestChestResponse response;
  return ChangePlayer(
      request, "claimQuestChest",
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        const QuestChestConfig& chest = store_->questChest.RemoteConfig();
        if (chest.Cycle.empty()) return Refusal{kNotFoundCode, "no quest chest"};
        // The cycle count only grows and the modulo wraps it: with four qualities in the cycle, a
        // count of 5 picks index 1.
        const std::string& quality = chest.Cycle[static_cast<std::size_t>(record.questCycle) % chest.Cycle.size()];
        const std::int32_t* needed = chest.PointsToOpen.Find(quality);
        const LootboxQualityConfig* rules = store_->lootboxes.RemoteConfig().Qualities.Find(quality);
        // Both the price and the contents must be known before any points are taken.
        if (!needed || !rules) return Refusal{kNotFoundCode, "no quest chest " + quality};
        if (record.questPoints < *needed)
          return Refusal{kConflictCode, "the chest needs " + std::to_string(*needed) + " points, " +
                                            std::to_string(record.questPoints) + " gathered"};
        // Points beyond the price carry over to the next chest: 4 gathered with 3 needed leaves 1.
        record.questPoints -= *needed;
        ++record.questCycle;
        *response.mutable_rewards() = DrawLootbox(rules->Rewards);
        Grant(record, response.rewards());
        response.mutable_playerquestchest()->set_questpoints(record.questPoints);
        response.mutable_playerquestchest()->set_cyclecount(record.questCycle);
        return std::nullopt;
      },
      [&](const PlayerRecord&) { return FrameworkReply::AnswerWith(response); });
}

FrameworkReply GameBackend::ResetPlayerQuests(const FrameworkRequest& request) {
  protos::GetQuestsResponse response;
  return ChangePlayer(
      request, "resetPlayerQuests",
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        if (!options_.cheats) return Refusal{kForbiddenCode, "quests are reset only on a backend run with --cheats"};
        // This removes the tutorial quest as well, and RenewQuests does not give it again. The
        // day's quests come back with the same ids, at score 0 and unclaimed.
        record.quests.clear();
        RenewQuests(record, Now());
        response = QuestsOf(record, Now());
        return std::nullopt;
      },
      [&](const PlayerRecord&) { return FrameworkReply::AnswerWith(response); });
}

FrameworkReply GameBackend::SetQuestScore(const FrameworkRequest& request, const protos::SetQuestScoreArgs& args) {
  protos::GetQuestsResponse response;
  return ChangePlayer(
      request, "setQuestScore " + QuotedForLog(args.questid()),
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        if (!options_.cheats) return Refusal{kForbiddenCode, "quest scores are set only on a backend run with --cheats"};
        const auto quest = std::find_if(record.quests.begin(), record.quests.end(),
                                        [&](const PlayerQuest& q) { return q.questId == args.questid(); });
        if (quest == record.quests.end()) return Refusal{kNotFoundCode, "no quest " + QuotedForLog(args.questid())};
        // A score of 9 on a target of 3 becomes 3, and -2 becomes 0. The clamp needs a target that
        // is not negative, which QuestOfTemplate ensures.
        quest->score = std::clamp(args.score(), 0, quest->target);
        response = QuestsOf(record, Now());
        return std::nullopt;
      },
      [&](const PlayerRecord&) { return FrameworkReply::AnswerWith(response); });
}

}  // namespace cv
