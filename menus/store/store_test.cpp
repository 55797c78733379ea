// The store presented through the factory and the wireframe, over in-memory
// caches and recording requestors: its cells, the row of groups, and what
// each tap does.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/factory/view_controller_factory.h"
#include "app/model/in_memory_caches.h"
#include "app/model/in_memory_chat_client.h"
#include "app/model/lootbox_collection.h"
#include "app/model/metagame_config_collection.h"
#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/manual_main_thread.h"
#include "app/testing/recording_requestors.h"
#include "app/testing/screen_test_fixture.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"
#include "app/ui/loading/loading_view.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "menus/store/store_screens.h"
#include "menus/store/store_view_controller.h"
#include "menus/store/testing/scripted_store_products.h"
#include "metagame/data/economy_data.h"
#include "metagame/data/item_data.h"
#include "platform/render/sprite.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"

namespace cv {
namespace {

constexpr const char* kView = "StoreView(Clone)";
const DateTime kNow = DateTime(2027, 3, 5, 18, 0, 0, 0, DateTimeKind::Utc);

// Turns a date into the whole Unix seconds that MetagameFreeItem stores; a fraction of a second is
// cut off.
std::int64_t Epoch(const DateTime& t) { return static_cast<std::int64_t>((t - DateTime::UnixEpoch()).TotalSeconds()); }

// Builds a product that grants one kind of consumable. The item id is what ties the cell to the
// consumable catalogue and to the owned amount; the product id is the key it is added under.
Product Pack(const std::string& itemId, int amount, Price price) {
  Product product;
  product.Reward.Consumables.push_back({itemId, amount});
  product.Price = price;
  return product;
}

// Sets the currency selector, without which the store leaves the item out of its currency groups.
Item CurrencyPack(const std::string& currency, std::int64_t usd, std::int64_t quantity) {
  Item item;
  item.Selector = Selector::CURRENCY;
  item.UsdPrice = usd;
  item.Quantity = quantity;
  item.Currency.Type = currency;
  return item;
}

// Each test loads its data with SetItems and SetFreeItem, calls Open, and then reads the cells by
// group and product id. Time moves only through `clock`, and cache notifications wait in
// `mainThread` until a test runs them, so a test decides when the store learns of a change.
class StoreTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    LocalizationService::Install(localization);
    localization->Set("refreshesIn", "in {0}");
    localization->Set("ownedAmount", "owned {0}");
    mainThread = std::make_unique<ManualMainThread>();
    clock = std::make_unique<FixedTrustedClock>(kNow);
    // The collection is given addresses, so later edits to purchasables and lootboxData show
    // through without another Set.
    configs.purchasableData.Set(&purchasables);
    configs.lootboxData.Set(&lootboxData);
    for (const char* id : {"flare_a", "missile_a", "missile_b", "shield"}) {
      Consumable c;
      c.id = id;
      c.icon = Sprite::Create("icon");
      c.background = Sprite::Create("icon");
      consumableCatalogue.consumables.push_back(c);
    }
    consumableCatalogue.Initialize();
    // The qualities are not in the order of the prices the chest test gives them, so that test can
    // tell sorting by price from the order of this list.
    for (const char* quality : {"Bronze", "Gold", "Silver"}) {
      Lootbox box;
      box.qualityId = quality;
      box.localizationKey = std::string("box") + quality;
      box.icon = Sprite::Create("icon");
      lootboxCatalogue.lootboxes.push_back(box);
    }
    lootboxCatalogue.Initialize();
    // Tier 3 adds two steps to a tiered price: the expected texts follow base + 2 * step, as in 20
    // + 2 * 5 = 30.
    caches.Player->Update([](auto& v) {
      v.Tier = 3;
      v.HardCurrency = 1000;
    });

