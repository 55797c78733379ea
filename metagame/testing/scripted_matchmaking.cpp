/*
 * Queues the connections that ask for a match and pushes one prepared match to the whole group
 * once enough are waiting. The search itself gets an empty answer; the match arrives as the push.
 * The handlers keep `this` and the server is only referred to, so both objects must exist while
 * requests are served. FindMatch and CancelMatch share the queue under `mutex_`.
 */
#include "metagame/testing/scripted_matchmaking.h"

#include <algorithm>

#include "find_match.pb.h"
#include "get_match_info.pb.h"
#include "ips_per_region.pb.h"
#include "match_found.pb.h"
#include "metagame/client/backend_routes.h"

namespace cv::testing {

ScriptedMatchmaking::ScriptedMatchmaking(TestBackendServer& server, ScriptedMatchOptions options)
    : server_(server), options_(std::move(options)) {
  server_.On(BackendRoutes::MatchmakingFindMatch, [this](const ArrivedRequest& r) { return FindMatch(r); });
  server_.On(BackendRoutes::MatchmakingCancelMatchmaking, [this](const ArrivedRequest& r) { return CancelMatch(r); });
  server_.On(BackendRoutes::MatchmakingGetIPsPerRegion, [this](const ArrivedRequest& r) { return GetIPsPerRegion(r); });
}

void ScriptedMatchmaking::Log(const std::string& line) const {
  if (log_) log_(line);
}

BackendReply ScriptedMatchmaking::FindMatch(const ArrivedRequest& request) {
  protos::FindMatchArgs args;
  if (!args.ParseFromString(request.body)) return BackendReply::Error("CV-400", "Malformed match search");
  std::vector<int> matched;
  {
    std::lock_guard lock(mutex_);
    // A player already waiting keeps its place.
    if (std::find(queue_.begin(), queue_.end(), request.connection) == queue_.end())
      queue_.push_back(request.connection);
    Log("findMatch " + std::to_string(queue_.size()) + "/" + std::to_string(options_.expectedPlayers) + " region " +
        args.regionname());
    // The swap empties the queue under the lock, so a group is matched once and the next player
    // starts a new one. With two expected, the first request leaves one waiting and the second
    // takes both.
    if (queue_.size() >= options_.expectedPlayers) matched.swap(queue_);
  }
  if (!matched.empty()) {
    protos::MatchFoundPush push;
    push.set_matchid(options_.matchId);
    push.set_host(options_.host);
    push.set_port(options_.port);
    push.mutable_matchinfo()->ParseFromString(options_.matchInfo);
    const std::string body = push.SerializeAsString();
    int sent = 0;
    // Sent after the lock is released, so pushing does not hold up other searches. A push that
    // fails only lowers the logged count.
    for (int connection : matched)
      sent += server_.Push(connection, BackendRoutes::MatchmakingMatchFoundPush, body) ? 1 : 0;
    Log("matchFound " + options_.matchId + " to " + std::to_string(sent));
  }
  return BackendReply::Answer("");
}

BackendReply ScriptedMatchmaking::CancelMatch(const ArrivedRequest& request) {
  std::lock_guard lock(mutex_);
  // Removing a connection that is not queued changes nothing, so cancelling after the match was
  // found succeeds too.
  std::erase(queue_, request.connection);
  Log("cancelMatchmaking " + std::to_string(queue_.size()) + "/" + std::to_string(options_.expectedPlayers));
  return BackendReply::Answer("");
}

BackendReply ScriptedMatchmaking::GetIPsPerRegion(const ArrivedRequest&) {
  protos::GetIPsPerRegionResponse response;
  (*response.mutable_ipsperregion())["na"].add_ips(options_.host);
  return BackendReply::Answer(response.SerializeAsString());
}

}  // namespace cv::testing
