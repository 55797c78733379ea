// The match screen over the host-based practice scene: the controller,
// started by the screen with the caches' loadout, drives the countdown, the
// HUD, the kill feed and the end screen through the same views as the
// device match.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/factory/app_delegate.h"
#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "app/model/in_memory_caches.h"
#include "app/model/lootbox_collection.h"
#include "app/testing/screen_test_fixture.h"
#include "app/ui/popups/rank_up_popup.h"
#include "app/ui/popups/rating_popup.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "combat/health/health_component.h"
#include "combat/jets/jet_system.h"
#include "combat/match/legacy_practice_scene.h"
#include "combat/match/score_component.h"
#include "hud/flare_button.h"
#include "hud/match_screens.h"
#include "hud/screens/legacy_match_view_controller.h"
#include "hud/screens/score_table_view.h"
#include "hud/testing/match_screen_configs.h"
#include "match/net/net_time.h"
#include "metagame/requestors/closest_game_server_region_finder.h"
#include "shell/settings/settings.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/scene/time.h"
#include "platform/testing/ui_driver.h"
#include "shell/text/localization.h"

namespace cv {
namespace {

// The factory takes an app delegate by address. Nothing here restarts the game, so this one does
// nothing and has no factory to give.
class LegacyScreenAppDelegate final : public IAppDelegate {
 public:
  void RestartGame() override {}
  ViewControllerFactory* GetViewControllerFactory() override { return nullptr; }
};

// SetUp builds the factory, the wireframe and the caches but no match; Start loads the scene and
// presents the screen. A test that needs other cache contents has to change them before Start,
// because the loadout is taken from them when the match is started.
class LegacyMatchScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    NetTime::Reset();
    // The countdown's clock reads `now`, so it stands still until a test moves it.
    NetTime::SetUnixTimeSource([this] { return now; });
    LocalizationService::Install(std::make_shared<TableLocalization>(std::map<std::string, std::string, std::less<>>{
        {"objectiveAttack", "Sink the convoy"}, {"startBattle", "Fight"}}));
    RegisterRatingViewTemplate();
    RegisterRankUpViewTemplate();
    ScreenMakers makers;
    RegisterMatchScreens(makers);
    RegisterLegacyMatchScreen(makers);
    ViewControllerFactory::RegisterStandInTemplates();
    // The catalogues hold plain pointers to the fixture's own members, which therefore have to
    // outlive the factory.
    catalogues.match = &matchData;
    catalogues.lootboxes = &lootboxes;
    catalogues.leagues = &leagues;
    // The bundle is built from the names registered by now, so the template registrations above
    // have to come first.
    factory = std::make_unique<ViewControllerFactory>(
        ViewBundle::FromTemplates(ViewControllerFactory::TemplateNames()), catalogues,
        Templates::Get<LoadingView>("LoadingView"), Templates::Get<GenericPopupView>("GenericPopupView"),
        Templates::Get<View>("QuickMessageView"), &app, makers);
    wireframe = std::make_unique<SceneWireframe>(*factory);
    // The wireframe is constructed on the factory and the factory needs the wireframe, so the
    // second link is made here, once both exist.
    factory->Inject(nullptr, wireframe.get(), caches.Collection(), {}, &cfg.configs, nullptr);
    cfg.SetRanks({Rank{"r1", "", "R1", 0, 0}, Rank{"r2", "", "R2", 0, 1000}});
    // The sturdier of the scene's two aircraft, and more flares than a match takes.
    caches.Aircrafts->Update([](AircraftsValues& v) {
      MetagameAircraft aircraft;
      aircraft.AircraftId = "aircraft_b";
      aircraft.Selected = true;
      v.Owned = {aircraft};
    });
    // Nine flares are owned and chosen; the HUD test below expects the button to read 5.
    caches.Consumables->Update([](ConsumablesValues& v) {
      v.Inventory["flare"] = MetagameConsumable("flare", 9);
      v.CountermeasureLoadout = {"flare"};
    });
    // Leaving the match waits for both menu scenes, so both are registered; the hangar's loads are
    // counted to show that the match was left.
    SceneManager::RegisterScene(GameplayViewController::HangarScene, [this](Scene&) { ++hangarLoads; });
    SceneManager::RegisterScene(GameplayViewController::MetagameScene, [](Scene&) {});
  }
  void TearDown() override {
    // Gives scene loads still under way frames to finish while the factory and wireframe exist,
    // since the callbacks for leaving the match hold plain pointers to both.
    Frames(10);
    // A test may have dismissed or dropped the screen itself, hence both checks.
    if (screen && screen->Presented()) screen->DismissImplementation();
    screen.reset();
    wireframe.reset();
    factory.reset();
    Frames(1);
    // A test that ends during the countdown leaves the scale at 0, which would freeze the tests
    // after it.
    Time::SetTimeScale(1.0f);
    // The source captures this fixture, so it must not stay installed after it.
    NetTime::SetUnixTimeSource(nullptr);
    NetTime::Reset();
    ScreenTest::TearDown();
  }

