// The clan screen's wars tab in a bare host: the history rows, the header
// by status and by the configured minutes, the details button; and the war
// screen, the popup and the tab drawn offscreen with the packaged strings.
#include <gtest/gtest.h>

#include "app/testing/packaged_strings.h"
#include "clans/wars/testing/clan_wars_fixture.h"
#include "platform/draw/testing/draw_fixture.h"

namespace cv::clan_wars_test {
namespace {

// The history is filled through the cache before the tab is attached, so the rows are read as the
// list first builds them. The current war is already won, which keeps the header out of the way.
TEST_F(ClanWarsScreensTest, HistoryRowsShowTheResultScoresAndOpponent) {
  SetWar(War("victory", 1, 0, 0));
  protos::ClanWarsHistory history;
  auto add = [&](const std::string& result, std::int64_t score, std::int64_t opponent) {
    protos::ClanWarsHistoryEntry* e = history.add_entries();
    e->set_startdate(kWarNow - 7 * 86400);
    e->set_enddate(kWarNow - 6 * 86400);
    e->set_result(result);
    e->set_opponentid("c9");
    e->set_opponentname("Old <i>foes");
    e->set_opponenttag("OLD");
    e->set_opponentmembers(8);
    e->set_opponenthonor(4321);
    // The entry keeps its result apart from its scores, so a row's victory or defeat text can be
    // checked independently of its bar.
    e->set_score(score);
    e->set_opponentscore(opponent);
  };
  // Equal scores of 0 leave no share to compute, and the bar is expected at one half. The second
  // row has 3000 of 4000 points in total, so its bar is expected at 0.75.
  add("defeat", 0, 0);
  add("victory", 3000, 1000);
  wars->UpdateHistoryCache(history);
  Frames(2);
  AttachableClanWarsHistoryView* view = AttachTab();
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(Shown(view->currentEventArea)) << "a finished war has no header";
  ASSERT_EQ(view->DataSource()->GetNumberOfCells(), 2);
  auto row = [&](int i) { return dynamic_cast<WarHistoryItem*>(view->scroller->GetCellViewAtDataIndex(i)); };
  ASSERT_NE(row(1), nullptr);
  EXPECT_FLOAT_EQ(row(0)->scoreProgressBar->Ratio(), 0.5f) << "both 0: half";
  EXPECT_TRUE(Shown(row(0)->defeatText));
  EXPECT_FALSE(Shown(row(0)->victoryText));
  EXPECT_TRUE(Shown(row(1)->victoryText));
  EXPECT_FALSE(Shown(row(1)->defeatText));
  EXPECT_FLOAT_EQ(row(1)->scoreProgressBar->Ratio(), 0.75f);
  EXPECT_EQ(row(1)->playerClanScore->text(), "3,000");
  EXPECT_EQ(row(1)->opponentClanName->text(), TextUtils::Literal("Old <i>foes") + " <color=#FFF6A7>[OLD]</color>");
  // The honor is expected without a thousands separator, 4321, while the score above reads 3,000.
  // The two numbers are formatted differently in the row.
  EXPECT_EQ(row(1)->opponentClanMembersAndHonor->text(), "8 " + TextUtils::GetIconMesh(TextUtils::IconMembers) +
                                                             "    4321 " + TextUtils::GetIconMesh(TextUtils::IconHonor));
  const std::string culture = FormatUtils::LocalCultureInfo();
  EXPECT_EQ(row(1)->intervalDateText->text(), now.AddDays(-7).ToString("d", culture) + " - " +
                                                  now.AddDays(-6).ToString("d", culture));
}

// One war is viewed at three moments: outside the configured minutes, exactly on the limit, and on
// the limit with a clan that is not eligible. The war's date stays put, and only the clock and the
// clan change.
TEST_F(ClanWarsScreensTest, TheTabHeaderShowsTheNextWarOnlyWithinTheConfiguredMinutes) {
  protos::ClanWarInfo none = War("none");
  none.set_nexteventdate(kWarNow + 30 * 60);
  SetWar(none);
  AttachableClanWarsHistoryView* view = AttachTab();
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(Shown(view->currentEventArea)) << "30 minutes away, 20 configured";

  // Ten minutes on, the war that was 30 minutes away is 20 away, equal to the configured limit, so
  // the limit itself must count as within. The war is set again after the clock moves, and the
  // header is checked after that.
  clock.Set(now.AddSeconds(10 * 60));
  SetWar(none);
  ASSERT_TRUE(Shown(view->currentEventArea));
  EXPECT_TRUE(Shown(view->eligibleArea));
  EXPECT_EQ(view->eligibleTimerLabel->text(), "Starts in");
  EXPECT_EQ(view->eligibleTimerText->text(), WarClock(TimeSpan::FromMinutes(20)));
  EXPECT_EQ(view->clanName2->text(), "Waiting") << "as is, not upper-cased";
  EXPECT_TRUE(Shown(view->clanBadgeUnknown));
  EXPECT_TRUE(Shown(view->progressInactive));
  EXPECT_FALSE(Shown(view->progressActive));

  // The date given here is one minute after kWarNow while the war starts 30 minutes after it, so
  // the header must change to the ineligible area. The clock has not moved, hence the same 20
  // minutes in the timer below.
  JoinClan(kWarNow + 60);
  SetWar(none);
  EXPECT_FALSE(Shown(view->eligibleArea));
  ASSERT_TRUE(Shown(view->ineligibleArea));
  EXPECT_EQ(view->ineligibleText->text(), "Need 5 members active in 7 days; penalty 50");
  EXPECT_EQ(view->ineligibleTimerText->text(), WarClock(TimeSpan::FromMinutes(20)));
}

// A single attached tab is taken through three statuses, so this also checks that a later status
// undoes what the earlier one showed.
TEST_F(ClanWarsScreensTest, TheTabMovesTheProcessingLabelDownAndHidesTheHeaderOnceDecided) {
  SetWar(War("ongoing", 20, 20));
  AttachableClanWarsHistoryView* view = AttachTab();
  ASSERT_NE(view, nullptr);
  // The transform is fetched once and read again after the status changes, so both positions
  // belong to the same label: 0 while the timer is visible, -25 once the timer is hidden.
  auto* label = view->eligibleTimerLabel->GetComponent<RectTransform>();
  EXPECT_EQ(view->eligibleTimerLabel->text(), "Time left");
  EXPECT_EQ(label->anchoredPosition().y, 0.0f);
  EXPECT_TRUE(Shown(view->eligibleTimerText));
  EXPECT_FLOAT_EQ(view->progressActive->Ratio(), 0.5f);
  EXPECT_EQ(view->clanName2->text(), "Foes <color=#FFF6A7>[FOE]</color>");

  SetWar(War("processing", 20, 20));
  EXPECT_EQ(view->eligibleTimerLabel->text(), "Processing...");
  EXPECT_EQ(label->anchoredPosition().y, -25.0f);
  EXPECT_FALSE(Shown(view->eligibleTimerText));
  EXPECT_TRUE(Shown(view->currentEventArea));

  SetWar(War("victory", 20, 20, 1));
  EXPECT_FALSE(Shown(view->currentEventArea));
}

TEST_F(ClanWarsScreensTest, TheTabsDetailsButtonOpensTheWarScreenOnTopOfTheClanScreen) {
  SetWar(War("ongoing", 5, 1));
  AttachableClanWarsHistoryView* view = AttachTab();
  ASSERT_NE(view, nullptr);
  // The click goes through the button's game object rather than calling a handler, so the button's
  // listener is tested too. The war screen must then be presented by the host, with the host still
  // the wireframe's current controller.
  ASSERT_TRUE(UiDriver::Click(view->detailsButton->gameObject()));
  Frames(2);
  auto* shown = dynamic_cast<ClanWarsViewController*>(host->PresentedViewController());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(wireframe->CurrentViewController(), host) << "the clan screen stays the root";
  EXPECT_TRUE(Shown(shown->TView()->bottomArea));
}

// The screens drawn offscreen over the packaged English strings: pictures
// under the build folder, and no label showing a key.
class ClanWarsPictureTest : public draw::WithSuiteDrawer<ClanWarsScreensTest> {
 protected:
  // A fatal assertion here ends SetUp and keeps the test body from running, so DrawAndCheck can
  // use the drawer without testing it. The non-empty check on the keys matters as well: with no
  // keys, the comparison loop would pass without checking anything.
  void SetUp() override {
    ASSERT_NE(drawer, nullptr) << "no offscreen GL context";
    ClanWarsScreensTest::SetUp();
    keys = testing::LoadPackagedEnglish(*localization, CORVANTIS_ASSETS_DIR);
    ASSERT_FALSE(keys.empty());
  }
  // Layout is forced before drawing, so the picture shows the texts just set. The labels are
  // examined afterwards, in the same state as the saved picture.
  void DrawAndCheck(const std::string& picture) {
    Step(16, 0.0625);
    Canvas::ForceUpdateCanvases();
    drawer->Draw();
    draw::SaveUnderBuild(drawer->Capture(), picture);
    for (Text* label : FindObjectsOfType<Text>()) {
      // Hidden labels are skipped, since parts of a screen that do not apply to the current status
      // may never have been given a text.
      if (!label->gameObject()->activeInHierarchy()) continue;
      // This catches a label whose whole text is a key. The next check catches a double underscore
      // anywhere inside a longer text.
      for (const std::string& key : keys) EXPECT_NE(label->text(), key) << label->gameObject()->name();
      EXPECT_EQ(label->text().find("__"), std::string::npos) << label->text();
    }
  }
  std::vector<std::string> keys;
};

TEST_F(ClanWarsPictureTest, TheWarScreenTheRewardsPopupAndTheTabAreDrawnWithTexts) {
  protos::ClanWarInfo ongoing = War("ongoing", 1250, 980);
  // Both clans are mixed to show both row colours, and the score of -1 makes the last row take the
  // waiting text instead of a number.
  Contribute(ongoing, {{"me", "c1", "Maverick", 800}, {"x", "c2", "Viper", 600}, {"y", "c1", "Goose", 450},
                       {"z", "c2", "Iceman", 380}, {"w", "c1", "Rookie", -1}});
  SetWar(ongoing);
  ClanWarsView* view = Present();
  ASSERT_NE(view, nullptr);
  DrawAndCheck("clan_wars_ongoing.png");
  ASSERT_TRUE(UiDriver::Click(view->learnMoreButton->gameObject()));
  DrawAndCheck("clan_wars_rewards.png");

  protos::ClanWarInfo victory = War("victory", 1600, 1100, 2);
  Contribute(victory, {{"me", "c1", "Maverick", 900}, {"x", "c2", "Viper", 700}});
  SetWar(victory);
  ASSERT_NE(Present(), nullptr);
  DrawAndCheck("clan_wars_victory.png");

  protos::ClanWarsHistory history;
  for (const char* result : {"victory", "defeat"}) {
    protos::ClanWarsHistoryEntry* e = history.add_entries();
    e->set_startdate(kWarNow - 7 * 86400);
    e->set_enddate(kWarNow - 6 * 86400);
    e->set_result(result);
    e->set_opponentid("c9");
    e->set_opponentname("Old foes");
    e->set_opponenttag("OLD");
    e->set_opponentmembers(8);
    e->set_opponenthonor(4321);
    // Both entries get the same 3000 to 1000, so the two pictured rows differ in their result
    // alone.
    e->set_score(3000);
    e->set_opponentscore(1000);
  }
  SetWar(War("ongoing", 1250, 980));
  wars->UpdateHistoryCache(history);
  Frames(2);
  ASSERT_NE(AttachTab(), nullptr);
  DrawAndCheck("clan_wars_tab.png");
}

}  // namespace
}  // namespace cv::clan_wars_test
