// The game client. It draws the game into a window; `--headless` runs it
// with no window, printing the session's states, and ends once the session
// runs; `--screenshot FILE.png [--frames N] [--size WxH]` draws offscreen
// and writes the picture. `--backend HOST:PORT --ca FILE [--data DIR]`
// plays over the game backend (the credentials and configuration copies in
// DIR, by default the app's data folder). `--autopilot` plays a round as a
// player would, through the screens (metagame_autopilot.h): the match, then
// what its rewards buy (economy_round.h), and ends back on the hub;
// `--step-gate PATH` makes it wait after each of those steps for the file
// PATH.N (N the step's number) the run makes once it has checked the step,
// `--second-match` plays another match after them (PATH.match, made once
// every device is that far, starts it), and `--no-economy` ends it on the
// hub it returns to from the match;
// `--latency MS` and `--loss PERCENT` simulate a bad network
// in the match. `--heatmaps FILE` names the deployment's heatmaps settings
// (JSON: "GameID" and "Access" with the service's address and credentials);
// `--services-ca FILE` the CA the maker's HTTP services are checked against.
// `--max-fps N` caps the frame rate (a slow device);
// `--connect-retries N` is how often the autopilot retries a session that
// failed to connect before it gives up (5).
// `--tutorial-frame-limit N`: the frames a headless or autopiloted
// tutorial may take before the program gives up on it (36000).
// With `--chat`, the chat's connection and messages are printed
// (chat_probe.h: `--chat-send-when FILE` sends the debug command's message,
// `--chat-wait TEXT` ends the program once the Global room holds TEXT).
//
// The match mode, which joins one match without the metagame, takes the
// options match_device.cpp lists (`--host`, `--practice`, `--find-match`,
// `--login`, ...); `--legacy-practice` an offline match under the host-based
// controller (legacy_practice.h).
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "shell/core/frame_thread_dispatcher.h"
#include "app/environment/environment.h"
#include "shell/log/logger.h"
#include "app/session/app_delegate.h"
#include "app/session/game_initializer.h"
#include "combat/match/device_match_scene.h"
#include "firstrun/tutorial/tutorial_controller.h"
#include "firstrun/tutorial/tutorial_pilot.h"
#include "firstrun/tutorial/tutorial_scene.h"
#include "firstrun/tutorial/tutorial_view_controller.h"
#ifdef CORVANTIS_DEV_TOOLS
#include "devtools/chat_cheats.h"
#include "devtools/dev_tools.h"
#endif
#include "platform/core/console.h"
#include "platform/draw/draw_loop.h"
#include "platform/files/files.h"
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"
#include "platform/scene/clock.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/text/format.h"
#include "platform/ui/event_system.h"
#include "tools/boot_composition.h"
#include "tools/data_set_catalogues.h"
#include "tools/chat_probe.h"
#include "tools/legacy_practice.h"
#include "tools/match_device.h"
#include "tools/match_view.h"
#include "tools/metagame_autopilot.h"
#include "tools/online_session_parts.h"
#include "platform/device/desktop_bridges.h"
#include "services/analytics/json_lines_analytics_logger.h"
#include "platform/files/atomic_file.h"
#include "services/heatmaps/heatmaps_data.h"
#include "services/net/secure_networking.h"

namespace {

// Headless, the boot ends once the session runs (or gives up after this many frames).
constexpr int kHeadlessFrameLimit = 1200;
constexpr int kFramesAfterRunning = 5;

// A headless tutorial runs its frames back to back, each a 60th of a second
// of game time, so that the autopilot flies it in seconds.
constexpr double kFastForwardFrame = 1.0 / 60.0;
// Ten minutes of game time: many play-throughs. A pilot stuck on a step
// must end the program, not spin a core for ever.
constexpr int kTutorialFrameLimit = 36000;

int TutorialFrameLimitOption(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--tutorial-frame-limit") == 0) {
      const int limit = std::atoi(argv[i + 1]);
      if (limit > 0) return limit;
      cv::Console::LogError("corvantis: --tutorial-frame-limit needs a positive number");
    }
  return kTutorialFrameLimit;
}

