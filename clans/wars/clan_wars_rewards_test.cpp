// The chest rule the war screen and the rewards popup share, the score bar's
// marks, and the popup opened from a running war: its texts, its countdown
// past the war's end and its fade-out on a backdrop tap.
#include <gtest/gtest.h>

#include "clans/wars/testing/clan_wars_fixture.h"

namespace cv::clan_wars_test {
namespace {

TEST(ClanWarsChestRule, CountAndWordFollowTheScores) {
  struct Case {
    std::int64_t score, opponent;
    std::int32_t count;
    const char* word;
  };
  // The pairs sit on both sides of each step. 49 to 100 earns nothing while 50 to 100, exactly
  // half, earns one; 100 to 50, exactly double, stays at two while 100 to 49 earns three. The
  // plural word starts at two, so 0 reads "chest".
  const Case cases[] = {
      {0, 0, 2, "chests"},   {30, 100, 0, "chest"},  {49, 100, 0, "chest"},  {50, 100, 1, "chest"},
      {100, 100, 2, "chests"}, {100, 50, 2, "chests"}, {100, 49, 3, "chests"}, {201, 100, 3, "chests"},
  };
  for (const Case& c : cases) {
    const std::int32_t count = ClanWarsTexts::ChestCount(c.score, c.opponent);
    EXPECT_EQ(count, c.count) << c.score << " to " << c.opponent;
    EXPECT_EQ(ClanWarsTexts::ChestWord(count), c.word) << c.score << " to " << c.opponent;
  }
}

TEST_F(ClanWarsScreensTest, LearnMoreOpensThePopupWithTheChestsItsRewardsAndTheTimeLeft) {
  SetWar(War("ongoing", 30, 100));
  ClanWarsView* view = Present();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(UiDriver::Click(view->learnMoreButton->gameObject()));
  Frames(1);
  auto* popup = dynamic_cast<ClanWarsRewardsViewController*>(screen->PresentedViewController());
  ASSERT_NE(popup, nullptr);
  ClanWarsRewardsView* shown = popup->TView();
  // 30 is less than half of 100, so no chest is earned yet and the word stays singular.
  EXPECT_EQ(shown->currentRewardsText->text(), "Now: 0 chest");
  EXPECT_EQ(shown->chestItems->text(), "x3");
  EXPECT_EQ(shown->chestSoft->text(), "1k - 2k");
  EXPECT_EQ(shown->chestHard->text(), "5 - 12");
  EXPECT_EQ(shown->chestIcon->sprite(), lootboxCatalogue.GetById("Gold")->icon);
  EXPECT_FLOAT_EQ(shown->progressBar->Ratio(), 30.0f / 130.0f);
  EXPECT_EQ(shown->description->text(), "Time left: " + FormatUtils::TimeSpanShort(TimeSpan::FromHours(1)));
  // The war has one hour left, so 3700 s puts the clock 100 s past its end. The popup is still
  // open and has to rewrite its text by itself.
  clock.Set(now.AddSeconds(3700));
  Frames(1);
  EXPECT_EQ(shown->description->text(), "Time left: " + FormatUtils::TimeSpanShort(TimeSpan::Zero()))
      << "past the end, a zero span";

  // A backdrop tap fades the popup out over 0.5 s, then it closes.
  TapCorner();
  // Four steps of 0.0625 s make 0.25 s, half of the fade. The six that follow bring it to 0.625 s,
  // past the end.
  Step(4, 0.0625);
  EXPECT_TRUE(screen->IsPresentingViewController()) << "still fading";
  EXPECT_LT(shown->canvasGroup->alpha(), 1.0f);
  Step(6, 0.0625);
  EXPECT_FALSE(screen->IsPresentingViewController());
}

// Tests the bar alone, on a plain host view, so no war or popup affects its colours.
TEST_F(ClanWarsScreensTest, TheBarColoursTheMarksTheShareHasReached) {
  host = std::make_shared<EmptyViewController<ClanWarsTabHostView>>(
      Templates::Get<ClanWarsTabHostView>("ClanWarsTabHostView"));
  wireframe->PresentViewController(host);
  ScoreProgressBar* bar = AddScoreProgressBar("Bar", host->TView()->content->transform(), {0.0f, 0.0f},
                                              {400.0f, 20.0f}, {0.25f, 0.5f, 0.75f});
  // The ratio sits exactly on the middle mark, which tells "at or past" from "past".
  bar->SetProgressRatio(0.5f);
  ASSERT_EQ(bar->markImages.size(), 3u);
  EXPECT_EQ(bar->markImages[0]->color(), bar->progressColor);
  EXPECT_EQ(bar->markImages[1]->color(), bar->progressColor) << "at the mark counts as reached";
  EXPECT_EQ(bar->markImages[2]->color(), bar->progressBackgroundColor);
  EXPECT_FLOAT_EQ(bar->progressBarImage->fillAmount(), 0.5f);
  // With no score on either side there is no share to divide out, so the bar stands in the middle.
  EXPECT_FLOAT_EQ(ScoreProgressBar::ScoreRatio(0, 0), 0.5f);
}

}  // namespace
}  // namespace cv::clan_wars_test
