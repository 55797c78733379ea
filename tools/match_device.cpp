// The client's match mode (`corvantis` with one of the options below): a
// device that joins one online match without the metagame and, headless or
// with --autopilot, lets the computer pilot fly its own jet, printing the handshake,
// a line per kill (as this device applies them), the final scoreboard and
// any lootbox the server awards; then it exits (0 when the match ended).
//
//   corvantis [--headless | --screenshot FILE.png [--frames N] [--size WxH]]
//                    --host H --port P --player ID --match ID
//                    --roster FILE [--latency MS] [--loss PERCENT] [--linger S]
//
// Without --headless it draws the match: in a window, flown by the player,
// or offscreen into the picture --screenshot names; --autopilot lets the
// computer pilot fly in the window too.
//   corvantis --practice [--player ID] [--eta S] [--screenshot FILE.png [--frames N]]
//   corvantis --write-backend DIR --match ID [--eta SECONDS] [--lootbox-slot N]
//   corvantis --login --backend HOST:PORT --ca FILE [--data DIR]
//   corvantis [--headless] --backend HOST:PORT --ca FILE [--data DIR] --find-match
//                    [--latency MS] [--loss PERCENT] [--linger S]
// Any of them takes --max-fps N: at most N frames a second (a slow device).
//
// --login runs the account flow against the game backend (TLS, checked
// against the CA in --ca) and prints one line: "created" or "logged in",
// the player id and both balances. --data holds the credentials file and
// the configuration cache (default: ~/.local/share/corvantis). With
// --find-match the device then queues for a match and plays the one the
// backend's match-found push brings (its host, port, id and roster), tuned
// by the configuration document loaded at login; it prints "LOGIN" and
// "MATCHMAKING" lines first.
//
// Drawn (no --headless) or with --screen, the device shows the match screen
// (countdown, HUD, kill feed, respawn and end screens), flown through the
// HUD's key, mouse and gamepad bindings; --scripted-keys presses the keys
// itself and Continue on the end screen. Continue leaves for the hangar,
// which ends the program after a CACHES line: the player's caches as the
// match left them. --ping turns the player's ping line on (DisplayMatchPing).
// --practice plays offline against computer pilots.
//
// --roster is the serialised GetMatchInfoResponse the matchmaker's push would
// bring (the roster and its configuration documents). --write-backend makes
// it, from the embedded backend's roster for the match id (the comma-separated
// human ids take the first seats), with the convoy's travel time in the
// configuration, and writes next to it the answers a scripted backend gives
// (getMatchInfo.hex, endMatch.hex: a lootbox for the player of the given
// slot), and the documents alone as corvantis.json (the configuration a
// backend serves the devices).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "shell/log/logger.h"
#include "shell/settings/settings.h"
#ifdef CORVANTIS_DEV_TOOLS
#include "devtools/dev_tools.h"
#include "devtools/gameplay_cheats.h"
#endif
#include "combat/jets/jet_system.h"
#include "combat/match/device_match_scene.h"
#include "combat/match/score_line.h"
#include "end_match.pb.h"
#include "get_match_info.pb.h"
#include "match/net/net_time.h"
#include "match/server/velmora_server.h"
#include "platform/core/console.h"
#include "platform/draw/draw_loop.h"
#include "platform/files/json.h"
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"
#include "platform/text/format.h"
#include "tools/headless_login.h"
#include "tools/headless_match.h"
#include "hud/screens/match_view_controller.h"
#include "tools/match_screen_session.h"
#include "tools/match_view.h"
#include "tools/match_device.h"

