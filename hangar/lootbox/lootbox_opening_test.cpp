// The opening screen and its two ceremonies, driven through the event system
// on the manual clock: the chest's phases, the order of the reveal steps,
// the taps that skip or advance, the summary's timing and the closing tap.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "hangar/lootbox/lootbox_opening_view_controller.h"
#include "hangar/lootbox/testing/lootbox_screen_fixture.h"
#include "hangar/scene/hangar_scene.h"
#include "hangar/scene/lootbox_model.h"
#include "platform/physics/physics_layers.h"
#include "platform/scene/templates.h"
#include "platform/scene/transform.h"
#include "platform/testing/ui_driver.h"

namespace cv {
namespace {

// The opening view is a copy nested in the copy of the root's view, hence both clone names in the
// path.
constexpr const char* kView = "BattleView(Clone)/LootboxOpeningView(Clone)";
constexpr const char* kPrizes = "BattleView(Clone)/LootboxOpeningView(Clone)/Container/RewardCeremony";

// Opens the screen over a presented root view and counts in closed how often it was dismissed.
class LootboxOpeningTest : public LootboxScreenTest {
 protected:
  void SetUp() override {
    LootboxScreenTest::SetUp();
    PresentRoot();
  }
  void Open(const protos::Rewards& rewards) {
    auto* model = Templates::Get<LootboxModel>(HangarScene::BoxModelName(LootboxQuality::Gold));
    screen = std::dynamic_pointer_cast<LootboxOpeningViewController>(factory->CreateLootboxOpeningViewController(model));
    ASSERT_NE(screen, nullptr);
    // The rewards go in before presenting, so the tests can read PendingSteps right after Open.
    screen->SetupWithRewards(rewards);
    screen->AfterDismiss.Add([this] { ++closed; });
    root->PresentViewController(screen);
  }
  LootboxOpeningView* View() const { return screen->TView(); }
  LootboxRewardCeremony* Prizes() const { return View()->RewardCeremony(); }
  LootboxOpeningCeremony* Box() const { return View()->OpeningCeremony(); }
  // Frames until `done`, at most `limit` seconds; the seconds it took.
  template <typename Done>
  double RunUntil(Done done, double limit = 10.0) {
    // The condition is tested before the first frame, so the result is 0 when it already holds.
    // Reaching the limit is not a failure here; callers assert the state they need afterwards.
    double elapsed = 0.0;
    while (!done() && elapsed < limit) {
      Frames(1);
      elapsed += kFrame;
    }
    return elapsed;
  }
  void Tap() { ASSERT_TRUE(UiDriver::Click(std::string(kView) + "/ScreenButton")); }
  // Runs to the first reveal step: enter, wait, open, base animation.
  void RunToFirstStep() {
    // Both parts are needed: before the prize ceremony starts, its base timeline is not playing
    // either, so the second test alone would not wait for the box.
    RunUntil([&] { return Prizes()->CeremonyStarted && !Prizes()->timelineBase->IsPlaying(); });
  }
  // The one presentation group shown, by name; empty when none is.
  std::string ShownStyle() const {
    // Names are joined, so two groups shown at once give a string that matches no single style and
    // the comparison fails.
    std::string shown;
    for (const char* style : {"SoftCurrencyReward", "HardCurrencyReward", "RareReward", "EpicReward"})
      if (Shown(std::string(kPrizes) + "/" + style)) shown += style;
    return shown;
  }
  std::string Amount(const std::string& style) const { return TextAt(std::string(kPrizes) + "/" + style + "/Amount"); }
  // Skips the running presentation and taps on to the next step.
  void Next() {
    // The first tap only skips the presentation, which ends on the following frame; the second
    // one, made once nothing animates, advances.
    Tap();
    Frames(1);
    ASSERT_FALSE(Prizes()->IsAnimatingReward);
    Tap();
  }