    // Has to come before the factory is built: it fills `makers`, which the factory receives
    // below, and registers the template that the bundle collects by name.
    RegisterStoreScreens(makers, &products);
    ViewControllerFactory::RegisterStandInTemplates();
    factory = std::make_unique<ViewControllerFactory>(
        ViewBundle::FromTemplates(ViewControllerFactory::TemplateNames()),
        FactoryCatalogues{.flags = &flags, .consumables = &consumableCatalogue, .lootboxes = &lootboxCatalogue,
                          .leagues = &leagues},
        Templates::Get<LoadingView>("LoadingView"), Templates::Get<GenericPopupView>("GenericPopupView"), nullptr,
        nullptr, makers);
    wireframe = std::make_unique<SceneWireframe>(*factory);
    // The wireframe needs the factory and the factory needs the wireframe, so the link is closed
    // in this second step. Before it the store's maker finds no wireframe or configs and returns
    // null.
    factory->Inject(nullptr, wireframe.get(), caches.Collection(), requestors.Collection(), &configs, chat);
  }
  void TearDown() override {
    // Users go before what they use: the controller first, then the wireframe, which was built on
    // the factory, and then the factory. The clock and the main thread follow once no screen is
    // left to read them.
    store.reset();
    wireframe.reset();
    factory.reset();
    clock.reset();
    mainThread.reset();
    LocalizationService::Install(nullptr);
    ScreenTest::TearDown();
  }

  // Call it before Open, because the cells are built from the items present when the store builds
  // its row.
  void SetItems(PurchasableItems items) { purchasables.Load(std::move(items)); }
  void SetFreeItem(const std::string& type, int amount, bool claimed, const DateTime& refreshedAt) {
    // The struct takes `claimed` before the amount, the reverse of this helper's parameters. The
    // pending notifications are run at once, so a store already open shows the item when the
    // helper returns.
    caches.Store->Update([&](auto& v) { v.FreeItem = MetagameFreeItem{type, claimed, amount, Epoch(refreshedAt)}; });
    mainThread->RunPending();
  }
  void Open() {
    store = std::dynamic_pointer_cast<StoreViewController>(factory->CreateStoreViewController());
    ASSERT_NE(store, nullptr);
    wireframe->PresentViewController(store);
    // Lets the presentation settle before a test reads positions or taps. An assertion that fails
    // above leaves only this helper, not the test that called it.
    Seconds(0.6);
  }
  // Runs the posted cache notifications, then a frame.
  void Pump() {
    mainThread->RunPending();
    Frames(1);
  }
  StoreView* View() const { return store->TView(); }
  // Reads the names of the group objects, which are fixed ids and not the localized headers.
  std::vector<std::string> GroupNames() const {
    std::vector<std::string> names;
    for (const auto& group : View()->groups) names.push_back(group->gameObject()->name());
    return names;
  }
  // The cells of a group, in order.
  std::vector<GameObject*> Cells(const std::string& group) const {
    // A missing group and a group without cells both give an empty list; GroupNames tells the two
    // apart.
    std::vector<GameObject*> out;
    GameObject* items = UiDriver::Find(std::string(kView) + "/Scroll/Content/" + group + "/Items");
    if (!items) return out;
    for (int i = 0; i < items->transform()->childCount(); ++i) out.push_back(items->transform()->GetChild(i)->gameObject());
    return out;
  }
  template <typename T>
  T* Cell(const std::string& group, const std::string& productId) const {
    // Cells carry their product id as object name. The result is null when no cell has that name,
    // and also when the named cell is of another kind than T.
    for (GameObject* cell : Cells(group))
      if (cell->name() == productId) return cell->GetComponent<T>();
    return nullptr;
  }
  // Scrolls the row until the cell's button is on screen, then taps it.
  bool Tap(StoreCell* cell) {
    if (!cell || !cell->purchaseButton) return false;
    GameObject* button = cell->purchaseButton->gameObject();
    RectTransform* content = View()->itemsContainer.Get();
    const Vector2 center = UiDriver::ScreenCenter(button);
    // Moves the content by the distance between the button and x 640: a button centered at 900
    // shifts it by -260. Only the horizontal position changes, and the click follows without a
    // frame in between.
    content->SetAnchoredPosition(content->anchoredPosition() - Vector2{center.x - 640.0f, 0.0f});
    return UiDriver::Click(button);
  }
  // Gives an empty text both when there is no popup and when its message is hidden, so a
  // comparison with the expected message also proves that the popup is on screen.
  std::string PopupMessage() const {
    GameObject* message = UiDriver::Find("StoreView(Clone)/GenericPopupView(Clone)/Panel/Message");
    return message && message->activeInHierarchy() ? message->GetComponent<Text>()->text() : "";
  }

