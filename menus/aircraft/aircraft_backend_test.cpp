// The aircraft store on a client connected to the test backend on loopback,
// with the real purchase and aircraft requestors over the player-model
// caches: focus, the hangar model, buying and a refused purchase.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/factory/view_controller_factory.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/templates/framework_templates.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "combat/visuals/aircraft_customization.h"
#include "combat/visuals/gameplay_aircraft_visuals.h"
#include "hangar/menu/hangar_jet.h"
#include "menus/aircraft/aircraft_screens.h"
#include "menus/aircraft/aircraft_store_view_controller.h"
#include "metagame/requestors/metagame_aircraft_requestor.h"
#include "metagame/requestors/metagame_purchase_requestor.h"
#include "metagame/testing/screen_backend_fixture.h"
#include "platform/render/screen.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "purchase_aircraft.pb.h"

namespace cv {
namespace {

using testing::BackendReply;

constexpr const char* kPurchase = "metagame.purchaseHandler.purchaseAircraft";
constexpr const char* kView = "AircraftStoreView(Clone)";

// The id doubles as the display name, which is why the focus test can expect the title "hawk". The
// prefab identifier, such as "hawk-model", is the key that the model collection is filled with in
// SetUp.
Aircraft BackendAircraft(const std::string& id, int tier, std::int64_t hard) {
  Aircraft aircraft;
  aircraft.Id = id;
  aircraft.Name = id;
  aircraft.Tier = tier;
  aircraft.PrefabIdentifier = id + "-model";
  aircraft.PurchaseInfo.Hard = hard;
  return aircraft;
}

// The shared starting state is two tier 1 aircraft, with sparrow owned and selected and hawk on
// sale for 300 out of a balance of 500. Each test then only scripts the server's answer, if it
// needs one, and drives the screen through taps.
class AircraftStoreBackendTest : public testing::ScreenBackendFixture {
 protected:
  void SetUp() override {
    ScreenBackendFixture::SetUp();
    localization->Set("purchaseFailed", "Failed");
    Screen::SetResolution(1280, 720);
    SceneManager::RegisterScene("HangarScene", [](Scene&) {});
    Framework::SetRootScene(SceneManager::LoadScene("HangarScene", LoadSceneMode::Additive));
    RegisterFrameworkViewTemplates();
    UiDriver::Events();

    // Each aircraft is registered in three places that have to agree: the config entry, a template
    // such as "hawkModel", and a prefab entry that ties the identifier "hawk-model" to that
    // template. The order matters too, since FocusHawk expects hawk at index 1.
    for (const Aircraft& a : {BackendAircraft("sparrow", 1, 0), BackendAircraft("hawk", 1, 300)}) {
      config.aircraftData.Add(a);
      const std::string model = a.Id + "Model";
      Templates::Register(model, [](GameObject& root) { root.AddComponent<AircraftCustomization>(); });
      models.aircraftPrefabs.push_back({a.PrefabIdentifier, "", model, nullptr});
    }
    // The fallback entry names sparrow's template, so seeing hawk's model in a test cannot be the
    // fallback at work.
    models.fallbackData = {"fallback", "", "sparrowModel", nullptr};
    models.Initialize();
    GameObject* pivot = GameObject::Create("AircraftPivot");
    jet = pivot->AddComponent<HangarJet>();
    jet->aircraftModels = &models;
    OwnSelected("sparrow", "wings", 1);
    SetBalance(500, 0);
    ConstantsConfig constants;
    // Hawk's price of 300 is above this threshold of 100, so buying it goes through the
    // confirmation popup that BuyConfirmed taps.
    constants.MinHardValueToConfirmPurchase = 100;
    config.constantsData.Load(constants);

    purchase = MakePurchaseRequestor();
    aircraftRequestor = std::make_shared<MetagameAircraftRequestor>(SharedClient(), aircrafts);

    ScreenMakers makers;
    RegisterAircraftScreens(makers);
    MakeFactory(makers, FactoryCatalogues{.flags = &flags, .aircraft = &models, .leagues = &leagues});
    MetagameCacheCollection collection;
    collection.Player = player;
    collection.Aircrafts = aircrafts;
    collection.Decals = decals;
    collection.PaintJobs = paintJobs;
    MetagameRequestorCollection requestors;
    requestors.Purchase = purchase;
    requestors.Aircraft = aircraftRequestor;
    // The caches and requestors go in before the factory creates the store controller below, and
    // they are the same objects the tests later inspect.
    Inject(collection, requestors);

    screen = std::dynamic_pointer_cast<AircraftStoreViewController>(factory->CreateAircraftStoreViewController());
    ASSERT_NE(screen, nullptr);
    wireframe->PresentViewController(screen);
    Frames(10);
  }
  void TearDown() override {
    // Drops the fixture's hold on the controller before the base class tears down the rest.
    screen.reset();
    ScreenBackendFixture::TearDown();
  }
  void ReleaseOwn() override {
    purchase.reset();
    aircraftRequestor.reset();
  }
  std::string ShownModel() const {
    // Gives a name only when exactly one model hangs under the pivot. No model, or two at once,
    // gives an empty string, so a wait on a model name also waits for the old one to be gone.
    return jet->transform()->childCount() == 1 ? jet->transform()->GetChild(0)->gameObject()->name() : "";
  }
  bool Shown(const Ref<Button>& button) const { return button->gameObject()->activeSelf(); }
  AircraftStoreView* View() const { return screen->TView(); }
  // Taps the hawk's card and lets the strip settle on it.
  void FocusHawk() {
    ASSERT_TRUE(UiDriver::Click(std::string(kView) + "/Strip/Content/hawk/Button"));
    // Waits for both the index and the model, because the tap's effect on the strip and on the
    // hangar need not arrive in the same frame.
    ASSERT_TRUE(Until([&] { return screen->CurrentAircraftIndex() == 1 && ShownModel() == "hawkModel(Clone)"; }));
  }
  void BuyConfirmed() {
    ASSERT_TRUE(UiDriver::Click(std::string(kView) + "/PurchaseButton"));
    // The popup needs some frames to open before its right button, the confirming one, can be
    // tapped.
    Frames(10);
    ASSERT_TRUE(UiDriver::Click("AircraftStoreView(Clone)/GenericPopupView(Clone)/Panel/TwoButtons/RightButton"));
  }

