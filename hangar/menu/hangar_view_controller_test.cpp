// The main menu presented as the root screen through the factory and the
// wireframe, over in-memory caches and recording requestors: what it shows
// of the caches, and what each entry opens.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/factory/view_controller_factory.h"
#include "app/model/in_memory_caches.h"
#include "app/model/in_memory_chat_client.h"
#include "app/model/metagame_config_collection.h"
#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/manual_main_thread.h"
#include "shell/text/localization.h"
#include "app/testing/recording_requestors.h"
#include "app/testing/screen_test_fixture.h"
#include "app/testing/scripted_metagame_client.h"
#include "shell/text/format_utils.h"
#include "app/ui/loading/loading_view.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "combat/visuals/aircraft_customization.h"
#include "combat/visuals/gameplay_aircraft_visuals.h"
#include "clans/quests/quests_widget_view.h"
#include "hangar/menu/hangar_menu_screens.h"
#include "hangar/menu/hangar_view_controller.h"
#include "leaderboard.pb.h"
#include "metagame/cache/metagame_leaderboards_cache.h"
#include "metagame/data/customisation_collections.h"
#include "platform/render/sprite.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"

namespace cv {
namespace {

using ::testing::ElementsAre;

// The clock and the delivery times below all start from this instant, so countdown texts come out
// exact.
const DateTime kHangarNow = DateTime(2026, 12, 26, 12, 0, 0, 0, DateTimeKind::Utc);

// Counts the restarts requested, so a test can check that the hub asked for one without anything
// restarting.
class CountingAppDelegate final : public IAppDelegate {
 public:
  void RestartGame() override { ++restarts; }
  ViewControllerFactory* GetViewControllerFactory() override { return nullptr; }
  int restarts = 0;
};

// The model identifier is derived from the id: hawk gets hawk-model.
Aircraft MakeAircraft(const std::string& id, int tier) {
  Aircraft aircraft;
  aircraft.Id = id;
  aircraft.Tier = tier;
  aircraft.PrefabIdentifier = id + "-model";
  return aircraft;
}

// Runs the hub with the real factory, wireframe and leaderboards cache. The other caches are in
// memory, requests are only recorded, and posted work waits until a test calls Pump.
class HangarMenuTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    LocalizationService::Install(std::make_shared<TableLocalization>(
        std::map<std::string, std::string, std::less<>>{{"openExclamation", "Open!"}, {"mainMenu", "Main menu"}}));
    mainThread = std::make_unique<ManualMainThread>();
    clock = std::make_unique<FixedTrustedClock>(kHangarNow);
    // The tiers are out of order, and sparrow and wren share tier 1, so both the sort and its
    // handling of ties can be checked.
    for (const auto& a : {MakeAircraft("falcon", 3), MakeAircraft("sparrow", 1), MakeAircraft("hawk", 2),
                          MakeAircraft("wren", 1)})
      configs.aircraftData.Add(a);
    caches.Aircrafts->Update([](auto& v) { v.Owned = {{"owned-1", "hawk", true, {}, 0, 0}}; });
    // Without a connected client Present would restart the game and stop before filling the menu.
    client->SetConnected(true);
    leaderboards = std::make_shared<MetagameLeaderboardsCache>(configs, flags);
    // The quests widget on the hub; the quests screen stays a stand-in.
    RegisterQuestsWidget();
    // The makers have to be filled in before they are handed to the factory below.
    RegisterHangarMenuScreens(makers);
    ViewControllerFactory::RegisterStandInTemplates();
    std::vector<std::string> names = ViewControllerFactory::TemplateNames();
    factory = std::make_unique<ViewControllerFactory>(
        ViewBundle::FromTemplates(names), FactoryCatalogues{.flags = &flags, .leagues = &leagues},
        Templates::Get<LoadingView>("LoadingView"), nullptr, nullptr, &app, makers);
    wireframe = std::make_unique<SceneWireframe>(*factory);
    MetagameCacheCollection collection = caches.Collection();
    // Puts the real leaderboards cache into the collection, so a board stored with UpdateCache
    // reaches the hub as a notification.
    collection.Leaderboards = leaderboards;
    // The wireframe needs the factory when it is built and the factory needs the wireframe to
    // build screens, so the factory gets its collaborators in this second step.
    factory->Inject(client, wireframe.get(), collection, requestors.Collection(), &configs, chat);
  }

