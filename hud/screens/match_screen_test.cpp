// The match screen over a device match scene, through the event system and
// the match controller's own calls: what it opens at the start, on the own
// jet's destruction and revival, at the end, and what it writes to the
// in-memory caches and analytics.
#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/factory/app_delegate.h"
#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "shell/log/match_analytics.h"
#include "app/model/in_memory_caches.h"
#include "app/model/lootbox_collection.h"
#include "app/testing/manual_main_thread.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/settings/prefs_store.h"
#include "app/testing/recording_requestors.h"
#include "app/testing/screen_test_fixture.h"
#include "shell/text/localization.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/popups/rank_up_popup.h"
#include "app/ui/popups/rating_popup.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "combat/health/consumable_system.h"
#include "combat/health/health_component.h"
#include "combat/jets/jet_system.h"
#include "combat/match/device_match_scene.h"
#include "hud/match_screens.h"
#include "hud/screens/match_view_controller.h"
#include "hud/testing/match_screen_configs.h"
#include "match/net/net_time.h"
#include "platform/ui/canvas.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "platform/input/input.h"
#include "metagame/data/item_data.h"
#include "hud/gameplay_view.h"

namespace cv {
namespace {

// Minimal delegate for the factory: a restart is only counted, and no factory is offered through
// it.
class CountingAppDelegate final : public IAppDelegate {
 public:
  void RestartGame() override { ++restarts; }
  ViewControllerFactory* GetViewControllerFactory() override { return nullptr; }
  int restarts = 0;
};

// Four pilots on alternating sides: "me" and "c" attack, "b" and "d" defend. The position in the
// list is also the jet's index in damage sources, so damage from 1 is the work of "pilot-b".
protos::MatchInfo ScreenRoster() {
  protos::MatchInfo info;
  const char* ids[] = {"me", "b", "c", "d"};
  for (int i = 0; i < 4; ++i) {
    auto* p = info.add_players();
    p->set_id(ids[i]);
    p->set_name(std::string("pilot-") + ids[i]);
    p->set_aircraftid("aircraft_a");
    p->set_attacker(i % 2 == 0);
  }
  return info;
}

struct AnalyticsRecord {
  std::string name;
  MatchAnalytics::Parameters parameters;
  // First value stored under the key. An absent key gives an empty string, so the two cases look
  // alike to a test.
  std::string Get(const std::string& key) const {
    for (const auto& [k, v] : parameters)
      if (k == key) return v;
    return "";
  }
};

// Sets up the real factory, wireframe and match screen over in-memory caches and recorded
// analytics. SetUp prepares all but the match; a test then calls Start, which builds the scene and
// presents the screen, and plays player and server through the helpers.
class MatchScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    NetTime::Reset();
    // Time comes from a field that stands still unless a test changes it.
    NetTime::SetUnixTimeSource([this] { return now; });
    // The sink holds a pointer to this fixture, so TearDown has to uninstall it before the fixture
    // dies.
    MatchAnalytics::Install([this](const std::string& name, const MatchAnalytics::Parameters& parameters) {
      events.push_back({name, parameters});
    });
    // Only a few strings are given. Other keys come out as themselves, which later tests use: the
    // pause popup is recognised by the text "matchPausedMessage".
    texts = std::make_shared<TableLocalization>(std::map<std::string, std::string, std::less<>>{
        {"killedBy", "Killed by {0}"}, {"startBattle", "Fight"}, {"yes", "yes"}, {"no", "no"}});
    LocalizationService::Install(texts);
    EnvPlayerPrefs::SetStore(prefs);
    RegisterRatingViewTemplate();
    RegisterRankUpViewTemplate();
    ScreenMakers makers;
    // Makers and templates must be in place before the factory is built below, because its
    // constructor takes the makers and fetches views by name.
    RegisterMatchScreens(makers);
    ViewControllerFactory::RegisterStandInTemplates();
    for (const char* id : {"missile_default", "missile_fast", "attack_double_damage"}) {
      Consumable c;
      c.id = id;
      // The id's prefix decides the type: "missile_fast" becomes a missile, "attack_double_damage"
      // an enhancement.
      c.type = std::string_view(id).starts_with("missile") ? ConsumableType::Missile : ConsumableType::Enhancement;
      c.icon = Sprite::Create(std::string(id) + "_icon");
      // The two icons get different names, so a test can tell from the sprite which consumable and
      // which variant is shown.
      c.flatIcon = Sprite::Create(std::string(id) + "_flat");
      consumables.consumables.push_back(c);
    }
    consumables.Initialize();
    // The catalogues hold addresses of fixture members. That is why Start can fill matchData after
    // the factory exists and still have it seen, and why these members must outlive the factory.
    catalogues.consumables = &consumables;
    catalogues.match = &matchData;
    catalogues.lootboxes = &lootboxes;
    catalogues.leagues = &leagues;
    factory = std::make_unique<ViewControllerFactory>(
        ViewBundle::FromTemplates(ViewControllerFactory::TemplateNames()), catalogues,
        Templates::Get<LoadingView>("LoadingView"), Templates::Get<GenericPopupView>("GenericPopupView"),
        Templates::Get<View>("QuickMessageView"), &app, makers);
    wireframe = std::make_unique<SceneWireframe>(*factory);
    MetagameRequestorCollection requestorCollection;
    requestorCollection.Consumable = consumableRequestor;
    // Factory and wireframe need each other: the wireframe is constructed on the factory, and the
    // factory gets the wireframe here, once both exist.
    factory->Inject(nullptr, wireframe.get(), caches.Collection(), requestorCollection, &cfg.configs, nullptr);
    // The id must match the first roster entry, which makes jet 0 the player's own. The round
    // balances are the starting point for the sums in the tests.
    caches.Player->Update([](PlayerValues& v) {
      v.PlayerId = "me";
      v.SoftCurrency = 1000;
      v.HardCurrency = 50;
    });
    caches.Energy->Update([](EnergyValues& v) {
      v.Charges = 5;
      v.MaxCharges = 5;
    });
    // Ranks begin at 0, 1000 and 2000 experience; reaching "r2" pays 20 diamonds and 300 coins.
    // The rank-up tests compute with these.
    cfg.SetRanks({Rank{"r1", "", "R1", 0, 0}, Rank{"r2", "", "R2", 0, 1000, false, 20, 300}, Rank{"r3", "", "R3", 0, 2000}});
    // The menu scenes are empty and only count their loads, so a test can see both that the match
    // was left and that it was left once.
    SceneManager::RegisterScene(GameplayViewController::HangarScene, [this](Scene&) { ++hangarLoads; });
    SceneManager::RegisterScene(GameplayViewController::MetagameScene, [this](Scene&) { ++metagameLoads; });
  }
  void TearDown() override {
    Frames(10);  // scene loads still under way end while the factory stands
    // Some tests have already dismissed or released the screen, so both are checked first.
    if (screen && screen->Presented()) screen->DismissImplementation();
    // Released against the order of construction: the screen came from the factory, and the
    // wireframe refers to it. The global services are cleared only after that, as releasing these
    // may still use them.
    screen.reset();
    wireframe.reset();
    factory.reset();
    Frames(1);
    MatchAnalytics::Install(nullptr);
    NetTime::SetUnixTimeSource(nullptr);
    NetTime::Reset();
    EnvPlayerPrefs::SetStore(nullptr);
    ScreenTest::TearDown();
  }

