// A chest opened from the hub on a client connected to the test backend on
// loopback, with the real lootbox and purchase requestors and caches: the
// shelf click, the popup's unlock and speed-up, the confirmation, the
// backend's rewards in the opening ceremony, and the caches afterwards.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/factory/view_controller_factory.h"
#include "app/model/in_memory_caches.h"
#include "app/model/lootbox_collection.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/templates/framework_templates.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "hangar/lootbox/lootbox_inventory_view_controller.h"
#include "hangar/lootbox/lootbox_opening_view_controller.h"
#include "hangar/lootbox/lootbox_popup_view_controller.h"
#include "hangar/lootbox/lootbox_screens.h"
#include "hangar/menu/hangar_menu_screens.h"
#include "hangar/menu/hangar_view_controller.h"
#include "hangar/scene/hangar_scene.h"
#include "metagame/requestors/metagame_lootbox_requestor.h"
#include "metagame/requestors/metagame_purchase_requestor.h"
#include "metagame/testing/screen_backend_fixture.h"
#include "platform/physics/physics.h"
#include "platform/render/screen.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/event_system.h"
#include "purchase_lootbox_instant_open.pb.h"
#include "start_lootbox_delivery.pb.h"

namespace cv {
namespace {

using testing::BackendReply;

// Replies are scripted and arrivals counted under these names, so they must match what the
// requestors call.
constexpr const char* kUnlock = "metagame.lootboxHandler.startLootboxDelivery";
constexpr const char* kInstantOpen = "metagame.purchaseHandler.purchaseLootboxInstantOpen";
// Views nest in the order they are presented. The popup's own controls sit under "Panel", while
// the confirmation and the opening screen hang directly under the popup's view.
const std::string kPopupView = "LootboxInventoryView(Clone)/LootboxPopupView(Clone)/";
const std::string kBackendPopup = kPopupView + "Panel/";

// Sets up catalogues, settings and caches before the requestors and screens that use them.
// Requestors and screens share the same cache objects, which is how a backend answer reaches what
// is displayed.
class LootboxBackendTest : public testing::ScreenBackendFixture {
 protected:
  void SetUp() override {
    ScreenBackendFixture::SetUp();
    OpenScreensScene();
    physics = std::make_unique<Physics>();
    HangarScene::Register();
    // Additive loading keeps the screens scene, opened above, alive beside the hangar.
    SceneManager::LoadScene(HangarScene::SceneName, LoadSceneMode::Additive);

    // One catalogue entry per quality, naming the box model that the hangar scene uses for it.
    for (const LootboxQuality* q : LootboxQuality::qualities()) {
      Lootbox entry;
      entry.qualityId = q->Id();
      entry.model = HangarScene::BoxModelName(*q);
      lootboxCatalogue.lootboxes.push_back(entry);
    }
    lootboxCatalogue.Initialize();
    consumableCatalogue.consumables = {{"heatseeker", ConsumableType::Missile, nullptr, nullptr, nullptr, {}}};
    consumableCatalogue.Initialize();
    Aircraft hawk;
    hawk.Id = "hawk";
    hawk.Tier = 1;
    config.aircraftData.Add(hawk);
    LootboxQualityConfig gold;
    // Three hours is deliberately far from the 3000 s the backend answers later: priced from this
    // value, the speed-up would cost 108 diamonds instead of 30.
    gold.DeliveryDurationSeconds = 3 * 3600;
    lootboxData.MutableConfig().Qualities.Add("Gold", gold);
    lootboxData.MutableConfig().InventoryLimit = 4;
    // At 0.01 diamonds a second, 3000 s cost 30: above the confirmation threshold of 20 and within
    // the balance of 100.
    skipCosts.MutableConfig() = {{0, 0.01f}};
    config.skipDeliveryCostsData.Set(&skipCosts);
    config.constantsData.MutableConfig().MinHardValueToConfirmPurchase = 20;
    SetBalance(100, 0);
    AddLootbox("box-1", "Gold");

    lootboxRequestor = std::make_shared<MetagameLootboxRequestor>(SharedClient(), lootboxes, deliveries, applier, config);
    purchaseRequestor = MakePurchaseRequestor(&consumableCatalogue);

    ScreenMakers makers;
    RegisterHangarMenuScreens(makers);
    RegisterLootboxScreens(makers);
    MakeFactory(makers, FactoryCatalogues{.flags = &flags,
                                          .consumables = &consumableCatalogue,
                                          .lootboxes = &lootboxCatalogue,
                                          .leagues = &leagues});
    // Starts from the in-memory caches and replaces those the fixture and requestors work on. A
    // cache left unreplaced here would show the screens different data from what the requestors
    // update.
    MetagameCacheCollection collection = inMemory.Collection();
    collection.Player = player;
    collection.Aircrafts = aircrafts;
    collection.PendingDeliveries = deliveries;
    collection.Lootbox = lootboxes;
    collection.Consumables = consumables;
    MetagameRequestorCollection requestors;
    requestors.Lootbox = lootboxRequestor;
    requestors.Purchase = purchaseRequestor;
    Inject(collection, requestors);
    Frames(1);
    factory->Refresh3DControllers();
    // Looked up after a frame has run and the 3D controllers were refreshed. A failed cast leaves
    // null, which the test asserts on first.
    hangar = dynamic_cast<HangarController*>(factory->hangarController());
  }
  // The base teardown runs while the physics world still exists.
  void TearDown() override {
    ScreenBackendFixture::TearDown();
    physics.reset();
  }

