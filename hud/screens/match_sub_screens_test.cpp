// The kill feed, the countdown and the respawn timer on their own templates.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/screen_test_fixture.h"
#include "shell/text/localization.h"
#include "combat/jets/jet_components.h"
#include "hud/screens/death_log_view.h"
#include "hud/screens/match_screen_templates.h"
#include "hud/screens/respawn_view.h"
#include "hud/screens/timer_view.h"
#include "match/net/net_time.h"
#include "platform/render/sprite.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"

namespace cv {
namespace {

// Runs the real views on a clock the tests move by hand: label text follows `now`, while Frames
// and Seconds run the frames. The local team is the attackers, so they are the allies in every
// test here.
class SubScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    RegisterMatchScreenTemplates();
    // The word is in mixed case here, yet the countdown tests expect "FIGHT": the upper case comes
    // after the lookup.
    texts = std::make_shared<TableLocalization>(std::map<std::string, std::string, std::less<>>{{"startBattle", "Fight"}});
    LocalizationService::Install(texts);
    // The lambda reads this fixture's `now`, so TearDown has to take it out again before the
    // fixture dies.
    NetTime::SetUnixTimeSource([this] { return now; });
    own = GameObject::Create("OwnTeam");
    own->AddComponent<TeamComponent>()->team = Team::Attacker;
  }
  void TearDown() override {
    // The controllers go first, while the team component handed to the feeds still exists; `own`
    // is destroyed only after them.
    controllers.clear();
    if (own->IsAlive()) DestroyImmediate(own);
    NetTime::SetUnixTimeSource(nullptr);
    ScreenTest::TearDown();
  }

  // Limits are set after presenting, because the view exists only then, and before any entry is
  // appended. The returned pointer is not owned; the controller is kept in `controllers` until
  // TearDown.
  DeathLogView* Feed(std::int32_t maxElements, float duration = 2.0f) {
    auto c = std::make_shared<DeathLogViewController>(Templates::Get<DeathLogView>("DeathLogView"),
                                                      own->GetComponent<TeamComponent>());
    c->PresentImplementation(true);
    controllers.push_back(c);
    DeathLogView* view = c->TView();
    view->MaxElementCount = maxElements;
    view->Duration = duration;
    return view;
  }
  // `players` is the number of AddPlayer calls the view waits for before it shows the tags.
  TimerView* Timer(std::int32_t players) {
    auto c = std::make_shared<TimerViewController>(Templates::Get<TimerView>("TimerView"), players);
    c->PresentImplementation(true);
    controllers.push_back(c);
    return c->TView();
  }
  // Victims from top to bottom, so the newest line comes first.
  static std::vector<std::string> Targets(const DeathLogView* view) {
    std::vector<std::string> names;
    for (DeathLogElement* line : view->Lines()) names.push_back(line->targetText->text());
    return names;
  }

  // Milliseconds. It starts well above zero, so a start 2500 ms in the past is still a positive
  // time and differs from the 0 that _startTime holds when no countdown runs.
  std::int64_t now = 5'000'000;
  std::shared_ptr<TableLocalization> texts;
  GameObject* own = nullptr;
  std::vector<std::shared_ptr<ViewController>> controllers;
};

const Team A = Team::Attacker;
const Team D = Team::Defender;

// Five seconds is well beyond the 2 s duration, so the entry is neither shown nor dropped by age:
// it waits in the queue.
TEST_F(SubScreenTest, AFeedWithNoRoomShowsNothingAndKeepsTheEntries) {
  DeathLogView* view = Feed(0);
  view->AppendLog(DeathLogPlayer{"ace", A}, {"bob", D}, DamageType::Missile);
  Seconds(5);
  EXPECT_TRUE(view->Lines().empty());
  EXPECT_EQ(view->queue.size(), 1u);
}