  // `loadout` fills the own roster entry's consumables; `config` is the
  // match's configuration documents.
  void Start(MatchType type, std::int32_t lives = 3,
             const std::function<void(protos::MatchPlayer&)>& loadout = nullptr, const std::string& config = "") {
    // The match data has to be complete before the scene is loaded and the screen is made, since
    // both are built from it.
    matchData.matchType = type;
    matchData.teamSize = 2;
    matchData.matchInfo = ScreenRoster();
    if (loadout) loadout(*matchData.matchInfo.mutable_players(0));
    matchData.host = "127.0.0.1";
    matchData.port = 9;
    DeviceMatchSceneOptions options;
    options.shipCount = 1;
    options.lives = lives;
    options.config = config;
    // The options are copied into the builder because it outlives this call. The match data is
    // reached through the fixture and stays shared with the catalogues.
    SceneManager::RegisterScene("MatchScene", [this, options](Scene& scene) {
      controller = BuildDeviceMatchScene(scene, matchData, "me", options);
      // Removes the wait before a practice match, so it is already running when Start returns.
      controller->matchOfflineStartDelay = 0;
    });
    // Additive, so the match scene joins whatever is loaded instead of replacing it.
    SceneManager::LoadScene("MatchScene", LoadSceneMode::Additive);
    auto made = factory->CreateGameplayViewController();
    screen = std::dynamic_pointer_cast<MatchViewController>(made);
    // A failed assertion here leaves only Start, not the test that called it.
    ASSERT_NE(screen, nullptr);
    wireframe->PresentViewController(screen);
    Frames(2);
  }

  // Needs a started match, as the controller is null until the scene has been built.
  JetSystemsController* Own() const { return controller->playerJet.Get(); }
  // Goes through ordinary damage, so destruction takes the same path as in play. The amount far
  // exceeds the jet's health, making one call enough; passing 0 makes the jet its own destroyer.
  void DestroyOwnJet(std::int32_t byJet) {
    Own()->GetHealthComponent()->Damage(DamageSource{byJet, DamageType::MachineGun}, 1e9f);
  }
  bool RespawnShown() const { return screen->Respawn()->Shown(); }
  std::vector<std::string> EventNames() const {
    std::vector<std::string> names;
    for (const auto& e : events) names.push_back(e.name);
    return names;
  }
  // Earliest event of that name, or null. The pointer leads into the vector, so it must not be
  // kept across anything that may record another event.
  const AnalyticsRecord* Event(const std::string& name) const {
    for (const auto& e : events)
      if (e.name == name) return &e;
    return nullptr;
  }
  // Mind the order: experience, diamonds, then coins.
  protos::EndMatchPlayerInfo Result(std::int32_t xp, std::int32_t hard, std::int32_t soft) {
    protos::EndMatchPlayerInfo info;
    info.set_xpgain(xp);
    info.set_hardcurrencygain(hard);
    info.set_softcurrencygain(soft);
    return info;
  }
  Team OwnTeam() const { return controller->OwnTeam(); }
  Team OtherTeam() const { return OwnTeam() == Team::Attacker ? Team::Defender : Team::Attacker; }
  // Null when nothing is presented or when it is some other kind of screen, so tests can also use
  // it to check that a popup has closed.
  GenericPopupView* Popup() const {
    auto* presented = dynamic_cast<GenericPopupViewController*>(screen->PresentedViewController());
    return presented ? presented->TView() : nullptr;
  }
  // Presses the real button through the UI driver, so a covered or disabled button would fail the
  // test. After an online match the first press opens the rewards and the second leaves.
  void Continue() { ASSERT_TRUE(UiDriver::Click(screen->MatchEnd()->continueButton->gameObject())); }

