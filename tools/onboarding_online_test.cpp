// The guided first run on the game itself against the local game backend
// (corvantis-backend's service on loopback, TLS with a CA made for the
// test): a fresh account meets the change-name popup and the welcome popup
// over its first hub and is tapped through them as a new player would; each
// completion reaches the backend's record through the record update, and
// after a restart no completed step shows again.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/environment/environment.h"
#include "firstrun/onboarding/onboarding_controller.h"
#include "firstrun/onboarding/onboarding_info_view.h"
#include "hangar/menu/hangar_view_controller.h"
#include "menus/profile/change_name_view_controller.h"
#include "platform/files/files.h"
#include "platform/render/screen.h"
#include "platform/scene/game_object.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/physics/physics.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_certificates.h"
#include "platform/testing/ui_driver.h"
#include "platform/tween/tween.h"
#include "platform/ui/text.h"
#include "services/heatmaps/heatmaps.h"
#include "services/net/secure_networking.h"
#include "shell/core/frame_thread_dispatcher.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/settings/prefs_store.h"
#include "tools/backend/game_backend.h"
#include "tools/boot_composition.h"
#include "tools/online_session_parts.h"
#include "combat/visuals/aircraft_customization.h"

namespace cv {
namespace {

class OnboardingOnlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::signal(SIGPIPE, SIG_IGN);
    std::ofstream(folder / "ca.pem") << certificates.caCertPem;
    std::ifstream document(CORVANTIS_DATA_SET);
    std::stringstream text;
    text << document.rdbuf();
    GameBackendOptions options;
    options.recordsFile = folder / "records.db";
    options.document = text.str();
    options.matchPort = 4242;
    backend = std::make_unique<GameBackend>(options,
                                            FrameworkServerTls{certificates.serverCertPem, certificates.serverKeyPem});
    std::string error;
    ASSERT_TRUE(backend->Start(&error)) << error;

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
    SceneManager::RegisterScene("Boot", [this](Scene& scene) {
      boot = scene.CreateGameObject("AppDelegate");
      app = &composition.AddAppDelegate(
          *boot, OnlineSessionParts({(folder / "ca.pem").string(), (folder / "data").string()}));
    });
  }
  void TearDown() override {
    Heatmaps::Reset();
    SecureNetworking::SetCaFile("");
    if (boot) DestroyImmediate(boot);
    runtime.Step(1.0 / 60);
    DOTween::KillAll();
    if (backend) backend->Stop();
    EnvironmentChooser::SetHosts(savedHosts);
    EnvPlayerPrefs::SetStore(nullptr);
    Templates::UnregisterAll();
  }

  bool Pump(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(20)) {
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
  bool Running() const {
    GameInitializer* session = app ? app->gameInitializer() : nullptr;
    return session && session->State() == SessionState::Running;
  }
  std::shared_ptr<HangarViewController> Hub() const {
    GameInitializer* session = app ? app->gameInitializer() : nullptr;
    if (!session || !session->wireframe()) return nullptr;
    return std::dynamic_pointer_cast<HangarViewController>(session->wireframe()->CurrentViewController());
  }
  template <typename Popup>
  Popup* OverHub() const {
    auto hub = Hub();
    return hub ? dynamic_cast<Popup*>(hub->PresentedViewController()) : nullptr;
  }
  std::map<std::string, std::int32_t> BackendRecord() {
    auto record = backend->Record("p1");
    return record ? record->onboarding : std::map<std::string, std::int32_t>{};
  }

  testing::TempFolder folder;
  testing::TestCertificates certificates = testing::TestCertificates::Generate();
  std::unique_ptr<GameBackend> backend;
  std::shared_ptr<MemoryPrefsStore> prefs = std::make_shared<MemoryPrefsStore>();
  EnvironmentHosts savedHosts;
  Runtime runtime;
  Physics physics;
  BootComposition composition;
  GameObject* boot = nullptr;
  AppDelegate* app = nullptr;
};

TEST_F(OnboardingOnlineTest, AFreshAccountIsGuidedThroughItsNameAndWelcomeAndKeepsThemDoneAfterARestart) {
  SceneManager::LoadScene("Boot");
  ASSERT_TRUE(Pump([&] { return Running(); }));
  ASSERT_TRUE(Pump([&] { return OverHub<ChangeNameViewController>() != nullptr; })) << "the change-name popup";
  EXPECT_FALSE(Hub()->TView()->battleButton->gameObject()->activeSelf());

  // A new name, through the field and the submit button; the backend takes it.
  PumpSeconds(0.6);
  const std::string popup = "HangarView(Clone)/ChangeNameView(Clone)/Panel/";
  ASSERT_TRUE(UiDriver::Type(popup + "Input", "Maverick"));
  PumpSeconds(0.2);
  ASSERT_TRUE(UiDriver::Click(popup + "SubmitButton"));
  ASSERT_TRUE(Pump([&] { return OverHub<OnboardingInfoViewController>() != nullptr; })) << "the welcome popup";
  EXPECT_EQ(backend->Record("p1")->name, "Maverick");
  const std::string welcome = "HangarView(Clone)/OnboardingInfoView(Clone)/Card/";
  EXPECT_NE(UiDriver::Find(welcome + "Message")->GetComponent<Text>()->text().find("Maverick"), std::string::npos);
  PumpSeconds(1.7);
  ASSERT_TRUE(UiDriver::Click(welcome + "NextButtonGroup/NextButton"));
  ASSERT_TRUE(Pump([&] { return OverHub<OnboardingInfoViewController>() == nullptr; }));

  // Sent whole on the player requestor's tick.
  ASSERT_TRUE(Pump([&] {
    const auto record = BackendRecord();
    return record.contains("ChangeNameStep") && record.contains("IntroductionStep");
  })) << "the backend's record";

  app->RestartGame();
  ASSERT_TRUE(Pump([&] { return Running() && Hub() != nullptr; }));
  PumpSeconds(1.0);
  EXPECT_EQ(OverHub<ChangeNameViewController>(), nullptr);
  EXPECT_EQ(OverHub<OnboardingInfoViewController>(), nullptr);
  EXPECT_EQ(Hub()->PresentedViewController(), nullptr) << "nothing done shows again";
}

}  // namespace
}  // namespace cv