  std::shared_ptr<TableLocalization> localization = std::make_shared<TableLocalization>();
  std::unique_ptr<ManualMainThread> mainThread;
  std::unique_ptr<FixedTrustedClock> clock;
  MetagameConfigCollection configs;
  PurchasableData purchasables;
  LootboxData lootboxData;
  ConsumableCollection consumableCatalogue;
  LootboxCollection lootboxCatalogue;
  FlagCollection flags;
  LeagueCollection leagues;
  InMemoryCacheCollection caches;
  // Records each call and answers it on the spot, with success unless a test asks for a failure.
  // It changes no cache, so a test plays the server's part by updating the cache itself.
  RecordingRequestorCollection requestors;
  // The store's maker captures this address at registration. A pack missing from `prices` has no
  // price text, which makes its cell unavailable.
  ScriptedStoreProducts products;
  std::shared_ptr<InMemoryChatClient> chat = std::make_shared<InMemoryChatClient>();
  ScreenMakers makers;
  std::unique_ptr<ViewControllerFactory> factory;
  std::unique_ptr<SceneWireframe> wireframe;
  std::shared_ptr<StoreViewController> store;
};

// Cells

TEST_F(StoreTest, AFreeItemRenewsAtTheFirstMidnightAfterItsDayAndItsCountdownStopsThere) {
  // Refreshed at 10:30 on the 5th, the item is due at 00:00 on the 6th. The fixture's clock stands
  // at 18:00, which leaves 6 hours.
  SetFreeItem("hard", 25, false, DateTime(2027, 3, 5, 10, 30, 0, 0, DateTimeKind::Utc));
  Open();
  auto* cell = Cell<FreeItemCell>("free", "freeItem");
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->RefreshAt(), DateTime(2027, 3, 6, 0, 0, 0, 0, DateTimeKind::Utc));
  EXPECT_EQ(cell->refreshesIn->text(), "in " + FormatUtils::TimeSpanShort(TimeSpan::FromHours(6)));
  EXPECT_EQ(cell->amount->text(), TextUtils::GetCurrencyIcon("hard") + " 25");

  clock->Set(DateTime(2027, 3, 5, 23, 59, 30, 0, DateTimeKind::Utc));
  // The cell reads the clock in FixedUpdate, so a new time reaches the text only once frames have
  // run.
  Frames(2);
  const std::string last = cell->refreshesIn->text();
  EXPECT_EQ(last, "in " + FormatUtils::TimeSpanShort(TimeSpan::FromSeconds(30)));
  // Exactly zero time is left here, the edge at which the cell expires and keeps the 30-second
  // text.
  clock->Set(DateTime(2027, 3, 6, 0, 0, 0, 0, DateTimeKind::Utc));
  Frames(2);
  EXPECT_TRUE(cell->Expired());
  EXPECT_EQ(cell->refreshesIn->text(), last) << "the countdown stops without a new text";
}

// Covers both ways to the claimed look: from the cached item when the cell is filled, and from the
// answer to a claim while the cache still says unclaimed.
TEST_F(StoreTest, AClaimedFreeItemLooksClaimedAndASuccessfulClaimLooksSoAtOnce) {
  localization->Set("claimed", "Claimed");
  localization->Set("claim", "Claim");
  SetFreeItem("soft", 100, true, kNow);
  Open();
  auto* cell = Cell<FreeItemCell>("free", "freeItem");
  ASSERT_NE(cell, nullptr);
  EXPECT_FLOAT_EQ(cell->canvasGroup->alpha(), 0.5f);
  EXPECT_FALSE(cell->badge->activeSelf());
  EXPECT_FALSE(cell->button->interactable());
  EXPECT_EQ(cell->buttonText->text(), "Claimed");

  // The same cell pointer is used after this update: the store refills the cell in place and does
  // not replace it.
  SetFreeItem("soft", 100, false, kNow);
  EXPECT_FLOAT_EQ(cell->canvasGroup->alpha(), 1.0f);
  EXPECT_EQ(cell->buttonText->text(), "Claim");
  ASSERT_TRUE(Tap(cell));
  EXPECT_EQ(requestors.FreeItem->calls, std::vector<std::string>{"Claim()"});
  // The recording requestor leaves the cache as it was: the look comes from the claim's answer.
  EXPECT_FALSE(caches.Store->FreeItem()->claimed);
  EXPECT_FLOAT_EQ(cell->canvasGroup->alpha(), 0.5f);
  EXPECT_FALSE(cell->badge->activeSelf());
  EXPECT_FALSE(cell->button->interactable());
  EXPECT_EQ(cell->buttonText->text(), "Claimed");
  // The overlay is activated as soon as the answer arrives, before its fade has moved, so no frame
  // is needed here.
  EXPECT_TRUE(cell->successFeedback->gameObject()->activeSelf());
}

