// The steps of the guided first run on the real menu screens, presented
// through the wireframe and tapped through the event system, over the
// player model's caches.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/in_memory_caches.h"
#include "combat/data/aircraft_upgrade_info.h"
#include "app/time/app_date_time.h"
#include "app/ui/templates/framework_templates.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "authenticate.pb.h"
#include "clans/quests/quests_screens.h"
#include "firstrun/onboarding/onboarding_controller.h"
#include "firstrun/onboarding/onboarding_info_view.h"
#include "firstrun/onboarding/steps/onboarding_steps.h"
#include "firstrun/screens/first_run_screens.h"
#include "hangar/battle/battle_screen.h"
#include "hangar/battle/battle_view.h"
#include "hangar/lootbox/lootbox_screens.h"
#include "hangar/menu/hangar_menu_screens.h"
#include "match/flow/match_data.h"
#include "menus/inventory/inventory_screens.h"
#include "menus/profile/change_name_view_controller.h"
#include "menus/profile/profile_screens.h"
#include "menus/store/store_screens.h"
#include "menus/upgrades/upgrade_screens.h"
#include "menus/upgrades/upgrade_store_view.h"
#include "metagame/testing/screen_backend_fixture.h"
#include "platform/draw/drawer.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/files/json.h"
#include "platform/render/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/scroll_rect.h"
#include "shell/settings/env_player_prefs.h"

namespace cv {
namespace {

// Reads the node's own active flag, so a node under a hidden parent can still count as shown. A
// null counts as not shown, so a test that means "there but hidden" has to check the pointer for
// null first.
bool Shown(const Component* component) { return component && component->gameObject()->activeSelf(); }
// For view fields that are plain nodes, such as the onboarding bubbles. Fields that refer to a
// component are passed with .Get() and go to the overload above.
bool Shown(const Ref<GameObject>& object) { return object && object->activeSelf(); }

// Builds a signed-in player who has done no step, the real menu screens and a running controller.
// Tests then write earlier steps or belongings into the caches, present a screen and look at its
// view and at the player's record.
class OnboardingStepsTest : public testing::ScreenBackendFixture {
 protected:
  // The order matters: the base makes the caches, localization and wireframe used below, the
  // makers must be filled before MakeFactory takes them, and the controller comes last because its
  // Setup needs the factory and the finished cache collection.
  void SetUp() override {
    ScreenBackendFixture::SetUp();
    // A fixed size keeps the tap at (20, 20) on the backdrop, outside the change-name panel.
    Screen::SetResolution(1280, 720);
    // Both scenes are empty. The battle steps look at the name of the active scene, so nothing has
    // to be built in it.
    SceneManager::RegisterScene("HangarScene", [](Scene&) {});
    SceneManager::RegisterScene("MatchScene", [](Scene&) {});
    Framework::SetRootScene(SceneManager::LoadScene("HangarScene"));
    RegisterFrameworkViewTemplates();
    UiDriver::Events();
    // Four missiles against a missile loadout of three slots: with a, b and c equipped, missile_d
    // is left over with no room. Countermeasures and enhancements have one kind each, so a single
    // slot can use up what the player owns.
    for (const auto& [id, type] : std::vector<std::pair<std::string, ConsumableType>>{
             {"missile_a", ConsumableType::Missile},
             {"missile_b", ConsumableType::Missile},
             {"missile_c", ConsumableType::Missile},
             {"missile_d", ConsumableType::Missile},
             {"flare", ConsumableType::Countermeasure},
             {"boost", ConsumableType::Enhancement}}) {
      Consumable entry;
      entry.id = id;
      entry.type = type;
      catalogue.consumables.push_back(entry);
    }
    catalogue.Initialize();
    lootboxData.MutableConfig().InventoryLimit = 4;
    // Each key is its own text, so an expected label is the key in the form the view gives it,
    // such as "LETSBATTLE". The welcome text has a real placeholder instead, so that the test can
    // see the player's name put in.
    for (const char* key : {"welcomeToTheGame", "letsBattle"}) localization->Set(key, key);
    localization->Set("welcomeOnboarding", "Welcome, {0}!");

    ScreenMakers makers;
    RegisterHangarMenuScreens(makers);
    RegisterBattleViewTemplates();
    RegisterBattleScreen(makers);
    RegisterLootboxScreens(makers);
    RegisterInventoryScreens(makers);
    RegisterStoreScreens(makers, nullptr);
    RegisterUpgradeScreens(makers);
    RegisterQuestsScreens(makers);
    RegisterProfileScreens(makers);
    RegisterFirstRunScreens(makers);
    RegisterInventoryViewTemplates();
    RegisterLootboxViewTemplates();
    RegisterQuestsViewTemplates();
    RegisterUpgradeStoreViewTemplate();
    MakeFactory(makers, FactoryCatalogues{.flags = &flags, .consumables = &catalogue, .leagues = &leagues,
                                          .match = &match});
    protos::AuthenticateResponse account;
    account.set_playerid("me");
    account.set_playername("Ace");
    player->UpdateCache(account);
    // Nothing equipped: the built-in loadouts name consumables this player lacks.
    consumables->ClearLoadouts();
    // Five caches are replaced by the fixture's own, so a change a test makes to lootboxes,
    // consumables, deliveries or player reaches the steps. Store and Quests stay those of
    // inMemory, which is why tests change them through it.
    collection = inMemory.Collection();
    collection.Player = player;
    collection.Aircrafts = aircrafts;
    collection.PendingDeliveries = deliveries;
    collection.Consumables = consumables;
    collection.Lootbox = lootboxes;
    Inject(collection, requestors);
    // The controller is a component of this node, so destroying the node in TearDown ends the
    // controller too.
    boot = SceneManager::GetActiveScene()->CreateGameObject("Boot");
    controller = boot->AddComponent<OnboardingController>();
    controller->Setup(wireframe.get(), factory.get(), collection, requestors, &catalogue);
  }
  // The controller was given plain pointers to the wireframe, the factory and the catalogue, so it
  // has to go before the base tears its members down.
  void TearDown() override {
    screens.clear();
    DestroyImmediate(boot);
    ScreenBackendFixture::TearDown();
  }

  // Writes completions straight into the player's record, so a test can begin at a later step
  // without playing through the earlier screens.
  void Record(std::initializer_list<const char*> steps) {
    for (const char* step : steps) player->AddOnboardingStepCompleted(step);
  }
  bool Recorded(const char* step) const { return player->HasCompletedOnboardingStep(step); }
  void Battles(int wins) {
    for (int i = 0; i < wins; ++i) player->AddBattle(true);
  }
  // The id is used again to claim the box, to open its popup and to name its delivery; a change
  // here has to be made there too.
  void OwnTutorialLootbox() { lootboxes->TryAddLootbox({"tutorial-box", &LootboxQuality::Tutorial}); }
  // Sets only the state of the item. Tests raise OnFreeItemClaimed themselves when they want the
  // claim as an event, which keeps "already claimed" and "claimed just now" apart.
  void FreeItem(bool claimed) {
    inMemory.Store->Update([claimed](StoreValues& v) { v.FreeItem = MetagameFreeItem{"soft", claimed, 100, 0}; });
  }
  // Adds to the player's stock and leaves the loadouts alone, so what is added counts as
  // unequipped until a test puts it in a slot.
  void Own(std::initializer_list<std::pair<const char*, int>> items) {
    for (const auto& [id, amount] : items) consumables->Add(MetagameConsumable(id, amount));
  }