  // Work posted to the main thread waits here until a test runs it, which lets a test choose the
  // moment.
  ManualMainThread mainThread;
  std::int64_t now = 1'000'000;
  std::shared_ptr<TableLocalization> texts;
  std::shared_ptr<MemoryPrefsStore> prefs = std::make_shared<MemoryPrefsStore>();
  std::vector<AnalyticsRecord> events;
  InMemoryCacheCollection caches;
  std::shared_ptr<RecordingConsumableRequestor> consumableRequestor = std::make_shared<RecordingConsumableRequestor>();
  MatchScreenConfigs cfg;
  ConsumableCollection consumables;
  LootboxCollection lootboxes;
  LeagueCollection leagues;
  FactoryCatalogues catalogues;
  MatchData matchData;
  CountingAppDelegate app;
  std::unique_ptr<ViewControllerFactory> factory;
  std::unique_ptr<SceneWireframe> wireframe;
  std::shared_ptr<MatchViewController> screen;
  // Borrowed from the match scene, which destroys it on leaving. After that the pointer must not
  // be used.
  MatchControllerClient* controller = nullptr;
  int hangarLoads = 0, metagameLoads = 0;
};

// ---- start ----

TEST_F(MatchScreenTest, AnOnlineMatchConsumesItsEnergyOnceAndWaitsForTheServer) {
  // Five charges become four on entry. The second check, some frames later, shows that the charge
  // is not taken again while the match is still waiting.
  Start(MatchType::Online);
  EXPECT_EQ(caches.Energy->Charges(), 4);
  Frames(3);
  EXPECT_EQ(caches.Energy->Charges(), 4);
  EXPECT_EQ(screen->Controller(), controller);
  EXPECT_EQ(controller->Status(), MatchStatus::Preparing);
  // The HUD stays hidden behind the countdown until the start.
  EXPECT_FALSE(screen->TView()->hud->gameObject()->activeSelf());
}

TEST_F(MatchScreenTest, APracticeMatchStartsAtOnceAndTouchesNoCacheFlagOrEnergy) {
  // Set to false because the match below is won: if practice wrote this flag, it would turn true
  // and the check would catch it.
  EnvPlayerPrefs::SetWonLastBattle(false);
  Start(MatchType::Offline);
  EXPECT_EQ(controller->Status(), MatchStatus::Ongoing);
  EXPECT_TRUE(screen->TView()->hud->gameObject()->activeSelf());
  EXPECT_FALSE(screen->Timer()->gameObject()->activeSelf());
  // A win with gains of every kind, so applying any of them would move one of the balances checked
  // below.
  screen->OnMatchEnded(OwnTeam(), Result(500, 10, 120));
  EXPECT_EQ(caches.Energy->Charges(), 5);
  EXPECT_EQ(caches.Player->XP(), 0);
  EXPECT_EQ(caches.Player->SoftCurrency(), 1000);
  EXPECT_EQ(caches.Player->HardCurrency(), 50);
  EXPECT_EQ(caches.Player->TotalBattles(), 0);
  EXPECT_FALSE(EnvPlayerPrefs::WonLastBattle());
  MatchEndView* end = screen->MatchEnd();
  EXPECT_TRUE(end->victoryHeader->activeSelf());
  EXPECT_FALSE(end->rewardsArea->activeSelf());
  // Practice: Continue goes straight to the menu.
  Continue();
  Frames(2);
  EXPECT_EQ(hangarLoads, 1);
}

TEST_F(MatchScreenTest, TheConvoyBarFollowsTheHudShowsTheTimeAndOpensTheScoreboard) {
  Start(MatchType::Offline);
  ShipProgressionView* bar = screen->ShipProgression();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->gameObject()->activeInHierarchy());
  EXPECT_EQ(bar->_ships.size(), 1u);
  // Two per team: the third and fourth icons of each row stay hidden.
  EXPECT_TRUE(bar->_teamAContainer->PlayerJetIcons[1]->gameObject()->activeSelf());
  EXPECT_FALSE(bar->_teamAContainer->PlayerJetIcons[2]->gameObject()->activeSelf());

  screen->SetConvoyTimer(75.2f);
  // Part seconds round up: 75.2 counts as 76, which is 1:16.
  EXPECT_EQ(bar->_counterText->text(), "1:16");

  ScoreTableView* table = screen->ScoreTable();
  // Closed first, so that its being open afterwards can only come from the click.
  table->scoreTableContainer->SetActive(false);
  ASSERT_TRUE(UiDriver::Click(bar->uiButton->gameObject()));
  EXPECT_TRUE(table->scoreTableContainer->activeSelf());

  // The own jet down with lives left: its icon greys with a count-down.
  DestroyOwnJet(1);
  EXPECT_TRUE(bar->_teamAContainer->PlayerJetIcons[0]->timerLabel->gameObject()->activeSelf());

  // The bar is not hidden on its own; it has to go and come back with the HUD.
  screen->SetHudAndSubviewsActive(false);
  EXPECT_FALSE(bar->gameObject()->activeInHierarchy());
  screen->SetHudAndSubviewsActive(true);
  EXPECT_TRUE(bar->gameObject()->activeInHierarchy());
}