// A type other than hard or soft is looked up as a consumable id. When the lookup fails, the cell
// still shows the amount in the consumable form, with an "x" and no currency icon.
TEST_F(StoreTest, AFreeItemNamingAConsumableTheCatalogueLacksHasNoTitleAndNoIcon) {
  SetFreeItem("consumable.unknown", 3, false, kNow);
  Open();
  auto* cell = Cell<FreeItemCell>("free", "freeItem");
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->title->text(), "");
  EXPECT_EQ(cell->icon->sprite(), nullptr);
  EXPECT_EQ(cell->amount->text(), "x3");
}

// At tier 3 the prices come to 200 + 2 * 50 = 300 soft, 20 + 2 * 5 = 30 hard and 40 + 2 * 10 = 60
// hard. The chest has an empty reward and no quality config here, and its cell is built all the
// same.
TEST_F(StoreTest, TieredPricesShowTheirCurrencyAndTheValueAtThePlayersTier) {
  PurchasableItems items;
  items.DirectPurchases.Add("consumable.missile.soft", Pack("missile_a", 5, Price{0, 200, 50}));
  items.DirectPurchases.Add("consumable.missile.hard", Pack("missile_b", 5, Price{20, 0, 5}));
  items.DirectPurchases.Add("lootbox.gold", Product{{}, Price{40, 0, 10}});
  SetItems(items);
  Open();
  EXPECT_EQ(Cell<ConsumableStoreCell>("missiles", "consumable.missile.soft")->priceText->text(),
            TextUtils::GetCurrencyIcon("soft") + " 300");
  EXPECT_EQ(Cell<ConsumableStoreCell>("missiles", "consumable.missile.hard")->priceText->text(),
            TextUtils::GetCurrencyIcon("hard") + " 30");
  EXPECT_EQ(Cell<LootboxCell>("chests", "lootbox.gold")->priceText->text(), TextUtils::GetCurrencyIcon("hard") + " 60");
}

TEST_F(StoreTest, AChestCellShowsItsLeastCoinsAndItemsInTheirShortestForm) {
  LootboxQualityConfig gold;
  gold.Rewards.MinSoftCurrency = 5000;
  gold.Rewards.ConsumablesAmount = 3;
  // The config is keyed by the lootbox's quality id, "Gold", not by the product id "lootbox.gold";
  // the store has to get from one to the other to find the 5000 coins that read "x5k".
  lootboxData.MutableConfig().Qualities.Add("Gold", gold);
  PurchasableItems items;
  items.DirectPurchases.Add("lootbox.gold", Product{{}, Price{40, 0, 0}});
  SetItems(items);
  Open();
  auto* chest = Cell<LootboxCell>("chests", "lootbox.gold");
  ASSERT_NE(chest, nullptr);
  // As the lootbox popup's reward rows read the same chest.
  EXPECT_EQ(chest->softPanel->text(), "x5k");
  EXPECT_EQ(chest->itemsPanel->text(), "x3");
}

// The row

TEST_F(StoreTest, TheRowHasItsGroupsInOrderWithTheFreeItemFirstWhenThereIsOne) {
  // The header expects "COINS" from the text "Coins", so the store puts group titles in capitals.
  localization->Set("coins", "Coins");
  Open();
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"diamonds", "coins", "flare", "missiles", "enhancements", "chests"}))
      << "no free item, no packs: the currency groups still stand, with their headers";
  EXPECT_TRUE(Cells("diamonds").empty());
  EXPECT_EQ(UiDriver::Find(std::string(kView) + "/Scroll/Content/coins/Header")->GetComponent<Text>()->text(), "COINS");
  EXPECT_FALSE(View()->loadingProductsLabel->gameObject()->activeSelf());

  // The first store is dismissed before the free item is set, so the "free" group comes from
  // building a new row and not from a change to one already shown.
  wireframe->DismissViewController();
  SetFreeItem("hard", 5, false, kNow);
  Open();
  EXPECT_EQ(GroupNames().front(), "free");
}