  AircraftPrefabsCollection models;
  // Belongs to the pivot object in the scene, so the fixture does not delete it.
  HangarJet* jet = nullptr;
  std::shared_ptr<MetagamePurchaseRequestor> purchase;
  std::shared_ptr<MetagameAircraftRequestor> aircraftRequestor;
  std::shared_ptr<AircraftStoreViewController> screen;
};

TEST_F(AircraftStoreBackendTest, ACardTapMovesTheFocusAndChangesTheHangarModel) {
  EXPECT_EQ(ShownModel(), "sparrowModel(Clone)");
  FocusHawk();
  EXPECT_EQ(View()->statsPanel->aircraftTitle->text(), "hawk");
  EXPECT_TRUE(Shown(View()->purchaseAircraftButton));
}

TEST_F(AircraftStoreBackendTest, ABoughtAircraftIsOwnedWithTheEquipButton) {
  protos::PurchaseAircraftResponse response;
  response.mutable_newaircraft()->set_id("own-hawk");
  response.mutable_newaircraft()->set_aircraftid("hawk");
  // The answer has to be in place before the purchase is confirmed, since the request goes out
  // from that tap.
  server->On(kPurchase, BackendReply::Answer(response.SerializeAsString()));
  FocusHawk();
  BuyConfirmed();
  ASSERT_TRUE(WaitForRequest(kPurchase));
  ASSERT_TRUE(Until([&] { return aircrafts->IsOwned("hawk") && !Shown(View()->purchaseAircraftButton); }));
  EXPECT_TRUE(Shown(View()->selectAircraftButton));
  // 500 minus hawk's price of 300.
  EXPECT_EQ(player->HardCurrency(), 200);
}

TEST_F(AircraftStoreBackendTest, ARefusedPurchaseKeepsTheChargeUntilTheNextPayloadAndShowsPurchaseFailed) {
  server->On(kPurchase, BackendReply::Error("CV-AIR-9", "no"));
  FocusHawk();
  BuyConfirmed();
  ASSERT_TRUE(WaitForRequest(kPurchase));
  ASSERT_TRUE(Until([&] {
    // The confirmation popup uses the same view name, so finding the node is not enough. The text
    // "Failed", set for "purchaseFailed" in SetUp, is what tells the error message apart.
    GameObject* message = UiDriver::Find("AircraftStoreView(Clone)/GenericPopupView(Clone)/Panel/Message");
    return message && message->activeInHierarchy() && message->GetComponent<Text>()->text() == "Failed";
  }));
  // The 300 is taken locally and the refusal alone does not give it back, so the balance reads 200
  // although hawk is still not owned and still on sale.
  EXPECT_EQ(player->HardCurrency(), 200);
  EXPECT_FALSE(aircrafts->IsOwned("hawk"));
  EXPECT_TRUE(Shown(View()->purchaseAircraftButton));
}

}  // namespace
}  // namespace cv
