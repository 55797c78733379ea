/*
 * Queues the player for a match, takes them out again, and turns the backend's later push into one
 * event. Finds are numbered as they are sent, and dropping the routes records the newest number,
 * so an answer that arrives later can tell whether its find is still live. Both push handlers, a
 * successful cancel, a failed find and the destructor end the wait through the same
 * UnsubscribeFromRoutes. The addresses per region are a separate request that touches none of this
 * state.
 */
#include "metagame/requestors/metagame_matchmaking_requestor.h"

#include "shell/log/logger.h"
#include "shell/settings/settings.h"
#include "base.pb.h"
#include "find_match.pb.h"
#include "ips_per_region.pb.h"
#include "match_found.pb.h"
#include "metagame/client/backend_routes.h"
#include "metagame/requestors/closest_game_server_region_finder.h"
#include "platform/core/console.h"
#include "protocol/wire/map_order.h"

namespace cv {
namespace {

// Automatic takes the region measured so far; with no finder in the scenes,
// the finder's own starting guess.
GameplayRegion RegionToSearch() {
  // A region the player chose wins over anything measured.
  if (Settings::GameplayRegion != GameplayRegion::Automatic) return Settings::GameplayRegion;
  if (auto* finder = ClosestGameServerRegionFinder::Instance()) return finder->ClosestRegion();
  return GameplayRegion::AsiaPacific;
}

// Appends in order and clears nothing, so the field must start out empty, as it does in a new
// FindMatchArgs.
void CopyInto(google::protobuf::RepeatedPtrField<std::string>* field, const std::vector<std::string>& ids) {
  for (const std::string& id : ids) *field->Add() = id;
}

}  // namespace

MetagameMatchmakingRequestor::MetagameMatchmakingRequestor(std::shared_ptr<IMetagameClient> client,
                                                           std::shared_ptr<const IMetagameConsumablesCache> consumables)
    : MetagameRequestor(std::move(client)), consumables_(std::move(consumables)) {}

// The push listeners hold this object's bare pointer, so they have to go before it does.
MetagameMatchmakingRequestor::~MetagameMatchmakingRequestor() { UnsubscribeFromRoutes(); }

void MetagameMatchmakingRequestor::FindMatch(RequestorSuccess success, RequestorFailure failure) {
  protos::FindMatchArgs args;
  args.set_regionname(MatchmakingRegion::GetRegionName(RegionToSearch()));
  if (consumables_) {
    CopyInto(args.mutable_missiles(), consumables_->MissileLoadout());
    CopyInto(args.mutable_countermeasures(), consumables_->CountermeasureLoadout());
    CopyInto(args.mutable_enhancements(), consumables_->EnhancementLoadout());
  }

  SubscribeToFoundMatchRoute();
  SubscribeToFoundMatchTimeout();
  // The first find is number 1 and waitEndedAt_ starts at 0, so it counts as live. If its match is
  // pushed before its answer, waitEndedAt_ becomes 1, and the answer, with 1 > 1 false, does not
  // set waiting_ again.
  const std::uint64_t find = ++findsSent_;
  Send<protos::Response>(
      BackendRoutes::MatchmakingFindMatch, args,
      [this, find, success](protos::Response) {
        // A match pushed before this answer has ended the wait already.
        if (find > waitEndedAt_) waiting_ = true;
        Succeed(success);
      },
      failure,
      [this, find] {
        // Answers come in request order: a later find, or an earlier one
        // still queued, keeps its routes.
        if (find == findsSent_ && !waiting_) UnsubscribeFromRoutes();
      });
}

// The routes stay until the backend confirms, so a match found meanwhile, or after a refused
// cancel, is still delivered. Example: find 1, cancel, find 2; the cancel's answer compares 1 with
// 2 and leaves find 2's routes alone, yet still reports success.
void MetagameMatchmakingRequestor::CancelMatch(RequestorSuccess success, RequestorFailure failure) {
  const std::uint64_t findsBefore = findsSent_;
  Send<protos::Response>(
      BackendRoutes::MatchmakingCancelMatchmaking, protos::Response{},
      [this, success, findsBefore](protos::Response) {
        // A find sent after this cancel queues the player again.
        if (findsBefore == findsSent_) UnsubscribeFromRoutes();
        Succeed(success);
      },
      failure);
}

void MetagameMatchmakingRequestor::GetIPsPerRegion(std::function<void(IPsPerRegion)> success,
                                                   RequestorFailure failure) {
  // Sent as bytes because the raw body is needed below for the order of the regions. Parsing, and
  // reporting a body that does not parse, is therefore done here.
  SendBytes(
      BackendRoutes::MatchmakingGetIPsPerRegion, protos::Response{}.SerializeAsString(),
      [success, failure](const std::string& body) {
        protos::GetIPsPerRegionResponse response;
        if (!response.ParseFromString(body)) {
          Logger::Error("[MetagameMatchmakingRequestor] The addresses per region do not parse");
          Fail(failure, IMetagameClient::kReplyParseErrorCode);
          return;
        }
        // google::protobuf::Map forgets the order the regions came in; the
        // bytes keep it (the first of equal round trips wins).
        const auto keys = MapKeysInWireOrder(body, {1});
        // If the keys cannot be read from the bytes, the order is simply empty; the request does
        // not fail for it.
        const std::vector<std::string> order = keys.value_or(std::vector<std::string>{});
        // Names and addresses are copied out, since the parsed response ends with this callback.
        IPsPerRegion regions;
        for (auto& [name, list] : InWireOrder(response.ipsperregion(), order))
          regions.emplace_back(name, std::vector<std::string>(list.ips().begin(), list.ips().end()));
        Succeed(success, std::move(regions));
      },
      failure);
}

void MetagameMatchmakingRequestor::SubscribeToFoundMatchRoute() {
  // Without a client the flag stays false, so it never claims a subscription that was not made.
  if (foundSubscribed_ || !Client()) return;
  foundSubscribed_ = true;
  // The push is taken by value, so it outlives the listener that OnMatchFound removes while
  // handling it.
  Listen<protos::MatchFoundPush>(BackendRoutes::MatchmakingMatchFoundPush,
                                 [this](protos::MatchFoundPush push) { OnMatchFound(push); });
}

void MetagameMatchmakingRequestor::SubscribeToFoundMatchTimeout() {
  // This route has its own flag, as each subscribe method can be called alone.
  if (errorSubscribed_ || !Client()) return;
  errorSubscribed_ = true;
  Listen<protos::MatchErrorPush>(BackendRoutes::MatchmakingMatchErrorPush,
                                 [this](protos::MatchErrorPush push) { OnMatchError(push); });
}

void MetagameMatchmakingRequestor::UnsubscribeFromRoutes() {
  // The state is reset before the client is checked, so it is right without a client too. Every
  // find sent so far now counts as ended, including those not yet answered.
  foundSubscribed_ = errorSubscribed_ = false;
  waiting_ = false;
  waitEndedAt_ = findsSent_;
  if (!Client()) return;
  Client()->Unsubscribe(BackendRoutes::MatchmakingMatchFoundPush);
  Client()->Unsubscribe(BackendRoutes::MatchmakingMatchErrorPush);
}

void MetagameMatchmakingRequestor::OnMatchFound(const protos::MatchFoundPush& push) {
  Console::Log("MatchFound");
  // The routes go before the event is raised: a handler may call FindMatch at once, and dropping
  // them afterwards would take away the new find's routes.
  UnsubscribeFromRoutes();
  OnMatchFindSuccess.Raise(push);
}

void MetagameMatchmakingRequestor::OnMatchError(const protos::MatchErrorPush& push) {
  // The reason goes to the console only; listeners of OnMatchFindFail get an empty text.
  Console::Log("MatchError reason=" + push.reason());
  UnsubscribeFromRoutes();
  OnMatchFindFail.Raise(std::string());
}

}  // namespace cv