namespace {

using namespace cv;

std::map<std::string, std::string> ParseArgs(int argc, char** argv) {
  std::map<std::string, std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string key = argv[i];
    if (key.rfind("--", 0) != 0) continue;
    if (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) args[key] = argv[++i];
    else args[key] = "1";
  }
  return args;
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

int WriteBackend(const std::map<std::string, std::string>& args) {
  const std::string dir = args.at("--write-backend");
  const std::string matchId = args.count("--match") ? args.at("--match") : "";
  protos::GetMatchInfoArgs request;
  request.set_matchid(matchId);
  protos::GetMatchInfoResponse roster;
  roster.ParseFromString(EmbeddedVelmoraServer::Answer("matchRemote", "getMatchInfo", request.SerializeAsString()));
  for (auto& player : *roster.mutable_matchinfo()->mutable_players())
    if (player.aircraftid().empty()) player.set_aircraftid("aircraft_a");
  // The embedded backend's documents, the convoy's travel time over them.
  Json config = Json::parse(roster.config(), nullptr, false);
  if (!config.is_object()) config = Json::object();
  if (args.count("--eta")) config["Convoys"] = {{"StartingEta", std::atof(args.at("--eta").c_str())}};
  roster.set_config(config.dump());
  const int slot = args.count("--lootbox-slot") ? std::atoi(args.at("--lootbox-slot").c_str()) : -1;
  protos::EndMatchResponse end;
  int humans = 0;
  for (const auto& p : roster.matchinfo().players()) humans += IsHumanPlayer(p) ? 1 : 0;
  for (int i = 0; i < humans; ++i) {
    auto* box = end.add_lootboxes();
    if (i == slot) {
      box->set_lootboxid("lootbox_gold");
      box->set_quality("epic");
    }
  }
  std::ofstream(dir + "/roster.bin", std::ios::binary) << roster.SerializeAsString();
  std::ofstream(dir + "/corvantis.json", std::ios::binary) << roster.config();
  std::ofstream(dir + "/getMatchInfo.hex") << Hex(roster.SerializeAsString());
  std::ofstream(dir + "/endMatch.hex") << Hex(end.SerializeAsString());
  return 0;
}

// Prints the kill feed as this device applies it.
// Runs `run` once, on the first frame `ready` holds.
class DeviceWhenReady final : public Component {
 public:
  std::function<bool()> ready;
  std::function<void()> run;

 protected:
  void Update() override {
    if (done_ || !ready || !ready()) return;
    done_ = true;
    if (run) run();
  }

 private:
  bool done_ = false;
};

class PrintingViews final : public IMatchClientViews {
 public:
  void AppendKillLog(const DeathLogPlayer& cause, const DeathLogPlayer& target, DamageType type) override {
    PrintLine(Format("KILL tick={0} {1} -> {2} ({3})", NetTime::tick, cause.playerName.empty() ? "-" : cause.playerName,
                 target.playerName, type == DamageType::Missile ? "missile" : type == DamageType::MachineGun ? "gun" : "none"));
  }
  void SetPlayerQuitMatch(std::int32_t jetIndex) override { PrintLine(Format("QUIT jet={0}", jetIndex)); }
};

// Ends the program once the match is over and the lootbox has had its
// moment to arrive.
class ClientProbe final : public Component {
 public:
  float linger = 3.0f;

 protected:
  void Update() override {
    if (!ended_) return;
    left_ -= Time::deltaTime();
    if (left_ <= 0.0f) Application::Quit(0);
  }

 public:
  void End() {
    ended_ = true;
    left_ = linger;
  }

 private:
  bool ended_ = false;
  float left_ = 0.0f;
};

}  // namespace

namespace {

// Prints the handshake's steps as they happen.
class HandshakeProbe final : public Component {
 public:
  DeviceMatchNetwork* network = nullptr;

 protected:
  void Update() override {
    if (!connected_ && network->client().IsConnected()) {
      connected_ = true;
      PrintLine("HANDSHAKE connected");
    }
    if (!pinged_ && network->pingController().Pongs() >= 4) {
      pinged_ = true;
      PrintLine(Format("HANDSHAKE ping samples=4 rtt={0}ms skew={1}ms; ready sent", NetTime::rtt, NetTime::skew));
    }
  }

 private:
  bool connected_ = false, pinged_ = false;
};

}  // namespace

