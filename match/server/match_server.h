#pragma once
// One process is one room: it hosts one match at a time. Players arrive by
// "ready"; the first one fixes the match and the roster is fetched from the
// backend; once every human has arrived (or the tolerance has passed) the
// match scene is loaded additively and "start" tells everyone the agreed
// start time. When the last player has gone the room is ready again, or the
// process ends when the room manager asked it to.
//
//   Idle ──first "ready"──▶ Preparing ──roster──▶ Ready ──humans in / tolerance──▶
//   Initializing ──scene loaded──▶ Running
//   any but Idle ──last player gone──▶ Idle (or exit when terminating)
//   Preparing ──roster call fails──▶ every player disconnected ──▶ Idle
//
// Whom it serves: a connection that says no valid "ready" within the ready
// tolerance (never less than kMinReadyWait) is closed, so strangers cannot
// hold the room's slots. A "ready" for another match, for a player who is not
// on the roster or whose seat is already taken, or after the match began is
// refused: that connection is closed and the refusal logged with it; it never
// counts towards the start. Match traffic reaches only seated players.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/config/remote_config.h"
#include "shell/core/file_persistency.h"
#include "get_match_info.pb.h"
#include "match/net/match_routes.h"
#include "match/net/models.h"
#include "match/net/peer.h"
#include "match/net/router.h"
#include "match/net/server.h"
#include "match/server/match_context.h"
#include "match/server/status_forwarder.h"
#include "match/server/velmora_server.h"
#include "platform/scene/component.h"

namespace cv {

class MatchServer : public Component {
 public:
  enum class State : std::int32_t { Idle = 0, Preparing = 1, Ready = 2, Initializing = 3, Running = 4 };

  struct Player {
    std::string id;
    Peer peer;
  };

  static constexpr const char* kMatchScene = "Scenes/Server/MatchScene";
  static constexpr int kFrameRate = netcode::TickRate;
  // A device's handshake (connect, four pings, "ready") takes about 2 s; a
  // shorter tolerance must not close devices that are still shaking hands.
  static constexpr float kMinReadyWait = 4.0f;

  // Authored with the server scene.
  IRemoteConfigCollection* configCollection = nullptr;
  Server* server = nullptr;
  StatusForwarder* statusForwarder = nullptr;
  IVelmoraServer* velmoraServer = nullptr;
  Router* router = nullptr;
  std::int32_t matchStartDelay = 3000;  // ms from the start of the scene load to the agreed start
  // Where the configuration documents of a match are stored; empty: the app-data folder.
  std::string configFolder;
  // Builds the match scene from this match's context; unset, whatever is
  // registered as kMatchScene is loaded.
  MatchSceneBuilder buildMatchScene;

  State state() const { return state_; }
  bool terminating() const { return terminating_; }
  const std::string& matchId() const { return matchId_; }
  std::int32_t matchPlayersCount() const { return matchPlayersCount_; }
  const std::map<std::int32_t, Player>& players() const { return players_; }
  float timer() const { return timer_; }
  // The context of the current (or last) match.
  const MatchContext& context() const { return context_; }

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void OnConnected(const UdpConnection& connection);
  void CloseSilentConnections();
  void OnReady(const Peer& peer, const ReadyArgs& args);
  void Admit(const Peer& peer, const std::string& playerId);
  void Refuse(const Peer& peer, const ReadyArgs& args, std::string_view why);
  bool SeatTaken(const std::string& playerId) const;
  bool OnRoster(const std::string& playerId) const;
  void RefusePlayersOffTheRoster();
  void BackToIdle();
  void ReportReadyOnceJoined();
  void LoadMatchInfo();
  void OnMatchInfo(std::uint64_t load, const Task<protos::GetMatchInfoResponse>& answer);
  void StartMatch();
  void OnMatchSceneLoaded(std::uint64_t load);
  void OnConnectionClosed(const UdpConnection& connection);
  void OnTerminate();
  void Abort();
  void Quit();

  std::unique_ptr<FilePersistency> persistency_;
  MatchContext context_;
  std::unique_ptr<RemoteConfigLoader> configLoader_;
  RemoteConfigCollection noConfigs_;

  std::map<std::int32_t, Player> players_;  // by connection id, in arrival order
  struct Silent {
    UdpConnection connection;
    double since;  // clock_ when it connected
  };
  std::vector<Silent> silent_;  // connected, no valid "ready" yet
  // Refused and closing: the rest of what they send is not heard (one
  // datagram may carry thousands of "ready" messages).
  std::vector<UdpConnection> refused_;
  double clock_ = 0.0;          // unscaled seconds this component has run
  bool readyReported_ = false;  // the room was offered once the backend had joined
  State state_ = State::Idle;
  bool terminating_ = false;
  bool aborting_ = false;  // closings of an abort are under way
  float timer_ = 0.0f;
  std::string matchId_;
  std::int32_t matchPlayersCount_ = 0;
  protos::MatchInfo matchInfo_;
  // Which roster call an answer belongs to: one from an earlier match is dropped.
  std::uint64_t load_ = 0;

  // Answers that arrive after the component is gone find this expired.
  std::shared_ptr<MatchServer*> self_ = std::make_shared<MatchServer*>(this);
  EventToken connectedToken_ = 0;
  EventToken disconnectedToken_ = 0;
  EventToken terminateToken_ = 0;
};

}  // namespace cv