  std::shared_ptr<LootboxOpeningViewController> screen;
  int closed = 0;
};

TEST_F(LootboxOpeningTest, ConsumablesThenDiamondsThenTheSummaryAndNoStepForNoCoins) {
  protos::Rewards rewards;
  (*rewards.mutable_consumables())["overdrive"] = 1;
  (*rewards.mutable_consumables())["heatseeker"] = 2;
  rewards.set_hard(50);
  Open(rewards);
  // Two consumables, the diamonds and the summary make 4; the unset coins add no step.
  EXPECT_EQ(screen->PendingSteps(), 4u);
  RunToFirstStep();
  // A protobuf map has no dependable order, so the sequence has to come from the screen: the epic
  // reward precedes the rare one.
  EXPECT_EQ(ShownStyle(), "EpicReward") << "a missile is epic";
  EXPECT_EQ(Amount("EpicReward"), "+2");
  Next();
  EXPECT_EQ(ShownStyle(), "RareReward") << "an enhancement is rare";
  EXPECT_EQ(Amount("RareReward"), "+1");
  Next();
  EXPECT_EQ(ShownStyle(), "HardCurrencyReward");
  EXPECT_EQ(Amount("HardCurrencyReward"), "+50");
  EXPECT_EQ(TextAt(std::string(kPrizes) + "/HardCurrencyReward/Title"), "Diamonds");
  Next();
  EXPECT_EQ(ShownStyle(), "");
  EXPECT_TRUE(Shown(std::string(kPrizes) + "/Summary"));
  // One tile for each of the three rewards, in the order of the reveal, so the diamonds are at
  // index 2.
  ASSERT_EQ(Prizes()->summaryItems.size(), 3u);
  EXPECT_EQ(Prizes()->summaryItems[0]->gameObject()->name(), "EpicTile(Clone)");
  EXPECT_EQ(Prizes()->summaryItems[2]->RewardAmount->text(), "+50");
  EXPECT_EQ(screen->PendingSteps(), 0u);
}

TEST_F(LootboxOpeningTest, EmptyRewardsShowTheSummaryAloneAndTheTapAfterItCloses) {
  Open(protos::Rewards());
  // The measured time is a whole number of frames, hence the tolerance of one frame.
  const double entered = RunUntil([&] { return !Box()->timelineBoxEnter->IsPlaying(); });
  EXPECT_NEAR(entered, 1.0, kFrame);
  Frames(14);  // 0.875 s after the entry
  EXPECT_FALSE(View()->OpeningStarted);
  // Adds back the 14 frames already run. The end of the entry and the start of the opening are
  // each noticed only at a frame boundary, so the tolerance is two frames.
  const double waited = RunUntil([&] { return View()->OpeningStarted; }) + 14 * kFrame;
  EXPECT_NEAR(waited, 1.0, 2 * kFrame) << "the lid opens 1 s after the entry animation";
  EXPECT_TRUE(Box()->timelineBoxOpen->IsPlaying());

  RunToFirstStep();
  EXPECT_TRUE(Shown(std::string(kPrizes) + "/Summary")) << "the summary starts by itself";
  EXPECT_TRUE(Prizes()->IsAnimatingReward);
  Tap();
  Frames(1);
  EXPECT_EQ(closed, 0) << "a tap during the summary does nothing";
  // The tap that closes counts only once the summary has finished animating.
  RunUntil([&] { return !Prizes()->IsAnimatingReward; });
  EXPECT_EQ(closed, 0);
  Tap();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(root->IsPresentingViewController());
}

TEST_F(LootboxOpeningTest, TapsWhileTheBoxEntersOrOpensOrTheBaseRunsDoNothing) {
  protos::Rewards rewards;
  rewards.set_soft(12500);
  Open(rewards);
  // Four frames are 0.25 s, well inside the entry of about 1 s.
  Frames(4);
  Tap();
  // The coins and the summary make 2 steps; a count that stays at 2 shows that the tap used none
  // up.
  EXPECT_EQ(screen->PendingSteps(), 2u);
  EXPECT_FALSE(Prizes()->CeremonyStarted);
  RunUntil([&] { return Box()->timelineBoxOpen->IsPlaying(); });
  Tap();
  Frames(2);
  Tap();
  EXPECT_EQ(screen->PendingSteps(), 2u);
  RunUntil([&] { return Prizes()->CeremonyStarted; });
  // Makes sure that the next tap really falls within the base animation; otherwise the check after
  // it would prove nothing.
  ASSERT_TRUE(Prizes()->timelineBase->IsPlaying());
  Tap();
  EXPECT_EQ(screen->PendingSteps(), 2u) << "the base animation hands over the first step itself";
  RunToFirstStep();
  EXPECT_EQ(ShownStyle(), "SoftCurrencyReward");
  EXPECT_EQ(Amount("SoftCurrencyReward"), "+12,500");
  EXPECT_EQ(TextAt(std::string(kPrizes) + "/SoftCurrencyReward/Title"), "Coins");
  EXPECT_EQ(closed, 0);
}

TEST_F(LootboxOpeningTest, TheChestSitsOnItsAnchorsInTheLootboxLayerAndTheAncestorsHideMeanwhile) {
  Open(protos::Rewards());
  LootboxModel* chest = Box()->lootboxObject.Get();
  ASSERT_NE(chest, nullptr);
  EXPECT_EQ(chest->Lid()->transform()->parent(), Box()->lootboxLidTransform.Get());
  EXPECT_EQ(chest->Base()->transform()->parent(), Box()->lootboxBaseTransform.Get());
  // The scale is written out as a number instead of ModelScale, so changing the constant makes
  // this test fail.
  EXPECT_EQ(chest->Lid()->transform()->localScale(), Vector3::one() * 16.0f);
  EXPECT_EQ(chest->Base()->layer(), LayerMask::NameToLayer("Lootbox"));
  GameObject* rootView = root->View()->gameObject();
  // The argument true includes inactive children in the search. It is the canvas that is switched
  // off, and dismissing the screen switches it on again.
  EXPECT_FALSE(rootView->GetComponentInChildren<Canvas>(true)->enabled());
  screen->DismissViewController();
  EXPECT_TRUE(rootView->GetComponentInChildren<Canvas>(true)->enabled());
}

TEST_F(LootboxOpeningTest, AConsumableTheCatalogueLacksIsLeftOutOfTheReveal) {
  protos::Rewards rewards;
  (*rewards.mutable_consumables())["ghost"] = 4;
  (*rewards.mutable_consumables())["chaff"] = 1;
  Open(rewards);
  // The chaff and the summary make 2; the unknown entry is dropped with a log message instead of
  // taking a step.
  EXPECT_EQ(screen->PendingSteps(), 2u);
  EXPECT_TRUE(console->Contains("No consumable \"ghost\" in the catalogue"));
  RunToFirstStep();
  EXPECT_EQ(ShownStyle(), "EpicReward") << "a countermeasure is epic";
}

TEST_F(LootboxOpeningTest, CountsBelowOneAreLeftOutOfTheRevealWithAnError) {
  protos::Rewards rewards;
  (*rewards.mutable_consumables())["chaff"] = 0;
  (*rewards.mutable_consumables())["heatseeker"] = -2;
  rewards.set_hard(-50);
  rewards.set_soft(-1);
  Open(rewards);
  // A count of 0, a count of -2 and both negative currencies all drop out, so 1 step remains.
  EXPECT_EQ(screen->PendingSteps(), 1u) << "the summary alone";
  EXPECT_TRUE(console->Contains("Consumable \"heatseeker\" granted -2 times"));
  EXPECT_TRUE(console->Contains("Negative currency granted (-50 diamonds, -1 coins)"));
}

// The prize ceremony on its own, from a copy of the view's template.
class RewardCeremonyTest : public LootboxScreenTest {
 protected:
  // No controller presents the view here, so the test activates the copied view and the ceremony's
  // own object itself.
  void SetUp() override {
    LootboxScreenTest::SetUp();
    view = Templates::Instantiate<LootboxOpeningView>(LootboxOpeningView::TemplateName);
    view->gameObject()->SetActive(true);
    ceremony = view->RewardCeremony();
    ceremony->gameObject()->SetActive(true);
  }
  // The tiles have no icon and share one amount, since these tests depend only on how many there
  // are.
  void AddTiles(int count) {
    for (int i = 0; i < count; ++i) ceremony->AddItemToSummary(ceremony->rareSummaryItem.Get(), nullptr, "+1");
  }
  float Height() const { return ceremony->rewardBaseTransform->sizeDelta().y; }
  LootboxOpeningView* view = nullptr;
  LootboxRewardCeremony* ceremony = nullptr;
};

TEST_F(RewardCeremonyTest, MoreTilesThanALineExtendThePanelBeforeTheSummaryShows) {
  // Tile counts 4 and 5 lie on either side of this limit: a full line, and the first count that
  // needs a second one.
  ASSERT_EQ(ceremony->summaryGrid->constraintCount, 4);
  for (int tiles : {4, 5}) {
    SCOPED_TRACE(tiles);
    // Empties the list left by the previous round, so that the second round has five tiles and not
    // nine.
    ceremony->ResetCeremony();
    AddTiles(tiles);
    ceremony->DisplaySummary();
    if (tiles == 4) {
      // A single line needs no extension, so the group shows at once and the height is still the
      // minimum half a second later.
      EXPECT_TRUE(ceremony->summaryGroup->activeSelf());
      Seconds(0.5);
      EXPECT_FLOAT_EQ(Height(), ceremony->heightMin);
    } else {
      Frames(4);  // 0.25 s
      EXPECT_FALSE(ceremony->summaryGroup->activeSelf());
      EXPECT_GT(Height(), ceremony->heightMin);
      // The fifth frame brings the time to 0.3125 s, just past the 0.3 s extension, and only then
      // does the group appear.
      Frames(1);
      EXPECT_TRUE(ceremony->summaryGroup->activeSelf());
      EXPECT_FLOAT_EQ(Height(), ceremony->heightExtended);
    }
    // Five tiles animate for about 2.5 s in all, so 3 s lets the round finish.
    Seconds(3.0);
  }
}

TEST_F(RewardCeremonyTest, FiveTilesHoldTheClosingTapForTheExtensionTheStaggerAndTheHold) {
  // Fine frames, so that each wait overshoots by little.
  constexpr double dt = 0.01;
  AddTiles(5);
  ceremony->DisplaySummary();
  Frames(245, dt);  // 2.45 s, short of 0.3 + 5 x 0.1 + 1.7
  EXPECT_TRUE(ceremony->IsAnimatingReward);
  // The waits add up to 0.3 + 0.5 + 1.7 = 2.5 s. The check comes 0.07 s later, because each wait
  // can overshoot by part of a frame.
  Frames(12, dt);  // 2.57 s
  EXPECT_FALSE(ceremony->IsAnimatingReward);

  // Four tiles: no extension, so 0.3 s sooner.
  ceremony->ResetCeremony();
  AddTiles(4);
  ceremony->DisplaySummary();
  Frames(205, dt);  // 2.05 s, short of 4 x 0.1 + 1.7
  EXPECT_TRUE(ceremony->IsAnimatingReward);
  // Without the extension the sum is 0.4 + 1.7 = 2.1 s, and these frames bring the time to 2.17 s.
  Frames(12, dt);
  EXPECT_FALSE(ceremony->IsAnimatingReward);
}

TEST_F(RewardCeremonyTest, ATileWithoutLightEffectsStillPopsIn) {
  GameObject* bare = GameObject::Create("BareTile", ceremony->transform());
  // Only the body, icon, amount and amount background are set; the references for the light
  // effects stay empty, which is the case under test.
  auto* tile = bare->AddComponent<RewardSummaryAnimation>();
  tile->AnimatedRewardBase = GameObject::Create("Body", bare->transform())->transform();
  tile->RewardIcon = GameObject::Create("Icon", bare->transform())->AddComponent<Image>();
  tile->RewardAmountBackground = GameObject::Create("Back", bare->transform())->AddComponent<Image>();
  tile->RewardAmount = GameObject::Create("Amount", bare->transform())->AddComponent<Text>();
  bare->SetActive(false);
  ceremony->AddItemToSummary(tile, nullptr, "+3");
  // The checks look at the summary's copy, not at the tile built above; at() throws if no tile was
  // added.
  RewardSummaryAnimation* copy = ceremony->summaryItems.at(0).Get();
  ceremony->DisplaySummary();
  EXPECT_EQ(copy->AnimatedRewardBase->localScale(), Vector3::zero()) << "hidden when first active";
  EXPECT_FLOAT_EQ(copy->RewardIcon->color().a, 0.0f);
  // The body should be about half grown here, so the bounds of 0.3 and 0.7 leave room for the
  // easing curve, while the amount is still invisible.
  Frames(7);  // 0.4375 s
  const float growing = copy->AnimatedRewardBase->localScale().x;
  EXPECT_GT(growing, 0.3f);
  EXPECT_LT(growing, 0.7f);
  EXPECT_FLOAT_EQ(copy->RewardAmount->color().a, 0.0f);
  Frames(6);  // 0.8125 s: the body is in, the flash has begun
  EXPECT_FLOAT_EQ(copy->AnimatedRewardBase->localScale().x, 1.0f);
  // 7 + 6 + 8 = 21 frames of 0.0625 s; by now the icon and the amount have settled at full white.
  Frames(8);  // 1.3125 s
  EXPECT_EQ(copy->RewardIcon->color(), Color::white());
  EXPECT_EQ(copy->RewardAmount->color(), Color::white());
  EXPECT_EQ(copy->RewardAmount->text(), "+3");
}

TEST_F(RewardCeremonyTest, ASkippedPresentationEndsOnTheNextFrameAndKeepsItsTile) {
  int ended = 0;
  ceremony->AfterRewardAnimation.Add([&] { ++ended; });
  ceremony->DisplayRareReward(nullptr, "Overdrive", "Faster", "+1");
  EXPECT_TRUE(ceremony->IsAnimatingReward);
  Frames(2);
  ceremony->SkipCurrentAnimation();
  // The skip takes effect when the ceremony next updates, so the end is reported only after this
  // frame.
  Frames(1);
  EXPECT_FALSE(ceremony->IsAnimatingReward);
  EXPECT_EQ(ended, 1);
  // The tile joins the summary although its presentation was cut short.
  EXPECT_EQ(ceremony->summaryItems.size(), 1u);
  // The next presentation stops this one's listener first: no second report.
  ceremony->DisplayHardCurrencyReward(nullptr, "Diamonds", "+5", "+5");
  // Starting the summary at once interrupts the diamond presentation. Neither that nor the end of
  // the summary raises the event, so ended stays at 1, while the diamond tile brings the list to
  // two.
  ceremony->DisplaySummary();
  Seconds(3.0);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(ceremony->summaryItems.size(), 2u);
}

}  // namespace
}  // namespace cv