// The tutorial screen the session shows, if it shows one.
cv::TutorialViewController* ShownTutorial(cv::AppDelegate& app) {
  cv::GameInitializer* session = app.gameInitializer();
  if (!session || session->State() != cv::SessionState::Tutorial || !session->wireframe()) return nullptr;
  return dynamic_cast<cv::TutorialViewController*>(session->wireframe()->CurrentViewController().get());
}

// Prints the session's states and ends a headless boot once it runs. The
// frames of the tutorial do not count towards the headless limit; they
// have a limit of their own when nobody plays (headless or autopilot).
class BootMonitor : public cv::Component {
 public:
  BootMonitor(cv::AppDelegate& app, bool headless, bool autopilot, int framesToRun, cv::RealClock* clock,
              int tutorialFrameLimit)
      : app_(app), headless_(headless), autopilot_(autopilot), framesToRun_(framesToRun), clock_(clock),
        tutorialFrameLimit_(tutorialFrameLimit) {
    app.SessionCreated.Add([this](cv::GameInitializer& session) {
      cv::Console::Log("corvantis: session created");
      session.StateChanged.Add([this](cv::SessionState state) {
        cv::Console::Log(std::string("corvantis: session ") + cv::SessionStateName(state));
        if (state == cv::SessionState::Running && runningAt_ < 0) runningAt_ = frames_;
      });
    });
  }

 protected:
  void Update() override {
    const bool tutorial = ShownTutorial(app_) != nullptr;
    if (clock_) clock_->fastForwardStep = headless_ && tutorial ? kFastForwardFrame : 0.0;
    if (tutorial) {
      if ((headless_ || autopilot_) && ++tutorialFrames_ == tutorialFrameLimit_) {
        cv::Console::LogError(cv::Format("corvantis: the tutorial did not end after {0} frames", tutorialFrames_));
        cv::Application::Quit(1);
      }
      return;
    }
    ++frames_;
    if (autopilot_) return;  // it ends the program itself
    if (headless_) {
      if (runningAt_ >= 0 && frames_ >= runningAt_ + kFramesAfterRunning) cv::Application::Quit(0);
      if (frames_ >= kHeadlessFrameLimit) {
        cv::Console::Log("corvantis: the session did not start");
        cv::Application::Quit(1);
      }
    } else if (cv::Time::frameCount() >= framesToRun_) {
      cv::Application::Quit(0);
    }
  }
  void OnApplicationQuit() override {
    cv::Console::Log(cv::Format("corvantis: quitting after {0} frames, {1:F3} s of real time", cv::Time::frameCount(),
                                cv::Time::realtimeSinceStartup()));
  }

 private:
  cv::AppDelegate& app_;
  bool headless_, autopilot_;
  int framesToRun_;
  cv::RealClock* clock_;
  int tutorialFrameLimit_;
  int tutorialFrames_ = 0;
  int frames_ = 0;
  int runningAt_ = -1;
};

}  // namespace

// `--backend HOST:PORT [--ca FILE]`: the deployment's backend endpoint
// (production's place in the environments) and the CA its certificate
// chains to; the session then runs over the game backend.
struct BackendOption {
  bool given = false;
  std::string host;
  int port = 0;
  std::string caFile;
  std::string dataFolder;
  // `--chat HOST:PORT [--chat-ca FILE] [--chat-history URL]`: the chat
  // broker (TLS), the CA of the broker and the history service, and the
  // history's base URL. The broker password comes from the environment
  // variable CORVANTIS_CHAT_PASSWORD, never from the command line.
  std::string chatHost;
  int chatPort = 0;
  std::string chatCaFile;
  std::string chatHistoryUrl;
  std::string error;
};

