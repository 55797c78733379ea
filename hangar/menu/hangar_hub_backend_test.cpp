// The main menu on a client connected to the test backend on loopback, with
// the real leaderboard requestor: the selected aircraft's model is shown at
// once, and the podium fills as the backend's boards arrive.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/factory/view_controller_factory.h"
#include "shell/core/frame_thread_dispatcher.h"
#include "shell/core/thread_dispatcher.h"
#include "shell/log/logger.h"
#include "app/model/in_memory_caches.h"
#include "app/model/in_memory_chat_client.h"
#include "app/model/metagame_config_collection.h"
#include "app/ui/loading/loading_view.h"
#include "app/ui/templates/framework_templates.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "combat/visuals/aircraft_customization.h"
#include "combat/visuals/gameplay_aircraft_visuals.h"
#include "hangar/battle/battle_screen.h"
#include "hangar/battle/battle_view_controller.h"
#include "hangar/battle/matchmaking_screen.h"
#include "hangar/battle/matchmaking_view_controller.h"
#include "hangar/menu/hangar_menu_screens.h"
#include "hangar/menu/hangar_view_controller.h"
#include "leaderboard.pb.h"
#include "match/flow/match_data.h"
#include "match_found.pb.h"
#include "metagame/cache/metagame_leaderboards_cache.h"
#include "metagame/requestors/metagame_leaderboard_requestor.h"
#include "metagame/requestors/metagame_matchmaking_requestor.h"
#include "metagame/testing/requestor_test_fixture.h"
#include "shell/settings/env_player_prefs.h"
#include "platform/core/console.h"
#include "platform/render/screen.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "platform/tween/tween.h"

