#pragma once
// Notices on the metagame tick that the league period has ended and asks
// the backend for the result until an answer carries one; books the new
// league and its promotion rewards and marks the league leaderboard stale.
//
//   idle --(period of lastLeagueUpdatedAt over, pause over)--> waiting
//   waiting --(answer with a result)--> idle, pause 0, next period
//   waiting --(answer without one, or an error)--> idle, pause + 1 s
// Not a pausable requestor: it holds no push routes.
#include <functional>
#include <memory>
#include <vector>

#include "get_league_info.pb.h"
#include "metagame/requestors/metagame_requestor.h"
#include "platform/text/date_time.h"
#include "platform/text/time_span.h"

namespace cv {

class MetagameLeaderboardsCache;
class MetagameLootboxCache;
class MetagamePlayerCache;
class RemoteConfigCollection;

class MetagameLeagueRequestor final : public IMetagameLeagueRequestor, public MetagameTickRequestor {
 public:
  using LeagueInfoSuccess = std::function<void(protos::GetLeagueInfoResponse)>;

  MetagameLeagueRequestor(std::shared_ptr<IMetagameClient> client, std::shared_ptr<MetagamePlayerCache> player,
                          std::shared_ptr<MetagameLeaderboardsCache> leaderboards,
                          std::shared_ptr<MetagameLootboxCache> lootboxes, const RemoteConfigCollection& config,
                          TickSystem* tickSystem);

  // Asks at once unless the tick's request is outstanding; then waits for it.
  void GetLeagueInfo(RequestorSuccess success, RequestorFailure failure) override;
  void RunGetLeagueInfo(LeagueInfoSuccess success, RequestorFailure failure);
  // The lootbox unless the inventory is full, and the soft currency when
  // there is some; hard currency and consumables are not booked here.
  void ApplyLeaguePromotionRewards(const protos::LeaguePromotionRewards& rewards);

  TimeSpan Backoff() const { return backoff_; }
  DateTime LastLeagueUpdatedAt() const { return lastLeagueUpdatedAt_; }

 protected:
  void OnTick() override;

 private:
  void OnTickAnswer(const protos::GetLeagueInfoResponse& response);
  void OnTickFailure(const std::string& code, const MetagameMetadata& metadata);

  std::shared_ptr<MetagamePlayerCache> player_;
  std::shared_ptr<MetagameLeaderboardsCache> leaderboards_;
  std::shared_ptr<MetagameLootboxCache> lootboxes_;
  const RemoteConfigCollection& config_;

  TimeSpan backoff_ = TimeSpan::Zero();
  const TimeSpan linearBackoff_ = TimeSpan::FromSeconds(1);
  std::vector<RequestorSuccess> leagueInfoSuccessQueue_;
  std::vector<RequestorFailure> leagueInfoFailureQueue_;
  DateTime lastLeagueUpdatedAt_;
  DateTime leagueInfoLastRequestedAt_;
  bool waitingForLeagueInfoResponse_ = false;
};

}  // namespace cv
