// The battle screen through the screen factory and the event system: the
// fuel gauge, the strips, the online start with its daily equip reminder,
// the inventory and fuel popups, and the practice roster's hand-over to
// the match scene.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/factory/view_controller_factory.h"
#include "app/model/in_memory_caches.h"
#include "shell/settings/env_player_prefs.h"
#include "app/time/app_date_time.h"
#include "app/ui/loading/loading_view.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "hangar/battle/battle_screen.h"
#include "hangar/battle/battle_view_controller.h"
#include "match/flow/match_data.h"
#include "menus/fuel/fuel_details_view_controller.h"
#include "menus/fuel/fuel_screens.h"
#include "menus/fuel/testing/scripted_energy_requestor.h"
#include "menus/inventory/inventory_screens.h"
#include "menus/inventory/inventory_view_controller.h"
#include "menus/inventory/testing/inventory_fixture.h"
#include "metagame/data/economy_data.h"
#include "platform/core/random.h"
#include "platform/draw/drawer.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/render/screen.h"
#include "platform/ui/canvas.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"

namespace cv {
namespace {

// The presented view is an instance of the registered template and carries the "(Clone)" suffix,
// so paths into it start from this name.
constexpr const char* kBattleView = "BattleView(Clone)";
std::string BattlePath(const std::string& rest) { return std::string(kBattleView) + "/" + rest; }
// False covers both a missing node and one hidden by itself or by a parent. An expectation of
// false therefore depends on the path being spelled correctly.
bool BattleShown(const std::string& rest) {
  GameObject* node = UiDriver::Find(BattlePath(rest));
  return node && node->activeInHierarchy();
}

class BattleScreenTest : public InventoryFixture {
 protected:
  // The order matters: templates are registered before the factory bundles them by name, the
  // makers are filled before they are handed over, and the wireframe is built on the finished
  // factory.
  void SetUp() override {
    InventoryFixture::SetUp();
    ViewControllerFactory::RegisterStandInTemplates();
    RegisterFuelViewTemplates();
    RegisterBattleViewTemplates();
    RegisterInventoryScreens(makers);
    RegisterFuelScreens(makers);
    RegisterBattleScreen(makers);
    SceneManager::RegisterScene(BattleViewController::MatchScene, [](Scene&) {});
    // The refill id has to match the product added below, since the fuel popup's purchase is found
    // through that key.
    EnergyConfig energy;
    energy.MaxCharges = 10;
    energy.ChargesPerMatch = 2;
    energy.RefillPurchaseId = "fuel_refill";
    configs.energyData.Load(energy);
    PurchasableItems items;
    Product refill;
    refill.Price.Hard = 20;
    items.DirectPurchases.Add("fuel_refill", refill);
    purchasables.Load(items);
    configs.purchasableData.Set(&purchasables);
    // Six charges at two per match leave enough for a start, so only tests that lower the charges
    // meet the fuel popup.
    inMemory.Energy->Update([](auto& v) {
      v.Charges = 6;
      v.MaxCharges = 10;
      v.ChargesPerMatch = 2;
    });
    // The practice roster takes its first player from these values and from the aircraft and clan
    // below; the attack test compares them one by one.
    inMemory.Player->Update([](auto& v) {
      v.PlayerId = "player-1";
      v.Name = "Ace";
      v.XP = 1200;
      v.CountryCode = "DE";
    });
    inMemory.Aircrafts->Update([](auto& v) {
      MetagameAircraft jet;
      jet.AircraftId = "viper";
      jet.Selected = true;
      jet.Upgrades = {{"wings", 2}};
      v.Owned = {jet};
    });
    inMemory.Clan->Update([](auto& v) { v.Tag = "ACE"; });
    requestorCollection.Energy = energyRequestor;
    factory = std::make_unique<ViewControllerFactory>(
        ViewBundle::FromTemplates(
            {"BattleView", "InventoryView", "FuelDetailsView", "MatchmakingView", "HangarView", "GameplayView"}),
        FactoryCatalogues{.consumables = &catalogue, .match = &match}, Templates::Get<LoadingView>("LoadingView"),
        Templates::Get<GenericPopupView>("GenericPopupView"), nullptr, nullptr, makers);
    wireframe = std::make_unique<SceneWireframe>(*factory);
    // The consumables cache is swapped for the inventory fixture's own, so that what Own and Equip
    // change is what the screen reads. This has to happen before Inject passes the collection on.
    MetagameCacheCollection caches = inMemory.Collection();
    caches.Consumables = consumables;
    // The factory and the wireframe need each other: the wireframe takes the factory when built,
    // and the factory learns of the wireframe only here. No screen can be made before this call.
    factory->Inject(nullptr, wireframe.get(), caches, requestorCollection, &configs, nullptr);
  }
  // Users go before what they use: the screen holds plain pointers to the wireframe and the
  // factory, and the wireframe was built on the factory. The base fixture goes last because its
  // caches and configs serve all three.
  void TearDown() override {
    screen.reset();
    wireframe.reset();
    factory.reset();
    InventoryFixture::TearDown();
  }
  // Makes a fresh screen through the factory and presents it as the root, then waits out the
  // presentation and runs the posted cache events. A failed assertion here leaves only this
  // helper, not the calling test.
  void Open() {
    auto made = factory->CreateBattleViewController();
    screen = std::dynamic_pointer_cast<BattleViewController>(made);
    ASSERT_NE(screen, nullptr);
    wireframe->PresentViewController(screen);
    Seconds(0.6);
    RunPosted();
  }
  std::string Presented() const {
    auto* child = screen->PresentedViewController();
    if (!child) return "";
    if (auto* standIn = dynamic_cast<StandInViewController*>(child)) return standIn->operation();
    return child->ToString();
  }
  // Backdates the stored reminder time. 25 hours puts the last reminder more than a day back, 23
  // keeps it within the day.
  void RemindedHoursAgo(double hours) {
    EnvPlayerPrefs::SetLastConsumablesReminderTimestamp(AppDateTime::UtcNow().AddHours(-hours).ToUnixTimeSeconds());
  }
  // The solid image shows the fuel left after the next match, the blinking one the fuel held now;
  // the difference between them is what the match burns.
  float Fill(bool blinking) {
    FuelTankView* tank = screen->TView()->FuelView();
    return (blinking ? tank->fuelBlinkingFillImage : tank->fuelFillImage)->fillAmount();
  }
  int Events(const std::string& name) const {
    int count = 0;
    // The comparison adds 1 for each record with that name and 0 for the others.
    for (const auto& r : analytics->Records()) count += r.name == name;
    return count;
  }
  std::string PopupButton(const char* which) { return BattlePath("GenericPopupView(Clone)/Panel/" + std::string(which)); }

