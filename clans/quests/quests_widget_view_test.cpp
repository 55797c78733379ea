// The hub's quests widget on its own: the chest message against the rolling
// preview, the roll's timing, the countdown, the slide and its open state.
#include "clans/quests/quests_widget_view.h"

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/screen_test_fixture.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "app/ui/templates/view_template.h"
#include "metagame/data/item_data.h"
#include "platform/draw/drawer.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/time.h"
#include "platform/testing/ui_driver.h"

namespace cv {
namespace {

// The clock starts here and refresh times are given relative to it, so the countdowns do not
// depend on when the test runs.
const DateTime kWidgetNow = DateTime(2026, 12, 26, 12, 0, 0, 0, DateTimeKind::Utc);

// The quests share one template and therefore one name; their score and target tell them apart in
// the preview.
MetagameQuest WidgetQuest(const std::string& id, std::int32_t score, std::int32_t target) {
  MetagameQuest quest;
  quest.Id = id;
  quest.TemplateId = "Win";
  quest.Score = score;
  quest.TargetScore = target;
  return quest;
}

// Two times are at work: the countdown reads the fixed clock, which moves when a test sets it,
// while the roll and the slide follow game time, which moves with the frames.
class QuestsWidgetTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    clock = std::make_unique<FixedTrustedClock>(kWidgetNow);
    LocalizationService::Install(std::make_shared<TableLocalization>(std::map<std::string, std::string, std::less<>>{
        {"dailyQuests", "Daily quests"}, {"questChestAvailable", "Chest ready!"}, {"quest_win", "Win a match"}}));
    // The template supplies the key and the table above supplies its text, so a preview reading
    // "Win a match" proves both lookups.
    QuestTemplate win;
    win.metadata.Add("localizationKey", "quest_win");
    templates.MutableConfig().Add("Win", win);
    GameObject* canvas = SceneManager::GetActiveScene()->CreateGameObject("Hub");
    ViewTemplate::MakeRoot(*canvas, {});
    widget = AddQuestsWidget(canvas->transform(), {0, 0});
  }
  // The clock goes first, before the base fixture takes down what it set up.
  void TearDown() override {
    clock.reset();
    ScreenTest::TearDown();
  }
  std::string Title() const { return widget->textTitle->text(); }
  std::string Mission() const { return widget->textMission->text(); }
  // Runs frames until game time reaches `seconds` since the start.
  void Until(double seconds) {
    while (Time::time() - start < seconds - 1e-6) Frames(1);
  }

  std::unique_ptr<FixedTrustedClock> clock;
  QuestTemplateData templates;
  QuestsWidgetView* widget = nullptr;
  // The origin for Until; a test that uses it sets it right after its set-up, so earlier frames do
  // not count.
  double start = 0;
};

// The chest message must hold the second line although quests are there to roll.
TEST_F(QuestsWidgetTest, AClaimableChestKeepsItsMessageWhileTheTitleCountsDown) {
  widget->Setup(true, true, kWidgetNow.AddMinutes(90));
  widget->SetQuests({WidgetQuest("q1", 1, 3), WidgetQuest("q2", 0, 1)}, &templates);
  Frames(1);
  EXPECT_EQ(Mission(), "Chest ready!");
  const std::string first = Title();
  EXPECT_NE(first.find("<color=#FFF6A7>DAILY QUESTS</color>"), std::string::npos) << first;
  clock->Set(kWidgetNow.AddMinutes(30));
  // Twelve seconds span two roll intervals, so an index still at -1 shows that the roll was held
  // back and not merely waiting.
  Seconds(12);
  EXPECT_EQ(Mission(), "Chest ready!");
  EXPECT_NE(Title(), first);
  EXPECT_EQ(widget->Index(), -1);
}

// Each roll is timed from the one before and lands on the first step past the interval, so it
// drifts slightly late; the half second added to each stop absorbs that.
TEST_F(QuestsWidgetTest, ThreeQuestsRollOneStepPerIntervalFromTheFirstAtOnce) {
  widget->Setup(true, false, kWidgetNow.AddHours(3));
  widget->SetQuests({WidgetQuest("q1", 1, 3), WidgetQuest("q2", 0, 1), WidgetQuest("q3", 2, 2)}, &templates);
  start = Time::time();
  std::vector<int> shown;
  for (double at : {0.0625, 5.0, 10.0, 15.0}) {
    // Just past each interval: the preview moved on once.
    Until(at + 0.5);
    shown.push_back(widget->Index());
  }
  // The fourth stop wraps round to the first quest, whose 1/3 the mission line then shows.
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(Mission(), "Win a match <color=#87E7FF>(1/3)</color>");
}

TEST_F(QuestsWidgetTest, APassedRefreshCountsZeroAndALaterSetupKeepsThePanelOpen) {
  widget->Setup(true, false, kWidgetNow.AddMinutes(-5));
  Frames(1);
  const std::string zero = Title();
  EXPECT_NE(zero.find(FormatUtils::TimeSpanShort(TimeSpan::Zero())), std::string::npos) << zero;
  // The refresh is now 55 minutes past instead of 5, and the unchanged title shows that the time
  // left is clamped at zero.
  clock->Set(kWidgetNow.AddMinutes(50));
  Frames(1);
  EXPECT_EQ(Title(), zero);

  widget->Setup(false, false, kWidgetNow.AddHours(1));  // the first Setup decided: still open
  EXPECT_TRUE(widget->Expanded());
}