TEST_F(SubScreenTest, FiveKillsWithRoomForThreeShowThreeAndTheRestAfterTheFadesOut) {
  DeathLogView* view = Feed(3, 2.0f);
  // All five are queued before a frame runs. The first three take the free places in order, each
  // above the last, which gives v3, v2, v1.
  for (const char* victim : {"v1", "v2", "v3", "v4", "v5"})
    view->AppendLog(DeathLogPlayer{"ace", A}, {victim, D}, DamageType::MachineGun);
  Frames(1);
  EXPECT_EQ(Targets(view), (std::vector<std::string>{"v3", "v2", "v1"}));  // newest on top
  // 2 s from the start of the fade-in, then a 0.5 s fade-out: the queue
  // waits until the first lines are gone.
  Seconds(2.25);
  // 2.25 s falls inside the fade-out, between 2.0 and 2.5 s. A fading line still holds its place,
  // so v4 and v5 stay queued.
  EXPECT_EQ(view->Lines().size(), 3u);
  EXPECT_LT(view->Lines()[0]->group->alpha(), 1.0f) << "fading out";
  // Now 2.75 s in, the first three are gone and both waiting entries have come in.
  Seconds(0.5);
  EXPECT_EQ(Targets(view), (std::vector<std::string>{"v5", "v4"}));
  EXPECT_TRUE(view->queue.empty());
  Seconds(3.5);
  EXPECT_TRUE(view->Lines().empty());
  EXPECT_EQ(view->elementCount, 0);
}

TEST_F(SubScreenTest, TheNextQueuedLineShowsOnTheFrameAfterOneHasGone) {
  DeathLogView* view = Feed(1, 1.0f);
  view->AppendLog(DeathLogPlayer{"ace", A}, {"v1", D}, DamageType::Missile);
  view->AppendLog(DeathLogPlayer{"ace", A}, {"v2", D}, DamageType::Missile);
  Frames(1);
  EXPECT_EQ(Targets(view), std::vector<std::string>{"v1"});
  // Steps one frame at a time to stop exactly on the frame the line leaves; the cap of 1000 keeps
  // a line that never leaves from hanging the test.
  for (int frames = 0; view->elementCount == 1 && frames < 1000; ++frames) Frames(1);
  ASSERT_EQ(view->elementCount, 0) << "the first line left";
  EXPECT_EQ(view->queue.size(), 1u) << "not on the frame it left";
  Frames(1);
  EXPECT_EQ(Targets(view), std::vector<std::string>{"v2"});
  EXPECT_TRUE(view->queue.empty());
}

TEST_F(SubScreenTest, ALineColoursEachSideByTheLocalTeamAndShowsTheWeapon) {
  DeathLogView* view = Feed(5);
  view->AppendLog(DeathLogPlayer{"ace", A}, {"bob", D}, DamageType::Missile);
  // An empty killer means nobody else shot the jet down; the line then hides its killer label and
  // shows the suicide picture.
  view->AppendLog(std::nullopt, {"ace", A}, DamageType::None);  // destroyed itself
  view->AppendLog(DeathLogPlayer{"bob", D}, {"matchPayload", D}, DamageType::Missile);  // a convoy ship
  Frames(1);
  auto lines = view->Lines();
  ASSERT_EQ(lines.size(), 3u);
  // Reverse of the order appended, since the newest line is on top.
  DeathLogElement* ship = lines[0];
  DeathLogElement* suicide = lines[1];
  DeathLogElement* kill = lines[2];
  EXPECT_EQ(kill->agentText->color(), view->allyColor);
  EXPECT_EQ(kill->targetText->color(), view->enemyColor);
  EXPECT_EQ(kill->icon, view->missileImage);
  EXPECT_TRUE(kill->agentText->gameObject()->activeSelf());
  EXPECT_FALSE(suicide->agentText->gameObject()->activeSelf());
  EXPECT_EQ(suicide->targetText->text(), "ace");
  EXPECT_EQ(suicide->icon, view->suicideImage);
  // The fixture's table has no "matchPayload", and the line shows the key as it is.
  EXPECT_EQ(ship->targetText->text(), "matchPayload");
  EXPECT_EQ(ship->targetText->color(), view->enemyColor);  // the defenders, seen by an attacker

  // Each line fits its names: the labels take their texts' widths, and the
  // line without a killer is the narrowest.
  Frames(2);
  for (DeathLogElement* line : lines)
    for (Text* label : {line->agentText.Get(), line->targetText.Get()})
      if (label->gameObject()->activeSelf()) {
        EXPECT_NEAR(label->rectTransform()->sizeDelta().x, label->preferredWidth(), 0.5f) << label->text();
      }
  const auto width = [](DeathLogElement* line) { return line->rect->sizeDelta().x; };
  EXPECT_GT(width(kill), 0.0f);
  EXPECT_LT(width(suicide), width(kill));
  EXPECT_GT(width(ship), width(kill)) << "\"matchPayload\" is longer than \"bob\"";
  // The names alone do not make up the width; the line needs room besides them.
  EXPECT_GT(width(kill), kill->agentText->preferredWidth() + kill->targetText->preferredWidth());
}

