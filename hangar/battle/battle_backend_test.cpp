// The battle screen over the real energy and matchmaking requestors and the
// test backend on loopback, driven through the event system: the online
// start's fuel check and the match search it opens, the inventory filling a strip, the fuel popup's refill
// and the practice start's hand-over to the match scene.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/factory/view_controller_factory.h"
#include "app/services/onboarding.h"
#include "shell/settings/env_player_prefs.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/templates/framework_templates.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "authenticate.pb.h"
#include "combat/data/bot_power_calculator.h"
#include "energy.pb.h"
#include "find_match.pb.h"
#include "get_consumables.pb.h"
#include "hangar/battle/battle_screen.h"
#include "hangar/battle/battle_view_controller.h"
#include "hangar/battle/matchmaking_screen.h"
#include "hangar/battle/matchmaking_view_controller.h"
#include "match/flow/match_data.h"
#include "menus/fuel/fuel_screens.h"
#include "menus/inventory/inventory_screens.h"
#include "menus/inventory/testing/inventory_fixture.h"
#include "metagame/cache/metagame_energy_cache.h"
#include "metagame/requestors/metagame_energy_requestor.h"
#include "metagame/requestors/metagame_matchmaking_requestor.h"
#include "metagame/testing/screen_backend_fixture.h"
#include "platform/render/screen.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"