TEST_F(QuestsWidgetTest, TheFirstSetupDecidesTheSizeAndATapDuringASlideDoesNothing) {
  widget->Setup(false, false, kWidgetNow.AddHours(1));
  EXPECT_FALSE(widget->Expanded());
  EXPECT_EQ(widget->widgetContainer->sizeDelta().x, widget->sizeClosed);
  EXPECT_EQ(widget->arrowImage->transform()->localScale().x, 1.0f);
  // Asks for an open panel with a chest, which would open it on a first call; on this second one
  // the width and state must stay.
  widget->Setup(true, true, kWidgetNow.AddHours(1));
  EXPECT_FALSE(widget->Expanded());
  Frames(1);
  EXPECT_EQ(Title(), "") << "a closed panel does not count";

  ASSERT_TRUE(UiDriver::Click("Hub/QuestsWidget/ToggleButton"));
  EXPECT_TRUE(widget->Transitioning());
  EXPECT_EQ(widget->arrowImage->transform()->localScale().x, -1.0f);
  Frames(1);
  // The slide takes 0.25 seconds and one frame has passed. If this call were obeyed, the arrow
  // would turn back and the panel would head for its closed width, which the checks below would
  // catch.
  widget->Toggle();  // mid-slide
  Seconds(0.5);
  EXPECT_FALSE(widget->Transitioning());
  EXPECT_TRUE(widget->Expanded());
  EXPECT_EQ(widget->widgetContainer->sizeDelta().x, widget->sizeOpen);
  EXPECT_EQ(widget->arrowImage->transform()->localScale().x, -1.0f);
}

TEST_F(QuestsWidgetTest, TheClosedPanelSaysWhatItIsAndATapOnItAsksForTheQuestsScreen) {
  int clicks = 0;
  // The hub would listen here; counting the calls shows that one tap raises the event once.
  widget->OnWidgetClicked.Add([&] { ++clicks; });
  widget->Setup(false, false, kWidgetNow.AddHours(1));
  // Closed, the title and the preview are empty: the label names the entry.
  GameObject* label = UiDriver::Find("Hub/QuestsWidget/MainButton/Label");
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->activeInHierarchy());
  EXPECT_EQ(label->GetComponent<Text>()->text(), "QUESTS");
  ASSERT_TRUE(UiDriver::Click("Hub/QuestsWidget/MainButton"));
  EXPECT_EQ(clicks, 1);
}

// As a player sees it: closed, the entry is its icon and name with none of
// the panel's lines; open, the panel slides right of the entry and its
// lines read there, on the screen and clear of the entry.
class QuestsWidgetPictureTest : public draw::WithSuiteDrawer<QuestsWidgetTest> {};

TEST_F(QuestsWidgetPictureTest, ClosedItShowsNoLinesAndOpenTheyReadRightOfTheEntry) {
  ASSERT_NE(drawer, nullptr) << "no offscreen GL context";
  // The drawer is shared by the suite, so recording is switched on for this test and off again at
  // its end.
  drawer->drawer().RecordLabels(true);
  // A claimable chest writes its message even while the panel is closed.
  widget->Setup(false, true, kWidgetNow.AddHours(1));
  widget->SetQuests({WidgetQuest("q1", 1, 3)}, &templates);
  // Gives the glyph rectangles recorded for one label in the last drawing, or none if the label
  // was not drawn.
  const auto inkOf = [this](const Text* label) {
    for (const draw::DrawnLabel& drawn : drawer->drawer().drawnLabels())
      if (drawn.label == label) return drawn.ink;
    return std::vector<Rect>{};
  };
  Frames(2);
  drawer->Draw();
  for (const Text* label : {widget->textTitle.Get(), widget->textMission.Get()})
    EXPECT_TRUE(inkOf(label).empty()) << label->text() << " shows on a closed panel";

  ASSERT_TRUE(UiDriver::Click("Hub/QuestsWidget/ToggleButton"));
  // Outlasts the slide; the frames after it let the title be written, since that starts once the
  // panel counts as open.
  Seconds(0.5);
  Frames(2);
  drawer->Draw();
  draw::SaveUnderBuild(drawer->Capture(), "quests_widget_open.png");
  const auto corners = widget->mainButton->GetComponent<RectTransform>()->GetWorldCorners();
  for (const Text* label : {widget->textTitle.Get(), widget->textMission.Get()}) {
    SCOPED_TRACE(label->text());
    const std::vector<Rect> ink = inkOf(label);
    // Checked first because the loop below would pass without testing anything if no glyph had
    // been drawn.
    ASSERT_FALSE(ink.empty());
    for (const Rect& glyph : ink) {
      // Corner 2 is the entry's top right, so each glyph must begin at or beyond the entry's right
      // edge.
      EXPECT_GE(glyph.xMin(), corners[2].x) << "over the entry";
    }
  }
  drawer->drawer().RecordLabels(false);
}

}  // namespace
}  // namespace cv