  void TearDown() override {
    // The wireframe refers to the factory, so it goes first. The localization and the quests
    // widget maker are global and are cleared so that the next test does not inherit them.
    wireframe.reset();
    factory.reset();
    mainThread.reset();
    LocalizationService::Install(nullptr);
    SetQuestsWidgetMaker({});
    ScreenTest::TearDown();
  }
  // Runs the cache notifications and delayed actions posted so far.
  void Pump() {
    // Cache updates reach their observers only here. The frame that follows lets the interface
    // take up the changes.
    mainThread->RunPending();
    Frames(1);
  }

  // Builds a new hub on each call and makes it the root, so a test can come back to the menu after
  // a click has replaced it.
  std::shared_ptr<HangarViewController> PresentHub() {
    auto hub = std::dynamic_pointer_cast<HangarViewController>(factory->CreateHangarViewController());
    EXPECT_NE(hub, nullptr);
    if (hub) wireframe->PresentViewController(hub);
    Seconds(0.6);
    return hub;
  }
  std::string RootOperation() const {
    auto root = std::dynamic_pointer_cast<StandInViewController>(wireframe->CurrentViewController());
    return root ? root->operation() : "";
  }
  // The text is looked up in the live scene and used without a check, so a hub must be on screen.
  std::string TrayText() const {
    return UiDriver::Find("HangarView(Clone)/LeftBar/LootboxButton/Tray/Text")->GetComponent<Text>()->text();
  }

  std::unique_ptr<ManualMainThread> mainThread;
  std::unique_ptr<FixedTrustedClock> clock;
  MetagameConfigCollection configs;
  FlagCollection flags;
  LeagueCollection leagues;
  InMemoryCacheCollection caches;
  std::shared_ptr<MetagameLeaderboardsCache> leaderboards;
  RecordingRequestorCollection requestors;
  std::shared_ptr<ScriptedMetagameClient> client = std::make_shared<ScriptedMetagameClient>();
  std::shared_ptr<InMemoryChatClient> chat = std::make_shared<InMemoryChatClient>();
  CountingAppDelegate app;
  ScreenMakers makers;
  std::unique_ptr<ViewControllerFactory> factory;
  std::unique_ptr<SceneWireframe> wireframe;
};

TEST_F(HangarMenuTest, AircraftAreOrderedByTierWithTiesInCatalogueOrder) {
  auto hub = PresentHub();
  std::vector<std::string> ids;
  for (const Aircraft& a : hub->OrderedAircrafts()) ids.push_back(a.Id);
  EXPECT_THAT(ids, ElementsAre("sparrow", "wren", "hawk", "falcon"));
  // Hawk is the selected aircraft and, at tier 2, comes after the two aircraft of tier 1.
  EXPECT_EQ(hub->CurrentAircraftIndex(), 2);
  EXPECT_EQ(app.restarts, 0);
}

TEST_F(HangarMenuTest, ASelectedAircraftMissingFromTheCatalogueShowsTheFirstAndIsLogged) {
  // The update comes before the hub is presented because the selection is read only in Present.
  caches.Aircrafts->Update([](auto& v) { v.Owned = {{"owned-1", "retired", true, {}, 0, 0}}; });
  auto hub = PresentHub();
  // Index 0 is sparrow, the first aircraft of the lowest tier.
  EXPECT_EQ(hub->CurrentAircraftIndex(), 0);
  EXPECT_TRUE(console->Contains("[HangarViewController] The selected aircraft retired is not in the catalogue"));
}