TEST_F(SubScreenTest, ASettledLineFitsAgainWhenItsNamesOrWhatItShowsChange) {
  // With 30 s on screen the line cannot begin to fade while its widths are compared.
  DeathLogView* view = Feed(5, 30.0f);
  view->AppendLog(DeathLogPlayer{"ace", A}, {"bob", D}, DamageType::Missile);
  Frames(4);
  ASSERT_EQ(view->Lines().size(), 1u);
  DeathLogElement* line = view->Lines()[0];
  const auto width = [&] { return line->rect->sizeDelta().x; };
  const float settled = width();
  ASSERT_GT(settled, 0.0f);
  Frames(3);
  EXPECT_EQ(width(), settled) << "a settled line keeps its fit";

  // The changes run in order on the same line, each measured against the width the one before
  // left. The killer has to be hidden second for the third to show it again.
  struct Change {
    const char* what;
    std::function<void()> make;
    bool wider;
  };
  const Change changes[] = {
      {"a longer victim, set on the label itself", [&] { line->targetText->SetText("bob the convoy escort"); }, true},
      {"the killer hidden", [&] { line->HideAgent(); }, false},
      {"the killer shown again, renamed", [&] {
         line->ShowAgent();
         line->SetAgent("a much longer killer", view->allyColor);
       }, true},
  };
  for (const Change& change : changes) {
    const float before = width();
    change.make();
    // The new fit is read after a few frames, not straight after the change.
    Frames(3);
    if (change.wider) {
      EXPECT_GT(width(), before) << change.what;
    } else {
      EXPECT_LT(width(), before) << change.what;
    }
    for (Text* label : {line->agentText.Get(), line->targetText.Get()})
      if (label->gameObject()->activeSelf()) {
        EXPECT_NEAR(label->rectTransform()->sizeDelta().x, label->preferredWidth(), 0.5f) << change.what;
      }
  }
}

TEST_F(SubScreenTest, ASceneChangeWhileLinesWaitTouchesNothingDestroyed) {
  DeathLogView* view = Feed(2);
  for (int i = 0; i < 4; ++i) view->AppendLog(DeathLogPlayer{"ace", A}, {"bob", D}, DamageType::MachineGun);
  Frames(2);
  // Two lines are showing and two are queued here, and the controller outlives its view. The 4 s
  // that follow run past the end of the fades, and the test passes if nothing crashes.
  DestroyImmediate(view->gameObject());
  Seconds(4);
  SUCCEED();
}

