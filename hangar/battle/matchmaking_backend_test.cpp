// The matchmaking wait screen over the real matchmaking requestor and the
// test backend on loopback, driven through the event system: the backend
// accepts the search and pushes the match, or pushes an error.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/factory/view_controller_factory.h"
#include "shell/log/logger.h"
#include "app/services/analytics.h"
#include "shell/settings/env_player_prefs.h"
#include "app/ui/loading/loading_view.h"
#include "app/ui/templates/framework_templates.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "hangar/battle/matchmaking_screen.h"
#include "hangar/battle/matchmaking_view_controller.h"
#include "match/flow/match_data.h"
#include "match_found.pb.h"
#include "metagame/requestors/metagame_matchmaking_requestor.h"
#include "metagame/testing/requestor_test_fixture.h"
#include "platform/core/console.h"
#include "platform/render/screen.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "platform/tween/tween.h"

namespace cv {
namespace {

using testing::BackendReply;

// The first two routes are requests the test server answers; the last two are pushes it sends to
// the client. A test script needs both kinds, since accepting a search and finding a match are
// separate messages.
constexpr const char* kFind = "metagame.matchmakingHandler.findMatch";
constexpr const char* kCancel = "metagame.matchmakingHandler.cancelMatchmaking";
constexpr const char* kFound = "client.matchmakingHandler.matchFound";
constexpr const char* kError = "client.matchmakingHandler.matchError";
// Panel and button names are appended straight to this path, so the closing slash has to stay.
constexpr const char* kBackendMatchmakingScreen = "BattleView(Clone)/MatchmakingView(Clone)/Content/";

class MatchmakingBackendTest : public testing::RequestorTestFixture {
 protected:
  void SetUp() override {
    RequestorTestFixture::SetUp();
    console = std::make_unique<ScopedConsoleCapture>();
    Logger::Install(std::make_shared<ConsoleLogger>());
    AnalyticsService::Install(analytics);
    EnvPlayerPrefs::SetStore(std::make_shared<MemoryPrefsStore>());
    Screen::SetResolution(1280, 720);
    // Both scenes are registered with empty builders: the hangar scene has to be loaded as the
    // root for the screens, and the match scene has to be loadable when a match is found.
    SceneManager::RegisterScene("HangarScene", [](Scene&) {});
    SceneManager::RegisterScene(MatchmakingViewController::kMatchScene, [](Scene&) {});
    Framework::SetRootScene(SceneManager::LoadScene("HangarScene"));
    RegisterFrameworkViewTemplates();
    UiDriver::Events();

    // Both routes have an answer before a search can start, so the outcome in each test comes from
    // the push alone and not from a failed request.
    server->On(kFind, BackendReply::Answer(""));
    server->On(kCancel, BackendReply::Answer(""));
    requestor = std::make_shared<MetagameMatchmakingRequestor>(SharedClient(), nullptr);

    // The maker and the templates must be registered before the factory is constructed, because
    // its bundle is collected from the templates by name.
    ScreenMakers makers;
    RegisterMatchmakingScreen(makers);
    ViewControllerFactory::RegisterStandInTemplates();
    factory = std::make_unique<ViewControllerFactory>(
        ViewBundle::FromTemplates({"MatchmakingView", "BattleView", "GameplayView"}), FactoryCatalogues{.match = &match},
        Templates::Get<LoadingView>("LoadingView"), nullptr, nullptr, nullptr, makers);
    // The wireframe is built from the factory and the factory needs the wireframe, so the factory
    // is made first and gets the pointer through Inject. Screens are created only after that, as
    // the maker reads the wireframe and the requestors from the factory.
    wireframe = std::make_unique<SceneWireframe>(*factory);
    MetagameRequestorCollection requestors;
    requestors.Matchmaking = requestor;
    factory->Inject(SharedClient(), wireframe.get(), {}, requestors, nullptr, nullptr);
    battle = std::dynamic_pointer_cast<ViewController>(factory->CreateBattleViewController());
    wireframe->PresentViewController(battle);
  }
  void TearDown() override {
    // The screens hold the requestor, which leaves its routes on the client.
    wireframe->Destroy();
    // Owners go before what they point to: the wireframe was built on the factory, so it is
    // released first, and the requestor goes while the fixture's client is still up.
    battle.reset();
    wireframe.reset();
    factory.reset();
    requestor.reset();
    DOTween::KillAll();
    AnalyticsService::Install(nullptr);
    EnvPlayerPrefs::SetStore(nullptr);
    Logger::Install(nullptr);
    Templates::UnregisterAll();
    console.reset();
    RequestorTestFixture::TearDown();
  }

