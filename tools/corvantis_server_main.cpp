// corvantis-server: the dedicated match server. Headless, 40 frames per
// second with vertical sync off, one match at a time, configured only by the
// environment (see match/server/environment.h; every value has a default, so
// it starts with none at all).
//
// SIGTERM or SIGINT asks the room to end: at once when no match is under way,
// else when its last player has gone. A second signal ends the process at
// once. Either way the room reports terminated and the sockets close.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "app/log/logger.h"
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

    ServerSceneOptions options = ServerSceneOptions::FromEnvironment();
    options.matchScene = BuildServerMatch;
    RegisterServerScenes(std::move(options));
    if (!SceneManager::LoadScene(kServerScene)) return 1;
    auto* forwarder = FindObjectOfType<StatusForwarder>();
    // A room nobody can reach must not be offered as ready.
    auto* network = FindObjectOfType<ServerNetwork>();
    if (!network || !network->GetServer()->IsListening()) {
      Logger::Error("[MatchServer] Cannot listen on UDP port {0}", Environment::ServerPort());
      code = 1;
    }

    // With the room manager, SIGTERM reaches the room through its library;
    // every other first signal is relayed here as the same request.
    std::atomic<int> signals{0};
    const bool roomManagerWatchesSigterm = Environment::KestromEnabled() && !Environment::KestromUrl().empty();
    auto onSignal = [&signals, forwarder, roomManagerWatchesSigterm](int signal) {
      const int count = ++signals;
      Logger::Get()->Debug("[MatchServer] Signal {0}: {1}", signal, count == 1 ? "ending the room" : "quitting now");
      if (count == 1) {
        if (!(signal == SIGTERM && roomManagerWatchesSigterm) && forwarder) forwarder->RequestTermination();
        return;
      }
      MainThreadQueue::Instance().Post([] { Application::Quit(0); });
    };
    const int sigterm = ProcessSignals::Watch(SIGTERM, onSignal);
    const int sigint = ProcessSignals::Watch(SIGINT, onSignal);

    if (code == 0) code = runtime.Run();
    ProcessSignals::Unwatch(sigterm);
    ProcessSignals::Unwatch(sigint);
    // Leaving this scope tears the scene down: the room reports terminated
    // and the socket closes.
  }
  // Give the matchmaker's last request its moment before the process ends.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (cv::HttpClient::Shared().InFlight() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return code;
}
