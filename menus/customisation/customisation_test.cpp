// The customisation screen on a client connected to the test backend on
// loopback, over the real purchase, decal and paint-job requestors, the
// player-model caches, the hangar scene's cameras and the hangar aircraft,
// driven through the event system: the decal preview, bonus labels, the
// paint-job order and ownership per aircraft, the action button's states,
// the slot limit, buying at the player's tier and a refused purchase.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/factory/view_controller_factory.h"
#include "shell/text/format_utils.h"
#include "shell/text/text_utils.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/templates/framework_templates.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "combat/visuals/aircraft_customization.h"
#include "combat/visuals/gameplay_aircraft_visuals.h"
#include "hangar/menu/hangar_jet.h"
#include "hangar/scene/hangar_controller.h"
#include "hangar/scene/hangar_scene.h"
#include "menus/customisation/customisation_screens.h"
#include "menus/customisation/customization_view_controller.h"
#include "metagame/requestors/metagame_decal_requestor.h"
#include "metagame/requestors/metagame_paint_job_requestor.h"
#include "metagame/requestors/metagame_purchase_requestor.h"
#include "metagame/testing/screen_backend_fixture.h"
#include "platform/draw/drawer.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/render/screen.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/ui/canvas.h"
#include "platform/testing/ui_driver.h"
#include "select_decal.pb.h"

