// The client's boot against the scripted game backend on loopback (TLS with
// a CA made for the test): a first start creates the account and reaches the
// hangar, a second logs in with the stored credentials; a maintenance answer
// shows its popup, whose retry logs in; a connection dropped in the hangar
// brings the disconnected popup, whose button reconnects. The hangar's menu
// shows the aircraft the backend lists as selected.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/core/frame_thread_dispatcher.h"
#include "app/environment/environment.h"
#include "app/factory/stand_in_screens.h"
#include "app/model/tick_system.h"
#include "app/settings/env_player_prefs.h"
#include "app/settings/prefs_store.h"
#include "app/ui/popups/generic_popup.h"
#include "combat/visuals/aircraft_customization.h"
#include "hangar/menu/hangar_view_controller.h"
#include "metagame/client/backend_routes.h"
#include "metagame/data/iap.h"
#include "metagame/testing/scripted_backend.h"
#include "platform/files/files.h"
#include "platform/physics/physics.h"
#include "platform/render/screen.h"
#include "platform/scene/game_object.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_certificates.h"
#include "platform/testing/ui_driver.h"
#include "platform/tween/tween.h"
#include "platform/ui/text.h"
#include "tools/boot_composition.h"
#include "tools/online_session_parts.h"

namespace cv {
namespace {

using testing::BackendReply;
using testing::ScriptedBackend;

class BootOnlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Client and server share this process; a write to a connection the other
    // side dropped must fail with EPIPE, as it does in the game program.
    std::signal(SIGPIPE, SIG_IGN);
    // The backend's player has "f1" selected.
    std::ofstream(folder / "corvantis.json")
        << R"({"version":1,"Aircrafts":{"a0":{"Tier":2,"PrefabIdentifier":"a0-model"},)"
           R"("f1":{"Tier":1,"PrefabIdentifier":"f1-model"}}})";
    std::ofstream(folder / "ca.pem") << certificates.caCertPem;
    backend = std::make_unique<ScriptedBackend>(
        testing::ScriptedBackendOptions{.playerIds = {"p-1"}, .configFile = (folder / "corvantis.json").string()},
        certificates);
    backend->SetLog([this](const std::string& line) {
      std::lock_guard lock(mutex);
      log.push_back(line);
    });
    backend->Start();

    Files::SetAppDataPath(folder / "data");
    EnvPlayerPrefs::SetStore(prefs);
    EnvPlayerPrefs::SetFinishedOfflineTutorial(true);
    Screen::SetResolution(1280, 720);
    savedHosts = EnvironmentChooser::Hosts();
    EnvironmentHosts hosts = savedHosts;
    hosts.prodServerUrl = "127.0.0.1";
    hosts.prodServerPort = backend->Port();
    EnvironmentChooser::SetHosts(hosts);
    FrameThreadDispatcher::Initialize();
    BootComposition::RegisterScenesAndTemplates();
    Templates::Register("F1HangarModel", [](GameObject& root) { root.AddComponent<AircraftCustomization>(); });
    composition.aircraftModels().aircraftPrefabs = {{"f1-model", "", "F1HangarModel"}};
    SceneManager::RegisterScene("Boot", [this](Scene& scene) {
      boot = scene.CreateGameObject("AppDelegate");
      app = &composition.AddAppDelegate(
          *boot, OnlineSessionParts({(folder / "ca.pem").string(), (folder / "data").string()}));
      app->SessionCreated.Add([this](GameInitializer& session) {
        session.StateChanged.Add([this](SessionState state) { states.push_back(state); });
      });
    });
  }
  void TearDown() override {
    if (boot) DestroyImmediate(boot);
    runtime.Step(1.0 / 60);
    DOTween::KillAll();
    backend->Stop();
    EnvironmentChooser::SetHosts(savedHosts);
    EnvPlayerPrefs::SetStore(nullptr);
    Templates::UnregisterAll();
  }