// The drawing sorts the screens' canvases by their order and draws a tie in
// the order the canvases were enabled, so the scoreboard must stand above
// every piece of the HUD (the convoy bar and the kill feed come and go while
// it shows) and below the screens whose buttons go over it.
TEST_F(MatchScreenTest, TheScoreboardDrawsOverTheHudAndItsPiecesAndUnderTheRespawnAndEndScreens) {
  Start(MatchType::Offline);
  const auto order = [](const Component* view) {
    // A missing view gets a very low order instead of a null access. The assertions on each piece
    // keep that value from passing as a real one.
    return view ? view->gameObject()->GetComponent<Canvas>()->renderOrder() : -1000;
  };
  ASSERT_NE(screen->ScoreTable(), nullptr);
  const int table = order(screen->ScoreTable());
  const struct {
    const char* name;
    const Component* view;
    bool above;
  } pieces[] = {{"HUD", screen->TView(), false},         {"convoy bar", screen->ShipProgression(), false},
                {"kill feed", screen->DeathLog(), false}, {"countdown", screen->Timer(), false},
                {"respawn", screen->Respawn(), true},     {"match end", screen->MatchEnd(), true}};
  for (const auto& piece : pieces) {
    // Both comparisons are strict, so an equal order fails in either direction: with a tie, the
    // result would depend on which canvas was enabled last.
    ASSERT_NE(piece.view, nullptr) << piece.name;
    if (piece.above)
      EXPECT_GT(order(piece.view), table) << piece.name;
    else
      EXPECT_LT(order(piece.view), table) << piece.name;
  }
}

// The quit confirmation comes over a dead player's respawn screen and over
// the end screen, not under their words (the pause menu is put up the same way).
TEST_F(MatchScreenTest, TheMatchsPopupsStandAboveTheRespawnAndEndScreens) {
  Start(MatchType::Offline);
  const auto order = [](const Component* view) {
    return view ? view->gameObject()->GetComponent<Canvas>()->renderOrder() : -1000;
  };
  // The respawn screen must really be open, so the popup is compared with a screen it has to
  // cover.
  DestroyOwnJet(1);
  ASSERT_TRUE(RespawnShown());
  screen->ShowQuitMatchConfirmationPopup();
  Frames(2);
  GenericPopupView* popup = Popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_GT(order(popup), order(screen->Respawn()));
  EXPECT_GT(order(popup), order(screen->MatchEnd()));
}

// ---- respawn ----

TEST_F(MatchScreenTest, TheRespawnScreenNamesTheKillerButNotOneself) {
  // Jet 1 is flown by "pilot-b", the name expected in the text.
  Start(MatchType::Offline);
  DestroyOwnJet(1);
  ASSERT_TRUE(RespawnShown());
  RespawnView* view = screen->Respawn();
  EXPECT_TRUE(view->deathCause->gameObject()->activeSelf());
  EXPECT_EQ(view->deathCause->text(), "Killed by pilot-b");
  // No frame has passed since the destruction, so the countdown still stands at its full value.
  EXPECT_FLOAT_EQ(view->timer, 5.0f);
  EXPECT_FALSE(screen->TView()->targettingView->activeSelf());
  // Practice: free and always enabled, no price.
  EXPECT_TRUE(view->instantRespawn->interactable());
  EXPECT_FALSE(view->instantRespawnPrice->gameObject()->activeSelf());
  EXPECT_TRUE(view->offlineText->activeSelf());

  ASSERT_TRUE(UiDriver::Click(view->instantRespawn->gameObject()));
  Frames(2);
  EXPECT_FALSE(RespawnShown());
  EXPECT_TRUE(screen->TView()->targettingView->activeSelf());
  // The free respawn leaves the coins alone and, not being a purchase, records no event.
  EXPECT_EQ(caches.Player->SoftCurrency(), 1000);
  EXPECT_EQ(Event("InstantRespawn"), nullptr);

  DestroyOwnJet(0);  // its own doing
  ASSERT_TRUE(RespawnShown());
  EXPECT_FALSE(view->deathCause->gameObject()->activeSelf());
}

// Checks that dismissal ends the screen's subscriptions, first with the screen still allocated,
// then with it gone.
TEST_F(MatchScreenTest, ADismissedScreenIsNoLongerTheMatchsViews) {
  Start(MatchType::Offline);
  MatchControllerClient* match = screen->Controller();
  ASSERT_NE(match, nullptr);
  screen->DismissImplementation();
  // The screen may go before the match scene does: what the server still
  // sends reaches it no more.
  DeathLogView* feed = screen->DeathLog();
  const std::size_t queued = feed->queue.size();
  // Called straight on the controller, as the server's message would. The kill feed's queue must
  // not grow.
  match->ComputeJetDestroyed(DamageSource{1, DamageType::Missile}, 0);
  EXPECT_EQ(feed->queue.size(), queued);
  // From here the screen no longer exists. The calls that follow have no expectation of their own:
  // a leftover subscription would reach a destroyed object.
  screen.reset();
  match->HandlePlayerDisconnected(1);
  match->ComputeJetDestroyed(DamageSource{1, DamageType::Missile}, 0);
}

TEST_F(MatchScreenTest, TheLastLifeOpensNoRespawnScreen) {
  // A single life, so the first destruction is the last. No respawn is offered, but the targeting
  // view still goes away.
  Start(MatchType::Offline, 1);
  DestroyOwnJet(1);
  EXPECT_FALSE(RespawnShown());
  EXPECT_FALSE(screen->TView()->targettingView->activeSelf());
}

