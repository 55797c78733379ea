/*
 * Builds the world a lootbox screen test runs in and scripts the answers its screens receive.
 * SetUp fills catalogues and caches, creates one requestors object that serves both purchases and
 * lootbox calls, and injects everything into the view controller factory; PresentRoot then puts a
 * first screen on the wireframe. The requestors write to the same pending-deliveries cache that
 * StartDelivery writes to, and look boxes up in the cache HoldBoxes fills, so a box has to be held
 * before its unlock can find a duration.
 */
#include "hangar/lootbox/testing/lootbox_screen_fixture.h"

#include "app/time/app_date_time.h"
#include "app/ui/loading/loading_view.h"
#include "app/ui/popups/generic_popup.h"
#include "hangar/lootbox/lootbox_screens.h"
#include "hangar/scene/hangar_scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"

namespace cv {

const DateTime LootboxScreenTest::kNow = DateTime(2026, 12, 26, 12, 0, 0, 0, DateTimeKind::Utc);

// The success callback is left unnamed because it is not called: a test sees a successful unlock
// through the new delivery and the entry in `sent`. A refused call is logged in `refusals`
// instead.
void ScriptedLootboxRequestors::UnlockLootbox(const std::string& lootboxId, RequestorSuccess, RequestorFailure f) {
  if (!deliveries_->GetPendingDeliveriesOfType(ItemType::Lootbox).empty()) {
    refusals.push_back("UnlockLootbox(" + lootboxId + ")");
    if (f) f("CV-500", {});
    return;
  }
  const MetagameLootbox* box = lootboxes_->GetById(lootboxId);
  const LootboxQualityConfig* quality = box && lootboxData_ ? lootboxData_->GetQualityConfig(*box->Quality) : nullptr;
  // A box that is not held, or a quality without a config, gives 0 seconds, so ReadyAt equals
  // CreatedAt. A held Gold box gives 10800.
  const double seconds = quality ? static_cast<double>(quality->DeliveryDurationSeconds) : 0.0;
  deliveries_->Update([&](PendingDeliveriesValues& v) {
    MetagamePendingDelivery delivery;
    delivery.ItemType = ItemType::Lootbox;
    delivery.ItemId = lootboxId;
    delivery.CreatedAt = AppDateTime::UtcNow();
    delivery.ReadyAt = delivery.CreatedAt.AddSeconds(seconds);
    v.PendingDeliveries[lootboxId] = delivery;
  });
  sent.push_back("UnlockLootbox(" + lootboxId + ")");
}

void ScriptedLootboxRequestors::Succeed(const protos::Rewards& rewards) {
  if (held_.empty()) return;
  // The call leaves the queue before its callback runs. If that callback makes another request,
  // the new one is appended and waits for the next answer.
  Held call = std::move(held_.front());
  held_.erase(held_.begin());
  if (call.success) call.success(rewards);
}

// Takes from the same queue as Succeed: with calls A and B held, Succeed then Fail gives A its
// success and B its failure. With nothing held it does nothing.
void ScriptedLootboxRequestors::Fail(const std::string& code) {
  if (held_.empty()) return;
  Held call = std::move(held_.front());
  held_.erase(held_.begin());
  if (call.failure) call.failure(code, {});
}

void LootboxScreenTest::SetUp() {
  ScreenTest::SetUp();
  LocalizationService::Install(localization);
  localization->Set("chests", "Chests");
  localization->Set("coins", "Coins");
  localization->Set("diamonds", "Diamonds");
  localization->Set("notEnoughCurrency", "Not enough diamonds");
  localization->Set("purchaseFailed", "The purchase failed");
  mainThread = std::make_unique<ManualMainThread>();
  clock = std::make_unique<FixedTrustedClock>(kNow);
  HangarScene::Register();

  // The collection gets an entry for each listed quality, while durations are configured below for
  // Gold and Silver alone.
  for (const LootboxQuality* q : LootboxQuality::qualities()) {
    Lootbox entry;
    entry.qualityId = q->Id();
    entry.localizationKey = "lootbox" + q->Id();
    entry.model = HangarScene::BoxModelName(*q);
    lootboxes.lootboxes.push_back(entry);
  }
  lootboxes.Initialize();
  consumables.consumables = {{"heatseeker", ConsumableType::Missile, nullptr, nullptr, nullptr, {}},
                             {"overdrive", ConsumableType::Enhancement, nullptr, nullptr, nullptr, {}},
                             {"chaff", ConsumableType::Countermeasure, nullptr, nullptr, nullptr, {}}};
  consumables.Initialize();

  catalogues.Register(configs);
  LootboxQualityConfig gold;
  gold.DeliveryDurationSeconds = kUnlockSeconds;
  gold.Rewards = {3, 5000, 25000, 10, 40, 0.0, 0.5};
  catalogues.lootboxData.MutableConfig().Qualities.Add("Gold", gold);
  LootboxQualityConfig silver;
  silver.DeliveryDurationSeconds = 3600;
  catalogues.lootboxData.MutableConfig().Qualities.Add("Silver", silver);
  Product chest;
  chest.Price.Hard = 50;
  chest.Price.IncreasePerTier = 5;
  catalogues.purchasableData.MutableConfig().DirectPurchases.Add("lootbox.gold", chest);
  // At 0.01 a second, skipping the full 10800 s of a Gold chest comes to about 108 diamonds. That
  // lies above the confirmation minimum of 100, while the chest's base price of 50 lies below it,
  // and the player's 500 covers either.
  catalogues.skipDeliveryCostsData.MutableConfig() = {{0, 0.01f}};
  configs.constantsData.MutableConfig().MinHardValueToConfirmPurchase = 100;
  caches.Player->Update([](auto& v) {
    v.Tier = 2;
    v.HardCurrency = 500;
  });

  requestors =
      std::make_shared<ScriptedLootboxRequestors>(caches.PendingDeliveries, caches.Lootbox, &catalogues.lootboxData);
  // The makers and the templates must be registered before the factory is constructed, since its
  // arguments read both.
  RegisterLootboxScreens(makers);
  ViewControllerFactory::RegisterStandInTemplates();
  factory = std::make_unique<ViewControllerFactory>(
      ViewBundle::FromTemplates(ViewControllerFactory::TemplateNames()),
      FactoryCatalogues{.flags = &flags, .consumables = &consumables, .lootboxes = &lootboxes, .leagues = &leagues},
      Templates::Get<LoadingView>("LoadingView"), Templates::Get<GenericPopupView>("GenericPopupView"), nullptr,
      nullptr, makers);
  wireframe = std::make_unique<SceneWireframe>(*factory);
  MetagameRequestorCollection collection;
  // One object fills both slots, so `sent` keeps purchases and claims in a single order.
  collection.Purchase = requestors;
  collection.Lootbox = requestors;
  factory->Inject(nullptr, wireframe.get(), caches.Collection(), collection, &configs, chat);
}

// Released in reverse order of use: the wireframe was built on a reference to the factory, so it
// goes first. It is null if SetUp stopped early.
void LootboxScreenTest::TearDown() {
  root.reset();
  if (wireframe) wireframe->Destroy();
  wireframe.reset();
  factory.reset();
  requestors.reset();
  mainThread.reset();
  clock.reset();
  ScreenTest::TearDown();
}

void LootboxScreenTest::PresentRoot() {
  root = std::dynamic_pointer_cast<ViewController>(factory->CreateBattleViewController());
  // A failed ASSERT ends this helper, not the calling test.
  ASSERT_NE(root, nullptr);
  wireframe->PresentViewController(root);
  Frames(1);
}

void LootboxScreenTest::HoldBoxes(std::initializer_list<const LootboxQuality*> qualities) {
  caches.Lootbox->Update([&](LootboxValues& v) {
    v.lootboxes.clear();
    // The id is taken from the size before the push, so numbering restarts at "box0" on each call.
    for (const LootboxQuality* q : qualities) v.lootboxes.push_back({"box" + std::to_string(v.lootboxes.size()), q});
  });
}

// Writes straight to the cache, without the refusal that UnlockLootbox applies. With 3600 seconds
// the box is ready at 13:00 UTC.
void LootboxScreenTest::StartDelivery(const std::string& boxId, double seconds) {
  caches.PendingDeliveries->Update([&](PendingDeliveriesValues& v) {
    MetagamePendingDelivery delivery;
    delivery.ItemType = ItemType::Lootbox;
    delivery.ItemId = boxId;
    delivery.CreatedAt = kNow;
    delivery.ReadyAt = kNow.AddSeconds(seconds);
    delivery.IsClaimable = seconds <= 0;
    v.PendingDeliveries[boxId] = delivery;
  });
}

// A missing node counts as not shown, as does one under an inactive parent.
bool LootboxScreenTest::Shown(const std::string& path) const {
  GameObject* node = UiDriver::Find(path);
  return node && node->activeInHierarchy();
}

std::string LootboxScreenTest::TextAt(const std::string& path) const {
  GameObject* node = UiDriver::Find(path);
  Text* text = node ? node->GetComponent<Text>() : nullptr;
  // The marker carries the path, so a failed comparison names the node that was not found.
  return text ? text->text() : std::string("(no text at " + path + ")");
}

}  // namespace cv
