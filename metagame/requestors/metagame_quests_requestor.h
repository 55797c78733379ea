#pragma once
// The daily quests: loads them on the tick while none are held or the set
// is due for a refresh, keeps them current from the progress push, and
// claims quests and the quest chest.
//
//   idle --(tick: no list with a player id, or refresh due)--> loading
//   loading --(answer)--> idle, failures 0, push held
//   loading --(error)--> blocked for 2 s x consecutive failures --> idle
//   loading --(answer already due)--> blocked for a growing pause --> idle
// The progress push is held at most once: from the first successful load,
// dropped while the application is paused.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "metagame/requestors/metagame_requestor.h"
#include "metagame/requestors/retry_backoff.h"
#include "platform/text/date_time.h"

namespace protos {
class PlayerQuestsProgressPushResponse;
}

namespace cv {

class MetagamePlayerCache;
class MetagameQuestsCache;
class MetagameRewardApplier;
class RemoteConfigCollection;

class MetagameQuestsRequestor final : public IMetagameQuestsRequestor, public MetagameTickRequestor {
 public:
  static constexpr const char* NotClaimable = "CV-400";

  MetagameQuestsRequestor(std::shared_ptr<IMetagameClient> client, std::shared_ptr<MetagameQuestsCache> quests,
                          std::shared_ptr<MetagamePlayerCache> player,
                          std::shared_ptr<MetagameRewardApplier> rewardApplier, const RemoteConfigCollection& config,
                          TickSystem* tickSystem);

  // Silent while a load is outstanding or blocked after a failure; the
  // failure callback is never called.
  void Get(RequestorSuccess success, RequestorFailure failure);
  void Claim(const std::string& questId, RequestorSuccess success, RequestorFailure failure) override;
  void ClaimQuestChest(std::function<void(const protos::Rewards&)> success, RequestorFailure failure) override;
  // A backend refusal of these two is reported as "CV-400" with an empty map.
  void ResetQuest(RequestorSuccess success, RequestorFailure failure);
  void SetQuestScore(const std::string& questId, std::int32_t questScore, RequestorSuccess success,
                     RequestorFailure failure);

  // Holds the progress push (once, and not while paused); a successful load calls it.
  void SubscribeToQuestProgressRoute();
  void UnsubscribeFromRoutes();
  void OnApplicationPause(bool pause) override;

  std::int32_t RetryGet() const { return retryGet_; }
  // Loading may start again from this instant (trusted clock).
  DateTime BlockedUntil() const { return blockedUntil_; }
  bool HoldsProgressPush() const { return pushHeld_; }

 protected:
  void OnTick() override;

 private:
  void SyncProgressPush();
  void OnProgressPush(const protos::PlayerQuestsProgressPushResponse& push);

  std::shared_ptr<MetagameQuestsCache> quests_;
  std::shared_ptr<MetagamePlayerCache> player_;
  std::shared_ptr<MetagameRewardApplier> rewardApplier_;
  const RemoteConfigCollection& config_;

  bool lockGet_ = false;
  std::int32_t retryGet_ = 0;
  DateTime blockedUntil_ = DateTime::MinValue();
  // The pause after a load whose set was due for a refresh already.
  RetryBackoff staleSetBackoff_{2.0f, 60.0f};
  // A load succeeded, so the push is wanted; held unless paused.
  bool pushWanted_ = false;
  bool paused_ = false;
  bool pushHeld_ = false;
};

}  // namespace cv