void ReportMatch(MatchControllerClient& controller, const MatchData& matchData, const std::string& playerId,
                 std::function<void()> ended) {
  auto* network = controller.GetComponent<DeviceMatchNetwork>();
  if (network && matchData.matchType == MatchType::Online) {
    controller.gameObject()->AddComponent<HandshakeProbe>()->network = network;
    PrintLine(Format("HANDSHAKE connecting to {0}:{1} as {2}", matchData.host, matchData.port, playerId));
    network->matchClient().OnStarted.Add([](std::int64_t start) { PrintLine(Format("HANDSHAKE start at {0}", start)); });
  }
  MatchControllerClient* c = &controller;
  // The controller owns its events: nothing here outlives it.
  controller.OnMatchStarted.Add([c] {
    PrintLine(Format("MATCH started: jet {0}, team {1}", c->playerJetIndex, TeamName(c->OwnTeam())));
  });
  controller.OnMatchEnded.Add([c, &matchData, ended = std::move(ended)](Team winner,
                                                                        const protos::EndMatchPlayerInfo& result) {
    PrintLine(Format("WINNER {0}", TeamName(winner)));
    const auto& players = matchData.matchInfo.players();
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(c->remoteJets.size()); ++i)
      PrintLine(ScoreLine(i, i < players.size() ? players[i].id() : std::string(), c->GetJet(i)));
    PrintLine(Format("RESULT hasWon={0} xpGain={1} softCurrency={2} hardCurrency={3}", result.haswon() ? "true" : "false",
                 result.xpgain(), result.softcurrencygain(), result.hardcurrencygain()));
    if (ended) ended();
  });
  controller.OnLootboxReceived.Add([](const std::string& id, const std::string& quality) {
    PrintLine(Format("LOOTBOX {0} {1}", id, quality));
  });
}

// False, having said why, without --backend HOST:PORT and --ca FILE.
bool ReadLoginOptions(std::map<std::string, std::string>& args, HeadlessLoginOptions& options) {
  const std::string backend = args["--backend"];
  const auto colon = backend.rfind(':');
  if (colon == std::string::npos || colon == 0 || !args.count("--ca")) {
    std::fprintf(stderr, "corvantis: --backend HOST:PORT and --ca FILE are required\n");
    return false;
  }
  options.host = backend.substr(0, colon);
  options.port = std::atoi(backend.c_str() + colon + 1);
  options.caFile = args["--ca"];
  if (args.count("--data")) {
    options.dataFolder = args["--data"];
  } else {
    const char* home = std::getenv("HOME");
    options.dataFolder = std::string(home ? home : ".") + "/.local/share/corvantis";
  }
  return true;
}

int HeadlessLogin(std::map<std::string, std::string>& args) {
  HeadlessLoginOptions options;
  if (!ReadLoginOptions(args, options)) return 2;
  Logger::Install(std::make_shared<ConsoleLogger>());
  const HeadlessLoginOutcome outcome = RunHeadlessLogin(options);
  PrintLine(outcome.line);
  return outcome.exitCode;
}

// The bad network through the console's own cheats, as a developer sets it.
void ApplyNetworkOptions(std::map<std::string, std::string>& args) {
#ifdef CORVANTIS_DEV_TOOLS
  GameplayCheats& cheats = GameplayCheats::Instance();
  if (args.count("--latency")) {
    const std::int32_t ms = std::atoi(args["--latency"].c_str());
    cheats.SetSimulateLatency(true);
    cheats.SetSimulatedMinLatency(ms);
    cheats.SetSimulatedMaxLatency(ms);
  }
  if (args.count("--loss")) {
    cheats.SetSimulatePacketLoss(true);
    cheats.SetSimulatedPacketLossChance(std::atoi(args["--loss"].c_str()));
  }
#else
  if (args.count("--latency")) {
    const auto ms = static_cast<std::uint32_t>(std::atoi(args["--latency"].c_str()));
    Client::DebugSettings.simulateLatency = true;
    Client::DebugSettings.simulatedMinLatency = ms;
    Client::DebugSettings.simulatedMaxLatency = ms;
  }
  if (args.count("--loss")) {
    Client::DebugSettings.simulatePacketLoss = true;
    Client::DebugSettings.simulatedPacketLossChance = static_cast<std::uint32_t>(std::atoi(args["--loss"].c_str()));
  }
#endif
}

