#pragma once
// Keeps the player's clan's war fresh on the tick and claims what a
// finished war awarded. The tick asks for the war when the cache is stale or
// its next event is due, turns an ongoing war past its end to Processing
// locally, and fetches the history when it is marked stale. Without a clan
// nothing is ever sent. A failed fetch is asked again on a later tick, with
// no pause beyond the tick rate; one of each is outstanding at a time.
#include <functional>
#include <memory>
#include <string>

#include "metagame/requestors/metagame_requestor.h"

namespace cv {

class MetagameClanCache;
class MetagameClanWarsCache;
class MetagameRewardApplier;

class MetagameClanWarsRequestor final : public IMetagameClanWarsRequestor, public MetagameTickRequestor {
 public:
  using MessageFailure = std::function<void(const std::string& message)>;

  MetagameClanWarsRequestor(std::shared_ptr<IMetagameClient> client, TickSystem* tickSystem,
                            std::shared_ptr<MetagameClanWarsCache> clanWars, std::shared_ptr<MetagameClanCache> clan,
                            std::shared_ptr<MetagameRewardApplier> rewardApplier);

  // Silent while another is outstanding.
  void GetInfo(RequestorSuccess success, RequestorFailure failure) override;
  void GetHistory(RequestorSuccess success, RequestorFailure failure) override;
  void ClaimRewards(std::function<void(const protos::ClanWarRewards&)> success, RequestorFailure failure) override;
  // No screen starts or ends a war; the failure receives the backend's message.
  void CreateClanWar(std::int32_t startHour, std::int32_t startMinute, std::int32_t duration,
                     RequestorSuccess success, MessageFailure failure);
  void FinishClanWar(RequestorSuccess success, MessageFailure failure);

 protected:
  void OnTick() override;

 private:
  // The war waits for an event whose date has passed.
  bool NextEventDue() const;

  std::shared_ptr<MetagameClanWarsCache> clanWars_;
  std::shared_ptr<MetagameClanCache> clan_;
  std::shared_ptr<MetagameRewardApplier> rewardApplier_;
  bool lockGetInfo_ = false;
  bool historyOutstanding_ = false;
};

}  // namespace cv
