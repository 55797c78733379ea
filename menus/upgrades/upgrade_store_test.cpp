// The upgrade store on a client connected to the test backend on loopback,
// over the real purchase and delivery requestors, the player-model caches and
// the hangar scene's cameras, driven through the event system: part order
// and focus, the button's four states, the skip price on the trusted clock,
// buying, claiming and a refused purchase rolled back.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/factory/view_controller_factory.h"
#include "shell/text/format_utils.h"
#include "shell/text/text_utils.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/templates/framework_templates.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "claim_aircraft_upgrade.pb.h"
#include "hangar/scene/hangar_controller.h"
#include "hangar/scene/hangar_scene.h"
#include "menus/upgrades/upgrade_screens.h"
#include "menus/upgrades/upgrade_store_view_controller.h"
#include "metagame/requestors/metagame_delivery_requestor.h"
#include "metagame/requestors/metagame_purchase_requestor.h"
#include "metagame/testing/screen_backend_fixture.h"
#include "platform/render/screen.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "purchase_aircraft_upgrade.pb.h"

namespace cv {
namespace {

using testing::BackendReply;
using State = UpgradePurchaseButton::PurchaseState;

// Request names on the test backend, used both to script its answers and to count what arrived.
constexpr const char* kUpgrade = "metagame.purchaseHandler.purchaseAircraftUpgrade";
constexpr const char* kSkip = "metagame.purchaseHandler.purchaseAircraftUpgradeSkipDeliveryTime";
constexpr const char* kClaim = "metagame.deliveryHandler.claimAircraftUpgrade";
constexpr const char* kView = "UpgradeStoreView(Clone)";
// Deliberately usable as an unsorted list: the first test expects the parts in name order, which
// differs from this one.
const std::vector<std::string> kParts{"wings", "cockpit", "turbo", "fuselage", "weapons"};

// Three levels a part (two for the cockpit); level 2 costs 100 coins and
// takes an hour, level 3 costs 200 and takes two.
Aircraft MakeHawk() {
  Aircraft hawk;
  hawk.Id = "hawk";
  hawk.Name = "Hawk";
  hawk.Tier = 1;
  for (const std::string& part : kParts) {
    const int levels = part == "cockpit" ? 2 : 3;
    for (int level = 1; level <= levels; ++level) {
      AircraftPartUpgrade upgrade;
      // Ids read aircraft:part:level, as in "hawk:wings:2". Deliver takes the same form, and the
      // view reads the part back out of it.
      upgrade.Name = "hawk:" + part + ":" + std::to_string(level);
      upgrade.Level = level;
      upgrade.AttributesIncrement.SpeedIncrease = 1.0f;
      upgrade.PurchaseInfo.Soft = level == 1 ? 0 : 100 * (level - 1);
      upgrade.PurchaseInfo.DeliverTime = 3600 * (level - 1);
      hawk.Upgrades[part].push_back(upgrade);
    }
  }
  return hawk;
}

class UpgradeStoreTest : public testing::ScreenBackendFixture {
 protected:
  // Builds the world from the bottom up: scenes and templates, then config and caches, then the
  // requestors that work on those caches, and last the factory that receives them all. Tests call
  // Own or Deliver afterwards and then Open, since the part in focus at the start depends on the
  // deliveries present at that time.
  void SetUp() override {
    ScreenBackendFixture::SetUp();
    localization->Set("upgradeFailed", "Upgrade failed");
    localization->Set("unexpectedErrorMessage", "Something went wrong");
    localization->Set("upgradeAnotherInProgressErrorPhrase", "Another upgrade is on its way");
    Screen::SetResolution(1280, 720);
    SceneManager::RegisterScene("ScreensScene", [](Scene&) {});
    Framework::SetRootScene(SceneManager::LoadScene("ScreensScene"));
    HangarScene::Register();
    SceneManager::LoadScene(HangarScene::SceneName, LoadSceneMode::Additive);
    RegisterFrameworkViewTemplates();
    UiDriver::Events();

    config.aircraftData.Add(MakeHawk());
    config.skipDeliveryCostsData.Set(&skipCosts);
    // Seconds above 3600 cost 0.5 each and those below cost 1. For 7200 s left that is 3600 * 0.5
    // + 3600 * 1 = 5400.
    skipCosts.Load({{3600, 0.5f}, {0, 1.0f}});
    ConstantsConfig constants;
    // Both thresholds lie above the prices met here, 100 or 200 coins and at most 5400 diamonds,
    // so a tap leads straight to the request with no confirmation between.
    constants.MinSoftValueToConfirmPurchase = 1000;
    constants.MinHardValueToConfirmPurchase = 100000;
    config.constantsData.Load(constants);
    Own({{"wings", 1}, {"cockpit", 1}, {"turbo", 1}, {"fuselage", 1}, {"weapons", 1}});
    // Diamonds come first, coins second: the tests later expect 10000 - 5395 diamonds and 1000 -
    // 100 coins.
    SetBalance(10000, 1000);

    purchase = MakePurchaseRequestor();
    delivery = std::make_shared<MetagameDeliveryRequestor>(SharedClient(), aircrafts, deliveries, config);

    ScreenMakers makers;
    RegisterUpgradeScreens(makers);
    MakeFactory(makers, FactoryCatalogues{.flags = &flags, .leagues = &leagues});
    MetagameCacheCollection collection;
    collection.Player = player;
    collection.Aircrafts = aircrafts;
    collection.PendingDeliveries = deliveries;
    MetagameRequestorCollection requestors;
    requestors.Purchase = purchase;
    requestors.Delivery = delivery;
    Inject(collection, requestors);
    Frames(1);
    // The hangar scene needs to be loaded by now, because the store's maker takes the hangar
    // controller from the factory.
    factory->Refresh3DControllers();
    hangar = FindObjectOfType<HangarController>();
    ASSERT_NE(hangar, nullptr);
  }
  // The test's hold on the screen goes first, before the base class takes down what the screen
  // works with.
  void TearDown() override {
    screen.reset();
    ScreenBackendFixture::TearDown();
  }
  void ReleaseOwn() override {
    purchase.reset();
    delivery.reset();
  }