namespace cv {
namespace {

using testing::BackendReply;

// Encodes a reply body with positions counted from 1, so Board(2) holds "Pilot1" and "Pilot2" and
// Board(0) has no leaders.
std::string Board(int leaders) {
  protos::PlayerLeaderboard board;
  for (int i = 1; i <= leaders; ++i) {
    auto* entry = board.add_leaders();
    entry->set_position(i);
    entry->set_name("Pilot" + std::to_string(i));
  }
  return board.SerializeAsString();
}

class HangarHubBackendTest : public testing::RequestorTestFixture {
 protected:
  void SetUp() override {
    RequestorTestFixture::SetUp();
    // Cache notifications run on the frames.
    ThreadDispatcher::ResetDefaultDispatcher();
    // Comes after the reset, so that the frame dispatcher is the one in place when the caches and
    // screens are built.
    FrameThreadDispatcher::Initialize();
    console = std::make_unique<ScopedConsoleCapture>();
    Logger::Install(std::make_shared<ConsoleLogger>());
    Screen::SetResolution(1280, 720);
    // Preferences stay in memory, so a run neither reads nor changes those of the machine.
    EnvPlayerPrefs::SetStore(std::make_shared<MemoryPrefsStore>());
    SceneManager::RegisterScene("HangarScene", [](Scene&) {});
    SceneManager::RegisterScene(MatchmakingViewController::kMatchScene, [](Scene&) {});
    Framework::SetRootScene(SceneManager::LoadScene("HangarScene", LoadSceneMode::Additive));
    RegisterFrameworkViewTemplates();
    UiDriver::Events();

    // The model is found through a chain of ids: the owned entry names "hawk", the catalogue gives
    // that aircraft "hawk-model", and the prefab collection maps this to the "HawkModel" template.
    Aircraft hawk;
    hawk.Id = "hawk";
    hawk.Tier = 1;
    hawk.PrefabIdentifier = "hawk-model";
    configs.aircraftData.Add(hawk);
    caches.Aircrafts->Update([](auto& v) { v.Owned = {{"owned-1", "hawk", true, {}, 0, 0}}; });
    Templates::Register("HawkModel", [](GameObject& root) { root.AddComponent<AircraftCustomization>(); });
    models.fallbackData = {"fallback", "", "HawkModel"};
    models.aircraftPrefabs = {{"hawk-model", "", "HawkModel"}};
    // Called after the prefab list is filled and before the jet is given the collection.
    models.Initialize();
    GameObject* pivot = GameObject::Create("AircraftPivot");
    jet = pivot->AddComponent<HangarJet>();
    jet->aircraftModels = &models;

    leaderboards = std::make_shared<MetagameLeaderboardsCache>(configs, flags);
    // The requestor is given the same cache object that goes to the screens below, so a board it
    // stores is what the podium reads.
    requestor = std::make_shared<MetagameLeaderboardRequestor>(SharedClient(), leaderboards, nullptr);
    matchmaking = std::make_shared<MetagameMatchmakingRequestor>(SharedClient(), nullptr);

    ScreenMakers makers;
    RegisterHangarMenuScreens(makers);
    RegisterMatchmakingScreen(makers);
    RegisterBattleViewTemplates();
    RegisterBattleScreen(makers);
    // The templates must all be registered before the factory's arguments look them up.
    ViewControllerFactory::RegisterStandInTemplates();
    factory = std::make_unique<ViewControllerFactory>(
        ViewBundle::FromTemplates(ViewControllerFactory::TemplateNames()),
        FactoryCatalogues{.flags = &flags, .leagues = &leagues, .match = &match},
        Templates::Get<LoadingView>("LoadingView"), nullptr,
        nullptr, nullptr, makers);
    wireframe = std::make_unique<SceneWireframe>(*factory);
    MetagameCacheCollection collection = caches.Collection();
    // Replaces the leaderboards entry of the in-memory set with the cache the real requestor
    // fills.
    collection.Leaderboards = leaderboards;
    MetagameRequestorCollection requestors;
    // Leaderboards and matchmaking are the two requestors supplied; the tests here use no others.
    requestors.Leaderboard = requestor;
    requestors.Matchmaking = matchmaking;
    factory->Inject(SharedClient(), wireframe.get(), collection, requestors, &configs, chat);
  }
  void TearDown() override {
    // The wireframe refers to the factory, so it is destroyed before it. Running tweens are killed
    // before the templates are unregistered, and the logger is removed before the console capture
    // it writes to ends.
    wireframe->Destroy();
    wireframe.reset();
    factory.reset();
    requestor.reset();
    matchmaking.reset();
    DOTween::KillAll();
    EnvPlayerPrefs::SetStore(nullptr);
    Logger::Install(nullptr);
    Templates::UnregisterAll();
    console.reset();
    RequestorTestFixture::TearDown();
    // Comes last, after the base fixture has shut down, so that the next test starts from the
    // default dispatcher.
    ThreadDispatcher::ResetDefaultDispatcher();
  }

