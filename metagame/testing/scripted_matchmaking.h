#pragma once
// Matchmaking for the scripted game backend: "findMatch" queues the
// connection that asked; once the expected number of players have queued,
// every one of them gets "client.matchmakingHandler.matchFound" with the one
// match (its id, the match server's host and port, the roster) and the
// queue starts afresh. The push goes out before the last find's answer, as
// a real matchmaker may send it. "cancelMatchmaking" leaves the queue;
// "getIPsPerRegion" lists the match server's host under "na".
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/testing/test_backend_server.h"

namespace cv::testing {

struct ScriptedMatchOptions {
  std::size_t expectedPlayers = 4;
  std::string matchId;
  std::string host = "127.0.0.1";
  int port = 0;
  // A serialised protos::MatchInfo: the players of the match, jet by jet.
  std::string matchInfo;
};

class ScriptedMatchmaking {
 public:
  // Installs the three routes on `server`, which must outlive this.
  ScriptedMatchmaking(TestBackendServer& server, ScriptedMatchOptions options);

  // Called with one line per matchmaking request ("findMatch 2/4", "matchFound m-1 to 4").
  void SetLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }

 private:
  BackendReply FindMatch(const ArrivedRequest& request);
  BackendReply CancelMatch(const ArrivedRequest& request);
  BackendReply GetIPsPerRegion(const ArrivedRequest& request);
  void Log(const std::string& line) const;

  TestBackendServer& server_;
  ScriptedMatchOptions options_;
  std::function<void(const std::string&)> log_;
  std::mutex mutex_;
  std::vector<int> queue_;  // connections, in the order they queued
};

}  // namespace cv::testing