TEST_F(HangarMenuTest, TheLootboxButtonFollowsTheFirstBoxWithADelivery) {
  caches.Lootbox->Update([](auto& v) { v.lootboxes = {{"box-1"}, {"box-2"}}; });
  // Only the second box has a delivery, so the search has to pass over box-1 and show the 90
  // minutes of box-2.
  caches.PendingDeliveries->Update([](auto& v) {
    v.PendingDeliveries["box-2"] = {"lootbox", "box-2", kHangarNow, kHangarNow + TimeSpan::FromMinutes(90), false};
  });
  auto hub = PresentHub();
  EXPECT_EQ(TrayText(), "<sprite name=icon-clock> " + FormatUtils::TimeSpanShort(TimeSpan::FromMinutes(90)));

  // Now box-1 has a delivery as well and comes first in the list, so its 20 minutes replace the 90
  // of box-2.
  caches.PendingDeliveries->Update([](auto& v) {
    v.PendingDeliveries["box-1"] = {"lootbox", "box-1", kHangarNow, kHangarNow + TimeSpan::FromMinutes(20), false};
  });
  Pump();
  EXPECT_EQ(TrayText(), "<sprite name=icon-clock> " + FormatUtils::TimeSpanShort(TimeSpan::FromMinutes(20)));

  // The same delivery turns claimable, which switches the button from the countdown to the open
  // text.
  caches.PendingDeliveries->Update([](auto& v) { v.PendingDeliveries["box-1"].IsClaimable = true; });
  Pump();
  EXPECT_EQ(TrayText(), "<color=#FFF6A7>OPEN!</color>");
}

TEST_F(HangarMenuTest, EachEntryPresentsTheFactorysScreenAsTheRoot) {
  const std::pair<const char*, const char*> entries[] = {
      {"HangarView(Clone)/BattleButton", "CreateBattleViewController"},
      {"HangarView(Clone)/StoreButton", "CreateStoreViewController"},
      {"HangarView(Clone)/AircraftButton", "CreateAircraftStoreViewController"},
      {"HangarView(Clone)/UpgradeButton", "CreateUpgradeStoreViewController"},
      {"HangarView(Clone)/DecalsButton", "CreateCustomizationViewController"},
      {"HangarView(Clone)/LeftBar/LootboxButton", "CreateLootboxInventoryViewController"},
      {"HangarView(Clone)/LeftBar/QuestsWidget/MainButton", "CreateQuestsViewController"},
      {"HangarView(Clone)/ClanWarsWidget", "CreateClanWarsViewController"},
  };
  // A clan at war, so that the clan-war widget shows.
  caches.Clan->Update([](auto& v) {
    v.ClanId = "clan-1";
    v.Tag = "[ACE]";
  });
  caches.ClanWars->Update([](auto& v) { v.Status = ClanWarStatus::Ongoing; });
  for (const auto& [path, operation] : entries) {
    SCOPED_TRACE(path);
    // Each click replaces the hub, so every entry starts from a newly presented one.
    PresentHub();
    ASSERT_TRUE(UiDriver::Click(path));
    Frames(2);
    EXPECT_EQ(RootOperation(), operation);
  }
}

// Replaced by the next root screen, the hub leaves no cache observer behind.
TEST_F(HangarMenuTest, ReplacedByAnotherScreenTheHubFollowsNoCache) {
  // With a war going on the clan wars widget is shown and follows the caches itself, so the counts
  // below cover its observers as well as the hub's.
  caches.Clan->Update([](auto& v) {
    v.ClanId = "clan-1";
    v.Tag = "[ACE]";
  });
  caches.ClanWars->Update([](auto& v) { v.Status = ClanWarStatus::Ongoing; });
  PresentHub();
  // Shows that there were observers to begin with; otherwise the zero counts below would prove
  // nothing.
  ASSERT_GT(caches.ClanWars->ObserverCount(), 0u);
  ASSERT_TRUE(UiDriver::Click("HangarView(Clone)/BattleButton"));
  Frames(2);
  ASSERT_EQ(RootOperation(), "CreateBattleViewController");
  EXPECT_EQ(caches.Lootbox->ObserverCount(), 0u);
  EXPECT_EQ(caches.PendingDeliveries->ObserverCount(), 0u);
  EXPECT_EQ(caches.Quests->ObserverCount(), 0u);
  EXPECT_EQ(caches.ClanWars->ObserverCount(), 0u);
  // The hub's SubscribeCallbacks adds nothing to the clan cache, so this count covers observers
  // added elsewhere.
  EXPECT_EQ(caches.Clan->ObserverCount(), 0u);
  EXPECT_EQ(leaderboards->ObserverCount(), 0u);
}

