// The lootbox popup through the event system: its reward rows and action
// areas, the state it chooses for a chest, the prices it confirms and sends,
// its answers, and the opening screen that ends every way of opening.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/text/text_utils.h"
#include "hangar/lootbox/lootbox_opening_view_controller.h"
#include "hangar/lootbox/lootbox_popup_view_controller.h"
#include "hangar/lootbox/testing/lootbox_screen_fixture.h"
#include "platform/testing/ui_driver.h"

namespace cv {
namespace {

using State = LootboxPopupViewController::State;

// Instances made from a template carry "(Clone)" in their names. The paths fit one popup under the
// battle view, so a test that opens several has to close each before the next.
const std::string kPopup = "BattleView(Clone)/LootboxPopupView(Clone)/";
const std::string kPanel = kPopup + "Panel/";
// Builds the expected price label from the same icon text the game uses, so the tests do not
// depend on how the icon is written.
std::string Diamonds(std::int64_t amount) { return TextUtils::GetCurrencyIcon("hard") + " " + std::to_string(amount); }

// Opens popups for owned chests or for sale, clicks through the event system and reads back texts
// and button states. The current popup is kept in a field so that Close can take it down.
class LootboxPopupTest : public LootboxScreenTest {
 protected:
  void SetUp() override {
    LootboxScreenTest::SetUp();
    PresentRoot();
  }
  std::shared_ptr<LootboxPopupViewController> Make() {
    auto popup = std::dynamic_pointer_cast<LootboxPopupViewController>(factory->CreateLootboxPopupViewController());
    // ASSERT_NE works only in functions returning void, so this check records the failure and
    // still returns the pointer.
    EXPECT_NE(popup, nullptr);
    return popup;
  }
  void Present(const std::shared_ptr<LootboxPopupViewController>& p) {
    popup = p;
    root->PresentViewController(popup);
    // Gives the popup time to finish appearing before a test clicks on it.
    Seconds(0.6);
  }
  void OpenOwned(std::size_t index) {
    auto p = Make();
    p->Setup(caches.Lootbox->lootboxes().at(index));
    Present(p);
  }
  void OpenForSale(const LootboxQuality& quality) {
    auto p = Make();
    p->SetupPurchase(quality);
    Present(p);
  }
  // False also covers a path that finds no node, so a false result alone does not show that the
  // button exists.
  bool Interactable(const std::string& button) const {
    GameObject* node = UiDriver::Find(kPanel + button);
    return node && node->GetComponent<Button>()->interactable();
  }
  // Dismisses and destroys the popup, so that the next one is the only copy.
  void Close() {
    // The local copy keeps the popup alive through its dismissal, so that it can still be
    // destroyed afterwards.
    auto shown = popup;
    root->DismissPresentedViewController();
    if (shown) shown->Destroy();
    popup.reset();
    Frames(1);
  }
  bool Click(const std::string& path) { return UiDriver::Click(kPanel + path); }
  std::string PopupMessage() const { return TextAt(kPopup + "GenericPopupView(Clone)/Panel/Message"); }