TEST_F(SubScreenTest, TheTagsAppearTogetherOnceEveryPlayerIsAdded) {
  TimerView* view = Timer(4);
  // The team is set before any player is added, so each tag can go to the ally or the enemy list.
  view->SetTeam(A);
  EXPECT_TRUE(view->attackLabel->gameObject()->activeSelf());
  EXPECT_FALSE(view->defendLabel->gameObject()->activeSelf());
  view->AddPlayer("me", "ACE", "flag_pt", A);
  view->AddPlayer("b", "", "flag_br", D);
  view->AddPlayer("c", "", "flag_us", A);
  // Three of four players are in, so the whole list is still transparent; the fourth call shows it
  // at once, without a frame between.
  EXPECT_FLOAT_EQ(view->playersListCanvas->alpha(), 0.0f);
  view->AddPlayer("d", "", "flag_fr", D);
  EXPECT_FLOAT_EQ(view->playersListCanvas->alpha(), 1.0f);
  EXPECT_EQ(view->allyList->childCount(), 2);
  EXPECT_EQ(view->enemyList->childCount(), 2);
  auto* tag = view->allyList->GetChild(0)->GetComponent<PlayerTag>();
  EXPECT_NE(tag->Name().find("ACE"), std::string::npos);
  EXPECT_NE(tag->Name().find("me"), std::string::npos);
  // A flag with art shows; one without leaves no blank square.
  SpriteRegistry::Register(Sprite::Create("flag_known"));
  tag->SetFlag("flag_known");
  EXPECT_TRUE(tag->flag->gameObject()->activeSelf());
  // The same tag had a visible flag a moment ago, so the missing art must actively hide it.
  tag->SetFlag("flag_nowhere");
  EXPECT_FALSE(tag->flag->gameObject()->activeSelf());
  // One under the other, in the order they came.
  for (Transform* list : {view->allyList.Get(), view->enemyList.Get()}) {
    const float first = list->GetChild(0)->GetComponent<RectTransform>()->anchoredPosition().y;
    const float second = list->GetChild(1)->GetComponent<RectTransform>()->anchoredPosition().y;
    // y grows upwards, so the later tag has the smaller value.
    EXPECT_LT(second, first);
  }
}

TEST_F(SubScreenTest, TheCountdownCountsToTheStartAndShowsTheStartTextForTheLastSecond) {
  TimerView* view = Timer(2);
  // Read before the countdown, which halves the size for the start text and leaves it halved when
  // it ends.
  const int fontSize = view->text->fontSize();
  Task<void> done = view->CountDown(now + 3400);
  EXPECT_EQ(view->text->text(), "3");
  EXPECT_TRUE(view->text->gameObject()->activeSelf());
  std::vector<std::string> shown{view->text->text()};
  // Forty steps of 100 ms make 4 s, enough for the 3.4 s countdown; the limit ends the loop if the
  // task never completes.
  for (int i = 0; i < 40 && !done.IsCompleted(); ++i) {
    now += 100;
    Frames(1);
    if (view->text->text() != shown.back()) shown.push_back(view->text->text());
  }
  EXPECT_TRUE(done.IsCompleted());
  EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1", "FIGHT"}));
  EXPECT_EQ(view->text->fontSize(), fontSize / 2);
  EXPECT_FALSE(view->text->gameObject()->activeSelf());
}

TEST_F(SubScreenTest, TheFirstLabelIsTheRemainingSecondsLessOneEvenWhenTheStartIsClose) {
  struct Case {
    std::int64_t startIn;
    const char* label;
  };
  for (const Case& c : {Case{3400, "3"}, Case{800, "0"}, Case{-2500, "-3"}}) {
    SCOPED_TRACE(c.startIn);
    TimerView* view = Timer(2);
    Task<void> done = view->CountDown(now + c.startIn);
    // Read before any frame, so CountDown itself writes the first label. With 3400 ms left it is
    // "3", with 800 ms "0", and with -2500 ms it rounds down to "-3".
    EXPECT_EQ(view->text->text(), c.label);
    if (c.startIn < 0) {
      Frames(1);
      EXPECT_TRUE(done.IsCompleted()) << "a start already past ends on the next frame";
    }
  }
}