BackendOption ParseBackendOption(int argc, char** argv) {
  BackendOption o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--backend" || arg == "--ca" || arg == "--data" || arg == "--chat" || arg == "--chat-ca" ||
         arg == "--chat-history") &&
        i + 1 >= argc) {
      o.error = arg + " needs a value";
      return o;
    }
    if (arg == "--backend") {
      const std::string value = argv[++i];
      const auto colon = value.rfind(':');
      const int port = colon == std::string::npos ? 0 : std::atoi(value.c_str() + colon + 1);
      if (colon == std::string::npos || colon == 0 || port < 1 || port > 65535) {
        o.error = "--backend needs HOST:PORT";
        return o;
      }
      o.given = true;
      o.host = value.substr(0, colon);
      o.port = port;
    } else if (arg == "--ca") {
      o.caFile = argv[++i];
    } else if (arg == "--data") {
      o.dataFolder = argv[++i];
    } else if (arg == "--chat") {
      const std::string value = argv[++i];
      const auto colon = value.rfind(':');
      const int port = colon == std::string::npos ? 0 : std::atoi(value.c_str() + colon + 1);
      if (colon == std::string::npos || colon == 0 || port < 1 || port > 65535) {
        o.error = "--chat needs HOST:PORT";
        return o;
      }
      o.chatHost = value.substr(0, colon);
      o.chatPort = port;
    } else if (arg == "--chat-ca") {
      o.chatCaFile = argv[++i];
    } else if (arg == "--chat-history") {
      o.chatHistoryUrl = argv[++i];
    }
  }
  return o;
}

// `--analytics-events FILE`: every analytics event also goes to FILE, one
// JSON object a line. `--consent granted|not-granted|unknown`: what the
// desktop's consent library answers (else "not applicable"); "unknown"
// never answers, so events wait in memory.
std::string ApplyAnalyticsOptions(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg != "--analytics-events" && arg != "--consent") continue;
    if (i + 1 >= argc) return arg + " needs a value";
    const std::string value = argv[++i];
    if (arg == "--analytics-events") {
      cv::JsonLinesAnalyticsLogger::SetFile(value);
      continue;
    }
    auto consent = std::dynamic_pointer_cast<cv::DesktopConsentBridge>(cv::NativeBridges::Instance().consent);
    if (!consent) continue;
    if (value == "granted")
      consent->answer = cv::ConsentStatus::ConsentGranted;
    else if (value == "not-granted")
      consent->answer = cv::ConsentStatus::ConsentNotGranted;
    else if (value == "unknown")
      consent->answer.reset();
    else
      return "--consent needs granted, not-granted or unknown";
  }
  return {};
}

// The heatmaps module's access data and the services' CA, as the deployment
// sets them; without them the packaged defaults (a local development service).
std::string ApplyServiceOptions(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg != "--heatmaps" && arg != "--services-ca") continue;
    if (i + 1 >= argc) return arg + " needs a value";
    const std::string value = argv[++i];
    if (arg == "--services-ca") {
      cv::SecureNetworking::SetCaFile(value);
      continue;
    }
    std::optional<std::string> text = cv::ReadWholeFile(value);
    if (!text) return "--heatmaps: cannot read " + value;
    cv::HeatmapsData check;
    if (!check.FromJson(*text)) return "--heatmaps: " + value + " is not a heatmaps settings object";
    cv::DataAssets::RegisterJson<cv::HeatmapsData>("HeatmapsData", *text);
  }
  return {};
}

