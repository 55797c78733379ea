/*
 * Decides on each tick, from the cached war state alone, whether to ask the backend for the war or
 * its history, and writes the answers back into the war cache. Creating or finishing a war stores
 * no new state: it marks the cache stale, and a later tick does the fetching. Two flags, one for
 * the war and one for the history, keep ticks from piling up requests while an answer is pending.
 * Claimed rewards bypass the war cache and go to the reward applier.
 */
#include "metagame/requestors/metagame_clan_wars_requestor.h"

#include "shell/log/logger.h"
#include "base.pb.h"
#include "clan_war_info.pb.h"
#include "create_clan_war.pb.h"
#include "metagame/cache/metagame_clan_cache.h"
#include "metagame/cache/metagame_clan_wars_cache.h"
#include "metagame/client/backend_routes.h"
#include "metagame/requestors/metagame_reward_applier.h"

namespace cv {

MetagameClanWarsRequestor::MetagameClanWarsRequestor(std::shared_ptr<IMetagameClient> client, TickSystem* tickSystem,
                                                     std::shared_ptr<MetagameClanWarsCache> clanWars,
                                                     std::shared_ptr<MetagameClanCache> clan,
                                                     std::shared_ptr<MetagameRewardApplier> rewardApplier)
    : MetagameTickRequestor(std::move(client), tickSystem),
      clanWars_(std::move(clanWars)),
      clan_(std::move(clan)),
      rewardApplier_(std::move(rewardApplier)) {}

// At most one of the three war branches runs. Staleness comes first, so a stale war past its end
// is fetched rather than moved on locally. The history check is independent and may send in the
// same tick.
void MetagameClanWarsRequestor::OnTick() {
  const ClanWarStatus status = clanWars_->Status();
  if (clanWars_->IsInvalidated()) {
    GetInfo({}, {});
  } else if (NextEventDue()) {
    GetInfo({}, {});
  } else if (status == ClanWarStatus::Ongoing && clanWars_->TimeLeft() == TimeSpan::Zero()) {
    clanWars_->SetProcessing();
  }
  // GetHistory sets this flag but does not test it, so this check is what keeps ticks from
  // repeating a pending request.
  if (clanWars_->IsHistoryInvalidated() && !historyOutstanding_) GetHistory({}, {});
}

// An event already in the past counts as due too, so an answer with a past date is fetched again
// on the next tick until a later date arrives. Ongoing and Processing wars never count as due
// here.
bool MetagameClanWarsRequestor::NextEventDue() const {
  const ClanWarStatus status = clanWars_->Status();
  return (status == ClanWarStatus::None || status == ClanWarStatus::Waiting) &&
         clanWars_->NextEventTimeLeft() == TimeSpan::Zero();
}

// When a guard stops the call, neither callback runs, so a caller must not wait for one.
void MetagameClanWarsRequestor::GetInfo(RequestorSuccess success, RequestorFailure failure) {
  if (lockGetInfo_ || !clan_->HasClan() || !Client()) return;
  // Set only after the guards: a call that sends nothing has no answer to release the lock, and
  // later fetches would be blocked.
  lockGetInfo_ = true;
  SendHandlingErrors<protos::ClanWarInfo>(
      BackendRoutes::ClanWarsGetInfo, protos::Response(),
      [this, success = std::move(success)](protos::ClanWarInfo info) {
        clanWars_->UpdateCache(info);
        Succeed(success);
        // Released after the callback, so a GetInfo made from inside the callback is dropped. The
        // history flag below is cleared before its callback instead.
        lockGetInfo_ = false;
      },
      [this, failure = std::move(failure)](const MetagameError& error) {
        Fail(failure, error);
        lockGetInfo_ = false;
      });
}

void MetagameClanWarsRequestor::GetHistory(RequestorSuccess success, RequestorFailure failure) {
  if (!clan_->HasClan() || !Client()) return;
  historyOutstanding_ = true;
  protos::GetClanWarsHistoryArgs request;
  request.set_clanid(clan_->ClanId());
  SendHandlingErrors<protos::ClanWarsHistory>(
      BackendRoutes::ClanWarsGetHistory, request,
      [this, success = std::move(success)](protos::ClanWarsHistory history) {
        historyOutstanding_ = false;
        clanWars_->UpdateHistoryCache(history);
        Succeed(success);
      },
      [this, failure = std::move(failure)](const MetagameError& error) {
        // Cleared on failure as well, while the history stays marked stale, so the next tick asks
        // again.
        historyOutstanding_ = false;
        Fail(failure, error);
      });
}

void MetagameClanWarsRequestor::ClaimRewards(std::function<void(const protos::ClanWarRewards&)> success,
                                             RequestorFailure failure) {
  if (!clan_->HasClan()) return;
  protos::GetClanWarsHistoryArgs request;
  request.set_clanid(clan_->ClanId());
  Send<protos::ClanWarRewards>(
      BackendRoutes::ClanWarsClaimRewards, request,
      [this, success = std::move(success)](protos::ClanWarRewards rewards) {
        // Each lootbox is booked as a reward of its own before the callback runs, so the callback
        // already sees the new balances.
        for (const protos::ClanWarLootbox& lootbox : rewards.lootboxes())
          rewardApplier_->ApplyReward(Reward::BuildReward(lootbox.rewards()));
        if (success) success(rewards);
      },
      std::move(failure));
}

void MetagameClanWarsRequestor::CreateClanWar(std::int32_t startHour, std::int32_t startMinute,
                                              std::int32_t duration, RequestorSuccess success,
                                              MessageFailure failure) {
  protos::CreateClanWarArgs request;
  request.set_clanid(clan_->ClanId());
  request.set_starthour(startHour);
  request.set_startminute(startMinute);
  request.set_duration(duration);
  SendHandlingErrors<protos::Response>(
      BackendRoutes::ClanWarsCreateClanWar, request,
      [this, success = std::move(success)](protos::Response) {
        // Marked stale before the callback, so code run from there does not take the old war for
        // current.
        clanWars_->Invalidate();
        Succeed(success);
      },
      [failure = std::move(failure)](const MetagameError& error) {
        Logger::Error("Failed to create clan war: {0} / {1}", error.Code.value_or(""), error.Msg.value_or(""));
        // The caller gets only the message, empty when the error has none; the code goes to the
        // log alone.
        if (failure) failure(error.Msg.value_or(""));
      });
}

void MetagameClanWarsRequestor::FinishClanWar(RequestorSuccess success, MessageFailure failure) {
  protos::GetClanWarsHistoryArgs request;
  request.set_clanid(clan_->ClanId());
  SendHandlingErrors<protos::Response>(
      BackendRoutes::ClanWarsFinishClanWar, request,
      [this, success = std::move(success)](protos::Response) {
        clanWars_->Invalidate();
        // Finishing affects the history too, so both are refetched, whereas creating a war marks
        // only the war itself.
        clanWars_->InvalidateHistory();
        Succeed(success);
      },
      [failure = std::move(failure)](const MetagameError& error) {
        Logger::Error("Failed to finish clan war: {0} / {1}", error.Code.value_or(""), error.Msg.value_or(""));
        if (failure) failure(error.Msg.value_or(""));
      });
}

}  // namespace cv