// Joins the match and plays it to its end; the exit code of the run.
int PlayMatch(MatchData& matchData, const std::string& playerId, const std::string& config,
              const draw::DrawOptions& drawing, std::map<std::string, std::string>& args) {
  ApplyNetworkOptions(args);

  const bool scriptedKeys = args.count("--scripted-keys") > 0;
  if (args.count("--ping")) Settings::DisplayMatchPing = true;
  const bool withScreen = !drawing.headless || args.count("--screen") > 0 || scriptedKeys;
  PrintingViews views;
  int code = 1;
  {
    Runtime runtime(Runtime::ClockKind::Real);
    Physics physics;
    Application::SetBatchMode(drawing.headless);
    Application::SetTargetFrameRate(60);
    Application::SetVSyncCount(0);
    if (args.count("--max-fps")) runtime.SetFrameRateCap(std::atoi(args["--max-fps"].c_str()));

    std::unique_ptr<MatchScreenSession> session;
    if (withScreen) {
      MatchScreenSession::Options screenOptions;
      screenOptions.playerId = playerId;
      screenOptions.config = config;
      screenOptions.onHangar = [](const InMemoryCacheCollection& caches) {
        PrintLine(Format("CACHES xp={0} soft={1} hard={2} wins={3} losses={4} energy={5}", caches.Player->XP(),
                     caches.Player->SoftCurrency(), caches.Player->HardCurrency(), caches.Player->Wins(),
                     caches.Player->Losses(), caches.Energy->Charges()));
      };
      session = std::make_unique<MatchScreenSession>(matchData, std::move(screenOptions));
      session->Prepare();
#ifdef CORVANTIS_DEV_TOOLS
      // The console over the match screen: the key on a desktop, the corner on touch.
      DevTools::Register({nullptr, session.get(), nullptr, {}});
#endif
    }
    DeviceMatchSceneOptions options;
    // In a window the player flies (or the scripted keys do) unless the
    // autopilot does; headless and for pictures the computer does.
    options.computerPilotsOwnJet = args.count("--autopilot") > 0 || (!drawing.drawsToWindow() && !scriptedKeys);
    // The same documents the server loads, so that both tune the match alike.
    options.config = config;
    MatchControllerClient* controller = nullptr;
    SceneManager::RegisterScene("MatchScene", [&](Scene& scene) {
      controller = BuildDeviceMatchScene(scene, matchData, playerId, options);
    });
    if (!SceneManager::LoadScene("MatchScene", withScreen ? LoadSceneMode::Additive : LoadSceneMode::Single) ||
        !controller)
      return 1;
    auto* probe = controller->gameObject()->AddComponent<ClientProbe>();
    if (args.count("--linger")) probe->linger = static_cast<float>(std::atof(args["--linger"].c_str()));

    bool ended = false;
    ReportMatch(*controller, matchData, playerId, [&ended, probe, withScreen] {
      ended = true;
      // With the screen the player leaves through Continue.
      if (!withScreen) probe->End();
    });
    const bool window = drawing.drawsToWindow();
    controller->OnDisconnected.Add([&ended, window] {
      PrintLine("DISCONNECTED");
      // In a window the screen's popup leads back to the hangar.
      if (!ended && !window) Application::Quit(1);
    });
    // The match screen starts the device match itself; the HUD's template
    // carries its key, mouse and gamepad bindings.
    bool started = true;
    auto start = [&] {
      if (!session) {
        controller->Initialize(&views, {playerId, "", "Automatic"});
        return;
      }
      MatchView::Dress(*controller, matchData.matchInfo);
      // The screen once its strings are there: its labels are made with them.
      GameObject* desk = GameObject::Create("Desk");
      auto* present = desk->AddComponent<DeviceWhenReady>();
      present->ready = [&session] { return session->StringsLoaded(); };
      present->run = [&, desk] {
        started = session->Present();
        desk->AddComponent<ScreenProbe>()->session = session.get();
        if (scriptedKeys) desk->AddComponent<ScriptedKeys>()->session = session.get();
        if (!started) Application::Quit(1);
      };
    };
    if (drawing.headless) {
      start();
      code = started ? runtime.Run() : 1;
    } else {
      // Set up once the drawing device exists: the jets' paint is baked on it.
      auto ready = [&] {
        if (!session) MatchView::Dress(*controller, matchData.matchInfo);
        start();
      };
      code = drawing.drawsToWindow() ? draw::RunWindowed(runtime, drawing, "Corvantis", ready)
                                     : draw::RunOffscreen(runtime, drawing, ready);
    }
  }
  return code;
}