  // Presents the screen as the root screen and lets its routines run.
  template <typename Controller>
  std::shared_ptr<Controller> PresentRoot(ViewControllerPtr made) {
    // The cast gives null for a missing screen or one of another type. EXPECT with an early return
    // is used because googletest's ASSERT macros need a function that returns void; callers check
    // the result themselves.
    auto screen = std::dynamic_pointer_cast<Controller>(made);
    EXPECT_NE(screen, nullptr);
    if (!screen) return nullptr;
    wireframe->PresentViewController(screen);
    // Keeps the screen and its view alive after another root replaces it, so a test can go on
    // reading pointers it took earlier.
    screens.push_back(screen);
    // Steps show their highlights from routines that wait for the frame to end, so right after the
    // present call nothing would be visible yet.
    Frames(2);
    return screen;
  }
  std::shared_ptr<HangarViewController> Hangar() {
    return PresentRoot<HangarViewController>(factory->CreateHangarViewController());
  }
  std::shared_ptr<BattleViewController> Battle() {
    return PresentRoot<BattleViewController>(factory->CreateBattleViewController());
  }
  std::shared_ptr<StoreViewController> Store() {
    return PresentRoot<StoreViewController>(factory->CreateStoreViewController());
  }
  // The match scene made active, as a practice start does; then the hangar again.
  void EnterMatch() {
    // Loaded next to the hangar scene, not in its place, so that the hangar can be made active
    // again two lines below. Making the match active is what the battle steps react to.
    SceneManager::LoadScene("MatchScene", LoadSceneMode::Additive);
    wireframe->SetActiveScene("MatchScene");
    wireframe->SetActiveScene("HangarScene");
  }
  // Lets go of the test's own hold on every screen presented so far.
  void Release() { screens.clear(); }