// A countdown whose view goes first ends with it: nothing else would resume
// it, and its waiting frame would never be freed.
TEST_F(SubScreenTest, ACountdownWhoseViewIsDestroyedEndsWithIt) {
  TimerView* view = Timer(2);
  Task<void> first = view->CountDown(now + 5000);
  Task<void> second = view->CountDown(now + 4000);
  DestroyImmediate(view->gameObject());
  Frames(1);  // the destroyed view's memory goes at the end of the frame
  EXPECT_TRUE(first.IsCompleted());
  EXPECT_TRUE(second.IsCompleted());
  // Ended early, but as a normal completion: whoever awaits it gets no exception.
  EXPECT_FALSE(first.IsFaulted());
}

TEST_F(SubScreenTest, ASecondCountDownMovesTheStartAndBothWaitersComplete) {
  TimerView* view = Timer(2);
  Task<void> first = view->CountDown(now + 5000);
  now += 1000;
  Frames(1);
  // The new start is 2500 ms after the test began, and the clock then goes to 2600. The first
  // waiter completes too, though its own start was at 5000: both follow the one shared start.
  Task<void> second = view->CountDown(now + 1500);
  now += 1600;
  Frames(1);
  EXPECT_TRUE(first.IsCompleted());
  EXPECT_TRUE(second.IsCompleted());
  EXPECT_EQ(view->_startTime, 0);
}

TEST_F(SubScreenTest, ASecondCountDownInTheLastSecondHalvesTheFontOnceAndALaterOneRestoresIt) {
  TimerView* view = Timer(2);
  const int fontSize = view->text->fontSize();
  Task<void> first = view->CountDown(now + 800);
  // Both starts lie within the last second, so the view is asked for the start text twice; halving
  // again would leave a quarter of the size.
  Task<void> second = view->CountDown(now + 600);
  Frames(1);
  EXPECT_EQ(view->text->text(), "FIGHT");
  EXPECT_EQ(view->text->fontSize(), fontSize / 2);
  Frames(1);
  EXPECT_EQ(view->text->fontSize(), fontSize / 2) << "halved once";
  // The start moved back: the number shows at its own size.
  Task<void> third = view->CountDown(now + 2500);
  EXPECT_EQ(view->text->text(), "2");
  // Restored by the call itself, before a frame runs.
  EXPECT_EQ(view->text->fontSize(), fontSize);
  // 1500 ms are left after this step and 900 ms after the next, which is under a second and brings
  // the start text back. The last step goes 100 ms past the start.
  now += 1000;
  Frames(1);
  EXPECT_EQ(view->text->text(), "1");
  now += 600;
  Frames(1);
  EXPECT_EQ(view->text->text(), "FIGHT");
  EXPECT_EQ(view->text->fontSize(), fontSize / 2);
  now += 1000;
  Frames(1);
  EXPECT_TRUE(first.IsCompleted() && second.IsCompleted() && third.IsCompleted());
}

TEST_F(SubScreenTest, TheRespawnTimerShowsWholeSecondsUpAndStopsAtZero) {
  auto c = std::make_shared<RespawnViewController>(Templates::Get<RespawnView>("RespawnView"));
  c->PresentImplementation(true);
  controllers.push_back(c);
  RespawnView* view = c->TView();
  view->SetTimer(4.2f);
  // A frame of zero length refreshes the label without using up time: 4.2 rounds up to "5". The
  // next frame leaves 3.95, shown as "4".
  Frames(1, 0.0);
  EXPECT_EQ(view->timerText->text(), "5");
  Frames(1, 0.25);
  EXPECT_EQ(view->timerText->text(), "4");
  Seconds(6);
  EXPECT_EQ(view->timerText->text(), "0");
  // Six seconds is more than was left, so the timer has to be held at zero and not run negative.
  EXPECT_FLOAT_EQ(view->timer, 0.0f);
}

}  // namespace
}  // namespace cv
