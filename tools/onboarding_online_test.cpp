// The guided first run on the game itself against the local game backend
// (corvantis-backend's service on loopback, TLS with a CA made for the
// test): a fresh account meets the change-name popup and the welcome popup
// over its first hub, then the tutorial chest, the first practice match, an
// upgrade, the store's free item (on a desktop, which has no platform store),
// the consumables, the second practice match and the tutorial quest, and is
// tapped through them as a new player would; each
// completion reaches the backend's record through the record update, and
// after a restart no completed step shows again.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "app/environment/environment.h"
#include "firstrun/onboarding/onboarding_controller.h"
#include "firstrun/onboarding/onboarding_info_view.h"
#include "combat/match/device_match_scene.h"
#include "hangar/battle/battle_view.h"
#include "hangar/battle/battle_view_controller.h"
#include "hangar/lootbox/lootbox_inventory_view.h"
#include "hangar/lootbox/lootbox_inventory_view_controller.h"
#include "hangar/lootbox/lootbox_popup_view.h"
#include "hangar/lootbox/lootbox_popup_view_controller.h"
#include "hangar/menu/hangar_view_controller.h"
#include "hangar/menu/lootbox_inventory_button.h"
#include "hangar/scene/camera_focus_manager.h"
#include "hangar/scene/hangar_controller.h"
#include "hangar/scene/lootbox_inventory.h"
#include "app/time/app_date_time.h"
#include "app/ui/popups/generic_popup.h"
#include "hud/gameplay_view.h"
#include "hud/screens/match_view_controller.h"
#include "clans/quests/quests_view.h"
#include "clans/quests/quests_view_controller.h"
#include "clans/quests/quests_widget_view.h"
#include "hangar/loadout/loadout_slot_view.h"
#include "hangar/loadout/loadout_view.h"
#include "menus/inventory/inventory_view.h"
#include "menus/inventory/inventory_view_controller.h"
#include "menus/profile/change_name_view_controller.h"
#include "menus/store/store_cells.h"
#include "menus/store/store_view.h"
#include "menus/store/store_view_controller.h"
#include "menus/upgrades/upgrade_purchase_button.h"
#include "menus/upgrades/upgrade_store_view.h"
#include "menus/upgrades/upgrade_store_view_controller.h"
#include "platform/files/files.h"
#include "platform/render/screen.h"
#include "platform/scene/game_object.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/physics/physics.h"
#include "platform/testing/free_port.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sntp_server.h"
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
#include "tools/testing/online_boot_fixture.h"
#include "combat/visuals/aircraft_customization.h"

