// corvantis-server: the dedicated match server. Headless, 40 frames per
// second with vertical sync off, one match at a time, configured only by the
// environment (see match/server/environment.h; every value has a default, so
// it starts with none at all).
//
// SIGTERM, SIGINT or SIGHUP asks the room to end: at once when no match is
// under way, else when its last player has gone. A second signal ends the
// process at once. Either way the room reports terminated and the sockets
// close. A SERVER_PORT or READY_TOLERANCE_SECONDS it cannot use ends it at
// once with exit code 2; a port it cannot bind, with exit code 1.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "shell/log/logger.h"
#include "combat/match/server_match_registration.h"
#include "match/server/environment.h"
#include "match/server/match_server.h"
#include "match/server/server_network.h"
#include "match/server/server_scenes.h"
#include "match/server/status_forwarder.h"
#include "platform/core/main_thread_queue.h"
#include "platform/core/process_signals.h"
#include "platform/net/http_client.h"
#include "platform/physics/physics.h"
#include "platform/scene/clock.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"

int main() {
  using namespace cv;
  int code = 0;
  {
    Runtime runtime(Runtime::ClockKind::Real);
    Physics physics;
    Application::SetBatchMode(true);
    Application::SetTargetFrameRate(MatchServer::kFrameRate);
    Application::SetVSyncCount(0);

    // Before the scene is made, so that its errors (a port in use) are seen.
    auto logger = std::make_shared<ConsoleLogger>();
    logger->SetLogLevel(LogLevel::Debug);
    Logger::Install(logger);
    for (const std::string& warning : Environment::Values().warnings) logger->Warning("[MatchServer] {0}", warning);
    if (!Environment::Values().errors.empty()) {
      for (const std::string& error : Environment::Values().errors) Logger::Error("[MatchServer] {0}", error);
      return 2;
    }

    ServerSceneOptions options = ServerSceneOptions::FromEnvironment();
    options.matchScene = BuildServerMatch;
    RegisterServerScenes(std::move(options));
    if (!SceneManager::LoadScene(kServerScene)) return 1;
    auto* forwarder = FindObjectOfType<StatusForwarder>();
    // A room nobody can reach must not be offered as ready.
    auto* network = FindObjectOfType<ServerNetwork>();
    if (!network || !network->GetServer()->IsListening()) {
      Logger::Error("[MatchServer] Cannot listen on UDP port {0}: {1}", Environment::ServerPort(),
                    network ? network->GetServer()->Error() : std::string("no network"));
      code = 1;
    }

    // Every first signal is relayed as the room manager's request. Its
    // library also hears SIGTERM, but only between its own (possibly hung)
    // requests; the forwarder reports "terminating" once either way.
    std::atomic<int> signals{0};
    auto onSignal = [&signals, forwarder](int signal) {
      const int count = ++signals;
      Logger::Get()->Debug("[MatchServer] Signal {0}: {1}", signal, count == 1 ? "ending the room" : "quitting now");
      if (count == 1) {
        if (forwarder) forwarder->RequestTermination();
        return;
      }
      MainThreadQueue::Instance().Post([] { Application::Quit(0); });
    };
    const int sigterm = ProcessSignals::Watch(SIGTERM, onSignal);
    const int sigint = ProcessSignals::Watch(SIGINT, onSignal);
    const int sighup = ProcessSignals::Watch(SIGHUP, onSignal);

    // The frame's wait is spent asleep on the match socket.
    auto* clock = dynamic_cast<RealClock*>(&runtime.clock());
    if (clock && network) clock->sleepUntil = [server = network->GetServer()](auto due) { server->SleepUntil(due); };
    if (code == 0) code = runtime.Run();
    if (clock) clock->sleepUntil = nullptr;
    ProcessSignals::Unwatch(sigterm);
    ProcessSignals::Unwatch(sigint);
    ProcessSignals::Unwatch(sighup);
    // Leaving this scope tears the scene down: the room reports terminated
    // and the socket closes.
  }
  // Give the matchmaker's last request its moment before the process ends.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (cv::HttpClient::Shared().InFlight() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return code;
}