int main(int argc, char** argv) {
  if (IsLegacyPractice(argc, argv)) return RunLegacyPractice(argc, argv);
  if (IsMatchDeviceMode(argc, argv)) return RunMatchDevice(argc, argv);
  std::string error = ApplyAnalyticsOptions(argc, argv);
  if (error.empty()) error = ApplyServiceOptions(argc, argv);
  cv::ChatProbe::Options chatProbe;
  if (error.empty()) error = cv::ParseChatProbeOptions(argc, argv, chatProbe);
  if (!error.empty()) {
    std::fprintf(stderr, "corvantis: %s\n", error.c_str());
    return 2;
  }
  bool autopilot = false;
  for (int i = 1; i < argc; ++i) autopilot = autopilot || std::strcmp(argv[i], "--autopilot") == 0;
  const auto drawing = cv::draw::ParseDrawOptions(argc, argv);
  const BackendOption backend = ParseBackendOption(argc, argv);
  const std::string& optionError = drawing.error.empty() ? backend.error : drawing.error;
  if (!optionError.empty()) {
    std::fprintf(stderr, "corvantis: %s\n", optionError.c_str());
    return 2;
  }
  // TLS writes go through OpenSSL, which cannot ask the socket not to signal:
  // a dropped backend connection must end in EPIPE and the disconnected
  // popup, not in the death of the process.
  std::signal(SIGPIPE, SIG_IGN);
  if (!backend.dataFolder.empty()) cv::Files::SetAppDataPath(backend.dataFolder);
  ApplyNetworkOptions(argc, argv);
  cv::SessionParts sessionParts;
  cv::SessionDocumentReader readDocument;
  if (backend.given) {
    cv::EnvironmentHosts hosts = cv::EnvironmentChooser::Hosts();
    hosts.prodServerUrl = backend.host;
    hosts.prodServerPort = backend.port;
    const bool chat = !backend.chatHost.empty();
    if (chat) {
      hosts.prodChatHost = backend.chatHost;
      hosts.prodChatPort = backend.chatPort;
      hosts.chatBrokerCaFile = backend.chatCaFile;
      hosts.chatHistoryCaFile = backend.chatCaFile;
      if (!backend.chatHistoryUrl.empty()) hosts.prodChatHistoryUrl = backend.chatHistoryUrl;
      if (const char* password = std::getenv("CORVANTIS_CHAT_PASSWORD")) hosts.chatPassword = password;
    }
    cv::EnvironmentChooser::SetHosts(hosts);
    sessionParts =
        cv::OnlineSessionParts({backend.caFile, cv::Files::AppDataPath().string(), chat}, &readDocument);
    cv::Console::Log(cv::Format("corvantis: backend {0}:{1}", backend.host, backend.port));
  }
#ifdef CORVANTIS_DEV_TOOLS
  // Each session's chat client goes to the chat cheats as it is made.
  if (sessionParts.Chat) {
    auto make = sessionParts.Chat;
    sessionParts.Chat = [make](const cv::MetagameCacheCollection& caches) -> std::shared_ptr<cv::IChatClient> {
      auto chat = make(caches);
      cv::ChatCheats::Instance().SetChatClient(chat);
      return chat;
    };
  }
#endif
  // The chat's lines on the standard output (the local run checks them).
  if (sessionParts.Chat) {
    chatProbe.print = PrintLine;
#ifdef CORVANTIS_DEV_TOOLS
    chatProbe.sendGlobal = [] { cv::ChatCheats::Instance().SendMessageGlobal(); };
#endif
    cv::ChatProbe::Instance().Configure(chatProbe);
    auto make = sessionParts.Chat;
    sessionParts.Chat = [make](const cv::MetagameCacheCollection& caches) -> std::shared_ptr<cv::IChatClient> {
      auto chat = make(caches);
      cv::ChatProbe::Instance().Watch(chat);
      return chat;
    };
  }
  cv::Console::Log(drawing.headless ? "corvantis: headless boot" : "corvantis: boot");

  cv::Runtime runtime(cv::Runtime::ClockKind::Real);
  auto* clock = dynamic_cast<cv::RealClock*>(&runtime.clock());
  // The hangar's clickable objects need a physics world.
  cv::Physics physics;
  cv::Application::SetBatchMode(drawing.headless);
  runtime.SetTargetFrameRate(60);
  runtime.SetFrameRateCap(FrameRateCapOption(argc, argv));
  // Headless the boot ends by itself; drawn, it runs until the window closes
  // or the screenshot is taken (the drawing counts its frames from the first
  // one that shows the loading screen).
  const int frames = 1 << 30;
  cv::BootComposition::RegisterScenesAndTemplates();
  if (!drawing.headless) {
    cv::RegisterPresentationModels(cv::BuiltDataSet(), cv::MatchView::DressPresentation);
    // The tutorial's jets leave their bodies to the drawing, as a match's do.
    cv::SceneManager::RegisterScene(cv::TutorialSceneName, [](cv::Scene& scene) {
      const std::optional<cv::Json> document = cv::LoadTutorialSceneDocument();
      cv::TutorialController* tutorial = cv::BuildTutorialScene(scene, document ? *document : cv::Json::object());
      cv::MatchView::Dress(scene, tutorial ? tutorial->playerJetConfig.aircraftId : std::string());
    });
  }
  cv::BootComposition composition;
  cv::AppDelegate* game = nullptr;
  cv::SceneManager::RegisterScene("Boot", [&](cv::Scene& scene) {
    cv::GameObject* boot = scene.CreateGameObject("AppDelegate");
    cv::AppDelegate& app = composition.AddAppDelegate(*boot, sessionParts);
    game = &app;
#ifdef CORVANTIS_DEV_TOOLS
    cv::DevTools::Register({nullptr, &app, nullptr, {}});
#endif
    // Waiting for a chat message, the probe ends the program.
    boot->AddComponent<BootMonitor>(app, drawing.headless, autopilot || cv::ChatProbe::Instance().Waits(), frames, clock,
                                  TutorialFrameLimitOption(argc, argv));
    if (sessionParts.Chat) boot->AddComponent<cv::ChatProbeDriver>();
    // A fresh install's tutorial: flown by the autopilot, and headless by
    // the same pilot (nobody else is there to play it).
    if (autopilot || drawing.headless) {
      auto* tutorialPilot = boot->AddComponent<cv::TutorialPilot>();
      tutorialPilot->screen = [&app] { return ShownTutorial(app); };
      tutorialPilot->print = PrintLine;
      tutorialPilot->onEnded = [] { cv::Console::Log("corvantis: tutorial ended"); };
    }
    // Over the game backend the way is printed; the autopilot also walks it.
    if (autopilot || backend.given) {
      auto* pilot = boot->AddComponent<cv::MetagameAutopilot>();
      pilot->app = &app;
      pilot->presses = autopilot;
      if (const int retries = ConnectRetriesOption(argc, argv); retries >= 0) pilot->connectRetries = retries;
      pilot->print = PrintLine;
      for (int i = 1; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "--step-gate") == 0) pilot->stepGate = argv[i + 1];
        if (std::strcmp(argv[i], "--no-economy") == 0) pilot->economy = false;
        if (std::strcmp(argv[i], "--second-match") == 0) {
          // A whole second match on top of the round's bound.
          pilot->secondMatch = true;
          pilot->timeLimit += 420.0f;
        }
      }
    }
    cv::Console::Log("corvantis: boot scene built, boot component awake");
    cv::Console::Log(cv::Format("corvantis: configuration collection of {0} catalogues",
                                static_cast<std::int32_t>(composition.configs().collection.RemoteConfigurables().size())));
  });
  // The match the wait screen found: the device's scene for the logged-in
  // player, tuned by the configuration document the session loaded (the
  // server loads the same); the autopilot lets the computer pilot fly.
  cv::SceneManager::RegisterScene("MatchScene", [&](cv::Scene& scene) {
    cv::GameInitializer* session = game ? game->gameInitializer() : nullptr;
    const auto& player = session ? session->cacheCollection().Player : nullptr;
    cv::DeviceMatchSceneOptions options;
    options.computerPilotsOwnJet = autopilot;
    if (readDocument)
      if (auto document = readDocument(cv::kGameConfigName)) options.config = *document;
    cv::MatchData& match = composition.matchData();
    cv::MatchControllerClient* controller =
        cv::BuildDeviceMatchScene(scene, match, player ? player->PlayerId() : std::string(), options);
    if (!controller) return;
    if (!drawing.headless) cv::MatchView::Dress(*controller, match.matchInfo);
    ReportMatch(*controller, match, player ? player->PlayerId() : std::string());
    controller->OnDisconnected.Add([] { PrintLine("DISCONNECTED"); });
  });
  cv::FrameThreadDispatcher::Initialize();
  // Taps and clicks (and the autopilot's presses) reach the screens through
  // it, whichever scene is loaded.
  cv::GameObject* events = cv::GameObject::Create("EventSystem");
  events->AddComponent<cv::EventSystem>();
  cv::DontDestroyOnLoad(events);
  cv::SceneManager::LoadScene("Boot");
  cv::Console::Log(cv::Format("corvantis: scene \"{0}\" loaded, running at {1} frames per second",
                              cv::SceneManager::GetActiveScene()->name(), runtime.targetFrameRate()));
  if (drawing.headless) return runtime.Run();
  if (drawing.drawsToWindow()) return cv::draw::RunWindowed(runtime, drawing, "Corvantis");
  return cv::draw::RunOffscreen(runtime, drawing);
}