  MetagameCacheCollection collection;
  MetagameRequestorCollection requestors;
  // Backs the caches the fixture doesn't replace; tests change its Store and Quests and raise
  // their events directly.
  InMemoryCacheCollection inMemory;
  ConsumableCollection catalogue;
  MatchData match;
  GameObject* boot = nullptr;
  OnboardingController* controller = nullptr;
  // Holds each screen made by PresentRoot until TearDown.
  std::vector<std::shared_ptr<ViewController>> screens;
};

// ---- the first hangar ---------------------------------------------------------

TEST_F(OnboardingStepsTest, ANewPlayersFirstHangarShowsChangeNameThenWelcomeThenTheLootboxStep) {
  // One hangar is presented once, and three steps run on it in turn: change name, welcome,
  // lootbox. Each starts from the completion of the one before, so nothing is presented again
  // between them.
  OwnTutorialLootbox();
  auto hangar = Hangar();
  ASSERT_NE(hangar, nullptr);
  HangarView* view = hangar->TView();
  // The seven entries the change-name step hides. The lootbox button is left out of the list
  // because it has to stay for the step that follows.
  for (const Component* hidden : std::initializer_list<const Component*>{
           view->battleButton.Get(), view->storeButton.Get(), view->upgradeButton.Get(), view->decalsButton.Get(),
           view->aircraftButton.Get(), view->clanButton.Get(), view->questsWidgetView.Get()})
    EXPECT_FALSE(Shown(hidden)) << hidden->name();
  EXPECT_TRUE(Shown(view->lootboxButton.Get()));

  ASSERT_NE(dynamic_cast<ChangeNameViewController*>(hangar->PresentedViewController()), nullptr)
      << "the change-name popup over the hangar";
  EXPECT_TRUE(EnvPlayerPrefs::HasShownChangeName());
  // Twelve frames of 0.0625 seconds make 0.75 seconds. The frame time is a power of two, so the
  // sums are exact.
  Step(12, 0.0625);  // its fade-in
  // Closed by a tap on its backdrop, around the panel.
  ASSERT_NE(UiDriver::Find("HangarView(Clone)/ChangeNameView(Clone)/Backdrop"), nullptr);
  UiDriver::Events().PointerDown({20.0f, 20.0f});
  UiDriver::Events().PointerUp({20.0f, 20.0f});
  // Twenty frames, 1.25 seconds, for the popup to close and the completed step to bring up the
  // welcome popup.
  Step(20, 0.0625);
  EXPECT_TRUE(Recorded("ChangeNameStep"));

  auto* welcome = dynamic_cast<OnboardingInfoViewController*>(hangar->PresentedViewController());
  ASSERT_NE(welcome, nullptr) << "the welcome popup follows";
  const std::string popup = "HangarView(Clone)/OnboardingInfoView(Clone)/Card/";
  EXPECT_EQ(UiDriver::Find(popup + "Message")->GetComponent<Text>()->text(), "Welcome, Ace!");
  // The lootbox highlight must wait while the welcome popup covers the hangar.
  EXPECT_FALSE(Shown(view->LootboxButtonHighlight.Get()));
  UiDriver::Click(popup + "NextButtonGroup/NextButton");
  // The next button comes in after a delay and a fade, so this first tap must change nothing. The
  // 26 frames that follow are 1.625 seconds, after which the same tap works.
  EXPECT_FALSE(Recorded("IntroductionStep")) << "a tap before the delay and the fade";
  Step(26, 0.0625);
  ASSERT_TRUE(UiDriver::Click(popup + "NextButtonGroup/NextButton"));
  Frames(3);
  EXPECT_TRUE(Recorded("IntroductionStep"));
  // Battle is still hidden here: its entry returns with the lootbox claim, not with the popups.
  EXPECT_TRUE(Shown(view->LootboxButtonHighlight.Get()));
  EXPECT_FALSE(Shown(view->battleButton.Get()));
}

// Mend: the app ended over the change-name popup, which had set the key: the
// next hangar completes the step and the welcome popup follows.
TEST_F(OnboardingStepsTest, AChangeNamePopupShownBeforeButNeverClosedCompletesAtTheNextHangar) {
  // Stands for the earlier run. Nothing is tapped in this test, so the completion can come only
  // from the stored preference.
  EnvPlayerPrefs::SetHasShownChangeName(true);
  auto hangar = Hangar();
  ASSERT_NE(hangar, nullptr);
  EXPECT_TRUE(Recorded("ChangeNameStep"));
  EXPECT_NE(dynamic_cast<OnboardingInfoViewController*>(hangar->PresentedViewController()), nullptr);
}

TEST_F(OnboardingStepsTest, ALootboxClaimedElsewhereCompletesTheLootboxStepAtTheNextHangarWithItsControlsBack) {
  Record({"ChangeNameStep", "IntroductionStep"});
  // The box is owned while the first hangar is up, which makes the step show its highlight and
  // hide the controls. Without it the second half would prove nothing about getting them back.
  OwnTutorialLootbox();
  auto hangar = Hangar();
  ASSERT_NE(hangar, nullptr);
  EXPECT_TRUE(Shown(hangar->TView()->LootboxButtonHighlight.Get()));
  EXPECT_FALSE(Shown(hangar->TView()->battleButton.Get()));
  // Claimed on the lootbox screens, after the hangar went.
  Battle();
  lootboxes->RemoveLootbox("tutorial-box");
  // The claim was made while the battle screen was the root, and by itself it doesn't complete the
  // step; the check at the next hangar does.
  EXPECT_FALSE(Recorded("HighlightLootboxStep"));
  hangar = Hangar();
  EXPECT_TRUE(Recorded("HighlightLootboxStep"));
  EXPECT_FALSE(Shown(hangar->TView()->LootboxButtonHighlight.Get()));
  EXPECT_TRUE(Shown(hangar->TView()->upgradeButton.Get()));
  EXPECT_TRUE(Shown(hangar->TView()->storeButton.Get()));
}

TEST_F(OnboardingStepsTest, AfterTheFirstPracticeMatchTheHangarPointsAtTheUpgradeWithBattleAndStoreHidden) {
  // Everything up to the tutorial box is recorded, which leaves the first battle as the next thing
  // to point at.
  Record({"ChangeNameStep", "IntroductionStep", "HighlightLootboxStep", "ClickTutorialLootboxStep",
          "HighlightUnlockTutorialLootboxStep", "HighlightClaimTutorialLootboxStep"});
  auto hangar = Hangar();
  ASSERT_NE(hangar, nullptr);
  HangarView* view = hangar->TView();
  EXPECT_TRUE(Shown(view->BattleButtonHighlight.Get()));
  EXPECT_EQ(view->BattleButtonHighlight->text->text(), "LETSBATTLE");
  EXPECT_FALSE(Shown(view->storeButton.Get()));

  auto battle = Battle();
  ASSERT_NE(battle, nullptr);
  // On the battle screen the first match is the defending one; the online button and the loadouts
  // stay away until later steps.
  EXPECT_TRUE(Shown(battle->TView()->OnboardingDefendButtonHighlight.Get()));
  EXPECT_FALSE(Shown(battle->TView()->onlineButton.Get()));
  EXPECT_FALSE(Shown(battle->TView()->loadouts));
  EnterMatch();
  // The hangar was replaced before the match began, so this also shows that the hangar step goes
  // on watching for the scene change after its screen is gone.
  EXPECT_TRUE(Recorded("HighlightBattleStep"));
  EXPECT_TRUE(Recorded("FirstBattleStep"));

  hangar = Hangar();
  view = hangar->TView();
  EXPECT_TRUE(Shown(view->UpgradeButtonHighlight.Get()));
  // Fails only if the arrow is shown together with some text other than a single space. A hidden
  // arrow passes, and so does a visible one whose label is that single space.
  EXPECT_FALSE(Shown(view->UpgradeButtonHighlight->arrow) && view->UpgradeButtonHighlight->text->text() != " ");
  EXPECT_TRUE(Shown(view->upgradeButton.Get()));
  EXPECT_FALSE(Shown(view->battleButton.Get()));
  EXPECT_FALSE(Shown(view->storeButton.Get()));
  EXPECT_FALSE(Shown(view->BattleButtonHighlight.Get()));
}

// ---- a player past the guided battles --------------------------------------

TEST_F(OnboardingStepsTest, WithACountedBattleTheSixStepsThatCheckItCompleteShowingNothing) {
  // The last step recorded is ExitUpgradesStep, so the store, the second battle and the equipment
  // lesson are still open and would show themselves to a player without a battle.
  Record({"ChangeNameStep", "IntroductionStep", "HighlightLootboxStep", "ClickTutorialLootboxStep",
          "HighlightUnlockTutorialLootboxStep", "HighlightClaimTutorialLootboxStep", "HighlightBattleStep",
          "FirstBattleStep", "HighlightUpgradeStep", "IntroduceUpgradesStep", "HighlightPurchaseUpgradeStep",
          "HighlightClaimUpgradeStep", "ExitUpgradesStep"});
  Battles(1);
  // Each of the remaining steps gets a reason to act: a free item to point at, a missile to equip,
  // and a flare in a loadout that the lesson would empty. That nothing shows is then due to the
  // counted battle.
  FreeItem(false);
  Own({{"missile_d", 2}, {"flare", 2}});
  consumables->AddCountermeasureToLoadout("flare", 0);

  auto hangar = Hangar();
  ASSERT_NE(hangar, nullptr);
  EXPECT_TRUE(Recorded("HighlightStoreStep"));
  EXPECT_TRUE(Recorded("HighlightSecondBattleStep"));
  EXPECT_FALSE(Shown(hangar->TView()->StoreButtonHighlight.Get()));
  EXPECT_FALSE(Shown(hangar->TView()->BattleButtonHighlight.Get()));
  EXPECT_TRUE(Shown(hangar->TView()->battleButton.Get()));

  auto store = Store();
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(Recorded("ClickFreeItemStep"));
  EXPECT_FALSE(Shown(store->TView()->freeItemOnboardingBubble));

  auto battle = Battle();
  ASSERT_NE(battle, nullptr);
  EXPECT_TRUE(Recorded("EquipConsumablesBattleView"));
  EXPECT_TRUE(Recorded("SecondBattleStep"));
  EXPECT_FALSE(Shown(battle->TView()->OnboardingAttackButtonHighlight.Get()));
  EXPECT_TRUE(Shown(battle->TView()->onlineButton.Get()));
  // The routine of the equip step empties the loadouts when the lesson runs, so a flare still in
  // its slot proves that it did not.
  EXPECT_EQ(consumables->CountermeasureLoadout(), std::vector<std::string>{"flare"}) << "not cleared";

  // The inventory is presented over the battle screen, not as a root, which is how the player gets
  // to it.
  battle->PresentViewController(factory->CreateInventoryViewController());
  Frames(2);
  EXPECT_TRUE(Recorded("EquipConsumablesInventory"));
}

// ---- the store ----------------------------------------------------------------

TEST_F(OnboardingStepsTest, TheFreeItemBubbleFollowsTheStoresFreeItem) {
  // The two scopes share one player: the first must leave the step pending, or the second would
  // have nothing left to show.
  Record({"HighlightClaimUpgradeStep"});
  {
    SCOPED_TRACE("no free item: nothing shown, still pending");
    auto store = Store();
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(Recorded("ClickFreeItemStep"));
    EXPECT_FALSE(Shown(store->TView()->freeItemOnboardingBubble));
  }
  {
    SCOPED_TRACE("an unclaimed one: the bubble, the list held still until it is claimed");
    FreeItem(false);
    auto store = Store();
    StoreView* view = store->TView();
    EXPECT_TRUE(Shown(view->freeItemOnboardingBubble));
    // Holding the list still keeps the free item under its bubble. The end of this scope checks
    // that scrolling comes back with the claim.
    EXPECT_FALSE(view->scrollRect->enabled());
    // Raised by hand, so the item's own state stays unclaimed; the step completes on the event
    // alone.
    inMemory.Store->OnFreeItemClaimed.Raise();
    EXPECT_TRUE(Recorded("ClickFreeItemStep"));
    EXPECT_FALSE(Shown(view->freeItemOnboardingBubble));
    EXPECT_TRUE(view->scrollRect->enabled());
  }
}

TEST_F(OnboardingStepsTest, AFreeItemAlreadyClaimedCompletesTheStoreStepWithoutItsBubble) {
  // The item is claimed before any store is presented, so no claim event is raised and the step
  // has to read the state.
  FreeItem(true);
  auto store = Store();
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(Recorded("ClickFreeItemStep"));
  EXPECT_FALSE(Shown(store->TView()->freeItemOnboardingBubble));
  EXPECT_TRUE(store->TView()->scrollRect->enabled());
}

// Mend: a routine still waiting when its step completes does nothing: the
// store's list is not held still for good.
TEST_F(OnboardingStepsTest, AFreeItemClaimedBeforeTheBubbleShowsLeavesTheListScrolling) {
  FreeItem(false);
  auto store = std::dynamic_pointer_cast<StoreViewController>(factory->CreateStoreViewController());
  ASSERT_NE(store, nullptr);
  // Presented directly and not through PresentRoot, whose two frames would let the bubble appear
  // before the claim.
  wireframe->PresentViewController(store);
  inMemory.Store->OnFreeItemClaimed.Raise();  // before the end of the frame
  Frames(3);
  EXPECT_TRUE(Recorded("ClickFreeItemStep"));
  EXPECT_FALSE(Shown(store->TView()->freeItemOnboardingBubble));
  EXPECT_TRUE(store->TView()->scrollRect->enabled());
}

// Mend: with no unclaimed free item the store step hides nothing, so the
// battle button stays for the second battle.
TEST_F(OnboardingStepsTest, WithoutAFreeItemTheStoreStepLeavesTheBattleButton) {
  // Leaves the store step and the second battle step open at the same time, the one case where
  // they compete for the battle button.
  Record({"ChangeNameStep", "IntroductionStep", "HighlightLootboxStep", "HighlightClaimTutorialLootboxStep",
          "FirstBattleStep", "HighlightUpgradeStep", "HighlightClaimUpgradeStep"});
  auto hangar = Hangar();
  ASSERT_NE(hangar, nullptr);
  EXPECT_TRUE(Shown(hangar->TView()->battleButton.Get()));
  EXPECT_FALSE(Shown(hangar->TView()->StoreButtonHighlight.Get()));
  EXPECT_TRUE(Shown(hangar->TView()->BattleButtonHighlight.Get()));
  // The step stays pending, not complete, so a free item that turns up later is still pointed at,
  // as the second half shows.
  EXPECT_FALSE(Recorded("HighlightStoreStep"));

  FreeItem(false);
  // The rule is applied again for each hangar: now there is an item, so battle is hidden and the
  // store is highlighted until the claim.
  hangar = Hangar();
  EXPECT_FALSE(Shown(hangar->TView()->battleButton.Get()));
  EXPECT_TRUE(Shown(hangar->TView()->StoreButtonHighlight.Get()));
  inMemory.Store->OnFreeItemClaimed.Raise();
  EXPECT_TRUE(Recorded("HighlightStoreStep"));
  EXPECT_TRUE(Shown(hangar->TView()->battleButton.Get()));
  EXPECT_FALSE(Shown(hangar->TView()->StoreButtonHighlight.Get()));
}

// ---- the battle screen's loadouts ---------------------------------------------

TEST_F(OnboardingStepsTest, FullLoadoutsCompleteTheEquipStepBeforeTheBattleScreensBeforePresent) {
  Record({"FirstBattleStep"});
  // Slot i gets 'a' + i, so slots 0, 1 and 2 hold missile_a, missile_b and missile_c.
  for (std::size_t i = 0; i < 3; ++i) {
    consumables->AddMissileToLoadout("missile_" + std::string(1, static_cast<char>('a' + i)), i);
  }
  // These ids are in neither the catalogue nor the player's stock. A loadout counts as full by its
  // filled slots, which the assertion below confirms.
  for (std::size_t i = 0; i < 3; ++i) {
    consumables->AddCountermeasureToLoadout("flare_" + std::to_string(i), i);
    consumables->AddEnhancementToLoadout("boost_" + std::to_string(i), i);
  }
  ASSERT_TRUE(consumables->IsMissilesLoadoutFull() && consumables->IsCountermeasuresLoadoutFull() &&
              consumables->IsEnhancementsLoadoutFull());
  auto battle = std::dynamic_pointer_cast<BattleViewController>(factory->CreateBattleViewController());
  ASSERT_NE(battle, nullptr);
  bool recordedBefore = false;
  // Takes the answer at the moment BeforePresent is raised. Looking after the two frames could not
  // tell a step completed at registration from one completed by its later routine.
  battle->BeforePresent.Add([&] { recordedBefore = Recorded("EquipConsumablesBattleView"); });
  wireframe->PresentViewController(battle);
  Frames(2);
  EXPECT_TRUE(recordedBefore);
}

// The second battle screen as a new player meets it: the default loadouts
// hold the starting missiles and flare, and the tutorial chest may have added
// only more of those. Whether the lesson runs is decided at the step's
// registration, before its routine empties the loadouts: with nothing left to
// put in, it completes there and the attack button is pointed at at once.
struct ChestCase {
  // Also becomes the last part of the test's name, so it has to be made of letters, digits or
  // underscores and be different for each case.
  const char* chest;
  // What the chest adds on top of the starting stock, as an id and an amount.
  std::vector<std::pair<const char*, int>> owned;
  // True when something owned is unequipped and its loadout has a free slot for it.
  bool lesson;
};
// Inherits both the fixture and the parameter interface, so each chest gets a new player, new
// caches and a new controller.
class EquipLessonTest : public OnboardingStepsTest, public ::testing::WithParamInterface<ChestCase> {};

TEST_P(EquipLessonTest, RunsOnlyWhenTheChestLeftSomethingToPutIn) {
  const ChestCase& c = GetParam();
  Record({"FirstBattleStep"});
  Own({{"missile_a", 3}, {"missile_b", 3}, {"missile_c", 3}, {"flare", 5}});
  // Indexes the literal, so i = 1 gives 'b' and slot 1 gets missile_b. The missile loadout is then
  // full, while countermeasures have one slot taken and enhancements none.
  for (std::size_t i = 0; i < 3; ++i) consumables->AddMissileToLoadout(std::string("missile_") + "abc"[i], i);
  consumables->AddCountermeasureToLoadout("flare", 0);
  for (const auto& [id, amount] : c.owned) consumables->Add(MetagameConsumable(id, amount));

  auto battle = Battle();
  ASSERT_NE(battle, nullptr);
  BattleView* view = battle->TView();
  Frames(2);
  // The expectations below hang on one flag. With a lesson, the loadouts are emptied, the missile
  // bubble is up and attack is hidden; without one, the step is already recorded, the loadouts are
  // untouched and attack is highlighted on this same screen.
  EXPECT_EQ(Recorded("EquipConsumablesBattleView"), !c.lesson);
  EXPECT_EQ(consumables->MissileLoadout().empty(), c.lesson) << "the loadouts emptied for the lesson";
  // Even when the enhancement is what caused the lesson, the bubble starts at missiles: emptying
  // the loadouts makes those unequipped again, and they come first.
  EXPECT_EQ(Shown(view->OnboardingBubbleMissiles), c.lesson);
  EXPECT_FALSE(Shown(view->OnboardingBubbleCountermeasures));
  EXPECT_FALSE(Shown(view->OnboardingBubbleEnhancements));
  EXPECT_EQ(Shown(view->OnboardingAttackButtonHighlight.Get()), !c.lesson);
  EXPECT_EQ(Shown(view->attackButton.Get()), !c.lesson);
}

// More missile_b and flare adds nothing unequipped, so no lesson. A boost has empty enhancement
// slots waiting, so there is one. A missile_d is unequipped but three of three missile slots are
// taken, so there is none. The lambda names each case after its chest.
INSTANTIATE_TEST_SUITE_P(
    Chests, EquipLessonTest,
    ::testing::Values(ChestCase{"MoreOfWhatIsEquipped", {{"missile_b", 2}, {"flare", 1}}, false},
                      ChestCase{"AnEnhancement", {{"boost", 1}}, true},
                      ChestCase{"AMissileTheFullLoadoutHasNoRoomFor", {{"missile_d", 1}}, false}),
    [](const ::testing::TestParamInfo<ChestCase>& info) { return std::string(info.param.chest); });

TEST_F(OnboardingStepsTest, AfterTheLoadoutsAreClearedTheBubblesGoMissilesThenCountermeasuresThenDone) {
  Record({"FirstBattleStep"});
  // No enhancement is owned, so the lesson has two categories to go through and must end without
  // ever showing the third bubble.
  Own({{"missile_a", 2}, {"missile_b", 2}, {"missile_c", 2}, {"missile_d", 2}, {"flare", 3}});
  // Equipped since the last match; the step's routine empties the loadouts.
  consumables->AddMissileToLoadout("missile_a", 0);
  auto battle = Battle();
  ASSERT_NE(battle, nullptr);
  BattleView* view = battle->TView();
  EXPECT_TRUE(consumables->MissileLoadout().empty()) << "cleared";
  EXPECT_TRUE(Shown(view->OnboardingBubbleMissiles));
  EXPECT_FALSE(Shown(view->OnboardingBubbleCountermeasures));
  EXPECT_FALSE(Shown(view->attackButton.Get()));
  EXPECT_FALSE(Shown(view->defendButton.Get()));

  // Three filled slots finish the missiles although missile_d is still unequipped: a full loadout
  // ends its category.
  for (std::size_t i = 0; i < 3; ++i) consumables->AddMissileToLoadout(std::string("missile_") + "abc"[i], i);
  Frames(2);
  EXPECT_FALSE(Shown(view->OnboardingBubbleMissiles));
  EXPECT_TRUE(Shown(view->OnboardingBubbleCountermeasures));
  EXPECT_FALSE(Recorded("EquipConsumablesBattleView"));

  // One slot of flare is enough, because no other countermeasure is owned; the loadout itself is
  // not full.
  consumables->AddCountermeasureToLoadout("flare", 0);
  Frames(2);
  EXPECT_FALSE(Shown(view->OnboardingBubbleCountermeasures));
  EXPECT_FALSE(Shown(view->OnboardingBubbleEnhancements));
  EXPECT_TRUE(Recorded("EquipConsumablesBattleView"));
  // The second battle's step follows at once: the attack button, highlighted.
  Frames(2);
  EXPECT_TRUE(Shown(view->attackButton.Get()));
  EXPECT_TRUE(Shown(view->OnboardingAttackButtonHighlight.Get()));
  EnterMatch();
  EXPECT_TRUE(Recorded("SecondBattleStep"));
}

// ---- the consumables inventory ------------------------------------------------

class InventoryStepTest : public OnboardingStepsTest {
 protected:
  // The inventory's step needs the battle screen beneath it, so that is presented first. By the
  // time this returns the battle step has emptied the loadouts, so a test that wants something
  // equipped has to add it afterwards.
  std::shared_ptr<InventoryViewController> Inventory() {
    Record({"FirstBattleStep"});
    battle = Battle();
    auto inventory = std::dynamic_pointer_cast<InventoryViewController>(factory->CreateInventoryViewController());
    if (!inventory || !battle) return nullptr;
    battle->PresentViewController(inventory);
    Frames(2);
    return inventory;
  }
  // Gathers the lit highlights over all slots, so that a test can state that none is lit, not just
  // one it knows of. Entries without a slot are passed over.
  std::vector<ButtonHighlight*> ShownSlotHighlights(const InventoryViewController& inventory) const {
    std::vector<ButtonHighlight*> shown;
    for (const auto& [consumable, slot] : inventory.InventorySlots())
      if (slot && Shown(slot->ButtonHighlight.Get())) shown.push_back(slot->ButtonHighlight.Get());
    return shown;
  }
  std::shared_ptr<BattleViewController> battle;
};

TEST_F(InventoryStepTest, AnUnequippedMissileSelectedHighlightsOnlyTheSelectButton) {
  Own({{"missile_a", 2}, {"flare", 1}});
  auto inventory = Inventory();
  ASSERT_NE(inventory, nullptr);
  InventoryView* view = inventory->TView();
  // Opens the missile list at slot 0. The click then goes to the entry found by its id, so the
  // test doesn't rely on the order of the list.
  inventory->ShowMissiles(0);
  Frames(1);
  for (const auto& [consumable, slot] : inventory->InventorySlots())
    if (consumable.id == "missile_a") inventory->OnInventoryItemClicked(consumable, slot);
  Frames(1);
  ASSERT_EQ(inventory->SelectedItemId(), "missile_a");
  // The player has done what the slot highlight would ask for, so the next move is the select
  // button. The flare is unequipped too, but its loadout isn't pointed at while missiles are
  // unfinished.
  EXPECT_TRUE(Shown(view->SelectButtonHighlight.Get()));
  EXPECT_TRUE(ShownSlotHighlights(*inventory).empty());
  EXPECT_FALSE(Shown(view->MissileLoadoutHighlight.Get()));
  EXPECT_FALSE(Shown(view->CountermeasureLoadoutHighlight.Get()));
}

TEST_F(InventoryStepTest, WithTheMissilesFullItPointsAtTheCountermeasureLoadoutAndNoSlot) {
  Own({{"missile_a", 2}, {"missile_b", 2}, {"missile_c", 2}, {"flare", 1}});
  auto inventory = Inventory();
  ASSERT_NE(inventory, nullptr);
  // Filled after Inventory(), not before: the flare alone is enough to start the lesson, which
  // would empty these slots again.
  for (std::size_t i = 0; i < 3; ++i) consumables->AddMissileToLoadout(std::string("missile_") + "abc"[i], i);
  inventory->ShowMissiles(0);
  Frames(2);
  InventoryView* view = inventory->TView();
  // The missile list is still open here, so the way on is the other loadout and neither a slot nor
  // the select button.
  EXPECT_TRUE(Shown(view->CountermeasureLoadoutHighlight.Get()));
  EXPECT_FALSE(Shown(view->SelectButtonHighlight.Get()));
  EXPECT_TRUE(ShownSlotHighlights(*inventory).empty());
}

// ---- the engine's common behaviour --------------------------------------------

TEST_F(OnboardingStepsTest, ForceExecutionOffItsScreenLogsTheScreenItNeeds) {
  // Any screen but the hangar would do: the step is bound to the hangar, so forcing it from the
  // store has to log what it needs.
  Store();
  OnboardingStep* step = controller->GetOnboardingStep("HighlightQuestsStep");
  ASSERT_NE(step, nullptr);
  step->ForceExecution();
  EXPECT_TRUE(console->Contains("Current View Controller must be HangarViewController"));
}

TEST_F(OnboardingStepsTest, EveryStepOfTheAssetIsMadeByTheRegistry) {
  // Pins the number of steps, while the loop checks that each packaged name gives a step which
  // answers to that same name. A class renamed on one side only fails here.
  ASSERT_EQ(controller->Steps().size(), 21u);
  for (const std::string& name : PackagedOnboardingSteps()) {
    OnboardingStep* step = controller->GetOnboardingStep(name);
    ASSERT_NE(step, nullptr) << name;
    EXPECT_EQ(step->Name(), name);
  }
}


// ---- the lootbox screens ------------------------------------------------------

class LootboxStepTest : public OnboardingStepsTest {
 protected:
  // The box has to be there before a lootbox screen is presented, since the steps look for it, and
  // Popup dereferences what GetById finds.
  void SetUp() override {
    OnboardingStepsTest::SetUp();
    OwnTutorialLootbox();
  }
  std::shared_ptr<LootboxInventoryViewController> Inventory() {
    return PresentRoot<LootboxInventoryViewController>(factory->CreateLootboxInventoryViewController());
  }
  // The tutorial box's popup over the lootbox inventory.
  LootboxPopupViewController* Popup(LootboxInventoryViewController& inventory) {
    auto popup = std::dynamic_pointer_cast<LootboxPopupViewController>(factory->CreateLootboxPopupViewController());
    if (!popup) return nullptr;
    // The popup is told its box before it is presented, because the steps decide at that point
    // which button to highlight.
    popup->Setup(*lootboxes->GetById("tutorial-box"));
    inventory.PresentViewController(popup);
    Frames(2);
    // The local shared pointer ends here, so the plain pointer is good only for as long as the
    // inventory keeps the popup presented.
    return popup.get();
  }
  // Adds the delivery that an unlock creates. With ready set to false it is due in 600 seconds,
  // far beyond the frames a test steps through, so it becomes ready only if a test moves the time
  // itself.
  void StartUnlock(bool ready) {
    MetagamePendingDelivery delivery;
    delivery.ItemType = "Lootbox";
    delivery.ItemId = "tutorial-box";
    delivery.CreatedAt = AppDateTime::UtcNow();
    delivery.ReadyAt = ready ? AppDateTime::UtcNow() : AppDateTime::UtcNow() + TimeSpan::FromSeconds(600);
    deliveries->AddPendingDelivery(delivery);
  }
};

TEST_F(LootboxStepTest, TheTutorialBoxsBubbleShowsASecondAfterTheInventory) {
  auto inventory = Inventory();
  ASSERT_NE(inventory, nullptr);
  OnboardingBubble* bubble = inventory->TView()->LootboxOnboardingBubble.Get();
  ASSERT_NE(bubble, nullptr);
  EXPECT_FALSE(Shown(bubble));
  // Twenty frames are 1.25 seconds, past the one-second BubbleDelaySeconds; the two frames run by
  // PresentRoot must still leave the bubble hidden.
  Step(20, 0.0625);
  EXPECT_TRUE(Shown(bubble));
  lootboxes->RemoveLootbox("tutorial-box");
  // No frame runs between the claim and this check, so the step has to complete inside the cache's
  // own event.
  EXPECT_TRUE(Recorded("ClickTutorialLootboxStep"));
  EXPECT_FALSE(Shown(bubble));
}

// Mend: the late bubble of a box claimed within its second never shows.
TEST_F(LootboxStepTest, ABoxClaimedBeforeItsBubbleIsDueLeavesTheBubbleHidden) {
  auto inventory = Inventory();
  ASSERT_NE(inventory, nullptr);
  lootboxes->RemoveLootbox("tutorial-box");
  EXPECT_TRUE(Recorded("ClickTutorialLootboxStep"));
  // Thirty frames are 1.875 seconds, well past the moment the bubble would have been due.
  Step(30, 0.0625);
  EXPECT_FALSE(Shown(inventory->TView()->LootboxOnboardingBubble.Get()));
}

TEST_F(LootboxStepTest, TheUnlockHighlightGoesWhenTheUnlockStarts) {
  auto inventory = Inventory();
  LootboxPopupViewController* popup = Popup(*inventory);
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(Shown(popup->TView()->UnlockButtonHighlight.Get()));
  // Unlock and claim belong to two steps on the same popup; only the first may show before a
  // delivery exists.
  EXPECT_FALSE(Shown(popup->TView()->ClaimButtonHighlight.Get()));
  StartUnlock(false);
  EXPECT_TRUE(Recorded("HighlightUnlockTutorialLootboxStep"));
  EXPECT_FALSE(Shown(popup->TView()->UnlockButtonHighlight.Get()));
}

TEST_F(LootboxStepTest, APopupShownBeforeTheDeliveryIsReadyHighlightsClaimWhenItGetsReady) {
  // The unlock is running before the popup opens, so the claim step can't show its highlight at
  // presentation and has to wait for the ready event.
  StartUnlock(false);
  Record({"HighlightUnlockTutorialLootboxStep"});
  auto inventory = Inventory();
  LootboxPopupViewController* popup = Popup(*inventory);
  ASSERT_NE(popup, nullptr);
  ButtonHighlight* claim = popup->TView()->ClaimButtonHighlight.Get();
  EXPECT_FALSE(Shown(claim));
  // Moving the time is not enough by itself; the tick after it makes the cache notice that the
  // delivery is due.
  deliveries->SetReadyAt("tutorial-box", AppDateTime::UtcNow());
  deliveries->ExecuteOnTick();
  Frames(2);
  EXPECT_TRUE(Shown(claim)) << "without presenting the popup again";
  EXPECT_FALSE(Recorded("HighlightClaimTutorialLootboxStep"));
  // Removing the delivery is what a claim does to this cache, and it completes the step without
  // another frame.
  deliveries->RemovePendingDelivery("tutorial-box");
  EXPECT_TRUE(Recorded("HighlightClaimTutorialLootboxStep"));
  EXPECT_FALSE(Shown(claim));
}

// A lootbox claim completed the hangar's lootbox step; claims and lootbox
// deliveries afterwards change nothing on the hangar and report nothing more.
TEST_F(LootboxStepTest, ACompletedStepsHandlersNeverRunAgain) {
  Record({"ChangeNameStep", "IntroductionStep"});
  auto hangar = Hangar();
  ASSERT_NE(hangar, nullptr);
  ASSERT_TRUE(Shown(hangar->TView()->LootboxButtonHighlight.Get()));
  lootboxes->RemoveLootbox("tutorial-box");
  ASSERT_TRUE(Recorded("HighlightLootboxStep"));
  // The number of reports so far, taken after the genuine completion, so any growth by the end
  // means the step completed again.
  const std::size_t reported = analytics->Named("OnboardingStep-HighlightLootboxStep").size();
  OwnTutorialLootbox();
  // Hidden again by hand: a handler still subscribed would show the controls.
  hangar->TView()->SetViewsForOpenChestMenuStep(false);
  // From here on each event the step could have listened to comes once more: a lootbox claim, then
  // a lootbox delivery that starts, becomes ready and is claimed.
  lootboxes->RemoveLootbox("tutorial-box");
  StartUnlock(true);
  deliveries->ExecuteOnTick();
  deliveries->RemovePendingDelivery("tutorial-box");
  Frames(3);
  EXPECT_FALSE(Shown(hangar->TView()->battleButton.Get()));
  EXPECT_EQ(analytics->Named("OnboardingStep-HighlightLootboxStep").size(), reported);
}

// ---- the daily quests ---------------------------------------------------------

TEST_F(OnboardingStepsTest, TheQuestStepCompletesAtOnceWithoutTheTutorialQuest) {
  // A player whose quests lack the tutorial one would otherwise be left with a step that can never
  // end.
  inMemory.Quests->Update([](QuestsValues& v) { v.quests = {MetagameQuest{"q1", "WinMatches", 0, 3}}; });
  auto quests = PresentRoot<QuestsViewController>(factory->CreateQuestsViewController());
  ASSERT_NE(quests, nullptr);
  EXPECT_TRUE(Recorded("ClaimQuestStep"));
}

TEST_F(OnboardingStepsTest, TheTutorialQuestIsPointedAtOnlyAfterTheSecondBattle) {
  inMemory.Quests->Update([](QuestsValues& v) {
    // The PlayPracticeMatches quest is the tutorial one here. It stands second, so the step has to
    // find it by its type and not take the first.
    v.quests = {MetagameQuest{"q1", "WinMatches", 0, 3}, MetagameQuest{"q2", "PlayPracticeMatches", 2, 2}};
  });
  auto quests = PresentRoot<QuestsViewController>(factory->CreateQuestsViewController());
  ASSERT_NE(quests, nullptr);
  ASSERT_EQ(quests->TView()->QuestItems().size(), 2u);
  QuestItem* tutorial = quests->TView()->QuestItems()[1].Get();
  // The quest is there, so the step doesn't complete, but until HighlightSecondBattleStep is
  // recorded it doesn't point at it either.
  EXPECT_FALSE(Recorded("ClaimQuestStep"));
  EXPECT_FALSE(Shown(tutorial->TutorialButtonHighlight.Get()));

  Record({"HighlightSecondBattleStep"});
  quests = PresentRoot<QuestsViewController>(factory->CreateQuestsViewController());
  // The new screen has its own list entries, so the pointer is fetched again; the old one belongs
  // to the earlier view.
  tutorial = quests->TView()->QuestItems()[1].Get();
  EXPECT_TRUE(Shown(tutorial->TutorialButtonHighlight.Get()));
  inMemory.Quests->OnQuestClaimed.Raise();
  EXPECT_TRUE(Recorded("ClaimQuestStep"));
  EXPECT_FALSE(Shown(tutorial->TutorialButtonHighlight.Get()));
}



// ---- the aircraft upgrades ----------------------------------------------------

class UpgradeStepTest : public OnboardingStepsTest {
 protected:
  // One owned and selected aircraft with its wings at level 1, so the upgrade the tests start is
  // the one to level 2.
  void SetUp() override {
    OnboardingStepsTest::SetUp();
    Aircraft hawk;
    hawk.Id = "hawk";
    hawk.Tier = 1;
    config.aircraftData.Add(hawk);
    OwnSelected("hawk", "wings", 1);
    for (const char* key : {"upgradeScreen", "upgradeOnboardingPhrase1", "upgradeOnboardingPhrase2", "upgradeHere",
                            "claimNow"})
      localization->Set(key, key);
    // All five part names go into one sentence, but only the cockpit gets a text of its own. The
    // other four appear as their keys, so the expected message shows both a translated part and
    // the fallback for a missing one.
    localization->Set("upgradeOnboardingPhrase3", "{0} {1} {2} {3} {4}");
    localization->Set("upgradablePartCockpit", "Cockpit");
  }
  std::shared_ptr<UpgradeStoreViewController> Upgrades() {
    return PresentRoot<UpgradeStoreViewController>(factory->CreateUpgradeStoreViewController());
  }
  // Each page has its own delay before the button can be tapped, so every tap first waits 26
  // frames, 1.625 seconds.
  void TapNext() {
    Step(26, 0.0625);
    UiDriver::Click("UpgradeStoreView(Clone)/OnboardingInfoView(Clone)/Card/NextButtonGroup/NextButton");
    Frames(2);
  }
  void StartUpgrade(bool ready) {
    MetagamePendingDelivery delivery;
    delivery.ItemType = "AircraftUpgrade";
    // The id is built from aircraft, part and target level; the test builds the same one to change
    // the ready time and to claim.
    delivery.ItemId = AircraftUpgradeInfo{"hawk", "wings", 2}.ToId();
    delivery.CreatedAt = AppDateTime::UtcNow();
    delivery.ReadyAt = AppDateTime::UtcNow() + TimeSpan::FromSeconds(ready ? 0 : 600);
    deliveries->AddPendingDelivery(delivery);
  }
};

TEST_F(UpgradeStepTest, TheUpgradeScreenIntroducesItselfThenPointsAtPurchaseClaimAndBack) {
  Record({"FirstBattleStep"});
  // The hangar is presented first so that its upgrade step starts listening for the claim; the
  // check near the end depends on it.
  auto hangar = Hangar();
  ASSERT_TRUE(Shown(hangar->TView()->UpgradeButtonHighlight.Get()));
  auto upgrades = Upgrades();
  ASSERT_NE(upgrades, nullptr);
  UpgradeStoreView* view = upgrades->TView();
  auto* popup = dynamic_cast<OnboardingInfoViewController*>(upgrades->PresentedViewController());
  ASSERT_NE(popup, nullptr) << "the upgrades popup";
  const std::string message = "UpgradeStoreView(Clone)/OnboardingInfoView(Clone)/Card/Message";
  EXPECT_EQ(UiDriver::Find(message)->GetComponent<Text>()->text(), "upgradeOnboardingPhrase1");
  TapNext();
  TapNext();
  // Two taps lead from the first phrase to the third page. The third tap closes the popup, and
  // only then may the purchase highlight appear.
  EXPECT_EQ(UiDriver::Find(message)->GetComponent<Text>()->text(),
            "Cockpit upgradablePartFuselage upgradablePartTurbo upgradablePartWeapons upgradablePartWings");
  EXPECT_FALSE(Shown(view->PurchaseUpgradeButtonHighlight.Get()));
  TapNext();
  EXPECT_TRUE(Recorded("IntroduceUpgradesStep"));
  EXPECT_FALSE(upgrades->IsPresentingViewController());
  ASSERT_TRUE(Shown(view->PurchaseUpgradeButtonHighlight.Get()));
  EXPECT_EQ(view->PurchaseUpgradeButtonHighlight->text->text(), "UPGRADEHERE");

  // The rest of the test drives the delivery through its life: started, which ends the purchase
  // step; ready, which brings the claim highlight; removed, which ends the claim step.
  StartUpgrade(false);
  EXPECT_TRUE(Recorded("HighlightPurchaseUpgradeStep"));
  EXPECT_FALSE(Shown(view->PurchaseUpgradeButtonHighlight.Get()));
  EXPECT_FALSE(Shown(view->ClaimUpgradeButtonHighlight.Get()));
  deliveries->SetReadyAt(AircraftUpgradeInfo{"hawk", "wings", 2}.ToId(), AppDateTime::UtcNow());
  deliveries->ExecuteOnTick();
  Frames(2);
  ASSERT_TRUE(Shown(view->ClaimUpgradeButtonHighlight.Get()));
  EXPECT_EQ(view->ClaimUpgradeButtonHighlight->text->text(), "CLAIMNOW");

  deliveries->RemovePendingDelivery(AircraftUpgradeInfo{"hawk", "wings", 2}.ToId());
  EXPECT_TRUE(Recorded("HighlightClaimUpgradeStep"));
  EXPECT_TRUE(Recorded("HighlightUpgradeStep")) << "its delivery subscription outlived the hangar";
  EXPECT_FALSE(Shown(view->ClaimUpgradeButtonHighlight.Get()));
  Frames(2);
  // This step completes by itself once the back button is lit, so it is recorded while its
  // highlight is still showing.
  EXPECT_TRUE(Recorded("ExitUpgradesStep"));
  ButtonHighlight* back = view->TopBar()->BackButtonHighlight.Get();
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(Shown(back));
  EXPECT_FALSE(Shown(back->arrow)) << "a bare frame";
}

// ---- as a player sees it ------------------------------------------------------

// The first hangar's popups and the chest's highlight and bubble drawn
// offscreen with the packaged strings, written under the build folder for a
// person to look at; every text shown is a string, none a key.
class OnboardingPictureTest : public draw::WithSuiteDrawer<OnboardingStepsTest> {
 protected:
  void SetUp() override {
    OnboardingStepsTest::SetUp();
    // Without a drawing context there is no picture to save, so setup stops with a message before
    // any drawing.
    ASSERT_NE(drawer, nullptr) << "no offscreen GL context";
    const char* source = std::getenv("CORVANTIS_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream file(std::string(source) + "/assets/Localization/en-US.json");
    // Parses without exceptions: a missing or broken file gives a value that is no object, which
    // the next line reports as a plain test failure.
    const Json strings = Json::parse(file, nullptr, false);
    ASSERT_TRUE(strings.is_object());
    for (const auto& [key, text] : strings.items())
      if (text.is_string()) {
        // Replaces the texts that the fixture set to their own keys, so what is drawn is what a
        // player reads.
        localization->Set(key, text.get<std::string>());
        keys.insert(key);
      }
  }
  void Save(const std::string& name) {
    // Brings the layout up to date first; otherwise the capture could show nodes where they were
    // before the last change.
    Canvas::ForceUpdateCanvases();
    drawer->Draw();
    draw::SaveUnderBuild(drawer->Capture(), name);
  }
  // Every active label under the node shows a string of the table, not its key.
  void ExpectNoKeys(const std::string& path) {
    GameObject* node = UiDriver::Find(path);
    ASSERT_NE(node, nullptr) << path;
    for (Text* text : node->GetComponentsInChildren<Text>()) {
      const std::string& shown = text->text();
      // An empty label shows nothing to the player, so it can't be a key left on screen.
      if (shown.empty()) continue;
      // "letsBattle" is named apart from the set because the fixture gave it its own key as text;
      // it is caught even if the packaged strings don't have it.
      EXPECT_FALSE(keys.contains(shown) || shown == "letsBattle") << path << ": " << text->gameObject()->name() << " shows the key " << shown;
    }
  }
  // Every key with a string value in the packaged table, for telling a leaked key from real text.
  std::set<std::string> keys;
};

// Follows a new player from the first hangar to the chest screen and saves four pictures on the
// way. Each save waits for the fades before it, so that the picture shows the settled screen.
TEST_F(OnboardingPictureTest, TheFirstHangarsPopupsAndTheChestsHighlightAndBubble) {
  OwnTutorialLootbox();
  auto hangar = Hangar();
  ASSERT_NE(hangar, nullptr);
  Step(12, 0.0625);
  Save("onboarding_change_name.png");

  UiDriver::Events().PointerDown({20.0f, 20.0f});
  UiDriver::Events().PointerUp({20.0f, 20.0f});
  Step(26, 0.0625);
  ASSERT_NE(dynamic_cast<OnboardingInfoViewController*>(hangar->PresentedViewController()), nullptr);
  ExpectNoKeys("HangarView(Clone)/OnboardingInfoView(Clone)");
  // Looks for the name inside the message and not for the whole sentence, so the packaged wording
  // can change without breaking the test.
  EXPECT_NE(UiDriver::Find("HangarView(Clone)/OnboardingInfoView(Clone)/Card/Message")->GetComponent<Text>()->text().find("Ace"),
            std::string::npos);
  Step(26, 0.0625);  // the next button's delay and fade
  Save("onboarding_welcome.png");

  ASSERT_TRUE(UiDriver::Click("HangarView(Clone)/OnboardingInfoView(Clone)/Card/NextButtonGroup/NextButton"));
  Step(12, 0.0625);
  ASSERT_TRUE(Shown(hangar->TView()->LootboxButtonHighlight.Get()));
  Save("onboarding_lootbox_highlight.png");

  auto inventory = PresentRoot<LootboxInventoryViewController>(factory->CreateLootboxInventoryViewController());
  ASSERT_NE(inventory, nullptr);
  // As in the bubble's own test, 1.25 seconds takes the screen past the one-second delay.
  Step(20, 0.0625);
  ASSERT_TRUE(Shown(inventory->TView()->LootboxOnboardingBubble.Get()));
  ExpectNoKeys("LootboxInventoryView(Clone)/LootboxOnboardingBubble");
  Save("onboarding_chest_bubble.png");
}

}  // namespace
}  // namespace cv
