/*
 * Runs the room from the engine's frame callbacks and from events of the transport, the router and
 * the status forwarder. OnReady admits or refuses and starts the roster call, OnMatchInfo takes
 * the answer, Update decides when to begin, StartMatch seats the players and OnMatchSceneLoaded
 * announces the start. Both asynchronous steps carry the value of load_ they began under and are
 * dropped when it or state_ has moved on. The way back to Idle leads through OnConnectionClosed
 * once the last admitted player is gone, or straight to BackToIdle when nobody is left to
 * disconnect.
 */
#include "match/server/match_server.h"

#include <algorithm>

#include "shell/log/logger.h"
#include "match/flow/match_data.h"
#include "match/net/match_routes.h"
#include "match/net/net_time.h"
#include "match/server/environment.h"
#include "platform/files/files.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"
#include "platform/scene/time.h"

namespace cv {


void MatchServer::Awake() {
  std::string folder = configFolder.empty() ? Files::AppDataPath().string() : configFolder;
  // The loader below is given *persistency_, so this comes first; the member is also declared
  // before the loader and therefore destroyed after it.
  persistency_ = std::make_unique<FilePersistency>(folder, std::make_shared<JsonSerializer>());
  configLoader_ = std::make_unique<RemoteConfigLoader>(configCollection ? *configCollection : noConfigs_,
                                                       *persistency_);
}

void MatchServer::Start() {
  Application::SetTargetFrameRate(kFrameRate);
  Application::SetVSyncCount(0);
  auto logger = std::make_shared<ConsoleLogger>();
  logger->SetLogLevel(LogLevel::Debug);
  Logger::Install(logger);
  // The limit is logged for the operator and for run-match's intruders, who
  // must leave room for the devices.
  if (server && server->IsListening())
    logger->Debug("[MatchServer] Listening on UDP port {0} for at most {1} connections", server->Port(),
                  static_cast<std::int64_t>(server->ConnectionLimit()));
  ReportReadyOnceJoined();
}

// A room whose backend has not joined its cluster could only refuse every
// device: it is offered once the backend is there.
void MatchServer::ReportReadyOnceJoined() {
  // Start and each Update come through here, so the flag keeps the offer to one report. Later
  // reports come from BackToIdle. Without a velmoraServer there is nothing to wait for.
  if (readyReported_) return;
  if (velmoraServer && !velmoraServer->Joined()) return;
  readyReported_ = true;
  statusForwarder->SetReady();
}

void MatchServer::OnEnable() {
  router->RegisterRoute<ReadyArgs>(routes::Ready, [this](const Peer& peer, std::int32_t, ReadyArgs args) {
    OnReady(peer, args);
  });
  connectedToken_ = server->OnPeerConnected.Add([this](const UdpConnection& c) { OnConnected(c); });
  disconnectedToken_ = server->OnPeerDisconnected.Add([this](const UdpConnection& c) { OnConnectionClosed(c); });
  server->SetAudience({});
  terminateToken_ = statusForwarder->OnTerminate.Add([this] { OnTerminate(); });
}

void MatchServer::OnDisable() {
  router->UnregisterRoute(routes::Ready);
  server->OnPeerConnected.Remove(connectedToken_);
  server->OnPeerDisconnected.Remove(disconnectedToken_);
  statusForwarder->OnTerminate.Remove(terminateToken_);
}

void MatchServer::OnConnected(const UdpConnection& connection) { silent_.push_back({connection, clock_}); }

void MatchServer::CloseSilentConnections() {
  // The longer of the two counts: a tolerance of 1 s still waits 4 s, one of 5 s waits 5 s.
  const double wait = std::max(Environment::ReadyTolerance(), kMinReadyWait);
  std::erase_if(silent_, [&](const Silent& s) {
    if (clock_ - s.since < wait) return false;
    Logger::Error("[MatchServer] Connection {0} said no valid \"ready\" within {1} s: disconnected",
                  s.connection.Id(), wait);
    s.connection.Disconnect();
    return true;
  });
}

void MatchServer::OnReady(const Peer& peer, const ReadyArgs& args) {
  // A repeat from an admitted or refused connection changes nothing.
  if (players_.count(peer.Id()) != 0) return;
  if (std::find(refused_.begin(), refused_.end(), peer.Handle()) != refused_.end()) return;
  // Any first "ready" ends the silence, even one refused below: Refuse closes the connection
  // itself, and the silence timer must not report it a second time.
  std::erase_if(silent_, [&](const Silent& s) { return peer == s.connection; });
  switch (state_) {
    case State::Idle:
      matchId_ = args.matchId;
      state_ = State::Preparing;
      statusForwarder->SetOccupied();
      // Admitted before the roster call starts, so that a call failing at
      // once still finds this player to disconnect.
      Admit(peer, args.playerId);
      LoadMatchInfo();
      return;
    case State::Preparing:
    case State::Ready:
      // The order of the checks decides which reason is logged. The roster is asked only in Ready:
      // during Preparing matchInfo_ is empty or still holds the previous match's roster, so
      // newcomers are admitted unchecked and sorted out by RefusePlayersOffTheRoster.
      if (args.matchId != matchId_) {
        Refuse(peer, args, "another match");
      } else if (aborting_) {
        Refuse(peer, args, "the room is closing");
      } else if (SeatTaken(args.playerId)) {
        Refuse(peer, args, "the seat is taken");
      } else if (state_ == State::Ready && !OnRoster(args.playerId)) {
        Refuse(peer, args, "not on the roster");
      } else {
        Admit(peer, args.playerId);
      }
      return;
    case State::Initializing:
    case State::Running:
      Refuse(peer, args, "the match has begun");
      return;
  }
}

void MatchServer::Admit(const Peer& peer, const std::string& playerId) {
  players_[peer.Id()] = {playerId, peer};
  Logger::Get()->Debug("[MatchServer] Player {0} admitted on connection {1}", QuotedForLog(playerId), peer.Id());
}

void MatchServer::Refuse(const Peer& peer, const ReadyArgs& args, std::string_view why) {
  Logger::Error("[MatchServer] Refused \"ready\" of player {0} for match {1} on connection {2}: {3}",
                QuotedForLog(args.playerId), QuotedForLog(args.matchId), peer.Id(), why);
  // Noted before the disconnect, so that further "ready" messages of the same datagram are ignored
  // by OnReady. OnConnectionClosed removes the entry.
  refused_.push_back(peer.Handle());
  peer.Disconnect();
}

bool MatchServer::SeatTaken(const std::string& playerId) const {
  return std::any_of(players_.begin(), players_.end(), [&](const auto& p) { return p.second.id == playerId; });
}

bool MatchServer::OnRoster(const std::string& playerId) const {
  // The id itself must be a human's: one that is not is turned away even when a computer's entry
  // carries the same id.
  return IsHumanPlayerId(playerId) &&
         std::any_of(matchInfo_.players().begin(), matchInfo_.players().end(),
                     [&](const protos::MatchPlayer& p) { return p.id() == playerId; });
}

// Players admitted before the roster was known who turn out not to be on it.
void MatchServer::RefusePlayersOffTheRoster() {
  for (auto it = players_.begin(); it != players_.end();) {
    if (OnRoster(it->second.id)) {
      ++it;
      continue;
    }
    Refuse(it->second.peer, ReadyArgs{it->second.id, matchId_}, "not on the roster");
    it = players_.erase(it);
  }
}

void MatchServer::LoadMatchInfo() {
  const std::uint64_t load = ++load_;
  protos::GetMatchInfoArgs args;
  args.set_matchid(matchId_);
  Task<protos::GetMatchInfoResponse> call;
  try {
    call = velmoraServer->Rpc<protos::GetMatchInfoResponse>("matchRemote", "getMatchInfo", args);
  } catch (...) {
    // A call that throws at once becomes a failed task, so both kinds of failure reach the catch
    // in OnMatchInfo and end in Abort.
    call = Task<protos::GetMatchInfoResponse>::FromException(std::current_exception());
  }
  std::weak_ptr<MatchServer*> self = self_;
  call.ContinueWith([self, load](const Task<protos::GetMatchInfoResponse>& answer) {
    if (auto alive = self.lock()) (*alive)->OnMatchInfo(load, answer);
  });
}

void MatchServer::OnMatchInfo(std::uint64_t load, const Task<protos::GetMatchInfoResponse>& answer) {
  // Late answers (the players left, or a later match began) are dropped.
  if (load != load_ || state_ != State::Preparing) {
    (void)answer.Exception();
    return;
  }
  try {
    const protos::GetMatchInfoResponse& response = answer.Result();
    // A configuration that is rejected here lands in the catch below just as a failed call does,
    // with state_ still Preparing.
    configLoader_->OverrideConfigs(response.config());
    context_.matchConfig = response.config();
    matchInfo_ = response.matchinfo();
    matchPlayersCount_ = static_cast<std::int32_t>(
        std::count_if(matchInfo_.players().begin(), matchInfo_.players().end(),
                      [](const protos::MatchPlayer& p) { return IsHumanPlayer(p); }));
    state_ = State::Ready;
    // The tolerance for missing players runs from the roster's arrival, not from the first
    // "ready".
    timer_ = 0.0f;
    RefusePlayersOffTheRoster();
    // Players refused for the roster are erased without passing through OnConnectionClosed's
    // last-player step, so an emptied room has to be noticed here.
    if (players_.empty()) BackToIdle();
  } catch (const std::exception& e) {
    Logger::Error("[MatchServer] Could not load match info: {0}", std::string(e.what()));
    Abort();
  }
}

void MatchServer::Update() {
  clock_ += Time::unscaledDeltaTime();
  CloseSilentConnections();
  ReportReadyOnceJoined();
  // An abort out of StartMatch leaves state_ at Ready until the connections have closed; without
  // the second test the next frame would start the match again.
  if (state_ != State::Ready || aborting_) return;
  timer_ += Time::unscaledDeltaTime();
  // With a tolerance of 5 s and three humans on the roster, two admitted players wait until timer_
  // reaches 5, while a third one starts the match on the next frame.
  if (timer_ < Environment::ReadyTolerance() && static_cast<std::int32_t>(players_.size()) < matchPlayersCount_)
    return;
  StartMatch();
}

void MatchServer::StartMatch() {
  // Every admitted player takes the first human roster entry with its id,
  // wherever it stands, so that an absent human costs no one else a jet.
  std::vector<Peer> peers(std::max<std::size_t>(players_.size(), matchInfo_.players_size()));
  // For a roster of alice, bob, carol and a computer with only alice and carol admitted, peers has
  // four elements: alice in 0, carol in 2, and 1 and 3 stay empty for the computer to fly.
  for (const auto& [connection, player] : players_) {
    int slot = -1;
    for (int i = 0; i < matchInfo_.players_size(); ++i) {
      const protos::MatchPlayer& entry = matchInfo_.players(i);
      if (IsHumanPlayer(entry) && entry.id() == player.id) {
        slot = i;
        break;
      }
    }
    if (slot < 0) continue;  // not on the roster: no jet
    // Admission refuses a second player of one id, so this only guards.
    if (!peers[static_cast<std::size_t>(slot)].IsEmpty()) {
      Logger::Error("[MatchServer] Match is invalid");
      Abort();
      return;
    }
    peers[static_cast<std::size_t>(slot)] = player.peer;
  }
  std::vector<UdpConnection> seated;
  for (const Peer& p : peers)
    if (!p.IsEmpty()) seated.push_back(p.Handle());
  // Set before the scene load, because the "start" sent at its end goes to this audience.
  server->SetAudience(std::move(seated));
  context_.router = router;
  context_.velmoraServer = velmoraServer;
  context_.matchInfo = matchInfo_;
  context_.peers = std::move(peers);
  // The delay includes the loading time: with 3000 ms and a load of 800 ms, "start" goes out about
  // 2200 ms ahead of the agreed moment.
  context_.matchStartTimestamp = NetTime::UnixTime() + matchStartDelay;
  if (buildMatchScene)
    SceneManager::RegisterScene(kMatchScene, [build = buildMatchScene, context = context_](Scene& scene) {
      build(scene, context);
    });
  // Set before the load is requested, since OnMatchSceneLoaded accepts the scene in this state
  // only.
  state_ = State::Initializing;
  std::weak_ptr<MatchServer*> self = self_;
  const std::uint64_t load = load_;
  auto loading = SceneManager::LoadSceneAsync(kMatchScene, LoadSceneMode::Additive, [self, load](AsyncOperation&) {
    if (auto alive = self.lock()) (*alive)->OnMatchSceneLoaded(load);
  });
  if (!loading) {
    Logger::Error("[MatchServer] Could not load the match scene {0}", std::string(kMatchScene));
    Abort();
  }
}

void MatchServer::OnMatchSceneLoaded(std::uint64_t load) {
  // The state alone would not do: a later match may already be Initializing, and only the number
  // tells its scene from the abandoned one.
  if (load != load_ || state_ != State::Initializing) {
    // Everyone left while it loaded: nobody would ever end this match.
    SceneManager::UnloadSceneAsync(kMatchScene);
    return;
  }
  // The server's own scene sits at index 0, the additively loaded match scene behind it.
  if (SceneManager::sceneCount() > 1) SceneManager::SetActiveScene(SceneManager::GetSceneAt(1));
  state_ = State::Running;
  router->Send(routes::Start, Models::Long(context_.matchStartTimestamp), DeliveryMode::ReliableUnordered);
}

void MatchServer::OnConnectionClosed(const UdpConnection& connection) {
  std::erase_if(silent_, [&](const Silent& s) { return s.connection == connection; });
  std::erase(refused_, connection);
  // Closing a connection that was never admitted erases nothing and ends here, as does losing a
  // player while others remain.
  if (connection.IsEmpty() || players_.erase(connection.Id()) == 0 || !players_.empty()) return;
  if (terminating_) {
    Quit();
    return;
  }
  // A scene that is still loading is not unloaded here; OnMatchSceneLoaded does that when it
  // arrives and finds the state changed.
  if (state_ == State::Running) SceneManager::UnloadSceneAsync(kMatchScene);
  BackToIdle();
}

void MatchServer::BackToIdle() {
  state_ = State::Idle;
  aborting_ = false;
  server->SetAudience({});
  statusForwarder->SetReady();
}

void MatchServer::OnTerminate() {
  if (state_ == State::Idle) {
    Quit();
  } else {
    // Only noted while a match is under way: OnConnectionClosed quits when the last player has
    // gone.
    terminating_ = true;
  }
}

void MatchServer::Abort() {
  // With nobody connected no closing will ever come to reset the room, so it is done directly.
  // Otherwise the disconnects below lead to OnConnectionClosed, which does it.
  if (players_.empty()) {
    BackToIdle();
    return;
  }
  aborting_ = true;
  for (const auto& [connection, player] : players_) player.peer.Disconnect();
}

void MatchServer::Quit() { Application::Quit(0); }

}  // namespace cv