  std::shared_ptr<LootboxPopupViewController> popup;
};

TEST_F(LootboxPopupTest, RewardRowsShowWhatTheChestMayHold) {
  struct Case {
    double patterns, fuel;
    std::int64_t minHard, maxHard;
    bool chanceShown;
    std::string chance;
    bool diamondsShown;
  } cases[] = {
      {0.0, 0.5, 10, 40, true, "Fuel", true},
      {0.0, 0.0, 10, 0, false, "", false},
      {0.3, 0.0, 0, 40, true, "Patterns and Decals", true},
  };
  // The second case has a minimum of 10 diamonds but a maximum of 0, and the row must stay hidden.
  // The third has a minimum of 0 and a maximum of 40, and it must show. The chance row appears
  // when either patterns or fuel is above zero.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chance);
    LootboxQualityConfig gold;
    gold.DeliveryDurationSeconds = kUnlockSeconds;
    gold.Rewards = {3, 5000, 25000, c.minHard, c.maxHard, c.patterns, c.fuel};
    // The qualities are emptied first, so that each round finds just the Gold entry it adds.
    catalogues.lootboxData.MutableConfig().Qualities = {};
    catalogues.lootboxData.MutableConfig().Qualities.Add("Gold", gold);
    OpenForSale(LootboxQuality::Gold);
    EXPECT_EQ(Shown(kPanel + "ChanceRewards"), c.chanceShown);
    if (c.chanceShown) {
      EXPECT_EQ(TextAt(kPanel + "ChanceRewards/Text"), c.chance);
    }
    EXPECT_EQ(Shown(kPanel + "DiamondReward"), c.diamondsShown) << "the maximum decides";
    // Thousands are shortened: 5000 and 25000 read "5k - 25k". The coin and item values are the
    // same in all three cases.
    EXPECT_EQ(TextAt(kPanel + "GoldReward/Text"), "5k - 25k");
    EXPECT_EQ(TextAt(kPanel + "ItemRewards/Text"), "x3");
    Close();
  }
}

TEST_F(LootboxPopupTest, ShowingUnblocksEveryAreaButAnUnlockWhileAnotherChestUnlocks) {
  HoldBoxes({&LootboxQuality::Gold, &LootboxQuality::Silver});
  // The delivery runs on the second chest while the first is opened, which leaves the popup in the
  // Locked state with its unlock button off.
  StartDelivery("box1", 600);
  OpenOwned(0);
  ASSERT_EQ(popup->state(), State::Locked);
  LootboxPopupView* view = popup->TView();
  // Everything is blocked by hand first, so the checks after Show prove that showing is what lifts
  // the block.
  view->SetBlocked(true);
  EXPECT_FALSE(Interactable("LockedArea/OpenNowButton"));
  view->Show();
  EXPECT_TRUE(Interactable("LockedArea/OpenNowButton"));
  EXPECT_FALSE(Interactable("LockedArea/UnlockButton")) << "another chest unlocks";
  // These buttons belong to areas other than the Locked one, so they are looked up through the
  // view's own transform and not by the driver's path.
  for (const char* button : {"PurchaseArea/PurchaseButton", "PendingDeliveryArea/SpeedUpButton",
                             "UnlockedArea/OpenButton"})
    EXPECT_TRUE(view->transform()->Find(std::string("Panel/") + button)->gameObject()->GetComponent<Button>()->interactable())
        << button;
  EXPECT_FALSE(Shown(kPanel + "PurchaseArea"));
  EXPECT_TRUE(Shown(kPanel + "LockedArea"));
}

TEST_F(LootboxPopupTest, AClaimableChestOpensUnlockedAndAReadyDeliverySwitchesByItself) {
  HoldBoxes({&LootboxQuality::Gold, &LootboxQuality::Gold});
  // A delivery of zero seconds is ready at once, so the popup must come up in the Unlocked state.
  StartDelivery("box0", 0);
  OpenOwned(0);
  EXPECT_EQ(popup->state(), State::Unlocked);
  EXPECT_TRUE(Shown(kPanel + "UnlockedArea"));
  Close();

  StartDelivery("box1", 60);
  OpenOwned(1);
  EXPECT_EQ(popup->state(), State::PendingDelivery);
  // The cache is changed before the event is raised, so the popup finds the chest claimable when
  // it picks its state again.
  caches.PendingDeliveries->Update([](auto& v) { v.PendingDeliveries["box1"].IsClaimable = true; });
  caches.PendingDeliveries->OnDeliveryReady.Raise("box1");
  EXPECT_EQ(popup->state(), State::Unlocked);
  EXPECT_TRUE(Shown(kPanel + "UnlockedArea"));
  EXPECT_FALSE(Shown(kPanel + "PendingDeliveryArea"));
}

TEST_F(LootboxPopupTest, BuyingBelowTheThresholdSendsOnceAtOnceAndTheOpeningScreenClosesThePopup) {
  OpenForSale(LootboxQuality::Gold);
  EXPECT_EQ(TextAt(kPanel + "PurchaseArea/PurchaseButton/Text"), Diamonds(55)) << "50 + 5 at tier 2";
  ASSERT_TRUE(Click("PurchaseArea/PurchaseButton"));
  EXPECT_FALSE(popup->IsPresentingViewController()) << "55 is below the threshold of 100";
  EXPECT_EQ(requestors->sent, std::vector<std::string>{"PurchaseLootbox(Gold)"});
  // The result of this click is ignored on purpose; what counts is that the list of sent requests
  // does not grow.
  Click("PurchaseArea/PurchaseButton");
  EXPECT_EQ(requestors->sent.size(), 1u) << "the first tap blocked the button";

  protos::Rewards rewards;
  rewards.set_soft(100);
  requestors->Succeed(rewards);
  auto opening = dynamic_cast<LootboxOpeningViewController*>(popup->PresentedViewController());
  ASSERT_NE(opening, nullptr);
  // One step for the coins and one for the summary.
  EXPECT_EQ(opening->PendingSteps(), 2u);
  EXPECT_TRUE(Interactable("PurchaseArea/PurchaseButton"));
  std::weak_ptr<ViewController> weak = popup;
  // The test gives up its own pointer, so the weak one can expire once the screens let go of the
  // popup. Holding on to it would make the last check fail.
  popup.reset();
  opening->DismissViewController();
  Frames(2);
  EXPECT_FALSE(root->IsPresentingViewController()) << "closed at once";
  EXPECT_TRUE(weak.expired());
}

TEST_F(LootboxPopupTest, OpenNowAndSpeedUpPriceTheTimeLeftOnceAndSendThatNumber) {
  HoldBoxes({&LootboxQuality::Gold});
  OpenOwned(0);
  // Three hours are 10800 s, and at one diamond per 100 s that makes 108.
  EXPECT_EQ(TextAt(kPanel + "LockedArea/OpenNowButton/Text"), Diamonds(108)) << "3 h at 1 diamond per 100 s";
  Close();

  StartDelivery("box0", kUnlockSeconds);
  OpenOwned(0);
  ASSERT_EQ(popup->state(), State::PendingDelivery);
  EXPECT_EQ(TextAt(kPanel + "PendingDeliveryArea/SpeedUpButton/Text"), Diamonds(108)) << "the open-now price";
  clock->Set(kNow.AddSeconds(3600));
  Frames(1);
  // After 3600 s, 7200 s are left, which gives 72 diamonds.
  EXPECT_EQ(TextAt(kPanel + "PendingDeliveryArea/SpeedUpButton/Text"), Diamonds(72)) << "it falls as time runs";

  // Above the threshold: a confirmation first, and the number tapped is the number sent.
  configs.constantsData.MutableConfig().MinHardValueToConfirmPurchase = 60;
  ASSERT_TRUE(Click("PendingDeliveryArea/SpeedUpButton"));
  ASSERT_TRUE(popup->IsPresentingViewController());
  EXPECT_TRUE(requestors->sent.empty());
  // The clock moves on while the confirmation is open. The 5400 s left would now cost 54, yet the
  // request must carry the 72 that was tapped.
  clock->Set(kNow.AddSeconds(5400));
  ASSERT_TRUE(UiDriver::Click(kPopup + "GenericPopupView(Clone)/Panel/TwoButtons/RightButton"));
  Seconds(0.6);
  EXPECT_EQ(requestors->sent, std::vector<std::string>{"PurchaseLootboxInstantOpen(box0,72)"});
  int instant = 0;
  // The listener is added before the answer arrives, because the event is raised while the answer
  // is handled.
  popup->OnInstantPurchase.Add([&] { ++instant; });
  requestors->Succeed();
  EXPECT_EQ(instant, 1);
  EXPECT_NE(dynamic_cast<LootboxOpeningViewController*>(popup->PresentedViewController()), nullptr);
}

TEST_F(LootboxPopupTest, RefusedPurchasesSayWhyAndLeaveThePopupUsable) {
  HoldBoxes({&LootboxQuality::Gold});
  // The lower rate brings the price under the confirmation threshold, so one tap sends the request
  // without a question in between.
  catalogues.skipDeliveryCostsData.MutableConfig() = {{0, 0.001f}};
  OpenOwned(0);
  // The first pair spells out its type so that the second can be written as a bare braced list.
  for (const auto& [code, message] : {std::pair<std::string, std::string>{"CV-CURR-000", "Not enough diamonds"},
                                      {"CV-PURC-000", "The purchase failed"}}) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(Click("LockedArea/OpenNowButton"));
    EXPECT_FALSE(Interactable("LockedArea/OpenNowButton"));
    requestors->Fail(code);
    EXPECT_EQ(PopupMessage(), message);
    EXPECT_TRUE(Interactable("LockedArea/OpenNowButton"));
    // The message has to be closed before the next round, which taps the same button on the same
    // popup.
    ASSERT_TRUE(UiDriver::Click(kPopup + "GenericPopupView(Clone)/Panel/OneButton/Button"));
    Seconds(0.6);
    EXPECT_FALSE(popup->IsPresentingViewController());
  }
  // One request per error code shows that the popup could be used again after the first refusal.
  EXPECT_EQ(requestors->sent.size(), 2u);
}

