// The item card and the attribute panel on their own, and the aircraft
// store presented through the factory and the wireframe over in-memory
// caches and recording requestors: store order, locks and badges, the
// buttons of the aircraft in focus, buying and equipping.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/factory/view_controller_factory.h"
#include "app/model/in_memory_caches.h"
#include "app/model/in_memory_chat_client.h"
#include "app/model/metagame_config_collection.h"
#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/manual_main_thread.h"
#include "app/testing/recording_requestors.h"
#include "app/testing/screen_test_fixture.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"
#include "app/ui/loading/loading_view.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "combat/visuals/aircraft_customization.h"
#include "combat/visuals/gameplay_aircraft_visuals.h"
#include "hangar/menu/hangar_jet.h"
#include "menus/aircraft/aircraft_screens.h"
#include "menus/aircraft/aircraft_store_view_controller.h"
#include "metagame/data/jet_store_order_data.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"

namespace cv {
namespace {

// Derives the name, the model id and the durability from the id and the tier, so a test can
// predict them: "hawk" in tier 2 becomes "Name hawk", "hawk-model" and 20. Without a price the
// default PurchaseInfo stands.
Aircraft MakeAircraft(const std::string& id, int tier, PurchaseInfo price = {}) {
  Aircraft aircraft;
  aircraft.Id = id;
  aircraft.Name = "Name " + id;
  aircraft.Tier = tier;
  aircraft.PrefabIdentifier = id + "-model";
  aircraft.PurchaseInfo = price;
  aircraft.BaseAttributes.Durability = 10.0f * static_cast<float>(tier);
  return aircraft;
}

// A price in hard currency alone; the soft amount keeps its default.
PurchaseInfo Hard(std::int64_t amount) {
  PurchaseInfo p;
  p.Hard = amount;
  return p;
}

// Reduces aircraft to their ids, so an order can be compared, and printed on failure, as plain
// strings.
std::vector<std::string> Ids(const std::vector<Aircraft>& aircraft) {
  std::vector<std::string> ids;
  for (const Aircraft& a : aircraft) ids.push_back(a.Id);
  return ids;
}

// Cards and rows

class ItemCardTest : public ScreenTest {
 protected:
  // The panel and the card are attached to this root, which needs a RectTransform of its own as
  // their parent.
  void SetUp() override {
    ScreenTest::SetUp();
    root = GameObject::Create("Root");
    root->AddComponent<RectTransform>();
  }
  // A bar shows its fraction as the horizontal scale of its image, so 0.5 is a half-filled bar.
  float ScaleX(const Ref<Image>& bar) const { return bar->transform()->localScale().x; }
  GameObject* root = nullptr;
};

// Sends one row through value, maximum and modifier combinations, then checks colours, value label
// and the place of the marker.
TEST_F(ItemCardTest, RowsTurnValuesIntoBarFractionsAndPreviewTheirChange) {
  AircraftAttributesPanel* panel = AircraftAttributesPanel::AddPanel("Panel", root->transform(), {0.0f, 0.0f});
  AircraftAttributeItem* row = panel->durabilityAttributeItem;
  // The first line holds the inputs and the rest the expected row; an empty label means that the
  // modifier label is hidden.
  struct Case {
    float value, max, modifier, aircraftMax;
    float main, preview;
    bool previewShown;
    const char* label;
    bool marker;
  };
  // Without a modifier both bars show value / max, 10 / 20 = 0.5, held between 0 and 1: 30 of 20
  // gives 1 and -5 gives 0. A maximum of 0 gives empty bars and no marker. A loss of 2 shortens
  // the main bar to 8 / 20 = 0.4 and leaves the preview at the old 0.5; a gain of 1.5 keeps the
  // main bar at 0.5 and stretches the preview to 11.5 / 20 = 0.575. An aircraft maximum of 0 hides
  // the marker as well.
  for (const Case& c : {Case{10, 20, 0, 15, 0.5f, 0.5f, false, "", true},
                        Case{30, 20, 0, 15, 1.0f, 1.0f, false, "", true},
                        Case{-5, 20, 0, 15, 0.0f, 0.0f, false, "", true},
                        Case{10, 0, 0, 15, 0.0f, 0.0f, false, "", false},
                        Case{10, 20, -2, 20, 0.4f, 0.5f, true, "- 2", true},
                        Case{10, 20, 1.5f, 0, 0.5f, 0.575f, true, "+ 1.5", false}}) {
    panel->SetupDurabilityAttribute(c.value, 0.0f, c.max, c.modifier, c.aircraftMax);
    // Gives the bars time to reach their lengths before the scales are read.
    Seconds(0.6);
    const std::string at = std::to_string(c.value) + " of " + std::to_string(c.max) + " " + std::to_string(c.modifier);
    EXPECT_FLOAT_EQ(ScaleX(row->attributeFillImage), c.main) << at;
    EXPECT_EQ(row->attributeFillUpgradeImage->gameObject()->activeSelf(), c.previewShown) << at;
    // The preview's length matters only while it is visible, so hidden previews are not measured.
    if (c.previewShown) {
      EXPECT_FLOAT_EQ(ScaleX(row->attributeFillUpgradeImage), c.preview) << at;
    }
    EXPECT_EQ(row->attributeUpgradeModifierValueLabel->gameObject()->activeSelf(), *c.label != '\0') << at;
    if (*c.label) {
      EXPECT_EQ(row->attributeUpgradeModifierValueLabel->text(), c.label) << at;
    }
    EXPECT_EQ(row->attributeMaxValueIndicator->gameObject()->activeSelf(), c.marker) << at;
  }
  // The row still holds the last case, a gain of 1.5, hence the positive colour; the next call
  // turns it into a loss.
  EXPECT_EQ(row->attributeFillUpgradeImage->color(), row->positiveColor);
  panel->SetupDurabilityAttribute(10, 0, 20, -2, 20);
  EXPECT_EQ(row->attributeFillUpgradeImage->color(), row->negativeColor);
  EXPECT_EQ(row->attributeValueLabel->text(), "10");
  // The aircraft's maximum equals the overall maximum, 20 of 20, so the marker stands at the full
  // width of the row.
  EXPECT_FLOAT_EQ(row->attributeMaxValueIndicator->localPosition().x, row->rectTransform->sizeDelta().x);
}

// Takes one card through four states in a row, so each step also proves that the look of the step
// before is undone or kept as intended.
TEST_F(ItemCardTest, ALockedCardIsFadedGreyAndLockedAndAPaintJobRefreshHidesOnlyTheLock) {
  AircraftItem* card = AircraftItem::AddCard("Card", root->transform(), {0.0f, 0.0f}, {200.0f, 180.0f});
  // The four flags are locked, in focus, owned and badge, in the order BuildCards passes them;
  // here only the lock is set.
  card->Setup("hawk", "Hawk", 9999, 2, Sprite::Create("hawk"), true, false, false, false);
  EXPECT_FLOAT_EQ(card->canvasGroup->alpha(), 0.3f);
  EXPECT_EQ(card->aircraftImage->material(), card->GrayscaleMaterial);
  EXPECT_TRUE(card->lockedPanel->activeSelf());
  // The power is hidden by the lock although a value was given.
  EXPECT_FALSE(card->powerLabel->gameObject()->activeSelf());
  EXPECT_FALSE(card->statusBackgroundImage->gameObject()->activeSelf());

  card->RefreshPaintJobItem(true, false, false, false, false);
  // Fade and grey material survive the refresh; only the lock panel goes.
  EXPECT_FLOAT_EQ(card->canvasGroup->alpha(), 0.3f);
  EXPECT_EQ(card->aircraftImage->material(), card->GrayscaleMaterial);
  EXPECT_FALSE(card->lockedPanel->activeSelf());

  // Unlocked, in focus, owned and with a badge: full opacity and the normal material have to come
  // back.
  card->SetupWithFlags(false, true, true, true);
  EXPECT_FLOAT_EQ(card->canvasGroup->alpha(), 1.0f);
  EXPECT_NE(card->aircraftImage->material(), card->GrayscaleMaterial);
  EXPECT_EQ(card->statusBackgroundImage->sprite(), card->selectedBgSprite);
  EXPECT_TRUE(card->badgeObject->activeSelf());

  // The same card now serves as a customisation item, with a null picture and ownership as the one
  // flag set.
  card->SetupCustomizationItem("tiger", "Tiger", false, false, false, true, nullptr);
  EXPECT_FALSE(card->aircraftImage->gameObject()->activeSelf()) << "no picture given";
  EXPECT_FALSE(card->statusBackgroundImage->gameObject()->activeSelf()) << "owned alone marks no customisation";
  // Without its status art the card's words still stand on a face of their own.
  Transform* face = card->transform()->Find("Face");
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(face->gameObject()->activeInHierarchy());
  EXPECT_NE(face->GetComponent<Image>()->sprite(), nullptr);
  // The face has to come before the label among the siblings, so that it lies behind the words.
  EXPECT_LT(face->GetSiblingIndex(), card->nameLabel->transform()->GetSiblingIndex());
  // The tap must report the id of the latest setup, "tiger", and not the "hawk" the card began
  // with.
  std::string tapped;
  card->ItemSelected.Add([&](const std::string& id) { tapped = id; });
  card->button->onClick.Invoke();
  EXPECT_EQ(tapped, "tiger");
}

// The aircraft store

class AircraftStoreTest : public ScreenTest {
 protected:
  // Builds the whole chain a real store needs, from texts, ranks and models to factory and
  // wireframe. The aircraft are left to each test, which calls Catalogue and Own before Open.
  void SetUp() override {
    ScreenTest::SetUp();
    // Installed first, so that the texts are there for whatever is built afterwards.
    LocalizationService::Install(localization);
    localization->Set("unlocksAtRankBreakLine", "unlocks at {0} {1}");
    localization->Set("purchaseFailed", "Failed");
    // Cache updates wait on this thread until RunPending, so a test decides when observers hear of
    // them.
    mainThread = std::make_unique<ManualMainThread>();
    clock = std::make_unique<FixedTrustedClock>(DateTime(2026, 12, 26, 12, 0, 0, 0, DateTimeKind::Utc));
    // Two ranks with different reach: the cadet opens tiers up to 2, the major opens tier 3. A
    // tier 3 aircraft is therefore locked for the cadet, and its label names the major.
    Rank cadet;
    cadet.Id = "cadet";
    cadet.Abbreviation = "cdt";
    cadet.TierUnlock = 2;
    Rank major;
    major.Id = "major";
    major.Abbreviation = "maj";
    major.XpNeeded = 1000;
    major.TierUnlock = 3;
    configs.rankData.Load({cadet, major});
    // The order list is not filled here, so the presented store sorts by tier and then by
    // catalogue order.
    configs.jetStoreOrderData.Set(&order);

    models.fallbackData = {"fallback", "", "JetModel"};
    // The template behind the model name used by the fallback and by each aircraft of Catalogue.
    Templates::Register("JetModel", [](GameObject& root) { root.AddComponent<AircraftCustomization>(); });
    GameObject* pivot = GameObject::Create("AircraftPivot");
    // The controller's Jet() finds this component, so the tests need no hangar pivot of a
    // controller.
    jet = pivot->AddComponent<HangarJet>();
    jet->aircraftModels = &models;
    // The rank opens tier 2 while the player's own tier is 1; that gap is what makes a tier 2
    // aircraft eligible for the badge. The rank pointer leads into rankData, so the ranks have to
    // be loaded before this and not again later.
    caches.Player->Update([this](auto& v) {
      v.Rank = &configs.rankData.Ranks()[0];
      v.Tier = 1;
      v.HardCurrency = 1000;
    });

    // Both registrations precede the factory: it receives the filled makers, and its bundle is
    // built from the registered templates.
    RegisterAircraftScreens(makers);
    ViewControllerFactory::RegisterStandInTemplates();
    // The catalogues name no decals and no paint jobs, so the store runs here with both of those
    // null.
    factory = std::make_unique<ViewControllerFactory>(
        ViewBundle::FromTemplates(ViewControllerFactory::TemplateNames()),
        FactoryCatalogues{.flags = &flags, .aircraft = &models, .leagues = &leagues},
        Templates::Get<LoadingView>("LoadingView"), Templates::Get<GenericPopupView>("GenericPopupView"), nullptr,
        nullptr, makers);
    // Wireframe and factory need each other, so the wireframe takes the finished factory and
    // reaches it in turn through Inject.
    wireframe = std::make_unique<SceneWireframe>(*factory);
    factory->Inject(nullptr, wireframe.get(), caches.Collection(), requestors.Collection(), &configs, chat);
  }
  // Released from the user to the used: the screen before the wireframe, and the wireframe before
  // the factory it refers to.
  void TearDown() override {
    screen.reset();
    wireframe.reset();
    factory.reset();
    clock.reset();
    mainThread.reset();
    LocalizationService::Install(nullptr);
    ScreenTest::TearDown();
  }
  // Has to run before Open, because the controller copies and sorts the catalogue in its
  // constructor. Each aircraft gets a model entry with a picture named after its id; Initialize
  // follows once the list is complete.
  void Catalogue(const std::vector<Aircraft>& aircraft) {
    for (const Aircraft& a : aircraft) {
      configs.aircraftData.Add(a);
      models.aircraftPrefabs.push_back({a.PrefabIdentifier, "", "JetModel", Sprite::Create(a.Id)});
    }
    models.Initialize();
  }
  // Replaces the whole list of owned aircraft, then runs the pending work so that observers are
  // told. The selected id is marked only if it is also among the ids.
  void Own(std::vector<std::string> ids, const std::string& selected) {
    caches.Aircrafts->Update([&](auto& v) {
      v.Owned.clear();
      for (const std::string& id : ids) v.Owned.push_back({"own-" + id, id, id == selected, {}, 0, 0});
    });
    mainThread->RunPending();
  }
  // Creates the screen through the factory's maker and presents it through the wireframe, then
  // waits for the presentation to finish.
  void Open() {
    screen = std::dynamic_pointer_cast<AircraftStoreViewController>(factory->CreateAircraftStoreViewController());
    ASSERT_NE(screen, nullptr);
    wireframe->PresentViewController(screen);
    Seconds(0.6);
  }
  // Delivers pending notifications first, then gives the view one frame to show them.
  void Pump() {
    mainThread->RunPending();
    Frames(1);
  }
  AircraftStoreView* View() const { return screen->TView(); }
  bool Shown(const Ref<Button>& button) const { return button->gameObject()->activeSelf(); }
  // Finds a card by the id it was set up with, null if there is none. The pointer itself lets a
  // test see whether a card was kept or rebuilt.
  AircraftItem* Card(const std::string& id) const {
    for (const auto& card : screen->Cards())
      if (card && card->itemId == id) return card.Get();
    return nullptr;
  }
  // Gives a name only if exactly one model hangs under the jet, so a model left over from an
  // earlier change shows up as an empty string.
  std::string ShownModel() const {
    return jet->transform()->childCount() == 1 ? jet->transform()->GetChild(0)->gameObject()->name() : "";
  }
  // Focuses the card and lets the strip settle on it.
  void Focus(const std::string& id) {
    screen->HandleItemClicked(id);
    // The click only starts the move; the buttons are right once the strip has reported the
    // selection.
    Seconds(2);
  }