  bool Pump(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      runtime.Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  void PumpSeconds(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      runtime.Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  SessionState State() const {
    GameInitializer* session = app ? app->gameInitializer() : nullptr;
    return session ? session->State() : SessionState::Created;
  }
  bool Reaches(SessionState state) {
    return Pump([&] { return State() == state; });
  }
  bool Logged(const std::string& line) {
    std::lock_guard lock(mutex);
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  std::shared_ptr<HangarViewController> Hub() const {
    return std::dynamic_pointer_cast<HangarViewController>(app->gameInitializer()->wireframe()->CurrentViewController());
  }
  GenericPopupView* Popup() {
    PumpSeconds(0.6);
    auto current = std::dynamic_pointer_cast<ViewController>(
        app->gameInitializer()->wireframe()->CurrentViewController());
    if (!current || !current->PresentedViewController()) return nullptr;
    return dynamic_cast<GenericPopupView*>(current->PresentedViewController()->View());
  }

  testing::TempFolder folder;
  testing::TestCertificates certificates = testing::TestCertificates::Generate();
  std::unique_ptr<ScriptedBackend> backend;
  std::mutex mutex;
  std::vector<std::string> log;
  std::shared_ptr<MemoryPrefsStore> prefs = std::make_shared<MemoryPrefsStore>();
  EnvironmentHosts savedHosts;
  Runtime runtime;
  Physics physics;
  BootComposition composition;
  GameObject* boot = nullptr;
  AppDelegate* app = nullptr;
  std::vector<SessionState> states;
};

TEST_F(BootOnlineTest, AFirstStartCreatesTheAccountAndASecondLogsInWithTheStoredCredentials) {
  SceneManager::LoadScene("Boot");
  ASSERT_TRUE(Reaches(SessionState::Running)) << SessionStateName(State());
  EXPECT_TRUE(Logged("createAccount p-1"));
  EXPECT_TRUE(Logged("getConfigs p-1 sent corvantis"));
  auto hub = Hub();
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(hub->OrderedAircrafts().at(hub->CurrentAircraftIndex()).Id, "f1");
  auto* jet = FindObjectOfType<HangarJet>();
  ASSERT_NE(jet, nullptr);
  ASSERT_EQ(jet->transform()->childCount(), 1);
  EXPECT_EQ(jet->transform()->GetChild(0)->gameObject()->name(), "F1HangarModel(Clone)");
  hub.reset();
  EXPECT_FALSE(app->gameInitializer()->wireframe()->IsLoadingShown());
  EXPECT_TRUE(boot->GetComponent<TickSystem>()->enabled());
  EXPECT_EQ(app->gameInitializer()->cacheCollection().Player->PlayerId(), "p-1");

  app->RestartGame();
  ASSERT_TRUE(Reaches(SessionState::Running)) << SessionStateName(State());
  EXPECT_TRUE(Logged("authenticate p-1"));
  EXPECT_NE(Hub(), nullptr);
}

TEST_F(BootOnlineTest, AMaintenanceAnswerShowsItsPopupWhoseRetryLogsIn) {
  auto refusals = std::make_shared<int>(1);
  backend->On(BackendRoutes::AuthenticationCreateAccount, [this, refusals](const testing::ArrivedRequest& request) {
    if ((*refusals)-- > 0) return BackendReply::Error("CV-503", "maintenance");
    return backend->Answer(request);
  });
  SceneManager::LoadScene("Boot");
  ASSERT_TRUE(Reaches(SessionState::AccountFailed)) << SessionStateName(State());
  GenericPopupView* popup = Popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->titleText->text(), "maintenanceTitle");
  ASSERT_TRUE(UiDriver::Click(popup->oneButtonComponent->gameObject()));
  ASSERT_TRUE(Reaches(SessionState::Running)) << SessionStateName(State());
  EXPECT_TRUE(Logged("createAccount p-1"));
  EXPECT_NE(Hub(), nullptr);
}

TEST_F(BootOnlineTest, AConnectionDroppedInTheHangarBringsTheDisconnectedPopupWhichReconnects) {
  SceneManager::LoadScene("Boot");
  ASSERT_TRUE(Reaches(SessionState::Running)) << SessionStateName(State());
  ASSERT_TRUE(app->gameInitializer()->requestorCollection().has_value());
  const std::shared_ptr<IMetagameRequestor> firstRequestors = app->gameInitializer()->requestorCollection()->All;
  ASSERT_NE(firstRequestors, nullptr) << "built at the first connection";
  ASSERT_NE(app->gameInitializer()->requestorCollection()->Player, nullptr);
  EXPECT_TRUE(Iap::Initialized()) << "the store's prices are readable once online";
  backend->Server().Drop();
  ASSERT_TRUE(Reaches(SessionState::Disconnected)) << SessionStateName(State());
  EXPECT_TRUE(app->gameInitializer()->wireframe()->IsLoadingShown());
  GenericPopupView* popup = Popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->titleText->text(), "disconnectedTitle");
  ASSERT_TRUE(UiDriver::Click(popup->oneButtonComponent->gameObject()));
  ASSERT_TRUE(Reaches(SessionState::Running)) << SessionStateName(State());
  // The reconnection logs in again, with the credentials the first start stored.
  EXPECT_TRUE(Logged("authenticate p-1"));
  EXPECT_NE(Hub(), nullptr);
  EXPECT_EQ(app->gameInitializer()->requestorCollection()->All, firstRequestors) << "reused after the reconnection";
}

}  // namespace
}  // namespace cv