// Packs are added out of price order, among them an entry with no items and one whose selector is
// not currency. That last one has the highest price, so it would lead the diamonds if it were let
// in.
TEST_F(StoreTest, CurrencyPacksComeMostExpensiveFirstWithTheirPicturesAndTags) {
  localization->Set("bestValue", "Best value");
  localization->Set("mostPopular", "Most popular");
  PurchasableItems items;
  items.Iaps.Add("diamonds.small", {CurrencyPack("hard", 10, 100)});
  items.Iaps.Add("coins.mid", {CurrencyPack("soft", 50, 5000)});
  items.Iaps.Add("diamonds.big", {CurrencyPack("hard", 100, 12000)});
  items.Iaps.Add("diamonds.extra", {CurrencyPack("hard", 5, 40)});
  items.Iaps.Add("empty", {});
  Item notCurrency = CurrencyPack("hard", 200, 1);
  notCurrency.Selector = "bundle";
  items.Iaps.Add("bundle", {notCurrency});
  SetItems(items);
  // Only one pack has a platform price; the others must show the unavailable text and refuse taps.
  products.prices = {{"diamonds.big", "€99.99"}};
  localization->Set("priceUnavailable", "Unavailable");
  Open();
  auto ids = [](const std::vector<GameObject*>& cells) {
    std::vector<std::string> out;
    for (GameObject* c : cells) out.push_back(c->name());
    return out;
  };
  EXPECT_EQ(ids(Cells("diamonds")), (std::vector<std::string>{"diamonds.big", "diamonds.small", "diamonds.extra"}));
  EXPECT_EQ(ids(Cells("coins")), std::vector<std::string>{"coins.mid"});

  // `picture` is an index into hardPackImages and an empty `tag` stands for no tag. The third pack
  // sits at position 2 but expects picture 1, the last one there is.
  struct Case {
    const char* id;
    std::size_t picture;
    const char* tag;
  };
  const std::vector<SpritePtr>& hard = View()->hardPackImages;
  for (const Case& c : {Case{"diamonds.big", 0, "Best value"}, Case{"diamonds.small", 1, "Most popular"},
                        Case{"diamonds.extra", 1, ""}}) {
    auto* cell = Cell<CurrencyStoreCell>("diamonds", c.id);
    ASSERT_NE(cell, nullptr) << c.id;
    EXPECT_EQ(cell->image->sprite(), hard[c.picture]) << c.id << ": packs beyond the pictures reuse the last";
    EXPECT_EQ(cell->tagInner->gameObject()->activeSelf(), *c.tag != '\0') << c.id;
    if (*c.tag) {
      EXPECT_EQ(cell->tagOuter->text(), c.tag) << c.id;
    }
  }
  auto* coins = Cell<CurrencyStoreCell>("coins", "coins.mid");
  // This pack is the first of its group and still untagged, so the tag does not follow from the
  // position alone.
  EXPECT_FALSE(coins->tagOuter->gameObject()->activeSelf()) << "a pack of 50 has no tag";
  EXPECT_EQ(coins->icon->sprite(), coins->softIcon);
  EXPECT_EQ(Cell<CurrencyStoreCell>("diamonds", "diamonds.big")->priceText->text(), "€99.99");
  EXPECT_EQ(Cell<CurrencyStoreCell>("diamonds", "diamonds.big")->amountText->text(), "12,000");
  EXPECT_TRUE(Cell<CurrencyStoreCell>("diamonds", "diamonds.big")->purchaseButton->interactable());
  // A pack the platform store has no price for cannot be bought.
  EXPECT_EQ(Cell<CurrencyStoreCell>("diamonds", "diamonds.small")->priceText->text(), "Unavailable");
  EXPECT_FALSE(Cell<CurrencyStoreCell>("diamonds", "diamonds.small")->purchaseButton->interactable());
}