TEST_F(LootboxPopupTest, UnlockingSwitchesToPendingAtOnceUnlessAnotherChestUnlocks) {
  HoldBoxes({&LootboxQuality::Gold, &LootboxQuality::Gold});
  OpenOwned(0);
  ASSERT_TRUE(Click("LockedArea/UnlockButton"));
  // No answer has been given yet: the popup changes state on the tap itself.
  EXPECT_EQ(popup->state(), State::PendingDelivery);
  EXPECT_EQ(requestors->sent, std::vector<std::string>{"UnlockLootbox(box0)"});
  Close();

  OpenOwned(1);
  ASSERT_EQ(popup->state(), State::Locked);
  EXPECT_FALSE(Interactable("LockedArea/UnlockButton"));
  // The button is off and a click would not get through, so the handler is called directly. This
  // checks that the request is refused even without the button's protection.
  popup->HandleUnlock();
  EXPECT_EQ(requestors->refusals, std::vector<std::string>{"UnlockLootbox(box1)"});
  EXPECT_EQ(requestors->sent.size(), 1u) << "nothing sent";
  EXPECT_EQ(popup->state(), State::Locked);
  EXPECT_FALSE(Interactable("LockedArea/UnlockButton"));
}

TEST_F(LootboxPopupTest, ARedrawWhileARequestRunsKeepsTheButtonsBlocked) {
  HoldBoxes({&LootboxQuality::Gold, &LootboxQuality::Silver});
  // As in the refusal test, the price stays below the threshold and the tap sends at once.
  catalogues.skipDeliveryCostsData.MutableConfig() = {{0, 0.001f}};
  OpenOwned(0);
  ASSERT_TRUE(Click("LockedArea/OpenNowButton"));
  ASSERT_EQ(requestors->sent.size(), 1u);
  // Another chest's delivery ready: the popup redraws its Locked state.
  caches.PendingDeliveries->OnDeliveryReady.Raise("box1");
  ASSERT_EQ(popup->state(), State::Locked);
  // No delivery is running in this test, so the unlock button can be off just because of the open
  // request. Were the block lost in the redraw, it would be on here.
  EXPECT_FALSE(Interactable("LockedArea/UnlockButton"));
  EXPECT_FALSE(Interactable("LockedArea/OpenNowButton"));
  requestors->Fail("CV-PURC-000");
  EXPECT_TRUE(Interactable("LockedArea/UnlockButton")) << "the answer unblocks";
}