  std::unique_ptr<ScopedConsoleCapture> console;
  MetagameConfigCollection configs;
  FlagCollection flags;
  LeagueCollection leagues;
  InMemoryCacheCollection caches;
  AircraftPrefabsCollection models;
  HangarJet* jet = nullptr;
  std::shared_ptr<MetagameLeaderboardsCache> leaderboards;
  std::shared_ptr<MetagameLeaderboardRequestor> requestor;
  std::shared_ptr<MetagameMatchmakingRequestor> matchmaking;
  // The factory holds a pointer to this, so a test can read here what the found match left behind.
  MatchData match;
  std::shared_ptr<InMemoryChatClient> chat = std::make_shared<InMemoryChatClient>();
  std::unique_ptr<ViewControllerFactory> factory;
  std::unique_ptr<SceneWireframe> wireframe;
};

TEST_F(HangarHubBackendTest, TheHubShowsTheSelectedModelAndFillsThePodiumAsTheBoardsArrive) {
  // The answers are scripted before the screen is presented, because presenting it starts the
  // requests. The boards differ in length, 3, 1 and 2 leaders, so mixed-up podiums would show.
  server->On("metagame.leaderboardHandler.getGlobalPlayerLeaderboard", BackendReply::Answer(Board(3)));
  server->On("metagame.leaderboardHandler.getRegionalPlayerLeaderboard", BackendReply::Answer(Board(1)));
  server->On("metagame.leaderboardHandler.getLeagueLeaderboard", BackendReply::Answer(Board(2)));
  auto hub = std::dynamic_pointer_cast<HangarViewController>(factory->CreateHangarViewController());
  ASSERT_NE(hub, nullptr);
  wireframe->PresentViewController(hub);
  // Checked before any pumping: the model has to appear without waiting for the backend.
  ASSERT_EQ(jet->transform()->childCount(), 1);
  EXPECT_EQ(jet->transform()->GetChild(0)->gameObject()->name(), "HawkModel(Clone)");

  LeaderboardPodium* podium = hub->TView()->LeaderboardPodiumView();
  // The boards arrive separately, so the test waits until all three podiums report ready.
  ASSERT_TRUE(Pump([&] { return podium->readyPodiums.size() == 3; }));
  EXPECT_TRUE(podium->topPlayersGlobal->thirdPlayer->gameObject()->activeSelf());
  // With a single leader the second place stays hidden, whereas three leaders fill the third place
  // above.
  EXPECT_FALSE(podium->topPlayersRegional->secondPlayer->gameObject()->activeSelf());
  EXPECT_EQ(podium->topPlayersLeague->secondPlayer->positionText->text(), "<color=#87E7FF>2nd:</color>");
  // Showing the menu asked for the global board once, with no repeated request.
  EXPECT_EQ(ArrivedOn("metagame.leaderboardHandler.getGlobalPlayerLeaderboard").size(), 1u);
}

TEST_F(HangarHubBackendTest, TheBattleEntryLeadsToTheMatchSearchWhoseFoundMatchLoadsTheMatchScene) {
  // The search request gets an empty answer; the match itself comes later as a push.
  server->On("metagame.matchmakingHandler.findMatch", BackendReply::Answer(""));
  auto hub = std::dynamic_pointer_cast<HangarViewController>(factory->CreateHangarViewController());
  ASSERT_NE(hub, nullptr);
  wireframe->PresentViewController(hub);
  // Drops the test's own reference, so that it does not keep the main menu alive after the
  // wireframe moves on.
  hub.reset();
  // Four charges of ten, since starting an online battle takes fuel.
  caches.Energy->Update([](EnergyValues& v) {
    v.Charges = 4;
    v.MaxCharges = 10;
  });
  ASSERT_TRUE(UiDriver::Click("HangarView(Clone)/BattleButton"));
  // The screen change takes some frames, so the current controller is polled until it is the
  // battle screen.
  ASSERT_TRUE(Pump([&] {
    return dynamic_cast<BattleViewController*>(wireframe->CurrentViewController().get()) != nullptr;
  }));
  // The battle screen's online start, with fuel in the tank, opens the search.
  ASSERT_TRUE(Pump([&] { return UiDriver::Click("BattleView(Clone)/StartButton"); }));
  // The push must not overtake the search, so the test first waits until the backend has received
  // the request and then lets the client settle.
  ASSERT_TRUE(WaitForRequest("metagame.matchmakingHandler.findMatch"));
  Settle();

  protos::MatchFoundPush push;
  push.set_matchid("match-9");
  push.set_host("127.0.0.1");
  push.set_port(7777);
  server->Push("client.matchmakingHandler.matchFound", push.SerializeAsString());
  ASSERT_TRUE(Pump([&] {
    auto root = std::dynamic_pointer_cast<StandInViewController>(wireframe->CurrentViewController());
    return root && root->operation() == "CreateGameplayViewController";
  }));
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "MatchScene");
  // The id sent in the push has travelled through the client into the MatchData given to the
  // factory.
  EXPECT_EQ(match.matchId, "match-9");
  EXPECT_EQ(match.matchType, MatchType::Online);
}

}  // namespace
}  // namespace cv