namespace cv {
namespace {

// Holds the two servers the game talks to, and helpers that read both sides of a step: the screens
// in the game and the record of player "p1" in the backend. The lookups give null or false while a
// session, screen or record is not there yet, so the test can ask them on each frame of a Pump.
class OnboardingOnlineTest : public testing::OnlineBootFixture {
 protected:
  // The order matters: the data is edited before the backend is built from it, the port is read
  // once the backend has started, and both servers and the scenes are in place before the test
  // loads "Boot". A failed ASSERT here ends SetUp early, and the test body then does not run.
  void SetUp() override {
    OnlineBootFixture::SetUp();
    // The limit for Pump calls that name none. The chest's opening and the inventory's guide pass
    // 40 seconds instead, as their conditions pump frames themselves.
    pumpTimeout = std::chrono::seconds(20);
    std::ifstream document(CORVANTIS_DATA_SET);
    std::stringstream text;
    text << document.rdbuf();
    // The tutorial chest's delivery is short already; one second keeps the test short.
    std::string data = text.str();
    // The closing brace is part of the searched text so that 10 is matched as the whole number.
    // Without it a duration of 100 would match too and come out as 10.
    const std::string tutorialDelivery = R"("DeliveryDurationSeconds": 10})";
    // Takes the first such duration after the first "Tutorial". If either text is missing, or the
    // data set could not be read, the result is npos and the assert stops the test before replace
    // is called with it.
    const auto at = data.find(tutorialDelivery, data.find(R"("Tutorial")"));
    ASSERT_NE(at, std::string::npos);
    data.replace(at, tutorialDelivery.size(), R"("DeliveryDurationSeconds": 1})");
    // And an upgrade is delivered in a second, not ten minutes.
    const std::string upgradeDelivery = R"("DeliverTime": 600})";
    // Each search starts again from the beginning; the loop ends because the replacement does not
    // contain the searched text. Here every match is changed, while the tutorial chest's edit
    // above touches one place.
    for (auto found = data.find(upgradeDelivery); found != std::string::npos; found = data.find(upgradeDelivery))
      data.replace(found, upgradeDelivery.size(), R"("DeliverTime": 1})");
    GameBackendOptions options;
    options.recordsFile = folder / "records.db";
    options.document = data;
    options.matchPort = 4242;
    // The tutorial chest's draw, fixed: the battle screen's loadout lesson
    // runs only when the chest holds something the default loadouts lack
    // (one draw in eight holds only more of what they hold, and the guide
    // then goes straight to the attack button).
    options.lootboxSeed = 4;
    backend = std::make_unique<GameBackend>(options,
                                            FrameworkServerTls{certificates.serverCertPem, certificates.serverKeyPem});
    std::string error;
    ASSERT_TRUE(backend->Start(&error)) << error;
    // The port is asked for after Start, and given to the game before any scene loads.
    UseBackendPort(backend->Port());

    // The trusted clock validated on a loopback time server, as a device
    // online validates it: deliveries get ready as its time goes on.
    TellTheTime();
    TimeSources sources;
    // All ten entries name the same local server, so whichever one the clock picks, it gets the
    // time scripted by TellTheTime. That is why TellTheTime runs first: the server has a reply
    // before anyone can ask.
    sources.ntpServers.assign(10, "127.0.0.1");
    sources.ntpPort = sntp.Port();
    sources.timeServiceUrl = "https://127.0.0.1:" + std::to_string(testing::FreeLoopbackPort());
    AppDateTime::SetSources(sources);
    // The billing bridge stays the desktop's, which has no platform store:
    // the store is built without real-money prices.

    // A practice match on the device; the player leaves it long before its end.
    SceneManager::RegisterScene("MatchScene", [this](Scene& scene) {
      // This runs when the scene is loaded, not when it is registered, so it reads the composition
      // as it is at that moment. Both practice matches go through it.
      DeviceMatchSceneOptions match;
      match.computerPilotsOwnJet = true;
      MatchControllerClient* controller = BuildDeviceMatchScene(scene, composition.matchData(), "p1", match);
      // The builder may return null, hence the test. With no start delay, the waits for the
      // match's HUD do not have to cover one.
      if (controller) controller->matchOfflineStartDelay = 0;
    });
    RegisterBootScene();
  }
  // The backend is still null when SetUp stopped at the assert on the data, so it is tested first.
  // The time sources are static and would outlast this fixture, so they are emptied for whatever
  // runs next in the process.
  void StopBackend() override {
    if (backend) backend->Stop();
    AppDateTime::SetSources({});
  }
  void BeforeFrame() override { TellTheTime(); }