// Missile b is added before missile a and stays first, although the consumable list has them the
// other way round: the order kept is that of the purchasable items. Chests are added as gold 90,
// bronze 10, silver 40 and must come out by rising price.
TEST_F(StoreTest, ConsumablesKeepCatalogueOrderAndChestsComeByHardPrice) {
  PurchasableItems items;
  items.DirectPurchases.Add("consumable.missile.b", Pack("missile_b", 5, Price{50, 0, 0}));
  items.DirectPurchases.Add("lootbox.gold", Product{{}, Price{90, 0, 0}});
  items.DirectPurchases.Add("consumable.flare.a", Pack("flare_a", 10, Price{0, 100, 0}));
  items.DirectPurchases.Add("consumable.missile.a", Pack("missile_a", 5, Price{10, 0, 0}));
  // A consumable pack with an empty reward has nothing to show, so it gets a log line and no cell.
  // Chests with an empty reward are kept.
  items.DirectPurchases.Add("consumable.missile.none", Product{{}, Price{10, 0, 0}});
  items.DirectPurchases.Add("lootbox.bronze", Product{{}, Price{10, 0, 0}});
  items.DirectPurchases.Add("consumable.enhancement.shield", Pack("shield", 1, Price{5, 0, 0}));
  items.DirectPurchases.Add("lootbox.silver", Product{{}, Price{40, 0, 0}});
  SetItems(items);
  Open();
  auto ids = [this](const std::string& group) {
    std::vector<std::string> out;
    for (GameObject* c : Cells(group)) out.push_back(c->name());
    return out;
  };
  EXPECT_EQ(ids("missiles"), (std::vector<std::string>{"consumable.missile.b", "consumable.missile.a"}));
  EXPECT_TRUE(console->Contains("consumable.missile.none grants no consumable")) << "skipped, logged";
  EXPECT_EQ(ids("chests"), (std::vector<std::string>{"lootbox.bronze", "lootbox.silver", "lootbox.gold"}));
  EXPECT_EQ(ids("flare"), std::vector<std::string>{"consumable.flare.a"});
  EXPECT_EQ(ids("enhancements"), std::vector<std::string>{"consumable.enhancement.shield"});
  // Flares are set up without a background and missiles with one, so this image stays inactive.
  EXPECT_FALSE(Cell<ConsumableStoreCell>("flare", "consumable.flare.a")->background->gameObject()->activeSelf());
  auto* missile = Cell<ConsumableStoreCell>("missiles", "consumable.missile.a");
  EXPECT_TRUE(missile->background->gameObject()->activeSelf());
  EXPECT_EQ(missile->background->sprite(), consumableCatalogue.GetById("missile_a")->background);
  EXPECT_EQ(missile->amountText->text(), "x5");
}

// Two packs of different sizes grant the same consumable. The owned amount belongs to the
// consumable and not to the pack, so both cells must change after one purchase.
TEST_F(StoreTest, ABoughtPackUpdatesTheOwnedAmountOnEveryConsumableCell) {
  PurchasableItems items;
  items.DirectPurchases.Add("consumable.missile.a5", Pack("missile_a", 5, Price{10, 0, 0}));
  items.DirectPurchases.Add("consumable.missile.a20", Pack("missile_a", 20, Price{30, 0, 0}));
  items.DirectPurchases.Add("consumable.flare.a", Pack("flare_a", 10, Price{10, 0, 0}));
  SetItems(items);
  caches.Consumables->Update([](auto& v) { v.Inventory["missile_a"] = MetagameConsumable("missile_a", 2); });
  Open();
  auto* small = Cell<ConsumableStoreCell>("missiles", "consumable.missile.a5");
  EXPECT_EQ(small->ownedText->text(), "owned 2");

  ASSERT_TRUE(Tap(small));
  EXPECT_EQ(requestors.Purchase->calls, std::vector<std::string>{"DirectPurchase(consumable.missile.a5)"});
  EXPECT_TRUE(small->successFeedback->gameObject()->activeSelf());
  EXPECT_FALSE(View()->inputBlocker->activeSelf());
  // Stands for the server's grant: 2 owned plus the 5 bought make 7. The cells hear of it only
  // when Pump runs the posted notification. Flares have no inventory entry and read 0.
  caches.Consumables->Update([](auto& v) { v.Inventory["missile_a"] = MetagameConsumable("missile_a", 7); });
  Pump();
  EXPECT_EQ(small->ownedText->text(), "owned 7");
  EXPECT_EQ(Cell<ConsumableStoreCell>("missiles", "consumable.missile.a20")->ownedText->text(), "owned 7");
  EXPECT_EQ(Cell<ConsumableStoreCell>("flare", "consumable.flare.a")->ownedText->text(), "owned 0");
}

