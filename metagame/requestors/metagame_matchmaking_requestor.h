#pragma once
// The backend's matchmaking queue. Finding a match takes two stages: the
// find request only enqueues the player (its answer is empty); the match
// comes later as a push, or its failure as another:
//
//   FindMatch ── subscribe matchFound + matchError ──> "findMatch" request
//      │  answer: success()          error: drop both, failure(code, metadata)
//      ▼
//   waiting ── push matchFound ──> drop both, OnMatchFindSuccess(push)
//           ── push matchError ──> drop both, OnMatchFindFail("")
//           ── CancelMatch answered ──> drop both, success()
//
// The routes are taken before the request goes out, so a match found before
// the find's answer still arrives, and each is held at most once, so a find
// repeated while waiting cannot deliver one match twice. Answers come in
// request order, so a cancel's answer or a failed find's leaves alone the
// routes of a find sent after it or still waiting.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/model/metagame_requestors.h"
#include "app/model/metagame_caches.h"
#include "metagame/requestors/metagame_requestor.h"
#include "platform/core/event.h"
#include "platform/files/json.h"

namespace protos {
class MatchFoundPush;
class MatchErrorPush;
}  // namespace protos

namespace cv {

// A team as matchmaking names it. Nothing fills it from the backend yet: the
// constructor takes the team's JSON object and reads none of it.
struct TeamInfo {
  explicit TeamInfo(const Json& /*team*/) {}
  std::string PrivateID;
  std::string Name;
  std::int32_t Trophies = 0;
};

// Game-server addresses by backend region name, in the order the backend sent them.
using IPsPerRegion = std::vector<std::pair<std::string, std::vector<std::string>>>;

class MetagameMatchmakingRequestor final : public IMetagameMatchmakingRequestor, public MetagameRequestor {
 public:
  // The consumables cache gives the three loadouts the player takes into
  // the match, read at each find; without one the loadouts go empty.
  MetagameMatchmakingRequestor(std::shared_ptr<IMetagameClient> client,
                               std::shared_ptr<const IMetagameConsumablesCache> consumables);
  ~MetagameMatchmakingRequestor() override;

  void FindMatch(RequestorSuccess success, RequestorFailure failure) override;
  void CancelMatch(RequestorSuccess success, RequestorFailure failure) override;
  void GetIPsPerRegion(std::function<void(IPsPerRegion)> success, RequestorFailure failure);

  void SubscribeToFoundMatchRoute();
  void SubscribeToFoundMatchTimeout();
  void UnsubscribeFromRoutes();

  // OnMatchFindSuccess and OnMatchFindFail (the interface's) report the pushes.

 private:
  void OnMatchFound(const protos::MatchFoundPush& push);
  void OnMatchError(const protos::MatchErrorPush& push);

  std::shared_ptr<const IMetagameConsumablesCache> consumables_;
  bool foundSubscribed_ = false;
  bool errorSubscribed_ = false;
  // Finds sent so far, how many had been sent when the routes were last
  // dropped, and whether a find was answered and still waits for its push.
  std::uint64_t findsSent_ = 0;
  std::uint64_t waitEndedAt_ = 0;
  bool waiting_ = false;
};

}  // namespace cv