  ScreenMakers makers;
  PurchasableData purchasables;
  MatchData match;
  InMemoryCacheCollection inMemory;
  // Shared so that a test can read the call count while the requestor collection hands the same
  // object to the fuel popup.
  std::shared_ptr<ScriptedEnergyRequestor> energyRequestor = std::make_shared<ScriptedEnergyRequestor>();
  MetagameRequestorCollection requestorCollection;
  // Factory, wireframe and screen are declared in the order they depend on each other, after the
  // match data the factory points to, so destruction in reverse order also removes users first.
  std::unique_ptr<ViewControllerFactory> factory;
  std::unique_ptr<SceneWireframe> wireframe;
  std::shared_ptr<BattleViewController> screen;
};

TEST_F(BattleScreenTest, TheGaugeShowsWhatTheNextMatchBurnsAndNeverBelowEmpty) {
  struct Case {
    int charges;
    float solid, blinking;
  };
  Open();
  // With a tank of 10 and 2 charges per match, 3 charges give (3 - 2) / 10 = 0.1 solid and 3 / 10
  // = 0.3 blinking. With 1 charge the solid part would be -0.1 and is held at 0, while the
  // blinking part still shows 0.1.
  for (const Case& c : {Case{3, 0.1f, 0.3f}, Case{1, 0.0f, 0.1f}}) {
    inMemory.Energy->Update([&c](auto& v) { v.Charges = c.charges; });
    // The cache change reaches the screen as a posted event, so the gauge is read only after the
    // queue has run.
    RunPosted();
    EXPECT_FLOAT_EQ(Fill(false), c.solid) << c.charges;
    EXPECT_FLOAT_EQ(Fill(true), c.blinking) << c.charges;
  }
  EXPECT_TRUE(BattleShown("StartButton"));
  EXPECT_FALSE(BattleShown("AttackButton"));
  // The practice tab swaps the layout: start and fuel disappear because practice needs neither,
  // and the attack and defend buttons take their place.
  ASSERT_TRUE(UiDriver::Click(BattlePath("OfflineButton")));
  EXPECT_FALSE(BattleShown("StartButton"));
  EXPECT_FALSE(BattleShown("FuelButton"));
  EXPECT_TRUE(BattleShown("AttackButton"));
  EXPECT_TRUE(BattleShown("DefendButton"));
}

TEST_F(BattleScreenTest, AnEntryNoLongerOwnedIsDroppedAndTheRestMoveUp) {
  // missile_fast is equipped below but missing from this list, so it is the entry that must go;
  // the two others move from slots 1 and 2 to 0 and 1.
  Own({{"missile_strong", 2}, {"missile_tracking", 9}});
  Equip({"missile_fast", "missile_strong", "missile_tracking"}, {}, {});
  Open();
  RunPosted();
  EXPECT_EQ(consumables->MissileLoadout(), (Ids{"missile_strong", "missile_tracking"}));
  LoadoutView* strip = screen->TView()->MissileLoadoutView();
  // A slot shows the smaller of the owned amount and the per-match cap of 4: 2 owned gives 2, 9
  // owned gives 4.
  EXPECT_EQ(strip->Slots()[0]->amountText->text(), "2");
  EXPECT_EQ(strip->Slots()[1]->amountText->text(), "4") << "capped at the missiles' per-match cap";
  EXPECT_TRUE(strip->Slots()[2]->groupEmpty->activeSelf());
}

TEST_F(BattleScreenTest, TooLittleFuelShowsThePopupAndStartsNothing) {
  // One charge is less than the two a match costs, so the start is refused before any reminder or
  // matchmaking.
  inMemory.Energy->Update([](auto& v) { v.Charges = 1; });
  localization->Set("notEnoughEnergyMessage", "Needs {0}");
  Open();
  ASSERT_TRUE(UiDriver::Click(BattlePath("StartButton")));
  // The placeholder is filled with the charges per match, not with the charges held or the one
  // that is lacking.
  EXPECT_EQ(UiDriver::Find(BattlePath("GenericPopupView(Clone)/Panel/Message"))->GetComponent<Text>()->text(), "Needs 2");
  Seconds(0.6);
  ASSERT_TRUE(UiDriver::Click(PopupButton("OneButton/Button")));
  Seconds(0.6);
  // Nothing is presented once the popup has closed, so confirming it did not start matchmaking
  // after all.
  EXPECT_EQ(Presented(), "");
}

TEST_F(BattleScreenTest, TheReminderComesOnceADayAndOnlyWithSomethingToEquip) {
  Own({{"missile_fast", 3}, {"missile_strong", 3}, {"missile_tracking", 3}, {"flare", 2}, {"chaff", 2}});
  struct Case {
    double hoursAgo;
    bool full;
    bool reminded;
  };
  // At 23 hours the start goes straight on although chaff could be equipped. At 25 hours the free
  // chaff brings the reminder. The last case has the time but nothing to offer: "full" means that
  // each owned item already stands in a loadout, not that each slot is taken. It must stay last,
  // because its smaller ownership is not restored for a later pass.
  for (const Case& c : {Case{23, false, false}, Case{25, false, true}, Case{25, true, false}}) {
    if (c.full) Own({{"missile_fast", 3}, {"flare", 2}});
    Equip({"missile_fast", "missile_strong", "missile_tracking"}, {"flare"}, {});
    RemindedHoursAgo(c.hoursAgo);
    Open();
    ASSERT_TRUE(UiDriver::Click(BattlePath("StartButton")));
    EXPECT_EQ(Presented(), c.reminded ? "GenericPopupViewController" : "CreateMatchmakingViewController")
        << c.hoursAgo << " full " << c.full;
    // Clears the root and lets a frame end, so the next pass finds its own view under the shared
    // path and not the previous one.
    wireframe->PresentViewController(nullptr);
    Frames(1);
  }
}

TEST_F(BattleScreenTest, DecliningStartsMatchmakingOnceThePopupClosed) {
  Own({{"missile_fast", 3}, {"flare", 2}, {"chaff", 2}});
  Equip({"missile_fast"}, {"flare"}, {});
  RemindedHoursAgo(25);
  Open();
  ASSERT_TRUE(UiDriver::Click(BattlePath("StartButton")));
  // The time is stored when the popup appears, before any answer, so declining and accepting both
  // use up the day's reminder.
  EXPECT_EQ(EnvPlayerPrefs::LastConsumablesReminderTimestamp(), AppDateTime::UtcNow().ToUnixTimeSeconds());
  Seconds(0.6);
  ASSERT_TRUE(UiDriver::Click(PopupButton("TwoButtons/LeftButton")));
  // Matchmaking cannot be presented while the popup still occupies the screen's single presented
  // slot; the decline callback waits until the popup has dismissed itself and that frame has
  // ended.
  EXPECT_EQ(Presented(), "GenericPopupViewController") << "still closing";
  Seconds(1.0);
  EXPECT_EQ(Presented(), "CreateMatchmakingViewController");
  EXPECT_EQ(Events("RequestedMatch"), 1);
  // Takes matchmaking away again so that the battle screen's start button can be used a second
  // time.
  screen->DismissPresentedViewController();
  Frames(1);
  // Within the day the next start goes straight on.
  ASSERT_TRUE(UiDriver::Click(BattlePath("StartButton")));
  EXPECT_EQ(Presented(), "CreateMatchmakingViewController");
}

TEST_F(BattleScreenTest, AcceptingWalksTheBubblesThroughTheStripsWithRoom) {
  // Each strip tests a different reason: missile_heavy is owned but the three missile slots are
  // taken, chaff is owned with a countermeasure slot free, and no enhancement is owned although
  // that strip is empty.
  Own({{"missile_fast", 3}, {"missile_strong", 3}, {"missile_tracking", 3}, {"missile_heavy", 1}, {"flare", 2},
       {"chaff", 2}});
  Equip({"missile_fast", "missile_strong", "missile_tracking"}, {"flare"}, {});
  RemindedHoursAgo(25);
  Open();
  ASSERT_TRUE(UiDriver::Click(BattlePath("StartButton")));
  Seconds(0.6);
  ASSERT_TRUE(UiDriver::Click(PopupButton("TwoButtons/RightButton")));
  Seconds(1.0);
  EXPECT_TRUE(screen->isReminderOn());
  EXPECT_FALSE(BattleShown("Loadouts/BubbleMissiles")) << "missiles are full";
  EXPECT_TRUE(BattleShown("Loadouts/BubbleCountermeasures"));
  // Room alone is not enough for a bubble; without an owned enhancement there is nothing to put
  // in.
  EXPECT_FALSE(BattleShown("Loadouts/BubbleEnhancements"));
  EXPECT_EQ(Presented(), "");

  // The countermeasures strip opens the inventory; equipping chaff leaves nothing to equip.
  ASSERT_TRUE(UiDriver::Click(BattlePath("Loadouts/CountermeasureLoadout/Slot1/SelectButton")));
  // Slot 0 holds the flare, so slot 1 is the empty one that the chosen chaff will fill.
  Seconds(0.6);
  const std::string inventory = BattlePath("InventoryView(Clone)/");
  ASSERT_TRUE(UiDriver::Click(inventory + "Grid/chaff/SelectButton"));
  ASSERT_TRUE(UiDriver::Click(inventory + "SelectButton"));
  EXPECT_EQ(consumables->CountermeasureLoadout(), (Ids{"flare", "chaff"}));
  // The choice goes to the stored preferences as well as to the cache, so the loadout outlasts
  // this screen.
  EXPECT_EQ(EnvPlayerPrefs::ConsumableLoadouts()->Countermeasures, (Ids{"flare", "chaff"}));
  ASSERT_TRUE(UiDriver::Click(inventory + "BackButton"));
  Seconds(0.6);
  RunPosted();
  EXPECT_EQ(screen->TView()->CountermeasureLoadoutView()->Slots()[1]->amountText->text(), "2");
  // With flare and chaff both equipped no strip can take more, and the reminder switches itself
  // off without a further click.
  EXPECT_FALSE(screen->isReminderOn());
  EXPECT_FALSE(BattleShown("Loadouts/BubbleCountermeasures"));
}

TEST_F(BattleScreenTest, FuelOpensThePopupAndAnAcceptedRefillClosesIt) {
  // Three of ten charges make the popup show its non-full branch, the one that holds the refill
  // button clicked below.
  inMemory.Energy->Update([](auto& v) { v.Charges = 3; });
  Open();
  ASSERT_TRUE(UiDriver::Click(BattlePath("FuelButton")));
  ASSERT_EQ(Presented(), "FuelDetailsViewController");
  Seconds(0.6);
  ASSERT_TRUE(UiDriver::Click(BattlePath("FuelDetailsView(Clone)/Panel/NonFullTank/BuyRefillButton")));
  EXPECT_EQ(energyRequestor->calls, 1);
  Seconds(0.6);
  // The popup closes itself after the accepted purchase; the test clicks nothing to dismiss it.
  EXPECT_EQ(Presented(), "");
}

TEST_F(BattleScreenTest, AttackLoadsTheMatchSceneWithThePlayerAndFiveBots) {
  // Twelve missiles are more than the per-match cap and the chaff equipped below is not owned, so
  // one start covers both the capping and the dropping of entries.
  Own({{"missile_fast", 12}, {"flare", 1}});
  Equip({"missile_fast"}, {"flare", "chaff"}, {});
  RandomSource random(7);
  // Built by hand, not through Open, to pass in a seeded source that makes the bot draws
  // repeatable. The screen keeps a plain pointer to it, so the source has to outlive the practice
  // start.
  screen = std::make_shared<BattleViewController>(Templates::Get<BattleView>("BattleView"), wireframe.get(),
                                                  factory.get(), factory->cacheCollection(), &configs, &catalogue,
                                                  &match, &random);
  wireframe->PresentViewController(screen);
  Seconds(0.6);
  ASSERT_TRUE(UiDriver::Click(BattlePath("OfflineButton")));
  ASSERT_TRUE(UiDriver::Click(BattlePath("AttackButton")));
  EXPECT_TRUE(screen->startingMatch());
  EXPECT_FALSE(screen->TView()->defendButton->interactable()) << "both practice buttons are off";
  EXPECT_FALSE(screen->TView()->attackButton->interactable());
  // Called directly because the disabled buttons would no longer pass a click on. It must change
  // nothing: the player below is still an attacker and only one RequestedPractice event is
  // recorded.
  screen->HandlePracticeClicked(false);  // a second start while the scene loads
  Seconds(1.0);

  EXPECT_EQ(match.matchType, MatchType::Offline);
  // The player plus BotCount: 1 + 5 = 6, with the player at index 0.
  ASSERT_EQ(match.matchInfo.players_size(), 6);
  const protos::MatchPlayer& player = match.matchInfo.players(0);
  EXPECT_EQ(player.id(), "player-1");
  EXPECT_EQ(player.name(), "Ace");
  EXPECT_TRUE(player.attacker());
  EXPECT_EQ(player.aircraftid(), "viper");
  EXPECT_EQ(player.clantag(), "ACE");
  EXPECT_EQ(player.upgrades().at("wings"), 2);
  ASSERT_EQ(player.missiles_size(), 1);
  // Twelve are owned, but a match takes at most 4.
  EXPECT_EQ(player.missiles(0).amount(), 4);
  ASSERT_EQ(player.countermeasures_size(), 1) << "chaff is owned 0 times and was dropped";
  std::vector<std::string> attackers, defenders;
  // Sides alternate down the roster starting from the player: Ace attacks, Bot1 defends, Bot2
  // attacks and so on, which gives three against three.
  for (const auto& p : match.matchInfo.players()) (p.attacker() ? attackers : defenders).push_back(p.name());
  EXPECT_THAT(attackers, ::testing::ElementsAre("Ace", "Bot2", "Bot4"));
  EXPECT_THAT(defenders, ::testing::ElementsAre("Bot1", "Bot3", "Bot5"));
  // The bot carries the player's own XP but no player id.
  EXPECT_EQ(match.matchInfo.players(1).xp(), 1200);
  EXPECT_TRUE(match.matchInfo.players(1).id().empty());

  EXPECT_EQ(Events("RequestedPractice"), 1);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "MatchScene");
  // Loading the match scene also replaces the root, so the battle screen is no longer what the
  // wireframe shows.
  auto root = std::dynamic_pointer_cast<StandInViewController>(wireframe->CurrentViewController());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->operation(), "CreateGameplayViewController");
}