namespace cv {
namespace {

using testing::BackendReply;

// Backend routes, used both to install a reply and to look up the requests that arrived on it.
constexpr const char* kBuyDecal = "metagame.purchaseHandler.purchaseDecal";
constexpr const char* kBuyPaintJob = "metagame.purchaseHandler.purchasePaintJob";
constexpr const char* kSelectDecal = "metagame.decalHandler.selectDecal";
constexpr const char* kDeselectDecal = "metagame.decalHandler.deselectDecal";
// Root of the UI paths used below. Popups are looked up beneath it too, because they appear as
// children of the screen.
constexpr const char* kView = "CustomizationView(Clone)";

// The price is 40 hard currency plus 10 for each tier above the first, so a player at tier 3 pays
// 60. The bonus defaults to no increase at all.
DecalConfig MakeDecal(const std::string& id, const std::string& rarity, UpgradeIncrement bonus = {}) {
  DecalConfig decal;
  decal.Id = id;
  decal.Rarity = rarity;
  decal.EffectTime = 3600;
  decal.AttributesIncrement = bonus;
  decal.PurchaseInfo.Hard = 40;
  decal.PurchaseInfo.IncreasePerTier = 10;
  return decal;
}

// The tier decides where the pattern stands in the list. The price is a flat 100 soft currency,
// with no increase per tier set.
PaintJobConfig MakePattern(const std::string& id, int tier) {
  PaintJobConfig pattern;
  pattern.Id = id;
  pattern.TierToUnlock = tier;
  pattern.PurchaseInfo.Soft = 100;
  return pattern;
}

// Each test starts with the hawk selected, no decals or paint jobs owned and the screen not yet
// open. A test first fills the caches with OwnDecal or OwnPaintJob, then calls Open, then taps
// through UiDriver and checks the view, the caches and the requests that reached the server.
class CustomisationTest : public testing::ScreenBackendFixture {
 protected:
  void SetUp() override {
    ScreenBackendFixture::SetUp();
    // The tests compare labels and popup texts with these strings, so a change here must be
    // repeated there.
    localization->Set("aircraftAttributeFirepower", "Firepower");
    localization->Set("purchaseFailed", "Purchase failed");
    localization->Set("customizationNoSelectionSlotsAvailable", "No free slot");
    localization->Set("customizationSelectionFailed", "Not selected");
    Screen::SetResolution(1280, 720);
    SceneManager::RegisterScene("ScreensScene", [](Scene&) {});
    Framework::SetRootScene(SceneManager::LoadScene("ScreensScene"));
    HangarScene::Register();
    // Loaded additively so that the screens' scene, just made the root, stays loaded beside the
    // hangar.
    SceneManager::LoadScene(HangarScene::SceneName, LoadSceneMode::Additive);
    RegisterFrameworkViewTemplates();
    UiDriver::Events();

    // The hawk is the aircraft being customised. The eagle exists so that items can belong to
    // another one.
    for (const char* id : {"hawk", "eagle"}) {
      Aircraft aircraft;
      aircraft.Id = id;
      aircraft.Name = id;
      aircraft.Tier = 1;
      aircraft.PrefabIdentifier = std::string(id) + "-model";
      config.aircraftData.Add(aircraft);
    }
    Templates::Register("HawkModel", [](GameObject& root) { root.AddComponent<AircraftCustomization>(); });
    // Only the fallback model is filled in here, and it names the template registered just above.
    models.fallbackData = {"fallback", "", "HawkModel", nullptr};
    models.Initialize();
    jet = GameObject::Create("ShownAircraft")->AddComponent<HangarJet>();
    jet->aircraftModels = &models;
    jet->ChangeJet("hawk-model", {}, nullptr);

    // Two slots by default. Tests that need another limit change it through Reset before opening
    // the screen.
    config.decalData.MutableConfig().MaxEquipped = 2;
    // The skull has two positive increases, which lets the label test show that the first one is
    // named. Each decal gets a sprite under its own id, so a preview or slot can be traced back to
    // it.
    for (const DecalConfig& d : {MakeDecal("skull", "common", {0.0f, 0.05f, 0.1f, 0.0f}), MakeDecal("star", "rare"),
                                 MakeDecal("moon", "common"), MakeDecal("comet", "epic")}) {
      config.decalData.Add(d);
      decalArt.decals.push_back({d.Id, Sprite::Create(d.Id)});
    }
    decalArt.Initialize();
    config.paintJobData.AddPattern(MakePattern("tiger", 3));
    config.paintJobData.AddPattern(MakePattern("zebra", 1));
    SkinConfig skin;
    skin.Id = "hawkskin";
    skin.TierToUnlock = 1;
    skin.Aircraft = "hawk";
    config.paintJobData.AddSkin(skin);
    // The same object is reused for the second skin, so the unlock tier of 1 carries over and just
    // the id and the aircraft change.
    skin.Id = "eagleskin";
    skin.Aircraft = "eagle";
    config.paintJobData.AddSkin(skin);
    for (const char* id : {"tiger", "zebra"}) paintArt.patterns.push_back({id, Sprite::Create(id)});
    for (const char* id : {"hawkskin", "eagleskin"}) paintArt.skins.push_back({id, Sprite::Create(id)});
    paintArt.Initialize();

    ConstantsConfig constants;
    // Both limits lie above any price used here, the highest being 100, so a tap on the button
    // buys without a confirmation step in between.
    constants.MinHardValueToConfirmPurchase = 1000;
    constants.MinSoftValueToConfirmPurchase = 1000;
    config.constantsData.Load(constants);
    OwnSelected("hawk", "wings", 1);
    // The aircraft is configured at tier 1 and the player is at tier 3. A decal price of 60
    // therefore shows that the player's tier was used, since tier 1 would give 40.
    player->UpdateTier(3);
    SetBalance(500, 500);

    // The requestors work on the same caches that are injected into the factory below, so what
    // they change is what the screen shows.
    purchase = MakePurchaseRequestor();
    decalRequestor = std::make_shared<MetagameDecalRequestor>(SharedClient(), decals, aircrafts);
    paintJobRequestor = std::make_shared<MetagamePaintJobRequestor>(SharedClient(), paintJobs, aircrafts);

    ScreenMakers makers;
    RegisterCustomisationScreens(makers);
    // The makers must be registered before this call. The catalogues are passed as addresses of
    // fixture members, which therefore have to outlive the screen.
    MakeFactory(makers, FactoryCatalogues{.flags = &flags, .aircraft = &models, .leagues = &leagues,
                                          .decals = &decalArt, .paintJobs = &paintArt});
    MetagameCacheCollection collection;
    collection.Player = player;
    collection.Aircrafts = aircrafts;
    collection.Decals = decals;
    collection.PaintJobs = paintJobs;
    MetagameRequestorCollection requestors;
    requestors.Purchase = purchase;
    requestors.Decal = decalRequestor;
    requestors.PaintJob = paintJobRequestor;
    Inject(collection, requestors);
    Frames(1);
    // The screen's maker reads the hangar controller from the factory when Open runs, so the
    // factory refreshes its 3D controllers here, once the loaded scenes have had a frame.
    factory->Refresh3DControllers();
    hangar = FindObjectOfType<HangarController>();
    ASSERT_NE(hangar, nullptr);
  }
  void TearDown() override {
    // The controller was built with references to the factory and its wireframe, so the fixture
    // lets go of it before the base class takes those down.
    screen.reset();
    ScreenBackendFixture::TearDown();
  }
  // Gives up the fixture's shares of the three requestors, which were built on the shared client.
  void ReleaseOwn() override {
    purchase.reset();
    decalRequestor.reset();
    paintJobRequestor.reset();
  }