TEST_F(LootboxPopupTest, OpeningAReadyChestClaimsItAndAFailedClaimOnlyUnblocks) {
  HoldBoxes({&LootboxQuality::Gold});
  StartDelivery("box0", 0);
  OpenOwned(0);
  ASSERT_TRUE(Click("UnlockedArea/OpenButton"));
  EXPECT_FALSE(Interactable("UnlockedArea/OpenButton"));
  // Unlike a refused purchase, a failed claim brings up no message; the button coming back is the
  // sole sign.
  requestors->Fail("CV-LBX-2");
  EXPECT_TRUE(Interactable("UnlockedArea/OpenButton"));
  EXPECT_FALSE(popup->IsPresentingViewController()) << "no message";
  ASSERT_TRUE(Click("UnlockedArea/OpenButton"));
  requestors->Succeed();
  // The same claim appears twice, so a failed one can be repeated from the same popup.
  EXPECT_EQ(requestors->sent, (std::vector<std::string>{"ClaimLootboxReward(box0)", "ClaimLootboxReward(box0)"}));
  EXPECT_NE(dynamic_cast<LootboxOpeningViewController*>(popup->PresentedViewController()), nullptr);
}

TEST_F(LootboxPopupTest, TheCloseButtonAndTheBackdropFadeThePopupOut) {
  for (const char* closer : {"Panel/CloseButton", "Backdrop"}) {
    SCOPED_TRACE(closer);
    OpenForSale(LootboxQuality::Gold);
    GameObject* node = UiDriver::Find(kPopup + closer);
    ASSERT_NE(node, nullptr);
    // The backdrop shows around the panel: its corner, not its centre.
    const Vector2 point = std::string(closer) == "Backdrop" ? Vector2{20.0f, 20.0f} : UiDriver::ScreenCenter(node);
    // The topmost hit must be the closer itself. This shows that nothing covers it at that point,
    // which calling its handler directly would not reveal.
    const auto hits = UiDriver::Events().RaycastAll(point);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().gameObject, node);
    UiDriver::Events().PointerDown(point);
    UiDriver::Events().PointerUp(point);
    // A few frames after the tap the popup must still be there; half a second later it must be
    // gone. Together the two checks tell a fade from an instant close.
    Frames(4);
    EXPECT_TRUE(root->IsPresentingViewController()) << "fading";
    Seconds(0.5);
    EXPECT_FALSE(root->IsPresentingViewController());
  }
}

}  // namespace
}  // namespace cv
