/*
 * Follows league periods on the tick and applies the backend's league answer to the player,
 * leaderboards and lootbox caches. Both the tick and direct callers end in RunGetLeagueInfo, which
 * does the booking before it hands the response on. While the tick's own request is outstanding,
 * GetLeagueInfo parks its callbacks in two queues, which OnTickAnswer or OnTickFailure then serves
 * and empties. The waiting flag and the back-off belong to the tick's request alone.
 */
#include "metagame/requestors/metagame_league_requestor.h"

#include "app/model/leagues_data.h"
#include "app/time/app_date_time.h"
#include "base.pb.h"
#include "metagame/cache/metagame_leaderboards_cache.h"
#include "metagame/cache/metagame_lootbox_cache.h"
#include "metagame/cache/metagame_player_cache.h"
#include "metagame/client/backend_routes.h"

namespace cv {

// Construction counts as the last league update, so the tick first waits for the end of the period
// that holds this moment. leagueInfoLastRequestedAt_ is initialised from lastLeagueUpdatedAt_,
// which therefore has to stay declared before it.
MetagameLeagueRequestor::MetagameLeagueRequestor(std::shared_ptr<IMetagameClient> client,
                                                 std::shared_ptr<MetagamePlayerCache> player,
                                                 std::shared_ptr<MetagameLeaderboardsCache> leaderboards,
                                                 std::shared_ptr<MetagameLootboxCache> lootboxes,
                                                 const RemoteConfigCollection& config, TickSystem* tickSystem)
    : MetagameTickRequestor(std::move(client), tickSystem),
      player_(std::move(player)),
      leaderboards_(std::move(leaderboards)),
      lootboxes_(std::move(lootboxes)),
      config_(config),
      lastLeagueUpdatedAt_(AppDateTime::UtcNow()),
      leagueInfoLastRequestedAt_(lastLeagueUpdatedAt_) {}

void MetagameLeagueRequestor::OnTick() {
  const LeaguesData* leagues = config_.leaguesData.Get();
  if (!leagues || !leagues->Fetched()) return;
  const DateTime periodEnd = leagues->GetPeriodForTimestamp(lastLeagueUpdatedAt_).second;
  if (waitingForLeagueInfoResponse_) return;
  const DateTime now = AppDateTime::UtcNow();
  // Both comparisons are strict: with a back-off of 1 s and a request sent at second 10, a tick at
  // second 11 still waits and one at 11.5 asks.
  if (leagueInfoLastRequestedAt_ + backoff_ < now && periodEnd < now) {
    // Set before sending, so calls to GetLeagueInfo from here on join the queues.
    waitingForLeagueInfoResponse_ = true;
    RunGetLeagueInfo([this](protos::GetLeagueInfoResponse response) { OnTickAnswer(response); },
                     [this](const std::string& code, const MetagameMetadata& metadata) { OnTickFailure(code, metadata); });
  }
}

void MetagameLeagueRequestor::OnTickAnswer(const protos::GetLeagueInfoResponse& response) {
  for (const RequestorSuccess& success : leagueInfoSuccessQueue_) Succeed(success);
  // Answers without a result step the pause through 0, 1, 2 seconds and so on. The waiting callers
  // were told of success either way, since the request itself was answered.
  backoff_ = response.has_result() ? TimeSpan::Zero() : backoff_ + linearBackoff_;
  waitingForLeagueInfoResponse_ = false;
  leagueInfoSuccessQueue_.clear();
  leagueInfoFailureQueue_.clear();
}

void MetagameLeagueRequestor::OnTickFailure(const std::string& code, const MetagameMetadata& metadata) {
  for (const RequestorFailure& failure : leagueInfoFailureQueue_) Fail(failure, code, metadata);
  backoff_ = backoff_ + linearBackoff_;
  waitingForLeagueInfoResponse_ = false;
  leagueInfoSuccessQueue_.clear();
  leagueInfoFailureQueue_.clear();
}

void MetagameLeagueRequestor::GetLeagueInfo(RequestorSuccess success, RequestorFailure failure) {
  // A direct request does not set the waiting flag, so a tick or another direct call may send its
  // own beside it.
  if (!waitingForLeagueInfoResponse_) {
    RunGetLeagueInfo([success](protos::GetLeagueInfoResponse) { Succeed(success); }, std::move(failure));
    return;
  }
  if (success) leagueInfoSuccessQueue_.push_back(std::move(success));
  if (failure) leagueInfoFailureQueue_.push_back(std::move(failure));
}

void MetagameLeagueRequestor::RunGetLeagueInfo(LeagueInfoSuccess success, RequestorFailure failure) {
  Send<protos::GetLeagueInfoResponse>(
      BackendRoutes::LeaguesGetLeagueInfo, protos::Response(),
      [this, success](protos::GetLeagueInfoResponse response) {
        player_->UpdateLeagueInfo(response);
        if (response.has_result()) {
          leaderboards_->InvalidateLeaderboard(LeaderboardType::League);
          // Moving this date forward is what ends the tick's asking: the period end is looked up
          // from it. Without a result it stays in the ended period and the tick tries again after
          // the back-off.
          lastLeagueUpdatedAt_ = AppDateTime::UtcNow();
          if (response.result().has_rewards()) ApplyLeaguePromotionRewards(response.result().rewards());
        }
        Succeed(success, std::move(response));
      },
      std::move(failure));
  // Stamped at the send, for direct calls too, so the back-off runs from the latest request and
  // not from its answer.
  leagueInfoLastRequestedAt_ = AppDateTime::UtcNow();
}

void MetagameLeagueRequestor::ApplyLeaguePromotionRewards(const protos::LeaguePromotionRewards& rewards) {
  if (rewards.has_lootbox())
    if (auto lootbox = MetagameLootboxCache::FromMessage(rewards.lootbox())) lootboxes_->TryAddLootbox(*lootbox);
  // The backend books the promotion's hard currency and consumables itself.
  if (rewards.has_rewards() && rewards.rewards().soft() > 0) player_->AddSoftCurrency(rewards.rewards().soft());
}

}  // namespace cv