  // An owned decal, placed on `aircraft` (or none) and selected there or not,
  // updated `order` seconds after the fixture's instant.
  void OwnDecal(const std::string& id, const std::string& aircraft, bool selected, int order = 0) {
    MetagameDecal decal;
    decal.Id = id;
    decal.AircraftId = aircraft;
    decal.Selected = selected;
    // The update time sets the order of equipped decals in the slots, so a test passes rising
    // values to fix that order. The expiry does not depend on it and stays one hour after the
    // fixture's instant.
    decal.UpdatedAt = now.AddSeconds(order);
    decal.ExpiresAt = now.AddSeconds(3600);
    decals->AddDecal(decal);
    // Runs the work queued for the main thread, so the cache change has been handled before the
    // test goes on.
    mainThread.RunPending();
  }
  // Ownership is per aircraft: the cache is asked by paint-job id and aircraft id together, so a
  // pattern owned for the eagle is not owned for the hawk.
  void OwnPaintJob(const std::string& id, const std::string& aircraft, bool selected) {
    protos::PaintJob message;
    message.set_id(id);
    message.set_aircraftid(aircraft);
    message.set_selected(selected);
    paintJobs->Add(message);
    mainThread.RunPending();
  }
  void Open() {
    screen = std::dynamic_pointer_cast<CustomizationViewController>(factory->CreateCustomizationViewController());
    // The maker returns null when one of its inputs is missing. A failed ASSERT in a helper leaves
    // that helper, not the test that called it.
    ASSERT_NE(screen, nullptr);
    wireframe->PresentViewController(screen);
    Frames(10);
  }
  CustomizationView* View() const { return screen->TView(); }
  // The tests meet four button states: 0 is for sale, 1 is owned and can be selected, 2 is
  // selected on this aircraft, and 3 is equipped on another aircraft.
  CustomizationActionButton* Button() const { return View()->actionButton.Get(); }
  void TapCard(const std::string& strip, const std::string& id) {
    // Cards are named after their item id, which makes the id part of the path. The strip's tab
    // has to be showing before one of its cards can be tapped.
    ASSERT_TRUE(UiDriver::Click(std::string(kView) + "/" + strip + "/Content/" + id + "/Button"));
    Frames(30);
  }
  // Returns the result instead of asserting it, because the second half of a double tap may or may
  // not land.
  bool TapButton() { return UiDriver::Click(std::string(kView) + "/ActionButton"); }
  std::vector<std::string> Previewed() const {
    std::vector<std::string> ids;
    // An empty preview entry becomes a question mark, so the comparison fails with a readable list
    // instead of a crash.
    for (const Decal* d : screen->PreviewedDecals()) ids.push_back(d ? d->id : "?");
    return ids;
  }
  std::string PopupTitle() const {
    GameObject* popup = UiDriver::Find(std::string(kView) + "/GenericPopupView(Clone)");
    auto* view = popup ? popup->GetComponent<GenericPopupView>() : nullptr;
    // Without a popup the result is an empty string, which lets a caller compare texts without
    // first checking that one is open.
    return view && view->titleText ? view->titleText->text() : "";
  }
  std::string PopupMessage() const {
    GameObject* message = UiDriver::Find(std::string(kView) + "/GenericPopupView(Clone)/Panel/Message");
    // A hidden message counts as no message.
    return message && message->activeInHierarchy() ? message->GetComponent<Text>()->text() : "";
  }
  // The id must be one of the four decals from SetUp, as the lookup is dereferenced unchecked.
  std::shared_ptr<Texture> Icon(const std::string& decalId) const { return decalArt.GetById(decalId)->icon->texture(); }
  // Removes whatever decals the last case left and sets the slot limit. Ids that are not owned may
  // be removed too, as happens on the first call of a test.
  void Reset(int maxEquipped) {
    for (const char* id : {"skull", "star", "moon", "comet"}) decals->RemoveDecal(id);
    config.decalData.MutableConfig().MaxEquipped = maxEquipped;
    mainThread.RunPending();
  }

