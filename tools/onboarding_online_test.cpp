// The guided first run on the game itself against the local game backend
// (corvantis-backend's service on loopback, TLS with a CA made for the
// test): a fresh account meets the change-name popup and the welcome popup
// over its first hub, then the tutorial chest, the first practice match, an
// upgrade, the store's free item, the consumables, the second practice match
// and the quests, and is tapped through them as a new player would; each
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
#include "platform/device/desktop_bridges.h"
#include "platform/device/native_bridges.h"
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
    // The tutorial chest's delivery is short already; one second keeps the test short.
    std::string data = text.str();
    const std::string tutorialDelivery = R"("DeliveryDurationSeconds": 10})";
    const auto at = data.find(tutorialDelivery, data.find(R"("Tutorial")"));
    ASSERT_NE(at, std::string::npos);
    data.replace(at, tutorialDelivery.size(), R"("DeliveryDurationSeconds": 1})");
    // And an upgrade is delivered in a second, not ten minutes.
    const std::string upgradeDelivery = R"("DeliverTime": 600})";
    for (auto found = data.find(upgradeDelivery); found != std::string::npos; found = data.find(upgradeDelivery))
      data.replace(found, upgradeDelivery.size(), R"("DeliverTime": 1})");
    GameBackendOptions options;
    options.recordsFile = folder / "records.db";
    options.document = data;
    options.matchPort = 4242;
    backend = std::make_unique<GameBackend>(options,
                                            FrameworkServerTls{certificates.serverCertPem, certificates.serverKeyPem});
    std::string error;
    ASSERT_TRUE(backend->Start(&error)) << error;

    // The trusted clock validated on a loopback time server, as a device
    // online validates it: deliveries get ready as its time goes on.
    TellTheTime();
    TimeSources sources;
    sources.ntpServers.assign(10, "127.0.0.1");
    sources.ntpPort = sntp.Port();
    sources.timeServiceUrl = "https://127.0.0.1:" + std::to_string(testing::FreeLoopbackPort());
    AppDateTime::SetSources(sources);

    // A device whose platform store sells the data set's packs: the store
    // screen waits for their prices.
    billing = std::static_pointer_cast<DesktopBillingBridge>(NativeBridges::Instance().billing);
    ASSERT_NE(billing, nullptr);
    billing->available = true;
    billing->products = {{"hard.small", "Small gems;hard.small;$0.99"}, {"hard.large", "Large gems;hard.large;$4.99"}};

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
    // A practice match on the device; the player leaves it long before its end.
    SceneManager::RegisterScene("MatchScene", [this](Scene& scene) {
      DeviceMatchSceneOptions match;
      match.computerPilotsOwnJet = true;
      MatchControllerClient* controller = BuildDeviceMatchScene(scene, composition.matchData(), "p1", match);
      if (controller) controller->matchOfflineStartDelay = 0;
    });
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
    AppDateTime::SetSources({});
    if (billing) {
      billing->available = false;
      billing->products.clear();
    }
    Templates::UnregisterAll();
  }

  // The time server answers with the time of the moment, however late the device asks.
  void TellTheTime() {
    testing::SntpReply now;
    now.transmitSeconds = static_cast<std::uint32_t>(DateTime::UtcNow().ToUnixTimeSeconds() + 2'208'988'800u);
    sntp.Script({now});
  }
  bool Pump(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      TellTheTime();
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
  ViewController* Root() const {
    GameInitializer* session = app ? app->gameInitializer() : nullptr;
    if (!session || !session->wireframe()) return nullptr;
    return dynamic_cast<ViewController*>(session->wireframe()->CurrentViewController().get());
  }
  ViewController* Top() const {
    ViewController* shown = Root();
    while (shown && shown->PresentedViewController()) shown = shown->PresentedViewController();
    return shown;
  }
  static bool Shown(const Component* component) { return component && component->gameObject()->activeInHierarchy(); }
  // A tap on a 3D object of the hangar, through the hangar camera.
  void TapInHangar(GameObject* object) {
    auto* hangar = FindObjectOfType<HangarController>();
    ASSERT_NE(hangar, nullptr);
    Camera* camera = hangar->CameraFocusManager->cameraObject.Get();
    const Vector2 point = camera->WorldToScreenPoint(object->transform()->position()).xy();
    UiDriver::Events().PointerDown(point);
    UiDriver::Events().PointerUp(point);
  }
  bool Recorded(std::initializer_list<const char*> steps) {
    const auto record = BackendRecord();
    for (const char* step : steps)
      if (!record.contains(step)) return false;
    return true;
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
  testing::TestSntpServer sntp;
  std::shared_ptr<DesktopBillingBridge> billing;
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

TEST_F(OnboardingOnlineTest, AFreshAccountIsGuidedThroughItsFirstRunAndKeepsItsStepsDoneAfterARestart) {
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
  ASSERT_TRUE(Pump([&] { return Recorded({"ChangeNameStep", "IntroductionStep"}); })) << "the backend's record";

  // The tutorial chest the new account holds: the lootbox button, the chest
  // on the shelf, its unlock, and its claim once delivered.
  ASSERT_TRUE(Pump([&] { return Shown(Hub()->TView()->LootboxButtonHighlight.Get()); })) << "the lootbox button";
  EXPECT_FALSE(Hub()->TView()->battleButton->gameObject()->activeSelf());
  ASSERT_TRUE(UiDriver::Click(Hub()->TView()->LootboxButton()->button->gameObject()));
  LootboxInventoryViewController* inventory = nullptr;
  ASSERT_TRUE(Pump([&] { return (inventory = dynamic_cast<LootboxInventoryViewController*>(Root())) != nullptr; }));
  ASSERT_TRUE(Pump([&] { return Shown(inventory->TView()->LootboxOnboardingBubble.Get()); })) << "the chest's bubble";
  PumpSeconds(0.5);
  auto* shelf = FindObjectOfType<LootboxInventory>();
  ASSERT_NE(shelf, nullptr);
  TapInHangar(shelf->slots[0]->gameObject());
  LootboxPopupViewController* chest = nullptr;
  ASSERT_TRUE(Pump([&] {
    return (chest = dynamic_cast<LootboxPopupViewController*>(inventory->PresentedViewController())) != nullptr;
  })) << "the chest's popup";
  ASSERT_TRUE(Pump([&] { return Shown(chest->TView()->UnlockButtonHighlight.Get()); }));
  PumpSeconds(0.6);
  const std::string chestPopup = "LootboxInventoryView(Clone)/LootboxPopupView(Clone)/";
  ASSERT_TRUE(UiDriver::Click(chestPopup + "Panel/LockedArea/UnlockButton"));
  ASSERT_TRUE(Pump([&] { return chest->state() == LootboxPopupViewController::State::Unlocked; }))
      << "delivered; state " << static_cast<int>(chest->state()) << ", ready at "
      << (backend->Record("p1")->lootboxes.empty() ? -1 : backend->Record("p1")->lootboxes[0].readyAt);
  ASSERT_TRUE(Pump([&] { return Shown(chest->TView()->ClaimButtonHighlight.Get()); })) << "the claim button";
  ASSERT_TRUE(UiDriver::Click(chestPopup + "Panel/UnlockedArea/OpenButton"));
  // The opening screen, tapped through to its end.
  const std::string screenButton = chestPopup + "LootboxOpeningView(Clone)/ScreenButton";
  ASSERT_TRUE(Pump([&] {
    if (UiDriver::Find(screenButton)) UiDriver::Click(screenButton);
    PumpSeconds(0.3);
    return !inventory->IsPresentingViewController();
  }, std::chrono::seconds(40))) << "the chest opened";
  ASSERT_TRUE(Pump([&] {
    const auto record = backend->Record("p1");
    return record && record->lootboxes.empty();
  })) << "the chest claimed on the backend";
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
  EXPECT_FALSE(battle->TView()->attackButton->gameObject()->activeSelf());
  PumpSeconds(0.6);
  ASSERT_TRUE(UiDriver::Click(battle->TView()->defendButton->gameObject()));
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
  ASSERT_TRUE(Pump([&] { return Shown(Hub()->TView()->UpgradeButtonHighlight.Get()); })) << "the upgrade button";
  EXPECT_FALSE(Hub()->TView()->battleButton->gameObject()->activeSelf());
  EXPECT_FALSE(Hub()->TView()->storeButton->gameObject()->activeSelf());
  EXPECT_TRUE(Pump([&] {
    return Recorded({"HighlightLootboxStep", "ClickTutorialLootboxStep", "HighlightUnlockTutorialLootboxStep",
                     "HighlightClaimTutorialLootboxStep", "HighlightBattleStep", "FirstBattleStep"});
  })) << "the backend's record";

  // An upgrade: its introduction, its purchase, its claim once delivered, and back.
  PumpSeconds(0.6);
  ASSERT_TRUE(UiDriver::Click(Hub()->TView()->upgradeButton->gameObject()));
  UpgradeStoreViewController* upgrades = nullptr;
  ASSERT_TRUE(Pump([&] { return (upgrades = dynamic_cast<UpgradeStoreViewController*>(Root())) != nullptr; }));
  for (int page = 0; page < 3; ++page) {
    ASSERT_TRUE(Pump([&] { return dynamic_cast<OnboardingInfoViewController*>(upgrades->PresentedViewController()); }))
        << "the upgrades popup, page " << page;
    PumpSeconds(1.7);
    ASSERT_TRUE(UiDriver::Click("UpgradeStoreView(Clone)/OnboardingInfoView(Clone)/Card/NextButtonGroup/NextButton"));
  }
  ASSERT_TRUE(Pump([&] { return Shown(upgrades->TView()->PurchaseUpgradeButtonHighlight.Get()); })) << "purchase";
  PumpSeconds(0.6);
  ASSERT_TRUE(UiDriver::Click(upgrades->TView()->upgradePurchaseButton->gameObject()));
  GenericPopupViewController* confirm = nullptr;
  ASSERT_TRUE(Pump([&] {
    return (confirm = dynamic_cast<GenericPopupViewController*>(upgrades->PresentedViewController())) != nullptr;
  })) << "the purchase's confirmation";
  EXPECT_NE(confirm->TView()->messageText->text().find("300"), std::string::npos);
  PumpSeconds(0.6);
  ASSERT_TRUE(UiDriver::Click(confirm->TView()->rightButtonComponent->gameObject())) << "buy";
  ASSERT_TRUE(Pump([&] { return Shown(upgrades->TView()->ClaimUpgradeButtonHighlight.Get()); })) << "claim";
  PumpSeconds(0.6);
  ASSERT_TRUE(UiDriver::Click(upgrades->TView()->upgradePurchaseButton->gameObject()));
  ASSERT_TRUE(Pump([&] { return Shown(upgrades->TView()->TopBar()->BackButtonHighlight.Get()); })) << "back";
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
  StoreCell* freeItem = store->TView()->cells.at(FreeItemCell::FreeItemProductId).Get();
  ASSERT_TRUE(UiDriver::Click(freeItem->purchaseButton->gameObject()));
  ASSERT_TRUE(Pump([&] { return !store->TView()->freeItemOnboardingBubble->activeInHierarchy(); }));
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
  int quiet = 0;
  std::string taps;
  ASSERT_TRUE(Pump([&] {
    InventoryView* view = consumables->TView();
    GameObject* target = nullptr;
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
      taps += target->name() + " ";
      EXPECT_TRUE(UiDriver::Click(target)) << target->name();
    }
    PumpSeconds(0.4);
    return !target && ++quiet >= 3;
  }, std::chrono::seconds(40))) << "the inventory's guide";
  ASSERT_TRUE(UiDriver::Click(consumables->TView()->backButton->gameObject()));
  ASSERT_TRUE(Pump([&] { return Top() == battle; }));
  ASSERT_TRUE(Pump([&] { return Shown(battle->TView()->OnboardingAttackButtonHighlight.Get()); }))
      << "attack; taps " << taps << ", bubbles " << battle->TView()->OnboardingBubbleMissiles->activeInHierarchy()
      << battle->TView()->OnboardingBubbleCountermeasures->activeInHierarchy()
      << battle->TView()->OnboardingBubbleEnhancements->activeInHierarchy();
  EXPECT_FALSE(battle->TView()->OnboardingBubbleMissiles->activeInHierarchy());
  EXPECT_FALSE(battle->TView()->OnboardingBubbleCountermeasures->activeInHierarchy());

  // The second practice match, left as the first.
  PumpSeconds(0.6);
  ASSERT_TRUE(UiDriver::Click(battle->TView()->attackButton->gameObject()));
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

  // The quests: the data set has no tutorial quest, so the hub's step ends
  // at once and the quests screen ends the last.
  ASSERT_TRUE(Pump([&] {
    return Recorded({"HighlightSecondBattleStep", "EquipConsumablesBattleView", "EquipConsumablesInventory",
                     "SecondBattleStep", "HighlightQuestsStep"});
  })) << "the backend's record";
  EXPECT_FALSE(Shown(Hub()->TView()->QuestsButtonHighlight.Get()));
  PumpSeconds(0.6);
  auto* questsWidget = dynamic_cast<QuestsWidgetView*>(Hub()->TView()->QuestsWidgetView());
  ASSERT_NE(questsWidget, nullptr);
  ASSERT_TRUE(UiDriver::Click(questsWidget->mainButton->gameObject()));
  ASSERT_TRUE(Pump([&] { return dynamic_cast<QuestsViewController*>(Top()) != nullptr; })) << "the quests screen";
  ASSERT_TRUE(Pump([&] { return Recorded({"ClaimQuestStep"}); })) << "the backend's record";

  app->RestartGame();
  ASSERT_TRUE(Pump([&] { return Running() && Hub() != nullptr; }));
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
