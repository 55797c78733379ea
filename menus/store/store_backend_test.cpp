// The store on a client connected to the test backend on loopback, with the
// real purchase and free-item requestors over the player-model caches: taps
// reach the backend, and its answers reach the cells.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/factory/view_controller_factory.h"
#include "app/model/lootbox_collection.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/templates/framework_templates.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "base.pb.h"
#include "direct_purchase.pb.h"
#include "free_item.pb.h"
#include "hangar/lootbox/lootbox_popup_view_controller.h"
#include "hangar/lootbox/lootbox_screens.h"
#include "menus/store/store_screens.h"
#include "menus/store/store_view_controller.h"
#include "menus/store/testing/scripted_store_products.h"
#include "metagame/cache/metagame_store_cache.h"
#include "metagame/data/iap.h"
#include "metagame/data/iap_store_product_catalogue.h"
#include "metagame/requestors/metagame_free_item_requestor.h"
#include "metagame/requestors/metagame_purchase_requestor.h"
#include "metagame/testing/screen_backend_fixture.h"
#include "purchase_lootbox.pb.h"
#include "platform/device/native_bridges.h"
#include "platform/render/screen.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"

namespace cv {
namespace {

using testing::BackendReply;

// The names are used both to script a reply and to find the request that arrived, so the two sides
// cannot drift apart.
constexpr const char* kDirect = "metagame.purchaseHandler.directPurchase";
constexpr const char* kClaim = "metagame.freeItemHandler.claim";
constexpr const char* kLootbox = "metagame.purchaseHandler.purchaseLootbox";

// Builds the store screen over small catalogues and a balance of 100 hard currency. A test scripts
// the backend's reply first, then taps a cell and polls until the answer has reached the cell or
// the caches.
class StoreBackendTest : public testing::ScreenBackendFixture {
 protected:
  void SetUp() override {
    ScreenBackendFixture::SetUp();
    // Short templates let the tests compare exact texts: with a count of 5 this one reads "owned
    // 5".
    localization->Set("ownedAmount", "owned {0}");
    localization->Set("purchaseFailed", "Failed");
    localization->Set("claimed", "Claimed");
    localization->Set("priceUnavailable", "Unavailable");
    // The width matters to Tap, which uses 640 as the middle of the screen.
    Screen::SetResolution(1280, 720);
    SceneManager::RegisterScene("HangarScene", [](Scene&) {});
    Framework::SetRootScene(SceneManager::LoadScene("HangarScene", LoadSceneMode::Additive));
    RegisterFrameworkViewTemplates();
    UiDriver::Events();

    Consumable missile;
    missile.id = "missile_a";
    consumableCatalogue.consumables.push_back(missile);
    consumableCatalogue.Initialize();
    Product pack;
    // Five missiles for 20 hard currency: after one purchase the tests expect an owned count of 5
    // and a balance of 100 - 20 = 80.
    pack.Reward.Consumables.push_back({"missile_a", 5});
    pack.Price.Hard = 20;
    products.MutableConfig().DirectPurchases.Add("consumable.missile.a", pack);
    products.MutableConfig().DirectPurchases.Add("lootbox.gold", Product{{}, Price{40, 0, 0}});
    // Every quality gets a box in the catalogue, while only Gold gets a configuration below.
    for (const LootboxQuality* q : LootboxQuality::qualities()) {
      Lootbox box;
      box.qualityId = q->Id();
      lootboxCatalogue.lootboxes.push_back(box);
    }
    lootboxCatalogue.Initialize();
    lootboxData.MutableConfig().Qualities.Add("Gold", LootboxQualityConfig{});
    // Bought without a confirmation, so the popup's tap goes straight out.
    config.constantsData.MutableConfig().MinHardValueToConfirmPurchase = 1000;
    // The balances expected in the tests start from this 100: 80 after the pack, 115 after the
    // free item and 95 after both.
    SetBalance(100, 0);
    protos::FreeItem freeItem;
    freeItem.set_type("hard");
    freeItem.set_amount(15);
    freeItem.set_refreshedat(1'798'200'000);
    // The free item is in the cache before the screen is made, so its cell has data from the
    // start.
    store->UpdateCache(freeItem);

    purchase = MakePurchaseRequestor(&consumableCatalogue);
    freeItemRequestor = std::make_shared<MetagameFreeItemRequestor>(SharedClient(), store, applier, nullptr);

    ScreenMakers makers;
    // Catalogue() is virtual and is called here, so a derived fixture must create its catalogue
    // before it calls this SetUp.
    RegisterStoreScreens(makers, Catalogue());
    RegisterLootboxScreens(makers);
    MakeFactory(makers, FactoryCatalogues{.flags = &flags, .consumables = &consumableCatalogue,
                                          .lootboxes = &lootboxCatalogue, .leagues = &leagues});
    MetagameCacheCollection collection;
    collection.Player = player;
    collection.Aircrafts = aircrafts;
    collection.PendingDeliveries = deliveries;
    collection.Store = store;
    collection.Lootbox = lootboxes;
    collection.Consumables = consumables;
    MetagameRequestorCollection requestors;
    requestors.Purchase = purchase;
    requestors.FreeItem = freeItemRequestor;
    // The caches and requestors are handed over before the factory creates the screen that needs
    // them.
    Inject(collection, requestors);

    screen = std::dynamic_pointer_cast<StoreViewController>(factory->CreateStoreViewController());
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use screen
    // without checking it.
    ASSERT_NE(screen, nullptr);
    wireframe->PresentViewController(screen);
    Frames(10);
  }
  void TearDown() override {
    // Lets go of the screen before the base fixture takes down what it was built on.
    screen.reset();
    ScreenBackendFixture::TearDown();
  }
  void ReleaseOwn() override {
    purchase.reset();
    freeItemRequestor.reset();
  }
  // Tells SetUp which product catalogue to register. The pointer is not owned by its user, so the
  // fixture must keep the object alive as long as the screen.
  virtual IStoreProductCatalogue* Catalogue() { return &storeProducts; }
  // Frames that also run the cache notifications posted meanwhile.
  StoreCell* Cell(const std::string& productId) const {
    // Uses find rather than operator[], so asking for a missing product adds no empty entry; the
    // caller gets null.
    auto it = screen->TView()->cells.find(productId);
    return it == screen->TView()->cells.end() ? nullptr : it->second.Get();
  }
  // Brings the cell's button on screen and taps it through the event system.
  bool Tap(const std::string& productId) {
    StoreCell* cell = Cell(productId);
    // False here means that there is no such cell; otherwise the result is that of the click.
    if (!cell) return false;
    GameObject* button = cell->purchaseButton->gameObject();
    RectTransform* content = screen->TView()->itemsContainer.Get();
    const Vector2 center = UiDriver::ScreenCenter(button);
    // Shifts the content sideways by the button's distance from the middle. With the button's
    // centre at x = 900 the difference is 260, so the content's x drops by 260; its y stays the
    // same.
    content->SetAnchoredPosition(content->anchoredPosition() - Vector2{center.x - 640.0f, 0.0f});
    return UiDriver::Click(button);
  }
  // Looks at whether the feedback object is active, not at the group's transparency.
  bool Shown(const Ref<CanvasGroup>& feedback) const { return feedback->gameObject()->activeSelf(); }

  ConsumableCollection consumableCatalogue;
  LootboxCollection lootboxCatalogue;
  ScriptedStoreProducts storeProducts;
  std::shared_ptr<MetagameStoreCache> store = std::make_shared<MetagameStoreCache>();
  std::shared_ptr<MetagamePurchaseRequestor> purchase;
  std::shared_ptr<MetagameFreeItemRequestor> freeItemRequestor;
  std::shared_ptr<StoreViewController> screen;
};

TEST_F(StoreBackendTest, AMissilePackTapIsBoughtAndTheOwnedCountGoesUp) {
  // The reply is an empty message, so the new count and balance expected below cannot come from
  // it; they follow from the product's configured reward and price.
  server->On(kDirect, BackendReply::Answer(protos::Response().SerializeAsString()));
  auto* cell = dynamic_cast<ConsumableStoreCell*>(Cell("consumable.missile.a"));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->ownedText->text(), "owned 0");
  ASSERT_TRUE(Tap("consumable.missile.a"));
  // Checked right after the tap, with no wait in between, while the answer is still outstanding.
  EXPECT_TRUE(screen->TView()->inputBlocker->activeSelf()) << "while the request runs";
  ASSERT_TRUE(Until([&] { return Shown(cell->successFeedback); }));
  EXPECT_FALSE(screen->TView()->inputBlocker->activeSelf());
  // Polled separately, so the test does not depend on the count changing in the same frame as the
  // feedback.
  ASSERT_TRUE(Until([&] { return cell->ownedText->text() == "owned 5"; }));
  EXPECT_EQ(player->HardCurrency(), 80);
  EXPECT_EQ(LastRequest<protos::DirectPurchaseArgs>(kDirect).productid(), "consumable.missile.a");
}

TEST_F(StoreBackendTest, ARefusedPurchaseShowsTheErrorFeedbackAndPurchaseFailed) {
  // The popup must show the translated "Failed", not the backend's own text "gone".
  server->On(kDirect, BackendReply::Error("CV-PURC-404", "gone"));
  StoreCell* cell = Cell("consumable.missile.a");
  ASSERT_TRUE(Tap("consumable.missile.a"));
  ASSERT_TRUE(Until([&] { return Shown(cell->errorFeedback); }));
  EXPECT_FALSE(Shown(cell->successFeedback));
  EXPECT_FALSE(screen->TView()->inputBlocker->activeSelf());
  // Gives the popup time to appear before it is looked up by its path under the store view.
  Frames(10);
  GameObject* message = UiDriver::Find("StoreView(Clone)/GenericPopupView(Clone)/Panel/Message");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->GetComponent<Text>()->text(), "Failed");
  // A refused purchase must leave the starting balance untouched.
  EXPECT_EQ(player->HardCurrency(), 100);
}

TEST_F(StoreBackendTest, TheFreeItemTapClaimsIt) {
  server->On(kClaim, BackendReply::Answer(protos::Response().SerializeAsString()));
  auto* cell = dynamic_cast<FreeItemCell*>(Cell("freeItem"));
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(Tap("freeItem"));
  ASSERT_TRUE(WaitForRequest(kClaim));
  ASSERT_TRUE(Until([&] { return Shown(cell->successFeedback); }));
  EXPECT_TRUE(store->FreeItem()->claimed);
  // The starting 100 plus the free item's 15.
  EXPECT_EQ(player->HardCurrency(), 115);
  EXPECT_EQ(cell->buttonText->text(), "Claimed");
  // A claimed item must not be tappable again.
  EXPECT_FALSE(cell->button->interactable());
}

TEST_F(StoreBackendTest, AChestTapOpensTheLootboxPopupInItsPurchaseState) {
  ASSERT_TRUE(Tap("lootbox.gold"));
  auto* popup = dynamic_cast<LootboxPopupViewController*>(screen->PresentedViewController());
  ASSERT_NE(popup, nullptr) << "the lootbox screens' popup, presented over the store";
  EXPECT_EQ(popup->state(), LootboxPopupViewController::State::Purchase);
  ASSERT_NE(popup->currentQuality(), nullptr);
  EXPECT_EQ(popup->currentQuality()->Id(), "Gold");
  // Gives a request sent by mistake time to arrive, so that the empty list means something.
  Frames(2);
  EXPECT_TRUE(server->Arrived().empty()) << "the popup buys, not the tap";

  // A second tap while the popup is up opens no other (the popup covers the cell).
  Tap("lootbox.gold");
  // The result of the second tap is left unchecked; what counts is that the same popup object is
  // still presented.
  EXPECT_EQ(screen->PresentedViewController(), popup);

  ASSERT_TRUE(UiDriver::Click(popup->TView()->purchaseContextButtons->purchaseButton->gameObject()));
  Frames(2);
  ASSERT_TRUE(WaitForRequest(kLootbox));
  // The request names the quality, "Gold", and not the store's product id "lootbox.gold".
  EXPECT_EQ(LastRequest<protos::PurchaseLootboxArgs>(kLootbox).qualityid(), "Gold");
}

// The game's own catalogue over the desktop's billing bridge, which has no
// platform store: the store is built all the same, its free item and
// in-game-currency offers work, and a real-money pack shows it cannot be bought.
class StoreOnADesktopTest : public StoreBackendTest {
 protected:
  // The base SetUp comes last because it builds the screen: the billing state, the catalogue and
  // the real-money offer must all be there by then.
  void SetUp() override {
    NativeBridges::ResetToDesktop();
    Iap::ResetForTesting();
    Iap::Initialize();
    desktopProducts = std::make_unique<IapStoreProductCatalogue>();
    Item gems;
    gems.Selector = Selector::CURRENCY;
    gems.UsdPrice = 5;
    gems.Quantity = 500;
    gems.Currency.Type = "hard";
    products.MutableConfig().Iaps.Add("hard.small", {gems});
    StoreBackendTest::SetUp();
  }
  // Runs in the reverse order: the screen goes first, since it was built with a plain pointer to
  // desktopProducts.
  void TearDown() override {
    StoreBackendTest::TearDown();
    desktopProducts.reset();
    Iap::ResetForTesting();
    NativeBridges::ResetToDesktop();
  }
  IStoreProductCatalogue* Catalogue() override { return desktopProducts.get(); }