  // Puts one selected Hawk with the given part levels into the cache. "own-hawk" is the id of the
  // owned aircraft, "hawk" the id under which the config lists its upgrades. A part may be named
  // here that has no upgrades in the config, as radar is in the last test.
  void Own(std::map<std::string, int> levels) {
    google::protobuf::RepeatedPtrField<protos::Aircraft> owned;
    protos::Aircraft* aircraft = owned.Add();
    aircraft->set_id("own-hawk");
    aircraft->set_aircraftid("hawk");
    aircraft->set_selected(true);
    for (const auto& [part, level] : levels) (*aircraft->mutable_upgrades())[part] = level;
    aircrafts->UpdateCache(owned);
  }
  // A failed ASSERT in a helper leaves just the helper, not the test that called it, so a failure
  // here can be followed by others further down.
  void Open() {
    screen = std::dynamic_pointer_cast<UpgradeStoreViewController>(factory->CreateUpgradeStoreViewController());
    ASSERT_NE(screen, nullptr);
    wireframe->PresentViewController(screen);
    Frames(10);
  }
  UpgradeStoreView* View() const { return screen->TView(); }
  UpgradePurchaseButton* Button() const { return View()->upgradePurchaseButton.Get(); }
  // Taps the part's card and lets the strip settle on it.
  void Focus(const std::string& part) {
    ASSERT_TRUE(UiDriver::Click(std::string(kView) + "/Strip/Content/" + part + "/Button"));
    Frames(40);
    ASSERT_EQ(View()->selectedPartId, part);
  }
  bool TapButton() { return UiDriver::Click(std::string(kView) + "/UpgradePurchaseButton"); }
  AircraftItem* Card(const std::string& part) const {
    for (const auto& card : screen->Cards())
      if (card && card->itemId == part) return card.Get();
    return nullptr;
  }
  // Gives an empty string while the popup is absent or hidden, which lets Until poll it from
  // before the popup appears.
  std::string PopupMessage() const {
    GameObject* message = UiDriver::Find(std::string(kView) + "/GenericPopupView(Clone)/Panel/Message");
    return message && message->activeInHierarchy() ? message->GetComponent<Text>()->text() : "";
  }
  Vector3 CameraPosition() const { return hangar->CameraFocusManager->cameraObject->transform()->position(); }
  Vector3 ViewPose(const std::string& name) const {
    return FindGameObject(UpgradeCamera::ViewPositionsName)->transform()->Find(name)->position();
  }
  // The refusal's popup, titled in capitals; its button closes it and a new hub is the root.
  void ExpectFailurePopupThenHub() {
    GameObject* title = UiDriver::Find(std::string(kView) + "/GenericPopupView(Clone)/Panel/TitleContainer/Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetComponent<Text>()->text(), "UPGRADE FAILED");
    ASSERT_TRUE(UiDriver::Click(std::string(kView) + "/GenericPopupView(Clone)/Panel/OneButton/Button"));
    Frames(20);
    auto root = std::dynamic_pointer_cast<StandInViewController>(wireframe->CurrentViewController());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->operation(), "CreateHangarViewController");
  }
  // Writes the delivery straight into the cache, with no request and no charge. The duration is
  // the caller's and need not match the config's: level 2 may run for 7200 s here although buying
  // it gives 3600 s.
  void Deliver(const std::string& upgradeId, float seconds) {
    deliveries->CreateDelivery(upgradeId, ItemType::AircraftUpgrade, seconds);
    mainThread.RunPending();
  }
  // The trusted clock moves on; the deliveries cache's tick turns what is due claimable.
  void Advance(double seconds) {
    // The clock has to move before the tick, which judges by it what is due. Pending main-thread
    // work runs last, so that the screen has heard of the change when the test looks.
    clockNow = clockNow.AddSeconds(seconds);
    clock.Set(clockNow);
    deliveries->ExecuteOnTick();
    mainThread.RunPending();
  }