  // The time server answers with the time of the moment, however late the device asks.
  void TellTheTime() {
    testing::SntpReply now;
    // SNTP counts seconds from 1900 and Unix time from 1970. The 70 years between hold 17 leap
    // days, so 25,567 days of 86,400 seconds give the 2,208,988,800 added here. The cast keeps the
    // low 32 bits, the width of the protocol's seconds field.
    now.transmitSeconds = static_cast<std::uint32_t>(DateTime::UtcNow().ToUnixTimeSeconds() + 2'208'988'800u);
    sntp.Script({now});
  }
  bool Running() const {
    GameInitializer* session = Session();
    return session && session->State() == SessionState::Running;
  }
  // The screen the wireframe holds, without anything presented over it. Null covers every stage of
  // starting up: no app, no session, no wireframe, or no current controller of this type.
  ViewController* Root() const {
    GameInitializer* session = app ? app->gameInitializer() : nullptr;
    if (!session || !session->wireframe()) return nullptr;
    return dynamic_cast<ViewController*>(session->wireframe()->CurrentViewController().get());
  }
  // Follows the chain of presented controllers to its end. With a popup over the hub, Root is
  // still the hub and Top is the popup; the two are equal only when nothing is presented.
  ViewController* Top() const {
    ViewController* shown = Root();
    while (shown && shown->PresentedViewController()) shown = shown->PresentedViewController();
    return shown;
  }
  // Asks activeInHierarchy, so a highlight that is itself active under a hidden parent counts as
  // not shown. Null counts as not shown too, so the result of a Get() can be passed straight in.
  static bool Shown(const Component* component) { return component && component->gameObject()->activeInHierarchy(); }
  // A tap on a 3D object of the hangar, through the hangar camera.
  void TapInHangar(GameObject* object) {
    // ASSERT_NE returns from the function it stands in, which is why this helper returns void.
    auto* hangar = FindObjectOfType<HangarController>();
    ASSERT_NE(hangar, nullptr);
    Camera* camera = hangar->CameraFocusManager->cameraObject.Get();
    // The point is where the object's origin appears in the current frame. Press and release both
    // use it, with no frame between them, so the camera cannot move in the middle of the tap.
    const Vector2 point = camera->WorldToScreenPoint(object->transform()->position()).xy();
    UiDriver::Events().PointerDown(point);
    UiDriver::Events().PointerUp(point);
  }
  // True when every named step is in the record; other steps may be there as well, and the stored
  // values are not looked at. The record is fetched once, so all names are checked against the
  // same state.
  bool Recorded(std::initializer_list<const char*> steps) {
    const auto record = BackendRecord();
    for (const char* step : steps)
      if (!record.contains(step)) return false;
    return true;
  }
  // Looks only at what the hub itself presents, not further up the chain. Null means that this
  // kind of popup is not over the hub: there may be no hub, no popup, or one of another type.
  template <typename Popup>
  Popup* OverHub() const {
    auto hub = Hub();
    return hub ? dynamic_cast<Popup*>(hub->PresentedViewController()) : nullptr;
  }
  // A player without a record gives an empty map, so Recorded is simply false until the backend
  // knows the player.
  std::map<std::string, std::int32_t> BackendRecord() {
    auto record = backend->Record("p1");
    return record ? record->onboarding : std::map<std::string, std::int32_t>{};
  }

  testing::TestSntpServer sntp;
  // Null until SetUp has its options and certificates ready, as the constructor takes them.
  std::unique_ptr<GameBackend> backend;
};

// One long run, because each stage starts from the account and the screen the one before it left.
// A stage waits for its highlight, lets the screen settle, presses, and then waits for the effect
// in the game or in the backend's record. ASSERT guards what later stages need; EXPECT notes a
// side condition and goes on.
TEST_F(OnboardingOnlineTest, AFreshAccountIsGuidedThroughItsFirstRunAndKeepsItsStepsDoneAfterARestart) {
  SceneManager::LoadScene("Boot");
  ASSERT_TRUE(Pump([&] { return Running(); }));
  ASSERT_TRUE(Pump([&] { return OverHub<ChangeNameViewController>() != nullptr; })) << "the change-name popup";
  // While the guide has other business on the hub, the battle button is switched off. The same is
  // checked at the lootbox, upgrade and store stages, and the reverse after the restart.
  EXPECT_FALSE(Hub()->TView()->battleButton->gameObject()->activeSelf());

  // A new name, through the field and the submit button; the backend takes it.
  PumpSeconds(0.6);
  const std::string popup = "HangarView(Clone)/ChangeNameView(Clone)/Panel/";
  ASSERT_TRUE(UiDriver::Type(popup + "Input", "Maverick"));
  PumpSeconds(0.2);
  ASSERT_TRUE(UiDriver::Click(popup + "SubmitButton"));
  ASSERT_TRUE(Pump([&] { return OverHub<OnboardingInfoViewController>() != nullptr; })) << "the welcome popup";
  // Read without another wait: by the time the welcome popup shows, the backend must already have
  // the new name.
  EXPECT_EQ(backend->Record("p1")->name, "Maverick");
  const std::string welcome = "HangarView(Clone)/OnboardingInfoView(Clone)/Card/";
  EXPECT_NE(UiDriver::Find(welcome + "Message")->GetComponent<Text>()->text().find("Maverick"), std::string::npos);
  PumpSeconds(1.7);
  ASSERT_TRUE(UiDriver::Click(welcome + "NextButtonGroup/NextButton"));
  ASSERT_TRUE(Pump([&] { return OverHub<OnboardingInfoViewController>() == nullptr; }));

  // Sent whole on the player requestor's tick.
  ASSERT_TRUE(Pump([&] { return Recorded({"ChangeNameStep", "IntroductionStep"}); })) << "the backend's record";

  // The tutorial chest the new account holds: the lootbox button, the chest
  // on the shelf, its unlock, and its claim once delivered.
  ASSERT_TRUE(Pump([&] { return Shown(Hub()->TView()->LootboxButtonHighlight.Get()); })) << "the lootbox button";
  EXPECT_FALSE(Hub()->TView()->battleButton->gameObject()->activeSelf());
  ASSERT_TRUE(UiDriver::Click(Hub()->TView()->LootboxButton()->button->gameObject()));
  // The condition below fills this pointer itself: it casts the current root on each try and the
  // wait ends at the first cast that is not null. The later screens are found the same way. The
  // pointers are plain ones, so they are good only while their screen exists.
  LootboxInventoryViewController* inventory = nullptr;
  ASSERT_TRUE(Pump([&] { return (inventory = dynamic_cast<LootboxInventoryViewController*>(Root())) != nullptr; }));
  ASSERT_TRUE(Pump([&] { return Shown(inventory->TView()->LootboxOnboardingBubble.Get()); })) << "the chest's bubble";
  PumpSeconds(0.5);
  auto* shelf = FindObjectOfType<LootboxInventory>();
  ASSERT_NE(shelf, nullptr);
  // The new account holds a single chest, and it lies in the first slot. The check for an empty
  // list after the claim relies on there being no other.
  TapInHangar(shelf->slots[0]->gameObject());
  LootboxPopupViewController* chest = nullptr;
  ASSERT_TRUE(Pump([&] {
    return (chest = dynamic_cast<LootboxPopupViewController*>(inventory->PresentedViewController())) != nullptr;
  })) << "the chest's popup";
  ASSERT_TRUE(Pump([&] { return Shown(chest->TView()->UnlockButtonHighlight.Get()); }));
  PumpSeconds(0.6);
  const std::string chestPopup = "LootboxInventoryView(Clone)/LootboxPopupView(Clone)/";
  ASSERT_TRUE(UiDriver::Click(chestPopup + "Panel/LockedArea/UnlockButton"));
  // The popup stays open while the one-second delivery runs out on the clock fed by the test's
  // time server. The message is put together only on failure; a ready time of -1 in it means that
  // the record holds no chest.
  ASSERT_TRUE(Pump([&] { return chest->state() == LootboxPopupViewController::State::Unlocked; }))
      << "delivered; state " << static_cast<int>(chest->state()) << ", ready at "
      << (backend->Record("p1")->lootboxes.empty() ? -1 : backend->Record("p1")->lootboxes[0].readyAt);
  ASSERT_TRUE(Pump([&] { return Shown(chest->TView()->ClaimButtonHighlight.Get()); })) << "the claim button";
  ASSERT_TRUE(UiDriver::Click(chestPopup + "Panel/UnlockedArea/OpenButton"));
  // The opening screen, tapped through to its end.
  const std::string screenButton = chestPopup + "LootboxOpeningView(Clone)/ScreenButton";
  // The condition does the work: each round presses the screen button if it exists, then runs 0.3
  // seconds of frames. It is over once the inventory presents nothing, so the opening screen and
  // the chest's popup are both gone, and the chest pointer is not used after this.
  ASSERT_TRUE(Pump([&] {
    if (UiDriver::Find(screenButton)) UiDriver::Click(screenButton);
    PumpSeconds(0.3);
    return !inventory->IsPresentingViewController();
  }, std::chrono::seconds(40))) << "the chest opened";
  ASSERT_TRUE(Pump([&] {
    const auto record = backend->Record("p1");
    return record && record->lootboxes.empty();
  })) << "the chest claimed on the backend";
  {
    // Compares item names, not amounts. More units of an item from the starting account leave the
    // result false, while one item missing there makes it true. A data change that alters the
    // seeded draw thus fails here with a clear message, not later at the missing missile bubble.
    const auto record = backend->Record("p1");
    const StartingAccount starting;
    bool somethingNew = false;
    for (const auto& [item, amount] : record->consumables) somethingNew |= !starting.consumables.contains(item);
    ASSERT_TRUE(somethingNew) << "the chest holds nothing the default loadouts lack: the loadout lesson would not run";
  }
  ASSERT_TRUE(UiDriver::Click(inventory->TView()->TopBar()->backButton->gameObject()));

  // The first practice match: the battle button, the defend button; left
  // once the match scene is active.
  ASSERT_TRUE(Pump([&] { return Hub() && Shown(Hub()->TView()->BattleButtonHighlight.Get()); })) << "the battle button";
  PumpSeconds(0.6);
  ASSERT_TRUE(UiDriver::Click(Hub()->TView()->battleButton->gameObject()));
  BattleViewController* battle = nullptr;
  MatchViewController* match = nullptr;
  GenericPopupViewController* quit = nullptr;
  ASSERT_TRUE(Pump([&] { return (battle = dynamic_cast<BattleViewController*>(Top())) != nullptr; }));
  ASSERT_TRUE(Pump([&] { return Shown(battle->TView()->OnboardingDefendButtonHighlight.Get()); })) << "defend";
  // The first practice match can be entered only by the defend button; the second one uses attack.
  EXPECT_FALSE(battle->TView()->attackButton->gameObject()->activeSelf());
  PumpSeconds(0.6);
  ASSERT_TRUE(UiDriver::Click(battle->TView()->defendButton->gameObject()));
  ASSERT_TRUE(Pump([&] { return (match = dynamic_cast<MatchViewController*>(Top())) != nullptr; })) << "the match";
  // The HUD must be active, faded in and showing its restart button before that button is pressed.
  // The fade counts as done above 0.99, so it need not land on exactly 1.
  ASSERT_TRUE(Pump([&] {
    GameplayView* hud = match->TView();
    return hud && hud->hud->gameObject()->activeInHierarchy() && hud->hud->alpha() > 0.99f &&
           hud->restartButton->gameObject()->activeInHierarchy();
  })) << "the match's HUD";
  PumpSeconds(0.3);
  ASSERT_TRUE(UiDriver::Click(match->TView()->restartButton->gameObject())) << "the quit button";
  ASSERT_TRUE(Pump([&] {
    return (quit = dynamic_cast<GenericPopupViewController*>(match->PresentedViewController())) != nullptr;
  })) << "the quit popup";
  PumpSeconds(0.6);
  ASSERT_TRUE(UiDriver::Click(quit->TView()->rightButtonComponent->gameObject())) << "yes";
  // Having a hub is not enough: Top must be the hub itself, so the match and its quit popup have
  // both gone.
  ASSERT_TRUE(Pump([&] { return Hub() != nullptr && Top() == Hub().get(); })) << "back at the hub";
  ASSERT_TRUE(Pump([&] { return Shown(Hub()->TView()->UpgradeButtonHighlight.Get()); })) << "the upgrade button";
  EXPECT_FALSE(Hub()->TView()->battleButton->gameObject()->activeSelf());
  EXPECT_FALSE(Hub()->TView()->storeButton->gameObject()->activeSelf());
  // FirstBattleStep is expected although the match was quit early: entering and leaving it
  // completes the step.
  EXPECT_TRUE(Pump([&] {
    return Recorded({"HighlightLootboxStep", "ClickTutorialLootboxStep", "HighlightUnlockTutorialLootboxStep",
                     "HighlightClaimTutorialLootboxStep", "HighlightBattleStep", "FirstBattleStep"});
  })) << "the backend's record";

  // An upgrade: its introduction, its purchase, its claim once delivered, and back.
  PumpSeconds(0.6);
  ASSERT_TRUE(UiDriver::Click(Hub()->TView()->upgradeButton->gameObject()));
  UpgradeStoreViewController* upgrades = nullptr;
  ASSERT_TRUE(Pump([&] { return (upgrades = dynamic_cast<UpgradeStoreViewController*>(Root())) != nullptr; }));
  // The introduction takes three presses of the same Next button. Each round waits for an info
  // popup again, so it works whether the pages share one controller or each bring their own.
  for (int page = 0; page < 3; ++page) {
    ASSERT_TRUE(Pump([&] { return dynamic_cast<OnboardingInfoViewController*>(upgrades->PresentedViewController()); }))
        << "the upgrades popup, page " << page;
    PumpSeconds(1.7);
    ASSERT_TRUE(UiDriver::Click("UpgradeStoreView(Clone)/OnboardingInfoView(Clone)/Card/NextButtonGroup/NextButton"));
  }
  ASSERT_TRUE(Pump([&] { return Shown(upgrades->TView()->PurchaseUpgradeButtonHighlight.Get()); })) << "purchase";
  PumpSeconds(0.6);
  // The same button buys the upgrade here and claims it further down; the two highlights tell
  // which of these it is ready for.
  ASSERT_TRUE(UiDriver::Click(upgrades->TView()->upgradePurchaseButton->gameObject()));
  GenericPopupViewController* confirm = nullptr;
  ASSERT_TRUE(Pump([&] {
    return (confirm = dynamic_cast<GenericPopupViewController*>(upgrades->PresentedViewController())) != nullptr;
  })) << "the purchase's confirmation";
  EXPECT_NE(confirm->TView()->messageText->text().find("300"), std::string::npos);
  PumpSeconds(0.6);
  ASSERT_TRUE(UiDriver::Click(confirm->TView()->rightButtonComponent->gameObject())) << "buy";
  // The upgrade has to be delivered first. That takes one second with the edited data; the
  // original 600 would far outlast the 20-second limit.
  ASSERT_TRUE(Pump([&] { return Shown(upgrades->TView()->ClaimUpgradeButtonHighlight.Get()); })) << "claim";
  PumpSeconds(0.6);
  ASSERT_TRUE(UiDriver::Click(upgrades->TView()->upgradePurchaseButton->gameObject()));
  ASSERT_TRUE(Pump([&] { return Shown(upgrades->TView()->TopBar()->BackButtonHighlight.Get()); })) << "back";
  // An empty delivery list alone would also be true before the purchase, so the upgrade must be on
  // the aircraft as well. The emptiness of the aircraft list is tested before its first entry is
  // read.
  ASSERT_TRUE(Pump([&] {
    const auto record = backend->Record("p1");
    return record && record->deliveries.empty() && !record->aircraft.empty() && !record->aircraft[0].upgrades.empty();
  })) << "the upgrade claimed on the backend";
  ASSERT_TRUE(UiDriver::Click(upgrades->TView()->TopBar()->backButton->gameObject()));

  // The store's free item.
  ASSERT_TRUE(Pump([&] { return Hub() && Shown(Hub()->TView()->StoreButtonHighlight.Get()); })) << "the store button";
  EXPECT_FALSE(Hub()->TView()->battleButton->gameObject()->activeSelf());
  PumpSeconds(0.6);
  ASSERT_TRUE(UiDriver::Click(Hub()->TView()->storeButton->gameObject()));
  StoreViewController* store = nullptr;
  ASSERT_TRUE(Pump([&] { return (store = dynamic_cast<StoreViewController*>(Root())) != nullptr; }));
  ASSERT_TRUE(Pump([&] {
    GameObject* bubble = store->TView()->freeItemOnboardingBubble.Get();
    return bubble && bubble->activeInHierarchy();
  })) << "the free item's bubble";
  ASSERT_TRUE(Pump([&] { return store->TView()->cells.contains(FreeItemCell::FreeItemProductId); })) << "its cell";
  PumpSeconds(0.6);
  // The lookup needs the key to be there, which the wait for the cell has just made sure of.
  StoreCell* freeItem = store->TView()->cells.at(FreeItemCell::FreeItemProductId).Get();
  ASSERT_TRUE(UiDriver::Click(freeItem->purchaseButton->gameObject()));
  ASSERT_TRUE(Pump([&] { return !store->TView()->freeItemOnboardingBubble->activeInHierarchy(); }));
  // The bubble's going shows only the game's side. A claimed day other than 0 shows that the
  // backend has booked the claim.
  ASSERT_TRUE(Pump([&] { return backend->Record("p1")->freeItemClaimedDay != 0; })) << "claimed on the backend";
  ASSERT_TRUE(Pump([&] {
    return Recorded({"HighlightUpgradeStep", "IntroduceUpgradesStep", "HighlightPurchaseUpgradeStep",
                     "HighlightClaimUpgradeStep", "ExitUpgradesStep", "HighlightStoreStep", "ClickFreeItemStep"});
  })) << "the backend's record";
  PumpSeconds(0.6);
  ASSERT_TRUE(UiDriver::Click(store->TView()->TopBar()->backButton->gameObject()));
  ASSERT_TRUE(Pump([&] { return Hub() && Shown(Hub()->TView()->BattleButtonHighlight.Get()); })) << "the second battle";

  // Consumables: the battle screen empties the loadouts and points at the
  // missiles; the inventory is filled where its highlights point.
  PumpSeconds(0.6);
  ASSERT_TRUE(UiDriver::Click(Hub()->TView()->battleButton->gameObject()));
  ASSERT_TRUE(Pump([&] { return (battle = dynamic_cast<BattleViewController*>(Top())) != nullptr; }));
  ASSERT_TRUE(Pump([&] { return battle->TView()->OnboardingBubbleMissiles->activeInHierarchy(); })) << "missiles";
  EXPECT_FALSE(battle->TView()->attackButton->gameObject()->activeInHierarchy());
  PumpSeconds(0.6);
  ASSERT_TRUE(UiDriver::Click(battle->TView()->missileLoadoutView->slots[0]->selectButton->gameObject()));
  InventoryViewController* consumables = nullptr;
  ASSERT_TRUE(Pump([&] { return (consumables = dynamic_cast<InventoryViewController*>(Top())) != nullptr; }));
  PumpSeconds(0.6);
  // Counts the rounds in a row that found nothing to press. One quiet round may just be the gap
  // between two highlights, so the guide counts as finished after three, about 1.2 seconds at 0.4
  // each; any press sets the count back to 0.
  int quiet = 0;
  std::string taps;
  ASSERT_TRUE(Pump([&] {
    InventoryView* view = consumables->TView();
    GameObject* target = nullptr;
    // At most one target is chosen per round, in a fixed order: an item's slot, the select button,
    // then the first slot of the countermeasures, the enhancements and the missiles. A later
    // candidate is looked at only when the earlier ones show no highlight.
    for (const auto& [consumable, slot] : consumables->InventorySlots())
      if (!target && slot && Shown(slot->ButtonHighlight.Get())) target = slot->selectButton->gameObject();
    if (!target && Shown(view->SelectButtonHighlight.Get())) target = view->selectButton->gameObject();
    if (!target && Shown(view->CountermeasureLoadoutHighlight.Get()))
      target = view->countermeasuresLoadout->slots[0]->selectButton->gameObject();
    if (!target && Shown(view->EnhancementLoadoutHighlight.Get()))
      target = view->enhancementsLoadout->slots[0]->selectButton->gameObject();
    if (!target && Shown(view->MissileLoadoutHighlight.Get()))
      target = view->missilesLoadout->slots[0]->selectButton->gameObject();
    if (target) {
      quiet = 0;
      // Keeps the names in the order pressed, for the message of the attack button's wait below.
      taps += target->name() + " ";
      EXPECT_TRUE(UiDriver::Click(target)) << target->name();
    }
    PumpSeconds(0.4);
    // The count goes up only when there is no target, because && skips its right side otherwise.
    return !target && ++quiet >= 3;
  }, std::chrono::seconds(40))) << "the inventory's guide";
  ASSERT_TRUE(UiDriver::Click(consumables->TView()->backButton->gameObject()));
  // The inventory was presented over the battle screen, so the same battle controller must be on
  // top again and the pointer from before still serves.
  ASSERT_TRUE(Pump([&] { return Top() == battle; }));
  // On failure the three digits after "bubbles" are the missile, countermeasure and enhancement
  // bubbles in that order, 1 for one still showing.
  ASSERT_TRUE(Pump([&] { return Shown(battle->TView()->OnboardingAttackButtonHighlight.Get()); }))
      << "attack; taps " << taps << ", bubbles " << battle->TView()->OnboardingBubbleMissiles->activeInHierarchy()
      << battle->TView()->OnboardingBubbleCountermeasures->activeInHierarchy()
      << battle->TView()->OnboardingBubbleEnhancements->activeInHierarchy();
  EXPECT_FALSE(battle->TView()->OnboardingBubbleMissiles->activeInHierarchy());
  EXPECT_FALSE(battle->TView()->OnboardingBubbleCountermeasures->activeInHierarchy());

  // The second practice match, left as the first.
  PumpSeconds(0.6);
  ASSERT_TRUE(UiDriver::Click(battle->TView()->attackButton->gameObject()));
  // The first match's controller is gone, so match is assigned anew here, and quit below likewise.
  ASSERT_TRUE(Pump([&] { return (match = dynamic_cast<MatchViewController*>(Top())) != nullptr; })) << "the match";
  ASSERT_TRUE(Pump([&] {
    GameplayView* hud = match->TView();
    return hud && hud->hud->gameObject()->activeInHierarchy() && hud->hud->alpha() > 0.99f &&
           hud->restartButton->gameObject()->activeInHierarchy();
  })) << "the match's HUD";
  PumpSeconds(0.3);
  ASSERT_TRUE(UiDriver::Click(match->TView()->restartButton->gameObject())) << "the quit button";
  ASSERT_TRUE(Pump([&] {
    return (quit = dynamic_cast<GenericPopupViewController*>(match->PresentedViewController())) != nullptr;
  })) << "the quit popup";
  PumpSeconds(0.6);
  ASSERT_TRUE(UiDriver::Click(quit->TView()->rightButtonComponent->gameObject())) << "yes";
  ASSERT_TRUE(Pump([&] { return Hub() != nullptr && Top() == Hub().get(); })) << "back at the hub";

  // The tutorial quest: the backend counts the two practice matches the
  // record tells of, the hub points at the quests and the quests screen at
  // the tutorial quest's claim.
  ASSERT_TRUE(Pump([&] {
    return Recorded({"HighlightSecondBattleStep", "EquipConsumablesBattleView", "EquipConsumablesInventory",
                     "SecondBattleStep"});
  })) << "the backend's record";
  // Reads the backend afresh on every call and returns a copy, so the result does not depend on
  // the local record. Empty means no record, or no such quest in it yet.
  const auto tutorialQuest = [&]() -> std::optional<PlayerQuest> {
    const std::optional<PlayerRecord> record = backend->Record("p1");
    if (!record) return std::nullopt;
    for (const PlayerQuest& quest : record->quests)
      if (quest.templateId == "PlayPracticeMatches") return quest;
    return std::nullopt;
  };
  // Exactly 2: one match missed or one counted twice would both keep this from coming true.
  ASSERT_TRUE(Pump([&] { return tutorialQuest() && tutorialQuest()->score == 2; })) << "both practice matches";
  ASSERT_TRUE(Pump([&] { return Shown(Hub()->TView()->QuestsButtonHighlight.Get()); })) << "the quests button";
  PumpSeconds(0.6);
  // The widget the highlight points at.
  auto* questsWidget = dynamic_cast<QuestsWidgetView*>(Hub()->TView()->QuestsWidgetView());
  ASSERT_NE(questsWidget, nullptr);
  ASSERT_TRUE(UiDriver::Click(questsWidget->mainButton->gameObject()));
  QuestsViewController* quests = nullptr;
  ASSERT_TRUE(Pump([&] { return (quests = dynamic_cast<QuestsViewController*>(Top())) != nullptr; }))
      << "the quests screen";
  // A Ref and not a plain pointer, because claiming may remove the row: Get() is asked again after
  // the claim, and a row that is gone passes that check as well as one without its highlight.
  Ref<QuestItem> tutorialRow;
  ASSERT_TRUE(Pump([&] {
    // The row is picked by its highlight alone; that it belongs to the tutorial quest is checked
    // separately afterwards.
    for (const Ref<QuestItem>& row : quests->TView()->QuestItems())
      if (QuestItem* item = row.Get(); item && Shown(item->TutorialButtonHighlight.Get())) tutorialRow = row;
    return tutorialRow.Get() != nullptr;
  })) << "the tutorial quest's highlight";
  EXPECT_EQ(tutorialRow->Quest().TemplateId, "PlayPracticeMatches");
  ASSERT_TRUE(Shown(tutorialRow->questClaimButton.Get())) << "claimable";
  PumpSeconds(0.6);
  ASSERT_TRUE(UiDriver::Click(tutorialRow->questClaimButton->gameObject()));
  ASSERT_TRUE(Pump([&] { return tutorialQuest() && tutorialQuest()->claimed; })) << "claimed on the backend";
  EXPECT_FALSE(tutorialRow.Get() && Shown(tutorialRow->TutorialButtonHighlight.Get()));
  ASSERT_TRUE(Pump([&] { return Recorded({"HighlightQuestsStep", "ClaimQuestStep"}); })) << "the backend's record";

  // The backend keeps running, so the restarted game meets the same account with its recorded
  // steps. Screens are looked up again from here on, as the earlier pointers belong to the session
  // before the restart.
  app->RestartGame();
  ASSERT_TRUE(Pump([&] { return Running() && Hub() != nullptr; }));
  // The checks below are for things that must not appear and would pass on the very first frame.
  // The second of frames gives a step that wrongly starts again the time to show itself.
  PumpSeconds(1.0);
  EXPECT_EQ(OverHub<ChangeNameViewController>(), nullptr);
  EXPECT_EQ(OverHub<OnboardingInfoViewController>(), nullptr);
  EXPECT_EQ(Hub()->PresentedViewController(), nullptr) << "nothing done shows again";
  EXPECT_FALSE(Shown(Hub()->TView()->LootboxButtonHighlight.Get()));
  EXPECT_FALSE(Shown(Hub()->TView()->UpgradeButtonHighlight.Get()));
  EXPECT_FALSE(Shown(Hub()->TView()->StoreButtonHighlight.Get()));
  EXPECT_FALSE(Shown(Hub()->TView()->BattleButtonHighlight.Get()));
  EXPECT_FALSE(Shown(Hub()->TView()->QuestsButtonHighlight.Get()));
  EXPECT_TRUE(Hub()->TView()->battleButton->gameObject()->activeSelf()) << "every entry offered";
  EXPECT_TRUE(Hub()->TView()->storeButton->gameObject()->activeSelf());
}

}  // namespace
}  // namespace cv