namespace cv {
namespace {

using testing::BackendReply;

constexpr const char* kBuyRefill = "metagame.energyHandler.buyRefill";
constexpr const char* kFindMatch = "metagame.matchmakingHandler.findMatch";
// Popups opened from the battle screen hang below its node, so their paths take this prefix too.
constexpr const char* kBackendBattleView = "BattleView(Clone)/";

// Turns "StartButton" into "BattleView(Clone)/StartButton".
std::string BackendBattlePath(const std::string& rest) { return kBackendBattleView + rest; }
// False both for a node that does not exist and for one hidden by itself or by a parent.
bool BackendShown(const std::string& rest) {
  GameObject* node = UiDriver::Find(BackendBattlePath(rest));
  return node && node->activeInHierarchy();
}
// A missing node gives "(none)", so a failed comparison prints something readable. A node that is
// found has to carry a Text.
std::string TextAt(const std::string& rest) {
  GameObject* node = UiDriver::Find(BackendBattlePath(rest));
  return node ? node->GetComponent<Text>()->text() : "(none)";
}

// Gives the aircraft two parts with four default upgrade entries each.
Aircraft Jet(const std::string& id, int tier) {
  Aircraft jet;
  jet.Id = id;
  jet.Tier = tier;
  for (const char* part : {"cockpit", "wings"}) jet.Upgrades[part] = std::vector<AircraftPartUpgrade>(4);
  return jet;
}

// Puts the battle screen on a fully wired factory and gives every test the same player: tier 3, 6
// fuel charges, 35 diamonds, and a loadout of one missile and one countermeasure. Tests change
// what they need before calling Open, then click by node path and check the screen, the caches and
// the requests that reached the server.
class BattleBackendTest : public testing::ScreenBackendFixture {
 protected:
  void SetUp() override {
    ScreenBackendFixture::SetUp();
    OnboardingService::Install(onboarding);
    Screen::SetResolution(1280, 720);
    SceneManager::RegisterScene("HangarScene", [](Scene&) {});
    SceneManager::RegisterScene(BattleViewController::MatchScene, [](Scene&) {});
    Framework::SetRootScene(SceneManager::LoadScene("HangarScene"));
    RegisterFrameworkViewTemplates();
    UiDriver::Events();

    AddTestConsumables(catalogue, config);
    // A full tank is 10 charges and a match takes 2, so each charge is a tenth of the gauge, and a
    // player with 1 cannot start.
    config.energyData.MutableConfig().MaxCharges = 10;
    config.energyData.MutableConfig().ChargesPerMatch = 2;
    config.energyData.MutableConfig().RefillPurchaseId = "fuel_refill";
    AddProduct("fuel_refill", Price{20, 0, 5});  // 30 diamonds at tier 3
    config.aircraftData.Add(Jet("hornet", 1));
    config.aircraftData.Add(Jet("falcon", 1));
    config.aircraftData.Add(Jet("eagle", 2));
    // The one band covers tier 1, so hornet and falcon can be picked for bots while the tier 2
    // eagle cannot.
    BotPowerCalculationParams band;
    band.AircraftTier = 1;
    band.Upgrades.MaxUpgrades = 0.5f;
    config.botPowerCalculationData.Load({{band}});

    // The practice test expects this id, name and experience on the match's first player, and the
    // same experience on the bots.
    protos::AuthenticateResponse login;
    login.set_playerid("player-1");
    login.set_playername("Ace");
    login.set_playerxp(1200);
    login.set_tier(3);
    player->UpdateCache(login);
    SetBalance(35, 0);
    OwnSelected("viper", "wings", 2);
    SetCharges(6);
    // The amounts lie on both sides of the limit of 4 missiles a match: 12 missile_fast are cut to
    // 4, while 3 missile_strong show as 3.
    Own({{"missile_fast", 12}, {"missile_strong", 3}, {"flare", 2}, {"chaff", 1}, {"enh_heal", 1}});
    // Cleared first so the loadouts hold exactly the two items added next, whatever was there
    // before.
    consumables->ClearLoadouts();
    consumables->AddMissileToLoadout("missile_fast", 0);
    consumables->AddCountermeasureToLoadout("flare", 0);
    // Delivers the notifications posted by the cache updates above before the screens are built.
    mainThread.RunPending();

    MetagameCacheCollection caches;
    caches.Energy = energy;
    caches.Consumables = consumables;
    caches.Player = player;
    caches.Aircrafts = aircrafts;
    caches.Decals = decals;
    caches.PaintJobs = paintJobs;
    MetagameRequestorCollection requestors;
    // Real requestors on the client the fixture shares, so a click ends in a request the test
    // server can see.
    requestors.Energy = std::make_shared<MetagameEnergyRequestor>(SharedClient(), player, energy, config);
    requestors.Matchmaking = std::make_shared<MetagameMatchmakingRequestor>(SharedClient(), consumables);

    ScreenMakers makers;
    RegisterInventoryViewTemplates();
    RegisterFuelViewTemplates();
    RegisterBattleViewTemplates();
    RegisterInventoryScreens(makers);
    RegisterFuelScreens(makers);
    RegisterBattleScreen(makers);
    RegisterMatchmakingScreen(makers);
    ViewControllerFactory::RegisterStandInTemplates();
    MakeFactory(ViewBundle::FromTemplates(
                    {"BattleView", "InventoryView", "FuelDetailsView", "MatchmakingView", "HangarView", "GameplayView"}),
                makers, FactoryCatalogues{.consumables = &catalogue, .match = &match});
    factory->Inject(SharedClient(), wireframe.get(), caches, requestors, &config, nullptr);
  }
  void TearDown() override {
    // The screens hold the requestors, which leave their routes on the client.
    wireframe->Destroy();
    battle.reset();
    wireframe.reset();
    ScreenBackendFixture::TearDown();
  }
  // Undoes the Install from SetUp, so the service does not keep this test's recorder.
  void ReleaseOwn() override { OnboardingService::Install(nullptr); }

  // Presents the battle screen and gives it 0.6 seconds to come up. A failed ASSERT_NE returns
  // from this helper and not from the test, and it needs the helper to return void.
  void Open() {
    battle = std::dynamic_pointer_cast<BattleViewController>(factory->CreateBattleViewController());
    ASSERT_NE(battle, nullptr);
    wireframe->PresentViewController(battle);
    Wait(0.6);
  }
  // Frames for that much game time, with the cache notifications they post.
  void Wait(double seconds) {
    // Rounds up to whole frames: 0.6 seconds takes 38 steps of 0.016, or 0.608 seconds, and 0.1
    // takes 7.
    for (double t = 0; t < seconds; t += 0.016) {
      runtime.Step(0.016);
      mainThread.RunPending();
    }
  }
  // Goes through the cache's own update, so an open screen is notified as it would be by a new
  // energy message.
  void SetCharges(int charges) {
    protos::Energy message;
    message.set_charges(charges);
    energy->UpdateCache(message);
    mainThread.RunPending();
  }
  // Leaves the notifications pending; the caller runs them, as SetUp does.
  void Own(std::initializer_list<std::pair<const char*, std::int32_t>> amounts) {
    google::protobuf::RepeatedPtrField<protos::Consumable> messages;
    for (const auto& [itemId, amount] : amounts) {
      protos::Consumable* message = messages.Add();
      message->set_itemid(itemId);
      message->set_amount(amount);
    }
    consumables->UpdateCache(messages);
  }
  std::string Presented() const {
    auto* child = battle->PresentedViewController();
    if (!child) return "";
    if (auto* standIn = dynamic_cast<StandInViewController*>(child)) return standIn->operation();
    return child->ToString();
  }
  // The gauge has two fills. The plain one shows what is left after paying for a match, the
  // blinking one the whole charge.
  float Fill(bool blinking) {
    FuelTankView* tank = battle->TView()->FuelView();
    return (blinking ? tank->fuelBlinkingFillImage : tank->fuelFillImage)->fillAmount();
  }