  std::unique_ptr<IapStoreProductCatalogue> desktopProducts;
};

TEST_F(StoreOnADesktopTest, WithoutAPlatformStoreTheStoreIsBuiltAndItsFreeItemAndPacksWork) {
  // The cells appear only after the product refresh has ended, so the test waits for one before it
  // looks at the others.
  ASSERT_TRUE(Until([&] { return Cell("freeItem") != nullptr; })) << "built once the refresh failed";
  EXPECT_FALSE(desktopProducts->ProductsLoaded());
  EXPECT_FALSE(screen->TView()->loadingProductsLabel->gameObject()->activeSelf());
  auto* gems = dynamic_cast<CurrencyStoreCell*>(Cell("hard.small"));
  ASSERT_NE(gems, nullptr);
  // No platform store means no price for the real-money pack, so its cell shows the fallback text
  // and its button is disabled.
  EXPECT_EQ(gems->priceText->text(), "Unavailable");
  EXPECT_FALSE(gems->purchaseButton->interactable());

  server->On(kDirect, BackendReply::Answer(protos::Response().SerializeAsString()));
  ASSERT_TRUE(Tap("consumable.missile.a"));
  // Looks the cell up again on each poll instead of keeping a pointer, which would dangle if the
  // store rebuilt its cells.
  ASSERT_TRUE(Until([&] { return Shown(Cell("consumable.missile.a")->successFeedback); }));
  EXPECT_EQ(player->HardCurrency(), 80);
  server->On(kClaim, BackendReply::Answer(protos::Response().SerializeAsString()));
  ASSERT_TRUE(Tap("freeItem"));
  ASSERT_TRUE(WaitForRequest(kClaim));
  ASSERT_TRUE(Until([&] { return store->FreeItem()->claimed; }));
  // Both actions add up: 100 - 20 for the pack + 15 from the free item = 95.
  EXPECT_EQ(player->HardCurrency(), 95);
}

}  // namespace
}  // namespace cv