  // Starts at the fixture's time and adds up over several Advance calls. Frames alone do not move
  // it.
  DateTime clockNow = now;
  SkipDeliveryCostData skipCosts;
  HangarController* hangar = nullptr;
  std::shared_ptr<MetagamePurchaseRequestor> purchase;
  std::shared_ptr<MetagameDeliveryRequestor> delivery;
  std::shared_ptr<UpgradeStoreViewController> screen;
};

TEST_F(UpgradeStoreTest, PartsListInNameOrderWithTheFirstInFocusAndTheCockpitView) {
  Open();
  EXPECT_EQ(screen->AircraftParts(), (std::vector<std::string>{"cockpit", "fuselage", "turbo", "weapons", "wings"}));
  EXPECT_EQ(screen->CurrentIndex(), 0);
  EXPECT_EQ(View()->selectedPartId, "cockpit");
  EXPECT_EQ(hangar->UpgradeCamera->currentUpgradeType, UpgradePartName::Cockpit);
  // SetUp gives no text for this key, so the label shows the key itself; the same goes for
  // "levelX" below.
  EXPECT_EQ(Card("cockpit")->nameLabel->text(), "upgradablePartCockpit");
  EXPECT_EQ(Card("wings")->tierLabel->text(), "levelX");
  EXPECT_EQ(Button()->state, State::UPGRADEABLE);
  // The cockpit is at level 1, so the offer is level 2, at 100 * (2 - 1) coins.
  EXPECT_EQ(Button()->priceValue->text(), TextUtils::GetCurrencyIcon("soft") + " 100");
  EXPECT_TRUE(Card("turbo")->badgeObject->activeSelf()) << "an affordable next level";
}

// Covers a delivery seen from its own part and from others: the first shows the countdown, the
// others still show their price, and a tap on one of those is turned down on the client.
TEST_F(UpgradeStoreTest, ARunningDeliveryIsFocusedUpgradingOnItsPartOnlyAndBlocksAnotherPurchase) {
  Deliver("hawk:fuselage:2", 7200);
  Open();
  EXPECT_EQ(View()->selectedPartId, "fuselage") << "opening during a delivery focuses its part";
  EXPECT_EQ(Button()->state, State::UPGRADING);
  EXPECT_EQ(Button()->priceValue->text(), TextUtils::GetCurrencyIcon("hard") + " " + FormatUtils::FormatInteger(5400))
      << "1800 for the hour above 3600 s, 3600 for the hour below";
  for (const std::string part : {"cockpit", "turbo", "wings"}) {
    Focus(part);
    EXPECT_EQ(Button()->state, State::UPGRADEABLE) << part;
    EXPECT_FALSE(Card(part)->badgeObject->activeSelf()) << "no badge while a delivery runs";
  }
  // The loop ended on the wings, so this tap tries to buy wings while the fuselage is on its way.
  // The popup answers it, no request leaves and the running delivery stays the single one.
  ASSERT_TRUE(TapButton());
  Frames(2);
  EXPECT_EQ(PopupMessage(), "Another upgrade is on its way");
  EXPECT_TRUE(ArrivedOn(kUpgrade).empty());
  EXPECT_EQ(deliveries->PendingDeliveries().size(), 1u);
}

TEST_F(UpgradeStoreTest, TheSkipPriceFollowsTheTrustedClockEachSecondAndIsWhatTheTapOffers) {
  Deliver("hawk:fuselage:2", 7200);
  Open();
  Advance(10);
  // Four frames make 0.25 s, so 17 make 1.0625 s, just enough for one price refresh in the view's
  // Update.
  Frames(17);  // a little over a second
  EXPECT_EQ(View()->currentSkipDeliveryTimeCost, skipCosts.CalculateCost(7190.0f));
  // 7190 s left: 3590 * 0.5 + 3600 * 1 = 1795 + 3600 = 5395.
  EXPECT_EQ(View()->currentSkipDeliveryTimeCost, 5395);
  EXPECT_EQ(Button()->remainingTimeText->text(), FormatUtils::TimeSpanShort(TimeSpan::FromSeconds(7190)));
  server->On(kSkip, BackendReply::Answer(""));
  ASSERT_TRUE(TapButton());
  ASSERT_TRUE(WaitForRequest(kSkip));
  // The tap, the request and the answer are spread over time, so the test waits for the delivery
  // to vanish before it checks balance and level.
  ASSERT_TRUE(Until([&] { return deliveries->PendingDeliveries().empty(); }));
  EXPECT_EQ(player->HardCurrency(), 10000 - 5395);
  EXPECT_EQ(aircrafts->SelectedPartLevel("fuselage"), 2);
  Frames(2);
  EXPECT_EQ(Button()->state, State::UPGRADEABLE) << "the next level's offer";
  EXPECT_EQ(Button()->priceValue->text(), TextUtils::GetCurrencyIcon("soft") + " 200");
}

TEST_F(UpgradeStoreTest, AReadyDeliveryBadgesOnlyItsCardAndAMaxedPartIgnoresTaps) {
  Own({{"wings", 1}, {"cockpit", 2}, {"turbo", 1}, {"fuselage", 1}, {"weapons", 1}});
  Deliver("hawk:fuselage:2", 60);
  // One second past the 60, and before Open, so the store finds the delivery already claimable
  // when it is first set up.
  Advance(61);
  Open();
  EXPECT_EQ(Button()->state, State::CLAIMABLE);
  // The other parts have affordable next levels or are maxed, yet get no badge: with a delivery
  // present, just the card it belongs to carries one.
  for (const std::string& part : kParts)
    EXPECT_EQ(Card(part)->badgeObject->activeSelf(), part == "fuselage") << part;
  Focus("cockpit");
  EXPECT_EQ(Button()->state, State::MAXED);
  EXPECT_TRUE(Button()->maxedRegion->activeSelf());
  // The click does reach the button, hence the true result; OnClick returns early for MAXED. The
  // checks after it confirm that neither a popup nor a request came of it.
  ASSERT_TRUE(TapButton());
  Frames(4);
  EXPECT_EQ(screen->PresentedViewController(), nullptr);
  EXPECT_TRUE(server->Arrived().empty());
}

TEST_F(UpgradeStoreTest, TwoTapsWithinHalfASecondRaiseOneEvent) {
  server->On(kUpgrade, BackendReply::Answer(""));
  server->On(kSkip, BackendReply::Answer(""));
  Open();
  // One counter listens to all three events, so a second tap would be counted even though the
  // button has moved on to another state by then.
  int raised = 0;
  for (cv::Event<>* event : {&Button()->OnUpgradePurchaseButtonClicked, &Button()->OnUpgradeSkipDeliveryTimeButtonClicked,
                         &Button()->OnUpgradeClaimButtonClicked})
    event->Add([&] { ++raised; });
  ASSERT_TRUE(TapButton());
  Frames(4);  // 0.25 s; the purchase has turned the button into the skip offer
  // The result is left unchecked because the button is blocked at this point; what counts is that
  // raised stays at 1.
  TapButton();
  EXPECT_EQ(raised, 1);
  ASSERT_TRUE(WaitForRequest(kUpgrade));
  Settle();
  EXPECT_EQ(ArrivedOn(kUpgrade).size(), 1u);
  EXPECT_TRUE(ArrivedOn(kSkip).empty());
  // Together with the four frames above this makes ten, or 0.625 s, beyond the half second for
  // which a tap blocks the button. The next tap then raises the skip event, the second in the
  // count.
  Frames(6);
  ASSERT_TRUE(TapButton());
  EXPECT_EQ(raised, 2) << "clickable again after half a second";
}

// Follows one level from purchase to claim: the client shows the countdown before the backend has
// answered, the clock passes the hour, and claiming raises the part to level 2 and brings up the
// offer for level 3.
TEST_F(UpgradeStoreTest, BuyingShowsTheCountdownAtThePartsViewAndTheReadyLevelIsClaimed) {
  server->On(kUpgrade, BackendReply::Answer(""));
  server->On(kClaim, BackendReply::Answer(protos::ClaimAircraftUpgradeResponse().SerializeAsString()));
  Open();
  Focus("wings");
  ASSERT_TRUE(TapButton());
  Frames(2);
  EXPECT_EQ(Button()->state, State::UPGRADING) << "at once, before the answer";
  EXPECT_TRUE(Button()->remainingTimeRegion->activeSelf());
  EXPECT_EQ(Button()->remainingTimeText->text(), FormatUtils::TimeSpanShort(TimeSpan::FromSeconds(3600)));
  ASSERT_TRUE(WaitForRequest(kUpgrade));
  EXPECT_EQ(LastRequest<protos::PurchaseAircraftUpgradeArgs>(kUpgrade).upgradeid(), "hawk:wings:2");
  EXPECT_EQ(player->SoftCurrency(), 900);
  // 40 frames are 2.5 s, time for the camera to travel to the wings' view; the comparison below
  // allows 0.05 for what is left of the way.
  Frames(40);
  const Vector3 pose = ViewPose("Wings"), at = CameraPosition();
  EXPECT_NEAR((at - pose).magnitude(), 0.0f, 0.05f) << "the camera at the wings' view";

  // Level 2 takes 3600 s, so one second more makes it claimable.
  Advance(3601);
  Frames(2);
  EXPECT_EQ(Button()->state, State::CLAIMABLE);
  EXPECT_TRUE(Card("wings")->badgeObject->activeSelf());
  ASSERT_TRUE(TapButton());
  ASSERT_TRUE(WaitForRequest(kClaim));
  ASSERT_TRUE(Until([&] { return deliveries->PendingDeliveries().empty(); }));
  Frames(2);
  EXPECT_EQ(aircrafts->SelectedPartLevel("wings"), 2);
  EXPECT_EQ(View()->upgradeLevelsDict.at("wings"), 2);
  EXPECT_EQ(Button()->state, State::UPGRADEABLE);
  EXPECT_EQ(View()->nextUpgradeName, "hawk:wings:3");
  EXPECT_EQ(ArrivedOn(kClaim).size(), 1u);
}

// The purchase is applied on the client first, so a refusal has to undo it. The delivery goes away
// and the level stays 1, while the 100 coins remain deducted.
TEST_F(UpgradeStoreTest, ARefusedPurchaseLeavesNoDeliveryKeepsTheChargeThenShowsThePopupAndTheHub) {
  server->On(kUpgrade, BackendReply::Error("CV-UPG-9", "no"));
  Open();
  Focus("turbo");
  ASSERT_TRUE(TapButton());
  ASSERT_TRUE(WaitForRequest(kUpgrade));
  ASSERT_TRUE(Until([&] { return PopupMessage() == "Something went wrong"; }));
  EXPECT_TRUE(deliveries->PendingDeliveries().empty());
  EXPECT_EQ(player->SoftCurrency(), 900) << "the next payload corrects the balance";
  EXPECT_EQ(aircrafts->SelectedPartLevel("turbo"), 1);
  EXPECT_EQ(Button()->state, State::UPGRADEABLE);
  ExpectFailurePopupThenHub();
}

// Unlike a refused purchase, a refused skip gives the currency back: diamonds return to 10000 and
// the fuselage to level 1. The delivery was there before the tap, so it has to survive.
TEST_F(UpgradeStoreTest, ARefusedSkipPutsLevelAndDiamondsBackKeepsTheDeliveryThenShowsThePopupAndTheHub) {
  server->On(kSkip, BackendReply::Error("CV-UPG-9", "no"));
  Deliver("hawk:fuselage:2", 7200);
  Open();
  ASSERT_EQ(Button()->state, State::UPGRADING);
  ASSERT_TRUE(TapButton());
  ASSERT_TRUE(WaitForRequest(kSkip));
  ASSERT_TRUE(Until([&] { return PopupMessage() == "Something went wrong"; }));
  EXPECT_EQ(player->HardCurrency(), 10000);
  EXPECT_EQ(aircrafts->SelectedPartLevel("fuselage"), 1);
  EXPECT_EQ(deliveries->PendingDeliveries().size(), 1u) << "the delivery still runs";
  EXPECT_EQ(Button()->state, State::UPGRADING);
  ExpectFailurePopupThenHub();
}

TEST_F(UpgradeStoreTest, APartWithoutALadderHidesTheButtonAndAnyOtherPartShowsItAgain) {
  // Radar is owned, but MakeHawk gives it no upgrades, so the view finds no ladder for it.
  Own({{"wings", 1}, {"cockpit", 2}, {"turbo", 1}, {"fuselage", 1}, {"weapons", 1}, {"radar", 1}});
  Deliver("hawk:fuselage:2", 60);
  Open();
  // Radar, between fuselage and turbo, has no ladder; each other state in turn brings the button back.
  for (const auto& [part, state] : std::vector<std::pair<std::string, std::optional<State>>>{
           {"radar", std::nullopt},
           {"turbo", State::UPGRADEABLE},
           {"radar", std::nullopt},
           {"cockpit", State::MAXED},
           {"radar", std::nullopt},
           {"fuselage", State::UPGRADING}}) {
    Focus(part);
    // An empty optional stands for a hidden button. The state is compared just for parts that show
    // one, as a hidden button keeps the state of the part before it.
    EXPECT_EQ(Button()->gameObject()->activeSelf(), state.has_value()) << part;
    if (state) {
      EXPECT_EQ(Button()->state, *state) << part;
    }
  }
}

}  // namespace
}  // namespace cv