  std::shared_ptr<RecordingOnboarding> onboarding = std::make_shared<RecordingOnboarding>();
  std::shared_ptr<MetagameEnergyCache> energy = std::make_shared<MetagameEnergyCache>(config);
  ConsumableCollection catalogue;
  MatchData match;
  std::shared_ptr<BattleViewController> battle;
};

// One charge against a price of two: the start has to stop at a popup that names the price, with
// no request, no charge spent and no analytics event.
TEST_F(BattleBackendTest, StartWithTooLittleFuelShowsThePopupAndSendsNothing) {
  localization->Set("notEnoughEnergyMessage", "Needs {0} charges");
  SetCharges(1);
  Open();
  ASSERT_TRUE(UiDriver::Click(BackendBattlePath("StartButton")));
  EXPECT_EQ(Presented(), "GenericPopupViewController");
  EXPECT_EQ(TextAt("GenericPopupView(Clone)/Panel/Message"), "Needs 2 charges");
  // Lets the popup finish appearing before its button is clicked, and below lets it finish closing
  // before the check.
  Wait(0.6);
  ASSERT_TRUE(UiDriver::Click(BackendBattlePath("GenericPopupView(Clone)/Panel/OneButton/Button")));
  Wait(0.6);
  EXPECT_EQ(Presented(), "");
  Settle();
  EXPECT_TRUE(server->Arrived().empty());
  EXPECT_EQ(energy->Charges(), 1);
  EXPECT_TRUE(analytics->Named("RequestedMatch").empty());
}

// Follows a start from the click to the request: the wait screen opens, the analytics event is
// written, and one find goes out with the items of all three loadouts.
TEST_F(BattleBackendTest, StartWithFuelOpensTheMatchSearchWhoseFindCarriesTheLoadouts) {
  // SetUp equips a missile and a countermeasure; adding an enhancement leaves none of the three
  // lists in the request empty.
  consumables->AddEnhancementToLoadout("enh_heal", 0);
  // Reminded within the day: the start goes straight on.
  EnvPlayerPrefs::SetLastConsumablesReminderTimestamp(now.AddHours(-1).ToUnixTimeSeconds());
  server->On(kFindMatch, BackendReply::Answer(""));
  Open();
  ASSERT_TRUE(UiDriver::Click(BackendBattlePath("StartButton")));
  EXPECT_NE(dynamic_cast<MatchmakingViewController*>(battle->PresentedViewController()), nullptr) << Presented();
  EXPECT_EQ(Event("RequestedMatch"), (std::map<std::string, std::string>{{"Type", "online"}, {"GameMode", "3v3"}}));

  // The wait screen's own find, through the requestors the factory handed it.
  ASSERT_TRUE(WaitForRequest(kFindMatch));
  const auto args = LastRequest<protos::FindMatchArgs>(kFindMatch);
  EXPECT_THAT(args.missiles(), ::testing::ElementsAre("missile_fast"));
  EXPECT_THAT(args.countermeasures(), ::testing::ElementsAre("flare"));
  EXPECT_THAT(args.enhancements(), ::testing::ElementsAre("enh_heal"));
  Settle();
  EXPECT_EQ(ArrivedOn(kFindMatch).size(), 1u) << "one find for one start";
  EXPECT_EQ(energy->Charges(), 6) << "the start itself burns no fuel";
  EXPECT_TRUE(BackendShown("MatchmakingView(Clone)")) << "the wait screen over the battle screen";
}

// Fills the second missile slot through the inventory and checks the choice in three places: the
// consumables cache, the saved settings and the strip on the battle screen.
TEST_F(BattleBackendTest, AMissileSlotOpensTheInventoryAndSelectFillsTheStripAndTheSettings) {
  Open();
  // Kept across the whole test, so the later checks look at the same strip the popup was opened
  // over.
  LoadoutView* strip = battle->TView()->MissileLoadoutView();
  EXPECT_EQ(strip->Slots()[0]->amountText->text(), "4") << "12 owned, capped at 4 a match";
  EXPECT_TRUE(strip->Slots()[1]->groupEmpty->activeSelf());

  ASSERT_TRUE(UiDriver::Click(BackendBattlePath("Loadouts/MissileLoadout/Slot1/SelectButton")));
  Wait(0.6);
  ASSERT_EQ(Presented(), "InventoryViewController");
  const std::string inventory = "InventoryView(Clone)/";
  ASSERT_TRUE(UiDriver::Click(BackendBattlePath(inventory + "Grid/missile_strong/SelectButton")));
  ASSERT_TRUE(BackendShown(inventory + "SelectButton"));
  ASSERT_TRUE(UiDriver::Click(BackendBattlePath(inventory + "SelectButton")));
  EXPECT_EQ(consumables->MissileLoadout(), (std::vector<std::string>{"missile_fast", "missile_strong"}));
  EXPECT_EQ(EnvPlayerPrefs::ConsumableLoadouts()->Missiles,
            (std::vector<std::string>{"missile_fast", "missile_strong"}));
  // The strip follows the cache by notification, so it gets a few frames to catch up.
  Wait(0.1);
  EXPECT_EQ(strip->Slots()[1]->amountText->text(), "3") << "the battle screen's strip, under the popup";

  ASSERT_TRUE(UiDriver::Click(BackendBattlePath(inventory + "BackButton")));
  Wait(0.6);
  EXPECT_EQ(Presented(), "");
  EXPECT_TRUE(strip->Slots()[1]->groupSelected->activeSelf());
  Settle();
  EXPECT_TRUE(server->Arrived().empty()) << "loadouts stay on the device";
}

// Tries the same purchase twice, first refused and then accepted. A refusal has to leave the fuel
// popup open under the error, and a success has to close it and fill the tank.
TEST_F(BattleBackendTest, FuelOpensThePopupAndARefillTheBackendAcceptsClosesIt) {
  localization->Set("unexpectedErrorMessage", "Something went wrong");
  localization->Set("fuelRefillNow", "Refill for {0}");
  SetCharges(3);
  Open();
  // With 3 of 10 charges the plain fill is (3 - 2) / 10 and the blinking one 3 / 10.
  EXPECT_FLOAT_EQ(Fill(false), 0.1f);
  EXPECT_FLOAT_EQ(Fill(true), 0.3f);
  const std::string refill = "FuelDetailsView(Clone)/Panel/NonFullTank/BuyRefillButton";

  // Refused by the backend: the error popup over the fuel popup.
  server->On(kBuyRefill, BackendReply::Error("CV-500", "down"));
  ASSERT_TRUE(UiDriver::Click(BackendBattlePath("FuelButton")));
  ASSERT_EQ(Presented(), "FuelDetailsViewController");
  Wait(0.6);
  // The space in front keeps a price such as 130 from passing.
  EXPECT_NE(TextAt(refill + "/Amount").find(" 30"), std::string::npos) << TextAt(refill + "/Amount");
  ASSERT_TRUE(UiDriver::Click(BackendBattlePath(refill)));
  // The refusal comes back over loopback at no fixed moment, so the test waits for the popup to
  // exist.
  ASSERT_TRUE(Until([&] { return UiDriver::Find(BackendBattlePath("FuelDetailsView(Clone)/GenericPopupView(Clone)")); }));
  EXPECT_EQ(TextAt("FuelDetailsView(Clone)/GenericPopupView(Clone)/Panel/Message"), "Something went wrong");
  Wait(0.6);
  ASSERT_TRUE(UiDriver::Click(BackendBattlePath("FuelDetailsView(Clone)/GenericPopupView(Clone)/Panel/OneButton/Button")));
  Wait(0.6);
  EXPECT_EQ(Presented(), "FuelDetailsViewController") << "the fuel popup stays";
  // A single request, so the refused purchase was not repeated by itself.
  ASSERT_EQ(ArrivedOn(kBuyRefill).size(), 1u);

  // Accepted: the popup closes and the gauge shows the full tank.
  SetCharges(3);
  // Sets charges and balance back to known values, so the figures checked after the purchase do
  // not depend on how the refusal was handled.
  SetBalance(35, 0);
  Wait(0.1);
  server->On(kBuyRefill, BackendReply::Answer(""));
  ASSERT_TRUE(UiDriver::Click(BackendBattlePath(refill)));
  // Waits for the second arrival, as the refused request already counts as the first.
  ASSERT_TRUE(WaitForRequest(kBuyRefill, 2));
  ASSERT_TRUE(Until([&] { return !battle->IsPresentingViewController(); }));
  // 35 diamonds less the price of 30.
  EXPECT_EQ(player->HardCurrency(), 5) << "charged the tiered price it showed";
  EXPECT_EQ(energy->Charges(), 10);
  // A full tank of 10 gives (10 - 2) / 10 and 10 / 10.
  EXPECT_FLOAT_EQ(Fill(false), 0.8f);
  EXPECT_FLOAT_EQ(Fill(true), 1.0f);
}

// Starts a practice match and checks what is handed to the match scene: the player first, then
// five bots, in shared match data that the gameplay screen can read.
TEST_F(BattleBackendTest, AttackLoadsTheMatchSceneWithThePlayerAndFiveBots) {
  Open();
  ASSERT_TRUE(UiDriver::Click(BackendBattlePath("OfflineButton")));
  ASSERT_TRUE(UiDriver::Click(BackendBattlePath("AttackButton")));
  ASSERT_TRUE(Until([&] {
    auto root = std::dynamic_pointer_cast<StandInViewController>(wireframe->CurrentViewController());
    return root && root->operation() == "CreateGameplayViewController";
  }));
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "MatchScene");
  EXPECT_EQ(match.matchType, MatchType::Offline);
  // The player and five bots.
  ASSERT_EQ(match.matchInfo.players_size(), 6);
  const protos::MatchPlayer& me = match.matchInfo.players(0);
  EXPECT_EQ(me.id(), "player-1");
  EXPECT_EQ(me.name(), "Ace");
  EXPECT_EQ(me.xp(), 1200);
  EXPECT_EQ(me.aircraftid(), "viper");
  EXPECT_EQ(me.upgrades().at("wings"), 2);
  ASSERT_EQ(me.missiles_size(), 1);
  EXPECT_EQ(me.missiles(0).itemid(), "missile_fast");
  // 12 are owned, but the match gets the limit of 4. The 2 flares below are under their limit and
  // go in whole.
  EXPECT_EQ(me.missiles(0).amount(), 4);
  ASSERT_EQ(me.countermeasures_size(), 1);
  EXPECT_EQ(me.countermeasures(0).amount(), 2);
  std::vector<std::string> attackers;
  for (int i = 1; i < 6; ++i) {
    const protos::MatchPlayer& bot = match.matchInfo.players(i);
    EXPECT_EQ(bot.name(), "Bot" + std::to_string(i));
    EXPECT_THAT(bot.aircraftid(), ::testing::AnyOf("hornet", "falcon")) << "an aircraft of the band's tier";
    EXPECT_EQ(bot.xp(), 1200);
    EXPECT_TRUE(bot.id().empty());
    EXPECT_EQ(bot.missiles_size(), 0);
    if (bot.attacker()) attackers.push_back(bot.name());
  }
  // Bots at even places attack. With the player at place 0, who chose to attack, that makes three
  // a side.
  EXPECT_THAT(attackers, ::testing::ElementsAre("Bot2", "Bot4"));
  EXPECT_EQ(Event("RequestedPractice"),
            (std::map<std::string, std::string>{{"Type", "offline"}, {"GameMode", "Practice-attack"}}));
  Settle();
  EXPECT_TRUE(server->Arrived().empty()) << "a practice match asks the backend nothing";
  EXPECT_EQ(energy->Charges(), 6) << "and burns no fuel";
}

}  // namespace
}  // namespace cv