  // Creating the controller already sends the find request, so waiting for its arrival proves the
  // search started. A failed assertion here leaves only this helper, not the calling test.
  void OpenWait() {
    battle->PresentViewController(factory->CreateMatchmakingViewController());
    ASSERT_TRUE(WaitForRequest(kFind));
    Settle();
  }
  // A missing object and an inactive one, or one under an inactive parent, both count as not
  // shown.
  bool Shown(const std::string& panel) {
    GameObject* object = UiDriver::Find(kBackendMatchmakingScreen + panel);
    return object && object->activeInHierarchy();
  }
  // Fractions of a millisecond are cut off: 0.3 becomes 300 ms, 0.0015 becomes 1 ms.
  void Wait(double seconds) { PumpFor(std::chrono::milliseconds(static_cast<int>(seconds * 1000))); }

  std::unique_ptr<ScopedConsoleCapture> console;
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<MetagameMatchmakingRequestor> requestor;
  // The factory's catalogue holds this object's address, so it is declared before the factory and
  // outlives it.
  MatchData match;
  std::unique_ptr<ViewControllerFactory> factory;
  std::unique_ptr<SceneWireframe> wireframe;
  std::shared_ptr<ViewController> battle;
};

TEST_F(MatchmakingBackendTest, TheBackendAcceptsAndPushesTheMatchAndTheMatchSceneLoadsWithTheMatchScreen) {
  OpenWait();
  EXPECT_TRUE(Shown("Waiting"));
  protos::MatchFoundPush push;
  // Id, host and a port from 1 to 65535 are all needed for the controller to accept the push;
  // without one of them the error panel would appear.
  push.set_matchid("match-42");
  push.set_host("127.0.0.1");
  push.set_port(7777);
  push.mutable_matchinfo()->add_players()->set_id("player-1");
  server->Push(kFound, push.SerializeAsString());
  // The scene loads asynchronously and the gameplay screen is presented in its completion, so the
  // new root is the last step to wait for. Once it is there, the scene and the match data can be
  // checked directly.
  ASSERT_TRUE(Pump([&] {
    auto root = std::dynamic_pointer_cast<StandInViewController>(wireframe->CurrentViewController());
    return root && root->operation() == "CreateGameplayViewController";
  }));
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "MatchScene");
  EXPECT_EQ(match.matchType, MatchType::Online);
  EXPECT_EQ(match.matchId, "match-42");
  EXPECT_EQ(match.port, 7777);
}

TEST_F(MatchmakingBackendTest, AMatchErrorPushShowsTheErrorPanelTryAgainWaitsAgainAndHomeRemovesTheScreen) {
  OpenWait();
  protos::MatchErrorPush error;
  error.set_reason("no servers");
  server->Push(kError, error.SerializeAsString());
  ASSERT_TRUE(Pump([&] { return Shown("Error"); }));

  // Outlasts the view's 0.2 s fade-in, so the click lands on a fully visible panel.
  Wait(0.3);
  ASSERT_TRUE(UiDriver::Click(std::string(kBackendMatchmakingScreen) + "Error/TryAgainButton"));
  EXPECT_TRUE(Shown("Waiting"));
  // The count of two covers the search from opening the wait and the one from trying again.
  ASSERT_TRUE(WaitForRequest(kFind, 2));
  Settle();

  server->Push(kError, error.SerializeAsString());
  ASSERT_TRUE(Pump([&] { return Shown("Error"); }));
  ASSERT_TRUE(UiDriver::Click(std::string(kBackendMatchmakingScreen) + "Error/HomeButton"));
  // Home first fades the view for 0.2 s and dismisses the screen only when the fade completes, so
  // the result has to be pumped for.
  ASSERT_TRUE(Pump([&] { return !battle->IsPresentingViewController(); }));
  Wait(0.1);
  EXPECT_EQ(UiDriver::Find("BattleView(Clone)/MatchmakingView(Clone)"), nullptr);
  // Both searches had already ended with an error push, so dismissing the screen has nothing left
  // to cancel.
  EXPECT_TRUE(ArrivedOn(kCancel).empty());
}

}  // namespace
}  // namespace cv