TEST_F(MatchScreenTest, OnlineTheButtonIsEnabledOnlyForABalanceThatPays) {
  struct Case {
    std::int64_t hardPrice, softPrice, hardBalance, softBalance;
    bool enabled;
  };
  // Each case sets a price in one currency. The refusals are one unit short in it and rich in the
  // other: 500 diamonds do not make up for 99 coins out of 100.
  const Case cases[] = {{0, 100, 0, 100, true}, {0, 100, 500, 99, false}, {20, 0, 20, 0, true}, {20, 0, 19, 5000, false}};
  Start(MatchType::Online);
  for (const Case& c : cases) {
    cfg.SetInstantRespawnPrice(c.hardPrice, c.softPrice);
    caches.Player->Update([&](PlayerValues& v) {
      v.HardCurrency = c.hardBalance;
      v.SoftCurrency = c.softBalance;
    });
    // Restores health and three lives for each case. Four destructions on the three lives of the
    // start would exhaust them, and the last life opens no respawn screen.
    Own()->GetHealthComponent()->Initialize(100.0f, 3);
    DestroyOwnJet(1);
    ASSERT_TRUE(RespawnShown());
    EXPECT_EQ(screen->Respawn()->instantRespawn->interactable(), c.enabled) << c.hardPrice << "/" << c.softPrice;
    // Plays the server's revival, which must close the screen so the next case opens it afresh.
    controller->RespawnJet(Own(), controller->playerJetIndex);
    EXPECT_FALSE(RespawnShown());
  }
}

TEST_F(MatchScreenTest, AnOnlineInstantRespawnIsPaidAtOnceAndClosesTheScreenWithoutWaiting) {
  Start(MatchType::Online);
  controller->SetDone();  // no match running: the test plays the server's part
  DestroyOwnJet(1);
  RespawnView* view = screen->Respawn();
  ASSERT_TRUE(view->instantRespawn->interactable());
  EXPECT_FALSE(screen->TView()->targettingView->activeSelf());
  ASSERT_TRUE(UiDriver::Click(view->instantRespawn->gameObject()));
  // The request has gone out to the controller exactly once.
  EXPECT_EQ(controller->instantRespawnCount, 1);
  // The server has not revived the jet yet.
  EXPECT_EQ(caches.Player->SoftCurrency(), 900);
  EXPECT_FALSE(RespawnShown());
  EXPECT_TRUE(screen->TView()->targettingView->activeSelf());
  ASSERT_NE(Event("InstantRespawn"), nullptr);
  EXPECT_EQ(Event("InstantRespawn")->Get("Price"), "100");
  EXPECT_EQ(Event("InstantRespawn")->Get("Currency"), "soft");
  // The balance reported is the one before paying: 1000, though the cache already holds 900.
  EXPECT_EQ(Event("InstantRespawn")->Get("PlayerCurrencyBeforePurchase"), "1000");

  // The revival that follows charges nothing more.
  controller->RespawnJet(Own(), controller->playerJetIndex);
  // The price was taken at the press, so charging again on revival would leave 800.
  EXPECT_EQ(caches.Player->SoftCurrency(), 900);
  EXPECT_FALSE(RespawnShown());
}

// ---- the end of an online match ----

TEST_F(MatchScreenTest, AnOnlineWinAppliesTheResultInOneNotification) {
  // Sets the league's bonus to 50 coins and the silver clan's to a tenth, the two inputs of the
  // total checked below.
  cfg.SetLeagueMatchBonuses({50});
  cfg.SetClanLeagueBonus("silver", 0.1f);
  caches.Clan->Update([](ClanValues& v) {
    v.ClanId = "clan1";
    MetagameClan clan;
    clan.League = "silver";
    v.PlayerClan = clan;
  });
  caches.Consumables->Update([](ConsumablesValues& v) { v.Inventory.emplace("missile_fast", MetagameConsumable("missile_fast", 5)); });
  Start(MatchType::Online);
  int notifications = 0;
  caches.Player->AddCacheObserverCallback({this, nullptr}, [&](const IMetagamePlayerCache&) { ++notifications; }, true);
  // Pending work is run before the end and again after it, and the count over both must be 1:
  // coins, diamonds, experience and the win arrive as one change, not four.
  mainThread.RunPending();
  auto info = Result(300, 2, 120);
  (*info.mutable_usedconsumables())["missile_fast"] = 2;
  controller->SetDone();
  screen->OnMatchEnded(OwnTeam(), info);
  mainThread.RunPending();
  // Clan bonus 0.1 × (50 + 120) = 17; the cache takes 120 + 50 + 17.
  EXPECT_EQ(caches.Player->SoftCurrency(), 1000 + 187);
  EXPECT_EQ(caches.Player->HardCurrency(), 52);
  EXPECT_EQ(caches.Player->XP(), 300);
  EXPECT_EQ(caches.Player->Wins(), 1);
  EXPECT_EQ(notifications, 1);
  // Five were owned and the result reports two used, leaving three.
  EXPECT_EQ(caches.Consumables->GetAmount("missile_fast"), 3);
  EXPECT_TRUE(EnvPlayerPrefs::WonLastBattle());
  MatchEndView* end = screen->MatchEnd();
  // Searches for the digits only, so the text may carry a sign or other dressing around them.
  EXPECT_NE(end->softTotalRewardText->text().find("187"), std::string::npos);
  EXPECT_NE(end->softClanBonusText->text().find("17"), std::string::npos);
  EXPECT_FLOAT_EQ(end->clanRewardGroup->alpha(), 1.0f);
  EXPECT_FALSE(end->clanRewardLocked->activeSelf());
  EXPECT_FALSE(screen->TView()->hud->gameObject()->activeSelf());
  // After the match the jet's destruction opens nothing.
  DestroyOwnJet(1);
  EXPECT_FALSE(RespawnShown());
}