  void Start() {
    SceneManager::RegisterScene(LegacyPracticeSceneName, [this](Scene& scene) {
      LegacyPracticeOptions options;
      options.seats = 4;
      options.shipCount = 1;
      controller = BuildLegacyPracticeScene(scene, matchData, options);
    });
    // The scene is loaded before the screen is made, so that its match controller is there for the
    // screen to find.
    SceneManager::LoadScene(LegacyPracticeSceneName, LoadSceneMode::Additive);
    screen = std::dynamic_pointer_cast<LegacyMatchViewController>(factory->CreateGameplayViewController());
    ASSERT_NE(screen, nullptr);
    wireframe->PresentViewController(screen);
    Frames(2);
  }
  // Moves the clock by the whole countdown, from 1,000,000 ms at the start, then runs frames in
  // which the controller can notice it.
  void PassCountdown() {
    now += LegacyMatchController::CountdownMs;
    Frames(2);
  }
  // Bots are indexed by seat, so Seat(1) reads bots[1]; seat 0 is the player's jet and is taken
  // from playerJet instead.
  JetSystemsController* Seat(std::size_t k) const {
    return k == 0 ? controller->playerJet.Get() : controller->bots[k]->GetComponent<JetSystemsController>();
  }

  std::int64_t now = 1'000'000;
  InMemoryCacheCollection caches;
  MatchScreenConfigs cfg;
  LootboxCollection lootboxes;
  LeagueCollection leagues;
  FactoryCatalogues catalogues;
  MatchData matchData;
  LegacyScreenAppDelegate app;
  std::unique_ptr<ViewControllerFactory> factory;
  std::unique_ptr<SceneWireframe> wireframe;
  std::shared_ptr<LegacyMatchViewController> screen;
  LegacyMatchController* controller = nullptr;
  int hangarLoads = 0;
};

TEST_F(LegacyMatchScreenTest, TheCountdownShowsEverySeatThenTheHudFliesTheCachesLoadout) {
  Start();
  ASSERT_TRUE(screen->HasMatchController());
  EXPECT_EQ(screen->LegacyController(), controller);
  // The countdown: every seat's tag, the HUD behind it, the game frozen.
  EXPECT_TRUE(screen->Timer()->gameObject()->activeSelf());
  EXPECT_EQ(screen->Timer()->tagsCount, 4);
  GameplayView* hud = screen->TView();
  EXPECT_FALSE(hud->hud->gameObject()->activeSelf());
  // The frozen scale does not hold up the countdown, which follows the network clock and not
  // scaled time.
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_EQ(hud->objectiveLabel->text(), "Sink the convoy");
  // The caches' aircraft, rank and capped flares.
  JetSystemsController* own = Seat(0);
  // 160 is the health of aircraft_b, the one selected in the caches, so this shows that the
  // selection reached the jet.
  EXPECT_FLOAT_EQ(own->GetHealthComponent()->MaxHealth(), 160.0f);
  EXPECT_EQ(own->GetComponent<NameComponent>()->rankIcon, "Ranks/R1");
  EXPECT_EQ(Seat(1)->GetComponent<NameComponent>()->rankIcon, "Ranks/R1");
  ASSERT_NE(hud->FlareButton(), nullptr);
  EXPECT_TRUE(hud->FlareButton()->gameObject()->activeSelf());
  EXPECT_EQ(static_cast<FlareButton*>(hud->FlareButton())->amountText->text(), "5");
  EXPECT_FALSE(hud->EnhancementsMenuButton()->gameObject()->activeSelf());

  PassCountdown();
  EXPECT_TRUE(controller->Running());
  EXPECT_TRUE(hud->hud->gameObject()->activeSelf());
  EXPECT_FALSE(screen->Timer()->gameObject()->activeSelf());
  EXPECT_EQ(Time::timeScale(), 1.0f);
  // activeInHierarchy also needs each parent to be active, so this fails if the panel is on but
  // something above it is hidden.
  EXPECT_TRUE(screen->ShipProgression()->gameObject()->activeInHierarchy());
}