TEST_F(BattleScreenTest, DefendingPutsTheFirstBotOnTheAttackingSide) {
  Open();
  ASSERT_TRUE(UiDriver::Click(BattlePath("OfflineButton")));
  ASSERT_TRUE(UiDriver::Click(BattlePath("DefendButton")));
  Seconds(1.0);
  std::vector<std::string> attackers, defenders;
  for (const auto& p : match.matchInfo.players()) (p.attacker() ? attackers : defenders).push_back(p.name());
  // The same alternation as for an attack, with the player's side flipped: Ace defends, so Bot1 is
  // the first attacker and the teams are again three each.
  EXPECT_THAT(attackers, ::testing::ElementsAre("Bot1", "Bot3", "Bot5"));
  EXPECT_THAT(defenders, ::testing::ElementsAre("Ace", "Bot2", "Bot4"));
  // Asserted, not just expected, because the next check reads element 0.
  ASSERT_EQ(analytics->Named("RequestedPractice").size(), 1u);
  EXPECT_THAT(analytics->Named("RequestedPractice")[0].parameters,
              ::testing::Contains(std::pair<std::string, std::string>{"GameMode", "Practice-defend"}));
}

TEST_F(BattleScreenTest, TheOnboardingLayoutsLeaveOnlyTheirPracticeButton) {
  struct Case {
    int step;
    bool enableMatch;
    bool attack, defend, loadouts;
  };
  // The first step shows the defend button and hides the loadouts. The second shows the loadouts,
  // with the attack button only when the match is enabled; otherwise neither practice button is
  // left. The flag plays no part in the first step.
  for (const Case& c : {Case{1, false, false, true, false}, Case{2, true, true, false, true},
                        Case{2, false, false, false, true}}) {
    Open();
    BattleView* view = screen->TView();
    if (c.step == 1) view->SetupViewForFirstBattleStep();
    else view->SetupViewForSecondBattleStep(c.enableMatch);
    EXPECT_FALSE(BattleShown("OnlineButton")) << c.step;
    EXPECT_FALSE(BattleShown("StartButton")) << "the practice layout";
    EXPECT_EQ(BattleShown("AttackButton"), c.attack) << c.step << c.enableMatch;
    EXPECT_EQ(BattleShown("DefendButton"), c.defend) << c.step;
    EXPECT_EQ(BattleShown("Loadouts"), c.loadouts) << c.step;
    int offline = 0;
    // Counts the view's own event. The click below still finds the button, but it must not be
    // passed on, or the player could leave the layout the onboarding set up.
    view->OnOfflineClicked.Add([&offline] { ++offline; });
    ASSERT_TRUE(UiDriver::Click(BattlePath("OfflineButton")));
    EXPECT_EQ(offline, 0) << "the practice tab no longer reacts";
    // Takes the view down while the counter captured by its listener is still in scope.
    wireframe->PresentViewController(nullptr);
    Frames(1);
  }
}