TEST_F(MatchScreenTest, ARankUpAddsItsRewardsToTheShownAndAppliedGainsAndRefillsEnergy) {
  Start(MatchType::Online);
  ASSERT_EQ(caches.Energy->Charges(), 4);
  // Placed 100 below the second rank, so the 200 gained lead to 1100 and cross its threshold of
  // 1000.
  caches.Player->Update([](PlayerValues& v) { v.XP = 900; });
  screen->OnMatchEnded(OwnTeam(), Result(200, 1, 10));
  // Start, match gain and rank reward: 50 + 1 + 20 diamonds here, 1000 + 10 + 300 coins below.
  EXPECT_EQ(caches.Player->HardCurrency(), 50 + 1 + 20);
  EXPECT_EQ(caches.Player->SoftCurrency(), 1000 + 10 + 300);
  EXPECT_EQ(caches.Energy->Charges(), 5);
  // The shown gain includes the rank's reward: 1 from the match and 20 from the rank.
  EXPECT_EQ(screen->MatchEnd()->hardRewardText->text(), "+21");
  ASSERT_NE(Event("PlayerRankUp"), nullptr);
  EXPECT_EQ(Event("PlayerRankUp")->Get("RankId"), "r2");
  EXPECT_EQ(Event("PlayerRankUp")->Get("PlayerScore"), "1100");
  // No clan: "0", dimmed, with the lock.
  MatchEndView* end = screen->MatchEnd();
  EXPECT_EQ(end->softClanBonusText->text(), "0");
  EXPECT_FLOAT_EQ(end->clanRewardGroup->alpha(), 0.3f);
  EXPECT_TRUE(end->clanRewardLocked->activeSelf());

  // The rewards page: the bar fills to the rank, the popup opens, it goes on in the new rank.
  std::vector<std::string> rankUps;
  end->OnRankUp.Add([&](const Rank* from, const Rank* to) { rankUps.push_back(from->Id + ">" + to->Id); });
  Continue();
  EXPECT_TRUE(end->rewardsContainer->activeSelf());
  EXPECT_FALSE(end->scoreboardContainer->activeSelf());
  // The bar begins where the player stood before the match: 900 of the 1000 to the next rank.
  EXPECT_NEAR(end->Fill(), 0.9f, 1e-4);
  // Long enough for the first stretch, up to the full bar. The rank-up is announced then, and the
  // second wait covers the rest of the movement.
  Seconds(2.1);
  EXPECT_EQ(rankUps, std::vector<std::string>{"r1>r2"});
  Seconds(2.1);
  // Counted from the new rank's start: 1100 is 100 into the 1000 between "r2" and "r3", hence 0.1.
  EXPECT_NEAR(end->Fill(), 0.1f, 1e-4);
  EXPECT_EQ(hangarLoads, 0);
  // With the rewards already up, this press leaves the match.
  Continue();
  Frames(2);
  EXPECT_EQ(hangarLoads, 1);
}

TEST_F(MatchScreenTest, AtTheTopRankTheXpBarStaysFull) {
  Start(MatchType::Online);
  // 2500 lies past the last rank's 2000, so no next threshold exists to measure against. The bar
  // must be full at once and stay so, even though 100 more are gained.
  caches.Player->Update([](PlayerValues& v) { v.XP = 2500; });
  screen->OnMatchEnded(OwnTeam(), Result(100, 0, 0));
  Continue();
  EXPECT_FLOAT_EQ(screen->MatchEnd()->Fill(), 1.0f);
  Seconds(2.5);
  EXPECT_FLOAT_EQ(screen->MatchEnd()->Fill(), 1.0f);
}

TEST_F(MatchScreenTest, AfterAnOnlineDefeatContinueLoadsTheHangarScenesAndPresentsTheHangarOnce) {
  Start(MatchType::Online);
  screen->OnMatchEnded(OtherTeam(), Result(100, 0, 40));
  EXPECT_EQ(caches.Player->Losses(), 1);
  EXPECT_FALSE(EnvPlayerPrefs::WonLastBattle());
  EXPECT_TRUE(screen->MatchEnd()->defeatHeader->activeSelf());
  Continue();
  // The controller is done directly after the press, before any scene has been loaded.
  EXPECT_EQ(controller->Status(), MatchStatus::Done);
  Frames(40);
  EXPECT_EQ(hangarLoads, 1);
  EXPECT_EQ(metagameLoads, 1);
  ASSERT_NE(SceneManager::GetSceneByName(GameplayViewController::HangarScene), nullptr);
  EXPECT_NE(SceneManager::GetSceneByName(GameplayViewController::MetagameScene), nullptr);
  // The match scene must be gone and the hangar active, otherwise new objects would still end up
  // with the finished match.
  EXPECT_EQ(SceneManager::GetSceneByName("MatchScene"), nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene(), SceneManager::GetSceneByName(GameplayViewController::HangarScene));
  auto* hangar = dynamic_cast<StandInViewController*>(wireframe->CurrentViewController().get());
  ASSERT_NE(hangar, nullptr);
  EXPECT_EQ(hangar->operation(), "CreateHangarViewController");
  // The clan war data is marked stale exactly once on the way back.
  EXPECT_EQ(caches.ClanWars->invalidations, 1);
  // More frames must not trigger the loading again.
  Frames(3);
  EXPECT_EQ(hangarLoads, 1);
}

// Mend: 64-bit gains; the shown total is the applied one.
TEST_F(MatchScreenTest, LargeGainsAreSummedWithoutWrapping) {
  // The bonus alone is beyond 32 bits. With the largest 32-bit gain of 2147483647 added, the total
  // is 5147483647; without a clan, nothing else is added.
  const std::int64_t bonus = 3'000'000'000;
  cfg.SetLeagueMatchBonuses({bonus});
  Start(MatchType::Online);
  const std::int32_t soft = std::numeric_limits<std::int32_t>::max();
  screen->OnMatchEnded(OtherTeam(), Result(0, 0, soft));
  const std::int64_t total = static_cast<std::int64_t>(soft) + bonus;
  EXPECT_EQ(caches.Player->SoftCurrency(), 1000 + total);
  EXPECT_NE(screen->MatchEnd()->softTotalRewardText->text().find(std::to_string(total)), std::string::npos);
}

