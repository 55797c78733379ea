#pragma once
// corvantis-backend's service: the least a real session needs of the game
// backend, on the framework protocol (platform/backend/frame.h) over TLS.
//
//   route                                         answer
//   metagame.authenticationHandler.createAccount  a new account "p<N>" with a fresh token; its snapshot
//   metagame.authenticationHandler.authenticate   the snapshot of a known account and its token
//   metagame.configurationHandler.getConfigs      the "corvantis" document, when its SHA-1 differs
//   metagame.matchmakingHandler.findMatch         queued (until its connection closes); later the push
//                                                 client.matchmakingHandler.matchFound
//   metagame.matchmakingHandler.cancelMatchmaking out of the queue
//   metagame.matchmakingHandler.getIPsPerRegion   the match server's host under "na"
//
// and, joined to the backend cluster as a server of type "metagame":
//
//   metagame.matchRemote.getMatchInfo    the roster the matchmaking formed, with the document
//   metagame.matchRemote.endMatch        the results booked (xp, currencies, battles, used
//                                        consumables, the rewards of ranks the xp reaches, as
//                                        the device's end screen adds them); a lootbox for
//                                        each winner with room for it
//   metagame.matchRemote.instantRespawn  granted
//
// The fuel follows the document's "Energy": a match formed takes its
// charges from each of its players (a recharge starts when the tank was
// full), a charge comes back each recharge period up to the maximum, and a
// rank reached fills the tank, as the device keeps it between logins.
//
// Every answer reads and changes the records (backend_records.h), which are
// written after each change. Requests come on the server's connection
// threads and the cluster's workers: one lock guards the state. A request
// that does not parse, or names what is not there, is logged and refused.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "get_match_info.pb.h"
#include "end_match.pb.h"
#include "platform/cluster/velmora_cluster.h"
#include "platform/testing/test_backend_server.h"
#include "platform/testing/test_certificates.h"
#include "tools/backend/backend_records.h"
#include "tools/backend/matchmaker.h"

namespace cv {

// What a new account starts with.
struct StartingAccount {
  std::int64_t hard = 25;
  std::int64_t soft = 500;
  std::int64_t energy = 5;
  std::string aircraftId = "aircraft_a";
  std::map<std::string, std::int32_t> consumables = {
      {"missile_fast", 3}, {"missile_strong", 3}, {"missile_tracking", 3}, {"flare", 5}};
};

struct GameBackendOptions {
  std::filesystem::path recordsFile;
  // The "corvantis" document: the text of one JSON object.
  std::string document;
  std::string matchHost = "127.0.0.1";
  int matchPort = 0;
  MatchmakerSettings matchmaking;
  StartingAccount starting;
  // The quality of the lootbox each winner gets.
  std::string lootboxQuality = "Bronze";
  // The cluster; no membership without etcdUrl and one of the transports.
  std::string natsUrl;
  std::string etcdUrl;
  // Set: joins over gRPC, served on its host and port, instead of NATS.
  std::optional<velmora::GrpcConfig> grpc;
  std::string serverId = "metagame-1";
  // Unix seconds now; the system clock when empty.
  std::function<std::int64_t()> clock;
  std::string etcdPrefix = "cor-vantis/";
  std::string stack = "default";
};

class GameBackend {
 public:
  using Log = std::function<void(const std::string&)>;

  static constexpr const char* kBadCredentialsCode = "CV-401";
  static constexpr const char* kBadRequestCode = "CV-400";
  static constexpr const char* kStorageCode = "CV-500";

  GameBackend(GameBackendOptions options, testing::TestCertificates certificates);
  ~GameBackend();
  GameBackend(const GameBackend&) = delete;
  GameBackend& operator=(const GameBackend&) = delete;

  // Reads the records, starts serving on a loopback port of the kernel's
  // choice and joins the cluster. False with `error` when any of it fails.
  bool Start(std::string* error);
  void Stop();
  std::uint16_t Port() const { return server_->Port(); }

  // One line per answered request ("createAccount p1", "matchFound match-1 p1,p2 +4 computer seats").
  void SetLog(Log log) { log_ = std::move(log); }

  // The cluster's routes, callable without the cluster (tests).
  velmora::RemoteReply GetMatchInfo(std::span<const std::uint8_t> payload);
  velmora::RemoteReply EndMatch(std::span<const std::uint8_t> payload);

  std::optional<PlayerRecord> Record(const std::string& playerId) const;
  const std::filesystem::path& RecordsBackup() const { return records_.Backup(); }

 private:
  struct Match {
    std::int64_t number = 0;
    protos::MatchInfo roster;
    std::optional<protos::EndMatchResponse> ended;
  };

  testing::BackendReply CreateAccount(const testing::ArrivedRequest& request);
  testing::BackendReply Authenticate(const testing::ArrivedRequest& request);
  testing::BackendReply GetConfigs(const testing::ArrivedRequest& request);
  testing::BackendReply FindMatch(const testing::ArrivedRequest& request);
  testing::BackendReply CancelMatchmaking(const testing::ArrivedRequest& request);
  testing::BackendReply GetIPsPerRegion(const testing::ArrivedRequest& request);

  // Under the lock: the player logged in on that connection, or none.
  const PlayerRecord* LoggedIn(int connection) const;
  // Under the lock: the roster of a group; the match is stored.
  std::string FormMatch(const std::vector<QueuedPlayer>& group);
  void MatchmakingLoop();
  void Say(const std::string& line) const;

  GameBackendOptions options_;
  testing::TestCertificates certificates_;
  std::unique_ptr<testing::TestBackendServer> server_;
  velmora::VelmoraCluster cluster_;
  std::string documentSha1_;
  std::int32_t lootboxLimit_ = 0;
  struct RankReward {
    std::int64_t xpNeeded = 0;
    std::int64_t hard = 0;
    std::int64_t soft = 0;
  };
  std::vector<RankReward> ranks_;
  struct Fuel {
    std::int64_t maxCharges = 0;
    std::int64_t chargesPerMatch = 0;
    std::int64_t rechargeSeconds = 0;
  } fuel_;
  std::int64_t Now() const;
  // The record's fuel with the charges recharged by `now` added.
  void Recharge(PlayerRecord& record, std::int64_t now) const;
  Log log_;

  mutable std::mutex mutex_;
  BackendRecords records_;
  Matchmaker matchmaker_;
  std::map<int, std::string> sessions_;  // connection to logged-in player
  std::map<std::string, Match> matches_;

  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread matchmaking_;
  bool started_ = false;
};

}  // namespace cv