  // Frames of 1/64 s, each running the posted cache notifications.
  void Frames(int count) { Step(count, 1.0 / 64.0); }
  // Rounds to the nearest whole frame: 1.5 s is 96 frames, 0.6 s is 38 and 0.1 s is 6.
  void Seconds(double seconds) { Frames(static_cast<int>(seconds * 64.0 + 0.5)); }
  // Projects through the camera's current pose, so let a camera move finish before calling this,
  // or the point may miss its target.
  void ClickAt(const Vector3& world) {
    Camera* camera = hangar->CameraFocusManager->cameraObject.Get();
    const Vector2 point = camera->WorldToScreenPoint(world).xy();
    UiDriver::Events().PointerDown(point);
    UiDriver::Events().PointerUp(point);
  }
  // The bottom of the presentation chain; popups are reached from it through
  // PresentedViewController. Null when the current controller is of another type.
  ViewController* Root() const { return dynamic_cast<ViewController*>(wireframe->CurrentViewController().get()); }

  std::unique_ptr<Physics> physics;
  LootboxCollection lootboxCatalogue;
  ConsumableCollection consumableCatalogue;
  SkipDeliveryCostData skipCosts;
  InMemoryCacheCollection inMemory;
  std::shared_ptr<MetagameLootboxRequestor> lootboxRequestor;
  std::shared_ptr<MetagamePurchaseRequestor> purchaseRequestor;
  HangarController* hangar = nullptr;
};

TEST_F(LootboxBackendTest, AChestFromTheShelfIsUnlockedSpedUpOpenedAndBooked) {
  ASSERT_NE(hangar, nullptr);
  auto hub = factory->CreateHangarViewController();
  ASSERT_NE(std::dynamic_pointer_cast<HangarViewController>(hub), nullptr);
  wireframe->PresentViewController(std::dynamic_pointer_cast<ViewController>(hub));
  Seconds(1.5);

  // The shelf stands out of the orbit's view: look at it with the menu shown, then click it.
  CameraFocusManager* focus = hangar->CameraFocusManager.Get();
  LootboxInventory* shelf = hangar->LootboxInventory.Get();
  focus->ChangeFocusToLootboxInventory();
  Seconds(1.5);
  // Slot 2: the menu's quests widget stands in front of slot 0.
  ClickAt(shelf->slots[2]->transform()->position());
  Frames(2);
  auto* inventory = dynamic_cast<LootboxInventoryViewController*>(Root());
  ASSERT_NE(inventory, nullptr) << "the shelf click opens the inventory";
  // The click needs two frames to open the screen, but lights and camera are checked after the
  // change of focus has had time to finish.
  Seconds(1.5);
  Hangar3D* lights = hangar->Hangar3D();
  EXPECT_TRUE(lights->LootboxLights->activeSelf());
  EXPECT_FALSE(lights->MainLights->activeSelf());
  EXPECT_EQ(focus->states.back().camera, static_cast<IFocusableCamera*>(focus->lootboxInventoryCamera.Get()));
  // With the shelf's own handler off, a click on a box goes to that slot. The earlier click on
  // slot 2 opened the whole inventory instead.
  EXPECT_FALSE(shelf->clickHandler->enabled()) << "the shelf in close-up";

  ClickAt(shelf->slots[0]->transform()->position());
  Frames(2);
  auto* popup = dynamic_cast<LootboxPopupViewController*>(inventory->PresentedViewController());
  ASSERT_NE(popup, nullptr) << "slot 0 opens the popup";
  EXPECT_EQ(popup->state(), LootboxPopupViewController::State::Locked);
  Seconds(0.6);

  protos::StartLootboxDeliveryResponse unlocked;
  const DateTime readyAt = now.AddSeconds(3000);
  // The time travels as whole Unix seconds, so a fraction in now would break the exact comparison
  // below.
  unlocked.set_readyat(readyAt.ToUnixTimeSeconds());
  // Scripted before the click, so the answer is ready when the request arrives.
  server->On(kUnlock, BackendReply::Answer(unlocked.SerializeAsString()));
  ASSERT_TRUE(UiDriver::Click(kBackendPopup + "LockedArea/UnlockButton"));
  EXPECT_EQ(popup->state(), LootboxPopupViewController::State::PendingDelivery) << "at once";
  // The popup already shows the pending state, so that state cannot prove the reply came. The
  // backend's own time in the cache does.
  ASSERT_TRUE(Until([&] { return deliveries->PendingDeliveries().at("box-1").ReadyAt == readyAt; }));
  // The countdown polls on physics steps, and a single short frame may hold none.
  Seconds(0.1);
  EXPECT_EQ(popup->state(), LootboxPopupViewController::State::PendingDelivery);
  EXPECT_NE(UiDriver::Find(kBackendPopup + "PendingDeliveryArea/SpeedUpButton/Text")
                ->GetComponent<Text>()
                ->text()
                .find(" 30"),
            std::string::npos)
      << "3000 s left at 1 diamond per 100 s";

  protos::PurchaseLootboxInstantOpenResponse opened;
  opened.mutable_rewards()->set_hard(50);
  (*opened.mutable_rewards()->mutable_consumables())["heatseeker"] = 2;
  server->On(kInstantOpen, BackendReply::Answer(opened.SerializeAsString()));
  ASSERT_TRUE(UiDriver::Click(kBackendPopup + "PendingDeliveryArea/SpeedUpButton"));
  ASSERT_TRUE(popup->IsPresentingViewController()) << "30 is above the threshold of 20: confirm first";
  // Nothing may be sent while the question is open. The count of one after confirming shows that
  // the purchase went out once.
  EXPECT_TRUE(ArrivedOn(kInstantOpen).empty());
  ASSERT_TRUE(UiDriver::Click(kPopupView + "GenericPopupView(Clone)/Panel/TwoButtons/RightButton"));
  LootboxOpeningViewController* opening = nullptr;
  // Runs frames until the reply has been handled and the opening screen is presented; the lambda
  // stores the pointer for the checks below.
  ASSERT_TRUE(Until([&] {
    opening = dynamic_cast<LootboxOpeningViewController*>(popup->PresentedViewController());
    return opening != nullptr;
  }));
  EXPECT_EQ(ArrivedOn(kInstantOpen).size(), 1u);
  EXPECT_EQ(opening->PendingSteps(), 3u) << "the missiles, the diamonds, the summary";

  // A tap every half second: each reveal is skipped, then the next shown, up to the summary's end.
  std::weak_ptr<ViewController> popupAlive = popup->weak_from_this();
  const std::string screenButton = kPopupView + "LootboxOpeningView(Clone)/ScreenButton";
  // At most 40 rounds of half a second, so a ceremony that never ends fails the test after 20 s
  // rather than hanging it. The weak pointer ends the loop once the popup is destroyed; the raw
  // popup and opening pointers must not be used from here on.
  for (int i = 0; i < 40 && !popupAlive.expired() && inventory->IsPresentingViewController(); ++i) {
    Seconds(0.5);
    // Searched for again each round, since the screen may have closed during the wait.
    if (UiDriver::Find(screenButton)) UiDriver::Click(screenButton);
  }
  Seconds(0.5);
  EXPECT_FALSE(inventory->IsPresentingViewController()) << "the last tap closed the screen and the popup";
  // The box and its delivery must both be gone, or the chest could still appear on the shelf or as
  // pending.
  EXPECT_EQ(lootboxes->GetById("box-1"), nullptr);
  EXPECT_TRUE(deliveries->PendingDeliveries().empty());
  EXPECT_EQ(consumables->GetAmount("heatseeker"), 2);
  // Comes to 120: the price is taken and the reward added exactly once.
  EXPECT_EQ(player->HardCurrency(), 100 - 30 + 50);
}

}  // namespace
}  // namespace cv