  std::shared_ptr<TableLocalization> localization = std::make_shared<TableLocalization>();
  std::unique_ptr<ManualMainThread> mainThread;
  std::unique_ptr<FixedTrustedClock> clock;
  MetagameConfigCollection configs;
  JetStoreOrderData order;
  AircraftPrefabsCollection models;
  HangarJet* jet = nullptr;
  FlagCollection flags;
  LeagueCollection leagues;
  InMemoryCacheCollection caches;
  RecordingRequestorCollection requestors;
  std::shared_ptr<InMemoryChatClient> chat = std::make_shared<InMemoryChatClient>();
  ScreenMakers makers;
  std::unique_ptr<ViewControllerFactory> factory;
  std::unique_ptr<SceneWireframe> wireframe;
  std::shared_ptr<AircraftStoreViewController> screen;
};

TEST_F(AircraftStoreTest, StoreOrderGroupsByTierThenFollowsTheOrderList) {
  // With the first list the keys are z1 0 + 100 = 100, a1 101, x2 and y2 199, c2 202 and b2 203,
  // which is the expected order.
  const std::vector<Aircraft> catalogue{MakeAircraft("c2", 2), MakeAircraft("a1", 1), MakeAircraft("x2", 2),
                                        MakeAircraft("b2", 2), MakeAircraft("y2", 2), MakeAircraft("z1", 1)};
  // b2 at position 3 sorts by 203; x2 and y2 are missing (199) and keep catalogue order.
  EXPECT_EQ(Ids(AircraftStoreViewController::StoreOrder(catalogue, {"z1", "a1", "c2", "b2"})),
            (std::vector<std::string>{"z1", "a1", "x2", "y2", "c2", "b2"}));

  // More than 100 entries let a late position cross into the next tier.
  std::vector<std::string> longList(150, "filler");
  longList[5] = "a1";    // key 105
  longList[120] = "z1";  // key 220: behind the tier-2 aircraft missing from the list
  // Each filler gets its index, so the list holds distinct ids that match no aircraft. The four
  // tier 2 aircraft are all unlisted and share key 199, between a1 and z1.
  for (std::size_t i = 0; i < longList.size(); ++i)
    if (longList[i] == "filler") longList[i] += std::to_string(i);
  EXPECT_EQ(Ids(AircraftStoreViewController::StoreOrder(catalogue, longList)),
            (std::vector<std::string>{"a1", "c2", "x2", "b2", "y2", "z1"}));
}

// Hawk is the second tier 1 aircraft in the catalogue, so the focus starts at index 1 and not at
// the first card.
TEST_F(AircraftStoreTest, TheEquippedAircraftHasTheFocusAndTheHangarShowsIt) {
  Catalogue({MakeAircraft("sparrow", 1), MakeAircraft("hawk", 1), MakeAircraft("falcon", 2)});
  Own({"sparrow", "hawk"}, "hawk");
  Open();
  EXPECT_EQ(screen->CurrentAircraftIndex(), 1);
  // A copy made from a template carries the template's name with "(Clone)" added.
  EXPECT_EQ(ShownModel(), "JetModel(Clone)");
  EXPECT_TRUE(Card("hawk")->statusBackgroundImage->gameObject()->activeSelf());
  EXPECT_EQ(Card("hawk")->statusBackgroundImage->sprite(), Card("hawk")->selectedBgSprite);
  // Falcon is neither owned nor in focus, yet its card has the picture of its own model.
  EXPECT_EQ(Card("falcon")->aircraftImage->sprite(), models.GetAircraftTypeById("falcon-model").renderImage);
  EXPECT_TRUE(Shown(View()->selectedAircraftButton));
  EXPECT_FALSE(Shown(View()->selectAircraftButton));
  EXPECT_FALSE(Shown(View()->purchaseAircraftButton));
  EXPECT_EQ(View()->statsPanel->aircraftTitle->text(), "Name hawk");
}

// The player's equipped aircraft exists in the cache alone; the store has to open on index 0 and
// log the id.
TEST_F(AircraftStoreTest, AnEquippedAircraftMissingFromTheCatalogueFocusesTheFirstCard) {
  Catalogue({MakeAircraft("sparrow", 1), MakeAircraft("hawk", 1)});
  Own({"ghost"}, "ghost");
  Open();
  EXPECT_EQ(screen->CurrentAircraftIndex(), 0);
  EXPECT_TRUE(console->Contains("The equipped aircraft ghost is not in the catalogue"));
}

// The price of 10 is well within the 1000 hard, so the tier is the one thing that keeps falcon
// from being bought.
TEST_F(AircraftStoreTest, AnAircraftAboveTheRanksTierIsLockedAndCannotBeBought) {
  Catalogue({MakeAircraft("sparrow", 1), MakeAircraft("falcon", 3, Hard(10))});
  Own({"sparrow"}, "sparrow");
  Open();
  AircraftItem* falcon = Card("falcon");
  EXPECT_TRUE(falcon->lockedPanel->activeSelf());
  EXPECT_EQ(falcon->aircraftImage->material(), falcon->GrayscaleMaterial);
  // Affordable and above the player's tier, yet without a badge, because the lock rules it out.
  EXPECT_FALSE(falcon->badgeObject->activeSelf());
  Focus("falcon");
  EXPECT_EQ(screen->CurrentAircraftIndex(), 1);
  EXPECT_TRUE(Shown(View()->lockedAircraftButton));
  EXPECT_FALSE(Shown(View()->purchaseAircraftButton));
  EXPECT_FALSE(Shown(View()->selectAircraftButton));
  // The major is the second rank loaded and the one that unlocks tier 3, so the label carries that
  // rank's icon and name.
  EXPECT_EQ(View()->lockedAircraftLabel->text(),
            "UNLOCKS AT " + TextUtils::GetIconMesh("maj", false) + " " +
                ApplyLocalizationPreprocess(configs.rankData.Ranks()[1].AbbreviationDisplayNoGrade(),
                                            LocalizationPreprocess::AllUpperCase))
      << "the words in upper case, the icon's markup as it is";
}

// Each unowned aircraft differs in one point: hawk is tier 2 at 500 of the 1000 hard, eagle is the
// same tier at 5000, and wren is cheap but of tier 1, the player's own.
TEST_F(AircraftStoreTest, AnAffordableAircraftAboveThePlayersTierWithinTheRanksCarriesTheBadge) {
  Catalogue({MakeAircraft("sparrow", 1), MakeAircraft("hawk", 2, Hard(500)), MakeAircraft("eagle", 2, Hard(5000)),
             MakeAircraft("wren", 1, Hard(10))});
  Own({"sparrow"}, "sparrow");
  Open();
  EXPECT_TRUE(Card("hawk")->badgeObject->activeSelf());
  EXPECT_FALSE(Card("eagle")->badgeObject->activeSelf()) << "not affordable";
  EXPECT_FALSE(Card("wren")->badgeObject->activeSelf()) << "not above the player's tier";
  EXPECT_FALSE(Card("hawk")->lockedPanel->activeSelf());
  Focus("hawk");
  EXPECT_TRUE(Shown(View()->purchaseAircraftButton));
  EXPECT_TRUE(Shown(View()->selectAircraftButton)) << "neither owned nor locked shows both";
}

// The click only reaches the recording requestor; the buttons may change no earlier than the cache
// does.
TEST_F(AircraftStoreTest, EquippingSwitchesTheButtonsOnTheCacheNotificationWithoutNewCards) {
  Catalogue({MakeAircraft("sparrow", 1), MakeAircraft("hawk", 1)});
  Own({"sparrow", "hawk"}, "sparrow");
  Open();
  Focus("hawk");
  AircraftItem* cardBefore = Card("hawk");
  EXPECT_TRUE(Shown(View()->selectAircraftButton));
  ASSERT_TRUE(UiDriver::Click("AircraftStoreView(Clone)/EquipButton"));
  EXPECT_EQ(requestors.Aircraft->calls, std::vector<std::string>{"SelectAircraft(hawk)"});
  EXPECT_TRUE(Shown(View()->selectAircraftButton)) << "until the cache says so";
  // Plays the part of the answer to the request by changing the selected aircraft in the cache.
  Own({"sparrow", "hawk"}, "hawk");
  Pump();
  EXPECT_FALSE(Shown(View()->selectAircraftButton));
  EXPECT_TRUE(Shown(View()->selectedAircraftButton));
  // The same pointer and the same count show that the update did not rebuild the strip.
  EXPECT_EQ(Card("hawk"), cardBefore);
  EXPECT_EQ(screen->Cards().size(), 2u);
}

TEST_F(AircraftStoreTest, TheAmountChargedIsShownCheckedAndConfirmed) {
  // Priced in both currencies, with 400 soft and no hard in the balance: the soft 300 has to be
  // the amount used throughout, since a check of the 900 hard would fail.
  PurchaseInfo both;
  both.Soft = 300;
  both.Hard = 900;
  Catalogue({MakeAircraft("sparrow", 1), MakeAircraft("hawk", 2, both)});
  Own({"sparrow"}, "sparrow");
  caches.Player->Update([](auto& v) {
    v.HardCurrency = 0;
    v.SoftCurrency = 400;
  });
  ConstantsConfig constants;
  // 300 is above this limit, so the purchase has to stop at a confirmation.
  constants.MinSoftValueToConfirmPurchase = 100;
  configs.constantsData.Load(constants);
  Open();
  Focus("hawk");
  EXPECT_EQ(View()->purchaseAircraftValueLabel->text(), TextUtils::GetCurrencyIcon("soft") + " 300");
  ASSERT_TRUE(UiDriver::Click("AircraftStoreView(Clone)/PurchaseButton"));
  ASSERT_NE(screen->PresentedViewController(), nullptr) << "300 soft is above the threshold: confirmed first";
  EXPECT_TRUE(requestors.Purchase->calls.empty());
  // The strip moves on before the confirmation: the aircraft confirmed is bought.
  screen->HandleItemSelected(0);
  // Lets the popup finish appearing before its button is clicked.
  Seconds(0.6);
  ASSERT_TRUE(UiDriver::Click("AircraftStoreView(Clone)/GenericPopupView(Clone)/Panel/TwoButtons/RightButton"));
  EXPECT_EQ(requestors.Purchase->calls, std::vector<std::string>{"PurchaseAircraft(hawk)"});
}

TEST_F(AircraftStoreTest, AnOwnedAircraftBuysNothingAndAShortBalanceOpensTheMissingAmount) {
  // Both cost 5000 against a balance of 1000, so ownership is what tells the two outcomes apart.
  Catalogue({MakeAircraft("sparrow", 1, Hard(5000)), MakeAircraft("hawk", 2, Hard(5000))});
  Own({"sparrow"}, "sparrow");
  Open();
  screen->HandlePurchaseAircraftClick();
  EXPECT_EQ(screen->PresentedViewController(), nullptr) << "owned, even unaffordable";
  EXPECT_TRUE(requestors.Purchase->calls.empty());
  Focus("hawk");
  // Called directly to test the handler itself: the short balance opens a popup and sends no
  // request.
  screen->HandlePurchaseAircraftClick();
  ASSERT_NE(screen->PresentedViewController(), nullptr);
  EXPECT_TRUE(requestors.Purchase->calls.empty());
}

TEST_F(AircraftStoreTest, ARefusedPurchaseShowsPurchaseFailed) {
  Catalogue({MakeAircraft("sparrow", 1), MakeAircraft("hawk", 2, Hard(50))});
  Own({"sparrow"}, "sparrow");
  ConstantsConfig constants;
  // A limit above the price of 50 skips the confirmation, so the popup found later can only be the
  // one for the refusal.
  constants.MinHardValueToConfirmPurchase = 100;
  configs.constantsData.Load(constants);
  Open();
  Focus("hawk");
  // Set before the click, as the request goes out during the click itself.
  requestors.Purchase->Fail("CV-AIR-9");
  ASSERT_TRUE(UiDriver::Click("AircraftStoreView(Clone)/PurchaseButton"));
  EXPECT_EQ(requestors.Purchase->calls, std::vector<std::string>{"PurchaseAircraft(hawk)"})
      << "50 is below the threshold: bought without a confirmation";
  // The failure popup comes from a routine on the view, which needs frames to run before the
  // message can be found.
  Seconds(0.6);
  GameObject* message = UiDriver::Find("AircraftStoreView(Clone)/GenericPopupView(Clone)/Panel/Message");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->GetComponent<Text>()->text(), "Failed");
}

}  // namespace
}  // namespace cv