TEST_F(LegacyMatchScreenTest, TheScoreboardShowsTheTeamSizesRows) {
  Start();
  // Four seats: two a side, whatever the scoreboard has room for.
  std::size_t shown = 0, authored = 0;
  for (ScorePlayerInfo* row : screen->ScoreTable()->AllPlayersInfo()) {
    ++authored;
    if (row->gameObject()->activeSelf()) ++shown;
  }
  // With just four rows in the table, the check below would pass without any row having been
  // hidden.
  ASSERT_GT(authored, 4u);
  EXPECT_EQ(shown, 4u);
}

TEST_F(LegacyMatchScreenTest, FlaresChosenButNoneOwnedStillShowTheButton) {
  // Replaces the nine flares of SetUp with none but leaves the loadout naming them, so they are
  // chosen with an amount of 0.
  caches.Consumables->Update([](ConsumablesValues& v) { v.Inventory["flare"] = MetagameConsumable("flare", 0); });
  Start();
  FlareButton* button = static_cast<FlareButton*>(screen->TView()->FlareButton());
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->gameObject()->activeSelf());
  EXPECT_EQ(button->amountText->text(), "0");
}

TEST_F(LegacyMatchScreenTest, TheAnalyticsRegionIsTheSettingOrTheClosestFound) {
  struct Case {
    const char* name;
    GameplayRegion setting;
    bool finder;  // a finder that has not measured yet reads NorthAmerica
    const char* region;
  };
  Start();
  // The setting is global, so it is put back after the loop for the tests that follow.
  const GameplayRegion saved = Settings::GameplayRegion;
  for (const Case& c : {Case{"set", GameplayRegion::AsiaPacific, true, "AsiaPacific"},
                        Case{"automatic, the finder's", GameplayRegion::Automatic, true, "NorthAmerica"},
                        Case{"automatic, nothing found", GameplayRegion::Automatic, false, "Automatic"}}) {
    SCOPED_TRACE(c.name);
    Settings::GameplayRegion = c.setting;
    // The finder lives for one case and is destroyed at once, not at the end of a frame, so the
    // last case really finds none and the region stays "Automatic".
    GameObject* finder = c.finder ? GameObject::Create("RegionFinder") : nullptr;
    if (finder) finder->AddComponent<ClosestGameServerRegionFinder>();
    EXPECT_EQ(screen->CollaboratorsFromCaches().region, c.region);
    if (finder) DestroyImmediate(finder);
  }
  Settings::GameplayRegion = saved;
}

TEST_F(LegacyMatchScreenTest, AKillShowsInTheFeedAndTheEndScreenLeadsBackToTheMenu) {
  Start();
  PassCountdown();
  // Source 0 is the player's seat, shown as "Pilot"; the victim in seat 1 is "Bot 2", as the names
  // count from one. The damage is far above any health here, so one hit destroys the jet.
  Seat(1)->GetHealthComponent()->Damage({0, DamageType::Missile}, 1e9f);
  Frames(1);  // the feed shows its queue on its frame
  DeathLogView* feed = screen->DeathLog();
  ASSERT_EQ(feed->shownCount, 1);
  DeathLogElement* line = feed->Lines().front();
  EXPECT_EQ(line->agentText->text(), "Pilot");
  EXPECT_EQ(line->targetText->text(), "Bot 2");

  // The player is on the attacking side, so this result has to bring up the victory header.
  controller->EndMatch(Team::Attacker);
  MatchEndView* end = screen->MatchEnd();
  EXPECT_TRUE(end->gameObject()->activeSelf());
  EXPECT_TRUE(end->victoryHeader->activeSelf());
  EXPECT_FALSE(screen->TView()->hud->gameObject()->activeSelf());
  ASSERT_TRUE(UiDriver::Click(end->continueButton->gameObject()));
  // The hangar's load is asynchronous, so it is counted after these frames and not right after the
  // click.
  Frames(2);
  EXPECT_EQ(hangarLoads, 1);
}

TEST_F(LegacyMatchScreenTest, AScreenGoneLeavesTheControllerNothingToDrawOn) {
  Start();
  PassCountdown();
  screen->DismissImplementation();
  screen.reset();
  // The controller lives in the scene and plays on without the screen: the kill by source 2 still
  // scores for seat 2, and the match can still end.
  Seat(3)->GetHealthComponent()->Damage({2, DamageType::MachineGun}, 1e9f);
  EXPECT_EQ(Seat(2)->GetComponent<ScoreComponent>()->Kills(), 1);
  controller->EndMatch(Team::Defender);
  EXPECT_TRUE(controller->Done());
}

}  // namespace
}  // namespace cv