TEST_F(HangarMenuTest, TheClanButtonPicksTheClanOrTheJoinScreenByTheClanCache) {
  PresentHub();
  // The clan screens are not built: nothing opens, and that is logged.
  ASSERT_TRUE(UiDriver::Click("HangarView(Clone)/LeftBar/ClanButton"));
  EXPECT_TRUE(console->Contains("[HangarViewController] No join clan screen yet"));
  // The failed click must leave the hub in place as the root.
  EXPECT_NE(dynamic_cast<HangarViewController*>(wireframe->CurrentViewController().get()), nullptr);

  auto standIn = [](const char* operation) {
    return [operation](ViewControllerFactory& f) -> std::shared_ptr<ViewController> {
      return std::make_shared<StandInViewController>(f.viewBundle().GetByName("StandInView"), operation, Collaborators{});
    };
  };
  // The hub on screen is not rebuilt: HandleClan reads the makers at each click, so the next one
  // already opens a screen.
  factory->Makers().JoinClan = standIn("JoinClan");
  factory->Makers().PlayerClan = standIn("PlayerClan");
  ASSERT_TRUE(UiDriver::Click("HangarView(Clone)/LeftBar/ClanButton"));
  Frames(2);
  EXPECT_EQ(RootOperation(), "JoinClan");

  caches.Clan->Update([](auto& v) {
    v.ClanId = "clan-1";
    v.Tag = "[ACE]";
  });
  // The join screen has replaced the hub, so a new one is needed to click the button with a clan
  // in the cache.
  PresentHub();
  ASSERT_TRUE(UiDriver::Click("HangarView(Clone)/LeftBar/ClanButton"));
  Frames(2);
  EXPECT_EQ(RootOperation(), "PlayerClan");
}

TEST_F(HangarMenuTest, ADisconnectedClientRestartsTheGameAfterTheSubscriptionsAndTheTopBar) {
  client->SetConnected(false);
  auto hub = PresentHub();
  EXPECT_EQ(app.restarts, 1);
  // The title comes from the top bar, which is set up before Present checks the connection. The
  // localized text is Main menu, shown in capitals.
  EXPECT_EQ(hub->ViewTitle(), "MAIN MENU");
  // Subscribed: the caches hold the menu's observers; nothing further ran.
  EXPECT_GT(caches.Lootbox->ObserverCount(), 0u);
  EXPECT_TRUE(requestors.Leaderboard->calls.empty());
  // Would run the delayed chat connection if one had been posted, so the count of zero means that
  // Present returned before scheduling it.
  Pump();
  EXPECT_EQ(std::ranges::count(chat->calls, std::string("Connect")), 0);
}