// ---- lootboxes ----

TEST_F(MatchScreenTest, ALootboxIsShownAndOfferedByWhenItArrivesAndTheSlots) {
  // What varies is whether the box arrives before or after the result, who won, and how many boxes
  // are held; the rest is expected outcome. Only a win with full slots and the box already there
  // shows the slots message in place of the box.
  struct Case {
    const char* name;
    bool beforeEnd, won;
    std::size_t held;
    bool shown, slotsFull;
    std::size_t heldAfter;
  };
  // Limit 2, the cache's own limit 2.
  const Case cases[] = {
      {"after the end, room", false, true, 1, true, false, 2},
      {"after the end, full", false, true, 2, true, false, 2},
      {"before, a win with full slots", true, true, 2, false, true, 2},
      {"before, a win with room", true, true, 1, true, false, 2},
      {"before, a defeat with full slots", true, false, 2, true, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cfg.SetLootboxInventoryLimit(2);
    // Replaces the whole list, so each case starts with exactly its own number of boxes, whatever
    // the previous one left.
    caches.Lootbox->Update([&](LootboxValues& v) {
      v.InventoryLimit = 2;
      v.lootboxes.assign(c.held, MetagameLootbox{"old", &LootboxQuality::Bronze});
    });
    Start(MatchType::Online);
    if (c.beforeEnd) screen->OnLootboxReceived("box1", "gold");
    // The match counts as done before the result comes in, so a box handed over after it arrives
    // at a finished match.
    controller->SetDone();
    screen->OnMatchEnded(c.won ? OwnTeam() : OtherTeam(), Result(0, 0, 0));
    if (!c.beforeEnd) screen->OnLootboxReceived("box1", "gold");
    MatchEndView* end = screen->MatchEnd();
    EXPECT_EQ(end->lootboxReceived->activeSelf(), c.shown);
    EXPECT_EQ(end->lootboxSlotsFull->activeSelf(), c.slotsFull);
    if (c.shown) {
      EXPECT_EQ(end->lootboxRewardText->text(), "+1 Gold");
    }
    // A free slot takes the new box, 1 becoming 2. Full slots stay at 2, even where the box is
    // shown.
    EXPECT_EQ(caches.Lootbox->lootboxes().size(), c.heldAfter);
    // Recorded in every case, whether or not the box found a slot.
    ASSERT_NE(Event("LootboxInstantOpenPurchase"), nullptr);
    EXPECT_EQ(Event("LootboxInstantOpenPurchase")->Get("QualityId"), "gold");
    // Each case needs a match of its own: the screen is dismissed and released and the scene
    // unloaded before the next Start. The events are cleared because Event returns the earliest
    // match, which would otherwise be the previous case's.
    screen->DismissImplementation();
    screen.reset();
    SceneManager::UnloadScene("MatchScene");
    events.clear();
  }
}

TEST_F(MatchScreenTest, ALootboxOfAnUnknownQualityIsLoggedAndDropped) {
  Start(MatchType::Online);
  controller->SetDone();
  // The quality is looked up by id, and "mythic" is not among the known ones. The box then leaves
  // no trace on the screen, in the cache or in the analytics, only a line in the log.
  screen->OnLootboxReceived("box1", "mythic");
  screen->OnMatchEnded(OwnTeam(), Result(0, 0, 0));
  EXPECT_FALSE(screen->MatchEnd()->lootboxReceived->activeSelf());
  EXPECT_TRUE(caches.Lootbox->lootboxes().empty());
  EXPECT_EQ(Event("LootboxInstantOpenPurchase"), nullptr);
  EXPECT_TRUE(console->Contains("Invalid lootbox quality mythic"));
}

// ---- quitting ----

TEST_F(MatchScreenTest, QuittingReportsTheUsedConsumablesAsTheButtonIsPressed) {
  Start(MatchType::Online);
  // Writes the tally of used items directly, which spares the test from having to fire a missile.
  auto* used = const_cast<std::map<std::string, int>*>(&Own()->GetComponent<ConsumableSystem>()->UsedConsumables());
  (*used)["missile_fast"] = 1;
  screen->TView()->ReturnToMetagame();
  ASSERT_NE(Popup(), nullptr);
  // Before the player answers.
  EXPECT_EQ(consumableRequestor->calls, std::vector<std::string>{"Consume(missile_fast:1)"});
  ASSERT_TRUE(UiDriver::Click(Popup()->leftButtonComponent->gameObject()));
  // Ample time for a scene load to begin, so a count of zero means that none was asked for.
  Frames(20);
  EXPECT_EQ(hangarLoads, 0) << "\"no\" stays in the match";

  screen->TView()->ReturnToMetagame();
  ASSERT_NE(Popup(), nullptr);
  EXPECT_EQ(consumableRequestor->calls.size(), 2u) << "every press reports";
  ASSERT_TRUE(UiDriver::Click(Popup()->rightButtonComponent->gameObject()));
  Frames(10);
  // Confirming adds no report of its own; the press that opened the popup has already made it.
  EXPECT_EQ(consumableRequestor->calls.size(), 2u);
  EXPECT_EQ(hangarLoads, 1);
}

// The options button: practice stops under its menu until Resume, and Quit
// leaves; online nothing stops, so it asks to quit as the quit button does.
TEST_F(MatchScreenTest, OptionsPausesAPracticeMatchUnderItsMenuAndAsksOnlineToQuit) {
  Start(MatchType::Offline);
  // Both halves must be stopped, the match clock and the player's jet. A missing clock counts as
  // not paused.
  auto paused = [this] { return controller->clock && controller->clock->IsPaused() && Own()->isPaused; };
  Button* options = screen->TView()->optionsButton->gameObject()->GetComponent<Button>();
  ASSERT_TRUE(UiDriver::Click(options->gameObject()));
  ASSERT_NE(Popup(), nullptr);
  EXPECT_EQ(Popup()->messageText->text(), "matchPausedMessage");
  EXPECT_TRUE(paused());
  Frames(8);
  ASSERT_TRUE(UiDriver::Click(Popup()->rightButtonComponent->gameObject()));  // resume
  Frames(40);
  // Resuming has to close the menu as well as restart clock and jet.
  EXPECT_EQ(Popup(), nullptr);
  EXPECT_FALSE(controller->clock->IsPaused());
  EXPECT_FALSE(Own()->isPaused);

  ASSERT_TRUE(UiDriver::Click(options->gameObject()));
  EXPECT_TRUE(paused());
  Frames(8);
  // Quitting destroys the match and its controller: only a handle can ask after the jet.
  const Ref<JetSystemsController> own = controller->playerJet;
  ASSERT_TRUE(UiDriver::Click(Popup()->leftButtonComponent->gameObject()));  // quit
  Frames(10);
  EXPECT_EQ(hangarLoads, 1);
  // Holds when the jet is gone and equally when it still exists unpaused. What must not happen is
  // leaving with a jet that is still frozen.
  EXPECT_FALSE(own.Get() && own.Get()->isPaused);
}

TEST_F(MatchScreenTest, OnlineOptionsAsksToQuitAndTheMatchRunsOn) {
  Start(MatchType::Online);
  screen->SetHudAndSubviewsActive(true);  // as the server's start shows it
  ASSERT_TRUE(UiDriver::Click(screen->TView()->optionsButton->gameObject()));
  ASSERT_NE(Popup(), nullptr);
  EXPECT_EQ(Popup()->messageText->text(), "quitMatchConfirmationPhrase");
  // The popup alone must not stop anything: an online match goes on for the other players. A match
  // without a clock passes too.
  EXPECT_FALSE(Own()->isPaused);
  EXPECT_FALSE(controller->clock && controller->clock->IsPaused());
}

// The missile switch and the enhancement menu through their keys, over the
// whole match screen: R moves to the next carried missile and shows its
// name, E opens the panel of the carried enhancements and closes it again.
TEST_F(MatchScreenTest, TheSwitchAndEnhancementKeysReachTheirButtonsOverTheMatchScreen) {
  Start(
      MatchType::Offline, 3,
      [](protos::MatchPlayer& me) {
        for (const char* id : {"missile_default", "missile_fast"}) {
          auto* missile = me.add_missiles();
          missile->set_itemid(id);
          missile->set_amount(3);
        }
        auto* enhancement = me.add_enhancements();
        enhancement->set_itemid("attack_double_damage");
        enhancement->set_amount(2);
      },
      R"({"Enhancements": [{"ConsumableId": "attack_double_damage", "EffectTime": 10, "CooldownTime": 20,
          "Modifier": 2, "Type": "attack", "MaxPerMatch": 2}]})");
  // Set before the key is pressed, since the name is looked up when the missile changes. The key
  // is a fixed prefix followed by the item's id.
  texts->Set("consumableName_missile_fast", "Fast missile");
  GameplayView* hud = screen->TView();
  // One full key stroke. The release and the frames after it matter: a key left down would give
  // the next press no new edge to react to.
  const auto press = [this](KeyCode key) {
    Input::SetKey(key, true);
    Frames(1);
    Input::SetKey(key, false);
    Frames(2);
  };
  MissileButtonView& missiles = *hud->missileButtonView.Get();
  // Asserted first, because switching shows nothing unless there are two missiles to switch
  // between.
  ASSERT_EQ(hud->missileReloadComponent->slots.size(), 2u);
  press(KeyCode::R);
  EXPECT_EQ(missiles.currentSlotIndex, 1);
  EXPECT_EQ(missiles.missileImage->sprite()->name(), "missile_fast_flat");
  EXPECT_EQ(hud->missileName->text->text(), "FAST MISSILE");
  EXPECT_GT(hud->missileName->Alpha(), 0.0f);
  // With two slots, the step after the last one leads back to the first.
  press(KeyCode::R);
  EXPECT_EQ(missiles.currentSlotIndex, 0);

  EnhancementsView& enhancements = *hud->enhancementsView.Get();
  ASSERT_TRUE(enhancements.gameObject()->activeInHierarchy());
  press(KeyCode::E);
  EXPECT_TRUE(enhancements.buttonsPanelView->gameObject()->activeSelf());
  EXPECT_TRUE(enhancements.button->active);
  std::vector<std::string> used;
  // Listens at the jet's input component, the far end of the path, so the digit key is shown to
  // get through panel and button to the jet.
  Own()->GetComponent<InputComponent>()->OnUseEnhancementPushed.Add([&](const std::string& id) { used.push_back(id); });
  // With the panel open, the first digit picks its first entry, the only enhancement in the
  // loadout.
  press(KeyCode::Alpha1);
  EXPECT_EQ(used, (std::vector<std::string>{"attack_double_damage"}));
  press(KeyCode::E);
  EXPECT_FALSE(enhancements.buttonsPanelView->gameObject()->activeSelf());
}

}  // namespace
}  // namespace cv
