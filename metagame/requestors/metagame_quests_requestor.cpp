/*
 * Decides on the tick whether a quest set has to be loaded, and sends the claims of quests and of
 * the chest. Answers land in the shared quest cache, which the next tick reads to see whether a
 * list is held and when it falls due. lockGet_ and blockedUntil_ gate the loads, while pushWanted_
 * and paused_ determine the push subscription, changed in SyncProgressPush alone. A quest claim
 * books its reward before sending; a chest claim waits for the answer.
 */
#include "metagame/requestors/metagame_quests_requestor.h"

#include "app/log/logger.h"
#include "app/services/analytics.h"
#include "app/time/app_date_time.h"
#include "base.pb.h"
#include "metagame/cache/metagame_player_cache.h"
#include "metagame/cache/metagame_quests_cache.h"
#include "metagame/client/backend_routes.h"
#include "metagame/data/item_data.h"
#include "metagame/requestors/metagame_reward_applier.h"
#include "quest.pb.h"

namespace cv {

// config is kept by reference and must outlive this object; the caches and the applier are shared.
MetagameQuestsRequestor::MetagameQuestsRequestor(std::shared_ptr<IMetagameClient> client,
                                                 std::shared_ptr<MetagameQuestsCache> quests,
                                                 std::shared_ptr<MetagamePlayerCache> player,
                                                 std::shared_ptr<MetagameRewardApplier> rewardApplier,
                                                 const RemoteConfigCollection& config, TickSystem* tickSystem)
    : MetagameTickRequestor(std::move(client), tickSystem),
      quests_(std::move(quests)),
      player_(std::move(player)),
      rewardApplier_(std::move(rewardApplier)),
      config_(config) {}

void MetagameQuestsRequestor::OnTick() {
  const bool firstLoad = !player_->PlayerId().empty() && !quests_->HasQuestList();
  // Before the first set there is no refresh time: only the logged-in player loads.
  const DateTime refreshAt = quests_->RefreshesAt();
  // MinValue lies before any current time, so without the first test a cache that has no refresh
  // time would look overdue on every tick, player or not.
  const bool refreshDue = refreshAt != DateTime::MinValue() && refreshAt < AppDateTime::UtcNow();
  if (firstLoad || refreshDue) Get({}, {});
}

void MetagameQuestsRequestor::Get(RequestorSuccess success, RequestorFailure) {
  if (lockGet_ || AppDateTime::UtcNow() < blockedUntil_) return;
  if (!Client()) return;  // offline: nothing would ever clear the lock
  lockGet_ = true;
  SendHandlingErrors<protos::GetQuestsResponse>(
      BackendRoutes::QuestsGetQuests, protos::Response(),
      [this, success = std::move(success)](protos::GetQuestsResponse response) {
        quests_->UpdateCache(response);
        // Released before Succeed runs, so the success callback may itself start another load
        // unless the pause below blocks it.
        lockGet_ = false;
        retryGet_ = 0;
        blockedUntil_ = DateTime::MinValue();
        // A set that is due already (only expired quests) would be asked for
        // again on every tick: wait a growing pause instead.
        if (quests_->RefreshesAt() < AppDateTime::UtcNow()) {
          // Counted apart from retryGet_: an already due set is still a successful answer, so it
          // clears the failure count but lengthens this pause.
          staleSetBackoff_.Failed();
          blockedUntil_ = staleSetBackoff_.RetryAt();
          Logger::Get()->Warning(
              "<QuestsRequestor> The quest set is due for a refresh already ({0} in a row); waiting before the next load",
              staleSetBackoff_.Failures());
        } else {
          staleSetBackoff_.Succeeded();
        }
        SubscribeToQuestProgressRoute();
        std::vector<IAnalytics::ReceivedMission> received;
        for (const protos::Quest& quest : response.activequests())
          received.push_back({quest.questid(), quest.difficulty(), quest.targetscore()});
        AnalyticsService::Events().QuestsReceived(player_->PlayerId(), received);
        Succeed(success);
      },
      [this](const MetagameError&) {
        // Blocked for 2 s per consecutive failure; the tick loads again after.
        ++retryGet_;
        // The count is raised first, so the first failure gives 2 s and the third 6 s; no upper
        // limit applies.
        blockedUntil_ = AppDateTime::UtcNow().AddSeconds(2.0 * retryGet_);
        lockGet_ = false;
      });
}

void MetagameQuestsRequestor::SubscribeToQuestProgressRoute() {
  pushWanted_ = true;
  SyncProgressPush();
}

void MetagameQuestsRequestor::UnsubscribeFromRoutes() {
  pushWanted_ = false;
  SyncProgressPush();
}

// Acts only on a difference between the flags and the subscription. A load that finishes while
// paused finds wanted and pushHeld_ both false and does nothing; the resume then makes wanted true
// and subscribes. Without the comparison a second load would register a second handler.
void MetagameQuestsRequestor::SyncProgressPush() {
  const bool wanted = pushWanted_ && !paused_;
  if (wanted == pushHeld_ || !Client()) return;
  pushHeld_ = wanted;
  if (wanted) {
    Listen<protos::PlayerQuestsProgressPushResponse>(
        BackendRoutes::QuestsQuestsProgressPush,
        [this](protos::PlayerQuestsProgressPushResponse push) { OnProgressPush(push); });
  } else {
    StopListening(BackendRoutes::QuestsQuestsProgressPush);
  }
}

void MetagameQuestsRequestor::OnProgressPush(const protos::PlayerQuestsProgressPushResponse& push) {
  quests_->UpdateQuestsProgress(push);
}

// pushWanted_ is left alone, so a resume restores the push only if a load had asked for it and
// UnsubscribeFromRoutes has not withdrawn it.
void MetagameQuestsRequestor::OnApplicationPause(bool pause) {
  paused_ = pause;
  SyncProgressPush();
}

// A local refusal leaves the caches as they were, while a backend error reaches failure after the
// mark and the reward have been applied, so a caller cannot read failure as "nothing happened".
void MetagameQuestsRequestor::Claim(const std::string& questId, RequestorSuccess success, RequestorFailure failure) {
  const MetagameQuest* quest = quests_->GetById(questId);
  if (!quest) {
    Logger::Error("Failed to claim quest {0}", questId);
    return Fail(failure, NotClaimable, MetagameMetadata{});
  }
  if (!quest->IsComplete()) {
    Logger::Error("Quest {0} is not complete", questId);
    return Fail(failure, NotClaimable, MetagameMetadata{});
  }
  if (quest->IsClaimed) {
    Logger::Error("Quest {0} has been claimed already", questId);
    return Fail(failure, NotClaimable, MetagameMetadata{});
  }
  // Copied before the cache is changed, so the steps below do not read through the quest pointer
  // again.
  const Reward rewards = quest->Rewards;
  // Marking before sending makes a second claim fail the check above even while the first answer
  // is still pending.
  quests_->SetQuestAsClaimed(questId);
  rewardApplier_->ApplyReward(rewards);
  AnalyticsService::Events().QuestClaimed(questId, player_->PlayerId(), rewards.ToRewardsDictionary());

  protos::ClaimQuestArgs request;
  request.set_questid(questId);
  // The claim mark and the rewards stay whatever the answer.
  SendHandlingErrors<protos::ClaimQuestResponse>(
      BackendRoutes::QuestsClaimQuest, request,
      [success = std::move(success)](protos::ClaimQuestResponse) { Succeed(success); },
      [questId, failure = std::move(failure)](const MetagameError& error) {
        Logger::Error("<QuestsRequestor> Failed to claim quest {0}: {1} / {2}", questId, error.Code.value_or(""),
                      error.Msg.value_or(""));
        Fail(failure, error);
      });
}

// Nothing is booked before the answer, because the granted rewards are known only from it.
void MetagameQuestsRequestor::ClaimQuestChest(std::function<void(const protos::Rewards&)> success,
                                              RequestorFailure failure) {
  const QuestChestData* chests = config_.QuestChest();
  // The threshold is looked up by the cached cycle count. With 30 needed, 29 points are refused
  // and 30 pass; missing chest data yields no threshold and is refused as well.
  const std::optional<std::int32_t> needed =
      chests ? chests->GetPointsToOpenByCycleCount(quests_->QuestChestCycleCount()) : std::nullopt;
  // No chest in the cycle cannot be opened either.
  if (!needed || quests_->QuestPoints() < *needed) {
    Logger::Error("Player doesn't have enough quest points to open chest");
    return Fail(failure, NotClaimable, MetagameMetadata{});
  }
  SendHandlingErrors<protos::ClaimQuestChestResponse>(
      BackendRoutes::QuestsClaimQuestChest, protos::Response(),
      [this, success = std::move(success)](protos::ClaimQuestChestResponse response) {
        quests_->UpdateQuestChest(response.playerquestchest());
        rewardApplier_->ApplyReward(Reward::BuildReward(response.rewards()));
        if (success) success(response.rewards());
      },
      [failure = std::move(failure)](const MetagameError& error) {
        Logger::Error("<QuestsRequestor> Failed to claim quest chest: {0} / {1}", error.Code.value_or(""),
                      error.Msg.value_or(""));
        Fail(failure, error);
      });
}

// Stores the answered set as Get does, but bypasses its lock and pause, leaves the push alone and
// sends no analytics event.
void MetagameQuestsRequestor::ResetQuest(RequestorSuccess success, RequestorFailure failure) {
  SendHandlingErrors<protos::GetQuestsResponse>(
      BackendRoutes::QuestsResetPlayerQuests, protos::Response(),
      [this, success = std::move(success)](protos::GetQuestsResponse response) {
        quests_->UpdateCache(response);
        Succeed(success);
      },
      [failure = std::move(failure)](const MetagameError&) { Fail(failure, NotClaimable, MetagameMetadata{}); });
}

// The cached score changes only when the backend answers with a set, not on sending.
void MetagameQuestsRequestor::SetQuestScore(const std::string& questId, std::int32_t questScore,
                                            RequestorSuccess success, RequestorFailure failure) {
  protos::SetQuestScoreArgs request;
  request.set_questid(questId);
  request.set_score(questScore);
  SendHandlingErrors<protos::GetQuestsResponse>(
      BackendRoutes::QuestsSetQuestScore, request,
      [this, success = std::move(success)](protos::GetQuestsResponse response) {
        quests_->UpdateCache(response);
        Succeed(success);
      },
      [failure = std::move(failure)](const MetagameError&) { Fail(failure, NotClaimable, MetagameMetadata{}); });
}

}  // namespace cv