TEST_F(HangarMenuTest, TheLeaderboardsAreRequestedAndFillThePodiumWhenTheyArrive) {
  auto hub = PresentHub();
  // The cache starts empty, so all three boards are requested, in the order global, regional,
  // league.
  EXPECT_THAT(requestors.Leaderboard->calls,
              ElementsAre("RequestLeaderboard(0)", "RequestLeaderboard(1)", "RequestLeaderboard(2)"));
  // The chat connection is a delayed action and happens only once the pending work is run.
  Pump();
  EXPECT_EQ(std::ranges::count(chat->calls, std::string("Connect")), 1);
  LeaderboardPodium* podium = hub->TView()->LeaderboardPodiumView();
  EXPECT_TRUE(podium->readyPodiums.empty());

  protos::PlayerLeaderboard board;
  // Only two leaders are added, so the hub passes null for the third place.
  for (int i = 1; i <= 2; ++i) {
    auto* entry = board.add_leaders();
    entry->set_position(i);
    entry->set_name("Pilot" + std::to_string(i));
  }
  leaderboards->UpdateCache(LeaderboardType::League, board);
  Pump();
  // The global and regional boards are still missing and were skipped, so the league podium alone
  // is ready.
  ASSERT_EQ(podium->readyPodiums.size(), 1u);
  EXPECT_EQ(podium->readyPodiums[0].Get(), podium->topPlayersLeague.Get());
  EXPECT_EQ(podium->topPlayersLeague->secondPlayer->positionText->text(), "<color=#87E7FF>2nd:</color>");
  // The null third place hides that player's entry instead of leaving it blank.
  EXPECT_FALSE(podium->topPlayersLeague->thirdPlayer->gameObject()->activeSelf());
  // Gives the podium time to become fully opaque before its alpha is read.
  Seconds(0.6);
  EXPECT_EQ(podium->canvasGroup->alpha(), 1.0f);
}

// The jet's model comes from the model catalogue; its decal slots take the
// decal icons first, then the model's own defaults.
TEST_F(HangarMenuTest, TheJetShowsTheModelAndFillsFreeDecalSlotsWithTheDefaults) {
  std::array<std::shared_ptr<Texture>, 4> defaults;
  for (auto& t : defaults) t = Sprite::Create("default")->texture();
  Templates::Register("HawkModel", [defaults](GameObject& root) {
    root.AddComponent<AircraftCustomization>()->defaultDecals = defaults;
  });
  AircraftPrefabsCollection models;
  // No template named FallbackModel is registered, so an identifier missing from the list resolves
  // to a model that cannot be made.
  models.fallbackData = {"fallback", "", "FallbackModel"};
  models.aircraftPrefabs = {{"hawk-model", "", "HawkModel"}};
  models.Initialize();
  GameObject* pivot = GameObject::Create("Pivot");
  // The jet is tested on its own, without a hub. It has no separate pivot set, and the model
  // appears as a child of its own object.
  auto* jet = pivot->AddComponent<HangarJet>();
  jet->aircraftModels = &models;

  Decal first{"d1", Sprite::Create("d1")};
  Decal second{"d2", Sprite::Create("d2")};
  // Two decals for four slots: they take slots 0 and 1, and slots 2 and 3 keep the defaults of the
  // same index, not the first two defaults.
  jet->ChangeJet("hawk-model", {&first, &second}, nullptr);
  ASSERT_EQ(pivot->transform()->childCount(), 1);
  EXPECT_EQ(pivot->transform()->GetChild(0)->gameObject()->name(), "HawkModel(Clone)");
  EXPECT_EQ(jet->decalsArray[0], first.icon->texture());
  EXPECT_EQ(jet->decalsArray[1], second.icon->texture());
  EXPECT_EQ(jet->decalsArray[2], defaults[2]);
  EXPECT_EQ(jet->decalsArray[3], defaults[3]);

  // A model that cannot be made leaves the shown one in place.
  jet->ChangeJet("unknown", {}, nullptr);
  EXPECT_TRUE(console->Contains("[HangarJet] No presentation model FallbackModel for unknown"));
  // A frame passes before counting, so that a removal put off to the end of the frame would show
  // up.
  Frames(1);
  ASSERT_EQ(pivot->transform()->childCount(), 1);
  EXPECT_EQ(pivot->transform()->GetChild(0)->gameObject()->name(), "HawkModel(Clone)");
  // Without a model catalogue ChangeJet leaves the shown model alone, so the count stays at one.
  jet->aircraftModels = nullptr;
  jet->ChangeJet("hawk-model", {}, nullptr);
  Frames(1);
  EXPECT_EQ(pivot->transform()->childCount(), 1);
}

}  // namespace
}  // namespace cv