void ApplyNetworkOptions(int argc, char** argv) {
  auto args = ParseArgs(argc, argv);
  ApplyNetworkOptions(args);
}

int FrameRateCapOption(int argc, char** argv) {
  auto args = ParseArgs(argc, argv);
  const int fps = args.count("--max-fps") ? std::atoi(args["--max-fps"].c_str()) : 0;
  return fps > 0 ? fps : 0;
}

int ConnectRetriesOption(int argc, char** argv) {
  auto args = ParseArgs(argc, argv);
  return args.count("--connect-retries") ? std::max(std::atoi(args["--connect-retries"].c_str()), 0) : -1;
}

bool IsMatchDeviceMode(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    for (const char* option : {"--write-backend", "--login", "--find-match", "--practice", "--roster", "--host"})
      if (std::string(argv[i]) == option) return true;
  return false;
}

int RunMatchDevice(int argc, char** argv) {
  auto args = ParseArgs(argc, argv);
  if (args.count("--write-backend")) return WriteBackend(args);
  if (args.count("--login")) return HeadlessLogin(args);
  const auto drawing = draw::ParseDrawOptions(argc, argv);
  if (!drawing.error.empty()) {
    std::fprintf(stderr, "corvantis: %s\n", drawing.error.c_str());
    return 2;
  }
  if (args.count("--find-match")) {
    HeadlessLoginOptions login;
    if (!ReadLoginOptions(args, login)) return 2;
    Logger::Install(std::make_shared<ConsoleLogger>());
    HeadlessMatch found;
    bool loggedIn = false;
    const HeadlessLoginOutcome outcome = RunHeadlessLogin(login, [&](HeadlessSession& session) {
      loggedIn = true;
      return FindMatchOnline(session, found, PrintLine);
    });
    // A login that failed still says so on its LOGIN line.
    PrintLine(loggedIn ? outcome.line : "LOGIN " + outcome.line);
    if (outcome.exitCode != 0) return outcome.exitCode;
    return PlayMatch(found.matchData, found.playerId, found.config, drawing, args);
  }
  const bool practice = args.count("--practice") > 0;
  if (practice) {
    if (!args.count("--player")) args["--player"] = "p1";
    if (!args.count("--match")) args["--match"] = args["--player"];
  } else {
    for (const char* required : {"--host", "--port", "--player", "--match", "--roster"})
      if (!args.count(required)) {
        std::fprintf(stderr, "corvantis: %s is required\n", required);
        return 2;
      }
  }

  Logger::Install(std::make_shared<ConsoleLogger>());
  MatchData matchData;
  matchData.matchType = practice ? MatchType::Offline : MatchType::Online;
  matchData.host = args["--host"];
  matchData.port = args.count("--port") ? std::atoi(args["--port"].c_str()) : 0;
  matchData.matchId = args["--match"];
  protos::GetMatchInfoResponse roster;
  if (practice && !args.count("--roster")) {
    // The embedded backend's seats for this player, the others computer-flown.
    protos::GetMatchInfoArgs request;
    request.set_matchid(args["--match"]);
    roster.ParseFromString(EmbeddedVelmoraServer::Answer("matchRemote", "getMatchInfo", request.SerializeAsString()));
    for (auto& player : *roster.mutable_matchinfo()->mutable_players())
      if (player.aircraftid().empty()) player.set_aircraftid("aircraft_a");
  } else {
    std::ifstream rosterFile(args["--roster"], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(rosterFile)), std::istreambuf_iterator<char>());
    if (!rosterFile || !roster.ParseFromString(bytes)) {
      std::fprintf(stderr, "corvantis: cannot read the roster %s\n", args["--roster"].c_str());
      return 2;
    }
  }
  if (practice && args.count("--eta")) {
    Json config = Json::parse(roster.config(), nullptr, false);
    if (!config.is_object()) config = Json::object();
    config["Convoys"] = {{"StartingEta", std::atof(args.at("--eta").c_str())}};
    roster.set_config(config.dump());
  }
  matchData.matchInfo = roster.matchinfo();
  const std::string playerId = args["--player"];

  return PlayMatch(matchData, playerId, roster.config(), drawing, args);
}

void PrintLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}
