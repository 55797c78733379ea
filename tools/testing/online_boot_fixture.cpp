/*
 * Boots the game's client inside a test and drives it by hand. SetUp prepares the process-wide
 * state a boot reads, and a registered scene builds the app delegate once "Boot" is loaded. After
 * that the app advances only as the pumps step the runtime, each with a short sleep so that
 * network threads get real time.
 */
#include "tools/testing/online_boot_fixture.h"

#include <csignal>
#include <fstream>
#include <thread>

#include "app/ui/wireframe/scene_wireframe.h"
#include "platform/files/files.h"
#include "platform/render/screen.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/tween/tween.h"
#include "services/heatmaps/heatmaps.h"
#include "services/net/secure_networking.h"
#include "shell/core/frame_thread_dispatcher.h"
#include "shell/settings/env_player_prefs.h"
#include "tools/online_session_parts.h"

namespace cv::testing {

void OnlineBootFixture::SetUp() {
  // Client and server share this process; a write to a connection the other
  // side dropped must fail with EPIPE, as it does in the game program.
  std::signal(SIGPIPE, SIG_IGN);
  std::ofstream(folder / "ca.pem") << certificates.caCertPem;
  Files::SetAppDataPath(folder / "data");
  EnvPlayerPrefs::SetStore(prefs);
  EnvPlayerPrefs::SetFinishedOfflineTutorial(true);
  Screen::SetResolution(1280, 720);
  // Taken before UseBackendPort can change the hosts, so TearDown puts back what was there before
  // the test.
  savedHosts = EnvironmentChooser::Hosts();
  FrameThreadDispatcher::Initialize();
  BootComposition::RegisterScenesAndTemplates();
}

void OnlineBootFixture::TearDown() {
  Heatmaps::Reset();
  SecureNetworking::SetCaFile("");
  if (boot) DestroyImmediate(boot);
  // Session() tests app, so clearing it makes Session() and Hub() answer null instead of reaching
  // into the destroyed object.
  boot = nullptr;
  app = nullptr;
  runtime.Step(1.0 / 60);
  DOTween::KillAll();
  StopBackend();
  EnvironmentChooser::SetHosts(savedHosts);
  EnvPlayerPrefs::SetStore(nullptr);
  Templates::UnregisterAll();
}

void OnlineBootFixture::UseBackendPort(int port) {
  // Starts from the current hosts, so only the production address and port change.
  EnvironmentHosts hosts = EnvironmentChooser::Hosts();
  hosts.prodServerUrl = "127.0.0.1";
  hosts.prodServerPort = port;
  EnvironmentChooser::SetHosts(hosts);
}

void OnlineBootFixture::RegisterBootScene(bool chat, std::function<void(AppDelegate&)> made) {
  // The lambda runs when the scene is made, not here, so the fixture must outlive that load.
  SceneManager::RegisterScene("Boot", [this, chat, made = std::move(made)](Scene& scene) {
    boot = scene.CreateGameObject("AppDelegate");
    app = &composition.AddAppDelegate(
        *boot, OnlineSessionParts({(folder / "ca.pem").string(), (folder / "data").string(), chat}));
    if (made) made(*app);
  });
}

bool OnlineBootFixture::Pump(const std::function<bool()>& done, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // A condition that already holds returns true without stepping a frame, even with no time left.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    BeforeFrame();
    runtime.Step(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void OnlineBootFixture::PumpSeconds(double seconds) {
  // The cast drops part frames: 0.5 gives 30 frames, 0.01 gives 0.6 and so none.
  for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
    BeforeFrame();
    runtime.Step(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::shared_ptr<HangarViewController> OnlineBootFixture::Hub() const {
  GameInitializer* session = Session();
  if (!session || !session->wireframe()) return nullptr;
  return std::dynamic_pointer_cast<HangarViewController>(session->wireframe()->CurrentViewController());
}

}  // namespace cv::testing