TEST_F(BattleScreenTest, CancelMakesTheHangarMenuTheRoot) {
  Open();
  ASSERT_TRUE(UiDriver::Click(BattlePath("CancelButton")));
  Frames(1);
  // The hangar becomes the wireframe's current root in place of the battle screen, not a child
  // presented on top of it.
  auto root = std::dynamic_pointer_cast<StandInViewController>(wireframe->CurrentViewController());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->operation(), "CreateHangarViewController");
}

// The screen and its inventory popup as a person sees them, written under
// build/screenshots, checked against plain facts rather than stored pictures.
TEST_F(BattleScreenTest, TheScreenAndTheInventoryAreDrawn) {
  // Static, so the offscreen context is created once per process. Without a GL context the result
  // is null and the test is skipped, not failed.
  static std::unique_ptr<draw::OffscreenDrawer> drawer = draw::OffscreenDrawer::Create(1280, 720);
  if (!drawer) GTEST_SKIP() << "no offscreen GL context";
  // Matches the drawer's size, so that world positions on the canvas can be used directly as pixel
  // positions in the picture.
  Screen::SetResolution(1280, 720);
  Own({{"missile_fast", 12}, {"missile_strong", 3}, {"flare", 2}});
  Equip({"missile_fast"}, {"flare"}, {});
  Open();
  auto draw = [](const std::string& name) {
    // Layout has to be brought up to date first, or the picture could show positions from before
    // the last change.
    Canvas::ForceUpdateCanvases();
    drawer->Draw();
    draw::Picture picture = drawer->Capture();
    draw::SaveUnderBuild(picture, name);
    return picture;
  };
  auto at = [](const draw::Picture& p, GameObject* node) {
    const Vector3 centre = node->transform()->position();
    // World y grows upwards while picture rows count from the top, so y is flipped: at a height of
    // 720, y = 0 reads row 719.
    return p.At(static_cast<int>(centre.x), p.height - 1 - static_cast<int>(centre.y));
  };
  const draw::Picture screenPicture = draw("battle_screen.png");
  // A pixel near the corner stands for the bare background. A button counts as drawn when the
  // colour at its centre differs from this one by more than the tolerance of 8.
  const Color32 background = screenPicture.At(2, 2);
  EXPECT_FALSE(draw::Near(at(screenPicture, UiDriver::Find(BattlePath("StartButton"))), background, 8));
  EXPECT_FALSE(draw::Near(at(screenPicture, UiDriver::Find(BattlePath("FuelButton"))), background, 8));
  // The screen opens on the online layout: its tab is the lit one, framing
  // the strips, and neither tab draws a picture-less white box.
  Image* online = UiDriver::Find(BattlePath("OnlineButton"))->GetComponent<Image>();
  Image* practice = UiDriver::Find(BattlePath("OfflineButton"))->GetComponent<Image>();
  ASSERT_NE(online->sprite(), nullptr);
  ASSERT_NE(practice->sprite(), nullptr);
  EXPECT_EQ(online->sprite()->name(), "tab_panel_selected");
  EXPECT_EQ(practice->sprite()->name(), "tab_panel");
  EXPECT_TRUE(BattleShown("OnlineButton/Outline"));
  EXPECT_FALSE(BattleShown("OfflineButton/Outline"));
  for (const char* tab : {"OfflineButton", "OnlineButton"})
    for (Image* image : UiDriver::Find(BattlePath(tab))->GetComponentsInChildren<Image>()) {
      // Hidden and fully transparent images are passed over, since one without a sprite puts
      // nothing on the screen.
      if (image->gameObject()->activeInHierarchy() && image->color().a > 0.0f) {
        EXPECT_NE(image->sprite(), nullptr) << tab << "/" << image->gameObject()->name() << " is a plain box";
      }
    }
  // The frame stands in the middle of the screen around the strips, and the
  // strips' slots are drawn with art: the carried items' own, sockets for
  // the empty ones.
  const auto corners = [](const std::string& rest) {
    const auto c = UiDriver::Find(BattlePath(rest))->GetComponent<RectTransform>()->GetWorldCorners();
    // Corners 0 and 2 are the lower left and the upper right, enough to describe an upright
    // rectangle.
    return std::pair<Vector3, Vector3>{c[0], c[2]};
  };
  const auto [frameLow, frameHigh] = corners("OnlineButton/Outline");
  // Half of the 1280 pixel width is 640, with two pixels of slack for rounding.
  EXPECT_NEAR((frameLow.x + frameHigh.x) / 2, 640.0f, 2.0f) << "the frame is centred";
  EXPECT_GE(frameLow.y, -1.0f);
  EXPECT_LE(frameHigh.y, 721.0f) << "the frame fits the screen's height";
  for (const char* strip : {"MissileLoadout", "CountermeasureLoadout", "EnhancementLoadout"}) {
    const auto [low, high] = corners(std::string("Loadouts/") + strip);
    EXPECT_TRUE(low.x >= frameLow.x && high.x <= frameHigh.x) << strip << " stands inside the frame";
  }
  EXPECT_NE(UiDriver::Find(BattlePath("Loadouts/MissileLoadout/Slot0/Item/Icon"))->GetComponent<Image>()->sprite(), nullptr);
  EXPECT_NE(UiDriver::Find(BattlePath("Loadouts/MissileLoadout/Slot1/Empty/Frame"))->GetComponent<Image>()->sprite(),
            nullptr);
  for (Image* image : UiDriver::Find(BattlePath("Loadouts"))->GetComponentsInChildren<Image>()) {
    const Color c = image->color();
    // Only light images are checked: the darkest channel must be above 0.5. A dark panel without a
    // sprite is therefore accepted, while a white or pale one is reported.
    if (image->gameObject()->activeInHierarchy() && c.a > 0.0f && std::min({c.r, c.g, c.b}) > 0.5f) {
      EXPECT_NE(image->sprite(), nullptr) << image->gameObject()->name() << " is a light square";
    }
  }
  // Inside the frame, between the tab and the strips, the page shows through.
  const Color32 insideFrame = screenPicture.At(800, screenPicture.height - 1 - 230);
  // The sample lies 230 pixels above the bottom edge, which is row 720 - 1 - 230 = 489. The wide
  // tolerance of 40 also rejects an almost white pixel.
  EXPECT_FALSE(draw::Near(insideFrame, Color32(255, 255, 255, 255), 40)) << "a white block over the strips";

  ASSERT_TRUE(UiDriver::Click(BattlePath("Loadouts/MissileLoadout/Slot1/SelectButton")));
  Seconds(0.6);
  const draw::Picture inventoryPicture = draw("battle_inventory.png");
  GameObject* cell = UiDriver::Find(BattlePath("InventoryView(Clone)/Grid/missile_strong"));
  ASSERT_NE(cell, nullptr);
  // Compares the same pixel before and after the popup opened. The cell exists only in the popup,
  // so its position is looked up now and then read in the earlier picture too.
  EXPECT_FALSE(draw::Near(at(inventoryPicture, cell), at(screenPicture, cell), 8)) << "the popup covers the screen";
}

}  // namespace
}  // namespace cv