TEST_F(StoreTest, ARefusedPurchaseShowsTheErrorAndTheMessageOfItsCode) {
  localization->Set("notEnoughCurrency", "Not enough");
  localization->Set("purchaseFailed", "Failed");
  PurchasableItems items;
  items.DirectPurchases.Add("consumable.flare.a", Pack("flare_a", 10, Price{10, 0, 0}));
  SetItems(items);
  Open();
  auto* cell = Cell<ConsumableStoreCell>("flare", "consumable.flare.a");
  // The first code has a message of its own, while the second gets the general failure text. Both
  // must show the error overlay and release the input blocker.
  for (const auto& [code, message] : {std::pair{"CV-CURR-000", "Not enough"}, std::pair{"CV-PURC-404", "Failed"}}) {
    requestors.Purchase->Fail(code);
    // A new frame is needed because the store takes one purchase tap a frame.
    Frames(1);
    ASSERT_TRUE(Tap(cell));
    EXPECT_TRUE(cell->errorFeedback->gameObject()->activeSelf()) << code;
    EXPECT_FALSE(View()->inputBlocker->activeSelf()) << code;
    EXPECT_EQ(PopupMessage(), message) << code;
    store->DismissPresentedViewController();
    // Gives the dismissed popup time to leave the screen, so that it neither covers the next tap
    // nor supplies its message.
    Seconds(1);
  }
}

TEST_F(StoreTest, OnePurchaseTapAFrame) {
  PurchasableItems items;
  items.DirectPurchases.Add("consumable.flare.a", Pack("flare_a", 10, Price{10, 0, 0}));
  SetItems(items);
  Open();
  auto* cell = Cell<ConsumableStoreCell>("flare", "consumable.flare.a");
  // Calls the cell directly, without the button. PurchaseClick raises its event each time, so it
  // is the store's listener that drops the second call of the same frame.
  cell->PurchaseClick();
  cell->PurchaseClick();
  EXPECT_EQ(requestors.Purchase->calls.size(), 1u);
  Frames(1);
  cell->PurchaseClick();
  EXPECT_EQ(requestors.Purchase->calls.size(), 2u);
}

TEST_F(StoreTest, AChestTapOpensTheLootboxPopupFromTheFactory) {
  PurchasableItems items;
  items.DirectPurchases.Add("lootbox.gold", Product{{}, Price{40, 0, 0}});
  SetItems(items);
  Open();
  auto* chest = Cell<LootboxCell>("chests", "lootbox.gold");
  ASSERT_TRUE(Tap(chest));
  auto* popup = dynamic_cast<StandInViewController*>(store->PresentedViewController());
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->operation(), "CreateLootboxPopupViewController");
  // A frame passes first, so the limit of one tap a frame cannot be what stops the second popup.
  // The handler is called directly because the first popup is in front of the chest.
  Frames(1);
  store->HandleLootboxClick("lootbox.gold");
  EXPECT_EQ(store->PresentedViewController(), popup) << "a popup on screen takes no second";
}

// Opening the store asks for one product update and leaves the row empty. The first answer builds
// the six groups; the second must not add them or their cells again.
TEST_F(StoreTest, PresentedBeforeTheProductsLoadItIsBuiltOnceWhenTheyDo) {
  products.loaded = false;
  PurchasableItems items;
  items.DirectPurchases.Add("consumable.flare.a", Pack("flare_a", 10, Price{10, 0, 0}));
  SetItems(items);
  Open();
  EXPECT_EQ(products.updates, 1);
  EXPECT_TRUE(View()->groups.empty());
  EXPECT_TRUE(View()->loadingProductsLabel->gameObject()->activeSelf()) << "left as authored";
  products.Answer(true);
  EXPECT_FALSE(View()->loadingProductsLabel->gameObject()->activeSelf());
  EXPECT_EQ(View()->groups.size(), 6u);
  products.Answer(true);
  EXPECT_EQ(View()->groups.size(), 6u);
  EXPECT_EQ(Cells("flare").size(), 1u);
}

TEST_F(StoreTest, TheStoresOwnCurrencyButtonsOpenNothingAndDismissalLeavesNoSubscription) {
  Open();
  UiDriver::Click(std::string(kView) + "/TopBar/HardCurrencyButton");
  EXPECT_EQ(store->PresentedViewController(), nullptr);
  wireframe->DismissViewController();
  Frames(2);
  // The fixture's `store` still owns the controller at this point, so the zero counts show that
  // dismissal itself ends the subscriptions, without waiting for the destructor.
  EXPECT_EQ(products.OnProductsLoaded.Count(), 0u);
  EXPECT_EQ(caches.Store->ObserverCount(), 0u);
  EXPECT_EQ(caches.Consumables->ObserverCount(), 0u);
}

}  // namespace
}  // namespace cv