  AircraftPrefabsCollection models;
  DecalCollection decalArt;
  PaintJobCollection paintArt;
  // These two point to components that live in the scene, and the fixture does not delete them.
  HangarJet* jet = nullptr;
  HangarController* hangar = nullptr;
  std::shared_ptr<MetagamePurchaseRequestor> purchase;
  std::shared_ptr<MetagameDecalRequestor> decalRequestor;
  std::shared_ptr<MetagamePaintJobRequestor> paintJobRequestor;
  std::shared_ptr<CustomizationViewController> screen;
};

TEST_F(CustomisationTest, ADecalCardTapPreviewsItInTheLastSlotUnlessItIsEquippedAndReBakesTheAircraft) {
  // With two slots holding skull and moon, tapping star replaces moon, the last one. With three
  // slots and one in use, star goes into the next free slot. Tapping moon while it is equipped
  // leaves the preview as it was.
  struct Case {
    int maxEquipped;
    std::vector<std::string> active;
    std::string tapped;
    std::vector<std::string> previewed;
  };
  // Rarity order: skull, moon (common), comet (epic), star (rare).
  for (const Case& c : {Case{2, {"skull", "moon"}, "star", {"skull", "star"}},
                        Case{3, {"skull"}, "star", {"skull", "star"}},
                        Case{2, {"skull", "moon"}, "moon", {"skull", "moon"}}}) {
    Reset(c.maxEquipped);
    // The index doubles as the update time, so the decals fill the slots in the order the case
    // lists them.
    for (std::size_t i = 0; i < c.active.size(); ++i) OwnDecal(c.active[i], "hawk", true, static_cast<int>(i));
    Open();
    TapCard("DecalStrip", c.tapped);
    EXPECT_EQ(Previewed(), c.previewed) << c.tapped << " of " << c.maxEquipped;
    // The preview list alone would not show that the model changed, so the textures on the jet
    // itself are compared slot by slot.
    for (std::size_t i = 0; i < c.previewed.size(); ++i)
      EXPECT_EQ(jet->decalsArray[i], Icon(c.previewed[i])) << "baked slot " << i;
  }
}

TEST_F(CustomisationTest, TheBonusLabelNamesTheFirstPositiveIncrease) {
  // The first value is zero and is skipped, 0.05 becomes 5%, and the later 0.1 is not mentioned.
  EXPECT_EQ(DecalItem::BuildBonusLabel({0.0f, 0.05f, 0.1f, 0.0f}), "5% Firepower");
  EXPECT_EQ(DecalItem::BuildBonusLabel({}), "");
  Open();
  const auto& cards = screen->Decals()->Cards();
  ASSERT_EQ(cards.size(), 4u);
  // Cards follow the rarity order, so the second card is moon, which has no bonus and an empty
  // label.
  EXPECT_EQ(cards[0]->itemId, "skull");
  EXPECT_EQ(cards[0]->bonusLabelText->text(), "5% Firepower");
  EXPECT_EQ(cards[1]->bonusLabelText->text(), "");
  EXPECT_FALSE(cards[0]->remainingTimeRegion->activeSelf()) << "no countdown before it is owned";
}

TEST_F(CustomisationTest, PaintJobsListByTierAndOneOwnedForAnotherAircraftIsNeitherOwnedNorApplied) {
  OwnPaintJob("tiger", "eagle", true);
  Open();
  std::vector<std::string> ids;
  for (const PaintJobConfig& p : screen->PaintJobs()->OrderedPaintJobs()) ids.push_back(p.Id);
  // Tiger was added first but unlocks at tier 3, so it comes last. Zebra and the hawk's skin share
  // tier 1, and the eagle's skin is left out because another aircraft is being customised.
  EXPECT_EQ(ids, (std::vector<std::string>{"zebra", "hawkskin", "tiger"}));
  ASSERT_TRUE(UiDriver::Click(std::string(kView) + "/PaintJobsTab/Button"));
  Frames(4);
  AircraftItem* tiger = screen->PaintJobs()->Cards()[2].Get();
  // The status background stays off because the card does not count the eagle's tiger as owned
  // here.
  EXPECT_FALSE(tiger->statusBackgroundImage->gameObject()->activeSelf());
  TapCard("PaintJobStrip", "tiger");
  EXPECT_EQ(Button()->state, 0) << "for sale on this aircraft";
  EXPECT_EQ(Button()->priceValue->text(), TextUtils::GetCurrencyIcon("soft") + " 100");
}

TEST_F(CustomisationTest, ADoubleTapIsOneActionAndAnItemEquippedElsewhereIgnoresTaps) {
  server->On(kSelectDecal, BackendReply::Answer(""));
  // Deselecting is answered as well, because a second tap that got through would meet a selected
  // decal and ask for that.
  server->On(kDeselectDecal, BackendReply::Answer(""));
  // Moon is owned but placed nowhere, so it can be selected. Comet is in use on the eagle.
  OwnDecal("moon", "", false);
  OwnDecal("comet", "eagle", true, 1);
  Open();
  TapCard("DecalStrip", "moon");
  ASSERT_EQ(Button()->state, 1);
  ASSERT_TRUE(TapButton());
  Frames(2);
  // The result is ignored on purpose: what counts is how many requests arrive.
  TapButton();
  ASSERT_TRUE(WaitForRequest(kSelectDecal));
  // Gives a stray second request time to arrive before its absence is checked.
  Settle();
  EXPECT_EQ(ArrivedOn(kSelectDecal).size(), 1u);
  EXPECT_TRUE(ArrivedOn(kDeselectDecal).empty()) << "the second tap came within half a second";
  EXPECT_EQ(Button()->state, 2);

  TapCard("DecalStrip", "comet");
  EXPECT_EQ(Button()->state, 3);
  EXPECT_TRUE(Button()->unavailableRegion->activeSelf());
  // More frames pass first, so that the tap is ignored because of state 3 and not because it
  // follows another too closely.
  Frames(10);
  ASSERT_TRUE(TapButton());
  Settle();
  EXPECT_EQ(ArrivedOn(kSelectDecal).size(), 1u);
  EXPECT_TRUE(ArrivedOn(kDeselectDecal).empty());
  // The tap opens no popup either.
  EXPECT_EQ(screen->PresentedViewController(), nullptr);
}

TEST_F(CustomisationTest, SelectingPastTheLimitShowsThePopupAndSendsNothing) {
  // The skull takes the single slot, so star is owned and selectable by its state but has nowhere
  // to go.
  Reset(1);
  OwnDecal("skull", "hawk", true);
  OwnDecal("star", "", false, 1);
  Open();
  TapCard("DecalStrip", "star");
  ASSERT_EQ(Button()->state, 1);
  ASSERT_TRUE(TapButton());
  Frames(4);
  EXPECT_EQ(PopupMessage(), "No free slot");
  EXPECT_EQ(PopupTitle(), "Not selected") << "the title as the text has it";
  Settle();
  EXPECT_TRUE(ArrivedOn(kSelectDecal).empty());
  // The refusal comes before the cache is touched, so star must still be unselected.
  EXPECT_FALSE(decals->GetDecalById("star")->Selected);
}

TEST_F(CustomisationTest, FromTheProfilesPaintJobEntryDecalsShowFirstThenPaintJobsAndTheCameraFlies) {
  Open();
  EXPECT_TRUE(screen->ShowsDecals());
  EXPECT_EQ(screen->PreviewedPaintJob(), nullptr) << "no paint job selected: no texture in the decal preview";
  // The profile reaches the tabs through the interface the factory's screen implements.
  auto* tabs = dynamic_cast<ICustomizationTabs*>(screen.get());
  ASSERT_NE(tabs, nullptr);
  tabs->HandlePaintJobTabClick();
  // Enough frames for the camera move to end, since its position is compared with the target
  // below.
  Frames(40);
  EXPECT_FALSE(screen->ShowsDecals());
  EXPECT_FALSE(View()->decalScrollView->gameObject()->activeSelf());
  EXPECT_TRUE(View()->paintJobsScrollView->gameObject()->activeSelf());
  EXPECT_TRUE(View()->paintJobsTab->IsSelected());
  const Vector3 pose = FindGameObject("CameraViews")->transform()->Find("PaintJobView")->position();
  const Vector3 at = hangar->CameraFocusManager->cameraObject->transform()->position();
  // A move ends on the first frame past its time, up to a frame's progress short.
  EXPECT_NEAR((at - pose).magnitude(), 0.0f, 0.25f) << "the camera at the paint-job view";
}

TEST_F(CustomisationTest, TheDecalPreviewCarriesTheSelectedPaintJob) {
  // Counterpart to the check for no paint job in the test above: the zebra is selected on the hawk
  // before opening, so the preview must carry its sprite from the start.
  OwnPaintJob("zebra", "hawk", true);
  Open();
  EXPECT_EQ(screen->PreviewedPaintJob(), paintArt.GetPaintJobSpriteById("zebra"));
}

TEST_F(CustomisationTest, BuyingAtThePlayersTierThenSelectingPutsTheDecalInTheSlotRow) {
  server->On(kBuyDecal, BackendReply::Answer(""));
  server->On(kSelectDecal, BackendReply::Answer(""));
  Open();
  TapCard("DecalStrip", "moon");
  EXPECT_EQ(Button()->priceValue->text(), TextUtils::GetCurrencyIcon("hard") + " 60") << "40 + 10 × (3 − 1)";
  ASSERT_TRUE(TapButton());
  ASSERT_TRUE(WaitForRequest(kBuyDecal));
  // 500 − 60 leaves 440, charged to the local balance by the purchase.
  EXPECT_EQ(player->HardCurrency(), 440);
  Frames(10);
  ASSERT_EQ(Button()->state, 1);
  // The same button now selects instead of buying, because the purchase moved it from state 0 to
  // state 1.
  ASSERT_TRUE(TapButton());
  ASSERT_TRUE(WaitForRequest(kSelectDecal));
  EXPECT_EQ(LastRequest<protos::SelectDecalArgs>(kSelectDecal).decalid(), "moon");
  Frames(2);
  // The row has as many slots as the limit of two. Moon takes the first and the second stays
  // empty.
  ASSERT_EQ(View()->Slots().size(), 2u);
  EXPECT_FALSE(View()->Slots()[0]->IsEmpty());
  EXPECT_EQ(View()->Slots()[0]->itemImage->sprite(), decalArt.GetById("moon")->icon);
  EXPECT_TRUE(View()->Slots()[1]->IsEmpty());
}

TEST_F(CustomisationTest, AnItemDearerThanTheBalanceAtTheTierOpensTheMissingAmountAndSendsNothing) {
  // A balance of 50 lies between the two prices, so the test would fail if the tier were left out
  // of the check.
  SetBalance(50, 0);  // 40 untiered, 60 at tier 3
  Open();
  TapCard("DecalStrip", "moon");
  ASSERT_TRUE(TapButton());
  Frames(4);
  EXPECT_NE(screen->PresentedViewController(), nullptr);
  Settle();
  EXPECT_TRUE(ArrivedOn(kBuyDecal).empty());
  // The decal is not added ahead of a purchase that never starts.
  EXPECT_EQ(decals->GetDecalById("moon"), nullptr);
}

TEST_F(CustomisationTest, ARefusedPurchaseKeepsTheChargeAndTheAddedDecalAndShowsPurchaseFailed) {
  server->On(kBuyDecal, BackendReply::Error("CV-DEC-9", "no"));
  server->On(kBuyPaintJob, BackendReply::Error("CV-PJ-9", "no"));
  Open();
  TapCard("DecalStrip", "moon");
  ASSERT_TRUE(TapButton());
  ASSERT_TRUE(WaitForRequest(kBuyDecal));
  // The popup depends on the server's error reply, so the test polls for it instead of counting
  // frames.
  ASSERT_TRUE(Until([&] { return PopupMessage() == "Purchase failed"; }));
  // Both stay until the next payload corrects them.
  EXPECT_EQ(player->HardCurrency(), 440);
  EXPECT_NE(decals->GetDecalById("moon"), nullptr);
  // The first popup has to be closed before the second purchase, or the later check for the same
  // message could pass on the old one.
  ASSERT_TRUE(UiDriver::Click(std::string(kView) + "/GenericPopupView(Clone)/Panel/OneButton/Button"));
  Frames(10);
  ASSERT_EQ(screen->PresentedViewController(), nullptr);

  screen->HandlePaintJobTabClick();
  Frames(4);
  ASSERT_EQ(screen->PaintJobs()->CurrentIndex(), 0) << "zebra, 100 coins";
  ASSERT_TRUE(TapButton());
  ASSERT_TRUE(WaitForRequest(kBuyPaintJob));
  ASSERT_TRUE(Until([&] { return PopupMessage() == "Purchase failed"; }));
  // 500 − 100 leaves 400, so the charge stays here as well. Unlike the decal, the paint job is not
  // in the cache after the refusal, and the button still offers it for sale.
  EXPECT_EQ(player->SoftCurrency(), 400);
  EXPECT_EQ(paintJobs->GetPaintJobByIdAndAircraftId("zebra", "hawk"), nullptr);
  EXPECT_EQ(Button()->state, 0);
}

TEST_F(CustomisationTest, ADecalCountdownPastItsExpiryReadsZeroAndStops) {
  OwnDecal("moon", "", false);  // an hour left
  Open();
  DecalItem* moon = nullptr;
  for (const auto& card : screen->Decals()->Cards())
    if (card->itemId == "moon") moon = card.Get();
  ASSERT_NE(moon, nullptr);
  ASSERT_TRUE(moon->remainingTimeRegion->activeSelf());
  // Builds the expected text the way the label is composed: clock icon in the card's colour, a
  // space, then the short time.
  const auto shows = [&](double seconds) {
    return TextUtils::GetIconMeshWithColor("icon-clock", moon->clockColor) + " " +
           FormatUtils::TimeSpanShort(TimeSpan::FromSeconds(seconds));
  };
  // The decal lasts 3600 seconds, so 3000 seconds in leaves 600.
  clock.Set(now.AddSeconds(3000));
  Frames(2);
  EXPECT_EQ(moon->remainingTimeText->text(), shows(600));
  // One instant is 100 seconds past the expiry and the other 5400, and neither may show a negative
  // time.
  for (double later : {3700.0, 9000.0}) {
    clock.Set(now.AddSeconds(later));
    Frames(2);
    EXPECT_EQ(moon->remainingTimeText->text(), shows(0)) << later;
  }
}

// A tab with nothing to show has nothing to buy or equip: no empty button.
TEST_F(CustomisationTest, TheActionButtonShowsOnlyWhileTheTabShowsAnItem) {
  // The list is emptied before opening, so the decal tab starts without a card. The paint jobs
  // stay configured.
  config.decalData.MutableConfig().Items.clear();
  Open();
  // Looks the button up afresh on each call, and one that cannot be found counts as not shown.
  const auto shown = [] {
    GameObject* button = UiDriver::Find(std::string(kView) + "/ActionButton");
    return button && button->activeInHierarchy();
  };
  EXPECT_FALSE(shown()) << "no decals";
  ASSERT_TRUE(UiDriver::Click(std::string(kView) + "/PaintJobsTab/Button"));
  Frames(10);
  ASSERT_TRUE(shown()) << "the first paint job is shown";
  EXPECT_TRUE(Button()->priceRegion->activeInHierarchy());
  ASSERT_TRUE(UiDriver::Click(std::string(kView) + "/DecalsTab/Button"));
  Frames(10);
  EXPECT_FALSE(shown()) << "back on the empty decals";
}

// The screen as a person sees it, written under build/screenshots and
// checked against plain facts rather than a stored picture.
TEST_F(CustomisationTest, TheScreenIsDrawn) {
  // Kept in a static, so it is created once per process. It is null where no offscreen context can
  // be had, and the test is then skipped.
  static std::unique_ptr<draw::OffscreenDrawer> drawer = draw::OffscreenDrawer::Create(1280, 720);
  if (!drawer) GTEST_SKIP() << "no offscreen GL context";
  OwnDecal("skull", "hawk", true);
  Open();
  // Brings the layout up to date first, so the positions sampled below match what is drawn.
  Canvas::ForceUpdateCanvases();
  drawer->Draw();
  const draw::Picture picture = drawer->Capture();
  draw::SaveUnderBuild(picture, "customisation_screen.png");
  const auto at = [&](const std::string& path) {
    GameObject* node = UiDriver::Find(std::string(kView) + "/" + path);
    EXPECT_NE(node, nullptr) << path;
    const Vector3 centre = node ? node->transform()->position() : Vector3::zero();
    // UI positions count upwards from the bottom and picture rows downwards from the top, so y is
    // flipped: at a height of 720, y 100 is row 619.
    return picture.At(static_cast<int>(centre.x), picture.height - 1 - static_cast<int>(centre.y));
  };
  // A pixel near the corner stands for the background. The button, the tab and the first slot must
  // differ from it by more than the tolerance of 8, which shows that something was drawn there.
  const Color32 background = picture.At(2, 2);
  EXPECT_FALSE(draw::Near(at("ActionButton"), background, 8));
  EXPECT_FALSE(draw::Near(at("DecalsTab"), background, 8));
  EXPECT_FALSE(draw::Near(at("SelectedItems/Slot0"), background, 8));
}

}  // namespace
}  // namespace cv
