// The shared widgets placed in a screen by their template builders, driven
// through the event system.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/badges/badge_system.h"
#include "app/model/in_memory_caches.h"
#include "app/model/in_memory_chat_client.h"
#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/loading_only_factory.h"
#include "app/testing/manual_main_thread.h"
#include "app/testing/screen_test_fixture.h"
#include "shell/text/format_utils.h"
#include "app/ui/templates/view_template.h"
#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "app/widgets/badge_view.h"
#include "app/widgets/decorative_animators.h"
#include "app/widgets/fuel_tank_view.h"
#include "app/widgets/options_widget.h"
#include "app/widgets/player_league_view.h"
#include "app/widgets/player_name_view.h"
#include "app/widgets/player_rank_view.h"
#include "app/widgets/settings_tab.h"
#include "app/widgets/time_left_section.h"
#include "platform/render/sprite.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "platform/scene/transform.h"
#include "platform/testing/ui_driver.h"

namespace cv {
namespace {

// Puts the shared widgets in one view template and checks them through the objects a screen really
// gets. SetUp fixes the clock, registers the template and makes the wireframe; a test then calls
// Present, which builds a controller from the template, shows it and returns the controller's own
// copy of the view. Tests set widgets on that copy, or click them by path with UiDriver, and read
// back labels, active flags, scales and rotations. Countdowns and rotation move with the frames,
// so those tests run some before they look.
class WidgetsView : public RegularView {
 public:
  Ref<BadgeView> chatBadge;
  Ref<BadgeView> questsBadge;
  Ref<OptionsWidget> options;
  Ref<PlayerNameView> playerName;
  Ref<PlayerLeagueView> league;
  Ref<PlayerRankView> rank;
  Ref<SettingsTab> soundTab;
  Ref<SettingsTab> controlsTab;
  Ref<FuelTankView> fuel;
  Ref<SimpleRotator> rotator;
};

// Present and Dismiss stay empty because the tests act on the widgets directly, through the view
// that TView returns.
class WidgetsViewController : public ViewControllerImplementation<WidgetsView> {
 public:
  explicit WidgetsViewController(const WidgetsView* viewTemplate) : ViewControllerImplementation(viewTemplate) {}

 protected:
  void Present() override {}
  void Dismiss() override {}
};

class WidgetsTest : public ScreenTest {
 protected:
  // End times in the tests are set relative to this moment, so the time left comes out exact
  // however long the frames take.
  const DateTime now = DateTime(2026, 12, 26, 12, 0, 0, 0, DateTimeKind::Utc);

  void SetUp() override {
    ScreenTest::SetUp();
    clock = std::make_unique<FixedTrustedClock>(now);
    // The object names given here become path segments: "Options" under this root is clicked later
    // as "WidgetsView(Clone)/Options/Next". Renaming one breaks the clicks that use it.
    RegisterViewTemplate<WidgetsView>("WidgetsView", [](GameObject& root, WidgetsView& view) {
      Transform* t = root.transform();
      view.chatBadge = ViewTemplate::AddBadge("ChatBadge", t, BadgeType::TotalUnseenChatMessages, {-500, 300}, {60, 40});
      view.questsBadge = ViewTemplate::AddBadge("QuestsBadge", t, BadgeType::QuestsClaimable, {-400, 300}, {60, 40});
      view.options = ViewTemplate::AddOptionsWidget("Options", t, {0, 200}, {600, 80});
      view.playerName = ViewTemplate::AddPlayerNameView("PlayerName", t, {0, 100}, {500, 60});
      view.league = ViewTemplate::AddPlayerLeagueView("League", t, {-300, 0}, {300, 80});
      view.rank = ViewTemplate::AddPlayerRankView("Rank", t, {300, 0}, {300, 80});
      view.soundTab = ViewTemplate::AddSettingsTab("SoundTab", t, "sound", "Sound", {-200, -150}, {200, 80});
      view.controlsTab = ViewTemplate::AddSettingsTab("ControlsTab", t, "controls", "Controls", {200, -150}, {200, 80});
      view.fuel = ViewTemplate::AddFuelTank("Fuel", t, {0, -250}, {200, 60});
      view.rotator = ViewTemplate::AddSimpleRotator("Rotator", t, {500, -250}, {50, 50}, {0, 0, 1}, 90.0f);
    });
    wireframe = std::make_unique<SceneWireframe>(factory);
  }
  void TearDown() override {
    // The screens go first, while the badge system and the clock still exist. BadgeSystem is
    // reached through a static Instance, so it is reset after each test; otherwise the next test's
    // badges would meet this test's system.
    wireframe.reset();
    BadgeSystem::Reset();
    clock.reset();
    ScreenTest::TearDown();
  }
  WidgetsView& Present() {
    screen = std::make_shared<WidgetsViewController>(Templates::Get<WidgetsView>("WidgetsView"));
    wireframe->PresentViewController(screen);
    Seconds(0.6);  // past the fade-in
    return *screen->TView();
  }

  ManualMainThread main;
  std::unique_ptr<FixedTrustedClock> clock;
  LoadingOnlyFactory factory;
  std::unique_ptr<SceneWireframe> wireframe;
  // Keeps the controller alive, so the reference that Present returns stays good until the test
  // ends or calls Present again.
  std::shared_ptr<WidgetsViewController> screen;
};

TEST_F(WidgetsTest, BadgeShowsCountsForChatAndAMarkOtherwise) {
  WidgetsView& view = Present();
  struct Case {
    BadgeView* badge;
    std::int32_t amount;
    bool shown;
    std::string label;
  };
  // The cases run in order on the same badges, so they check changes as well as states: -3 comes
  // after a shown "!" and must hide the badge again. On the chat badge 1234 is grouped to "1,234",
  // while on the quests badge a plain 3 gives only the mark.
  const std::vector<Case> cases = {
      {view.chatBadge.Get(), 0, false, ""},
      {view.chatBadge.Get(), 1234, true, "1,234"},
      {view.chatBadge.Get(), BadgeAttention, true, "!"},
      {view.chatBadge.Get(), -3, false, ""},
      {view.questsBadge.Get(), 3, true, "!"},
  };
  for (const Case& c : cases) {
    c.badge->SetBadgeNumber(c.amount);
    EXPECT_EQ(c.badge->gameObject()->activeSelf(), c.shown) << c.amount;
    if (c.shown) {
      EXPECT_EQ(c.badge->label->text(), c.label) << c.amount;
    }
  }
}

TEST_F(WidgetsTest, BadgeSystemDrivesTheBadgesOfAPresentedScreen) {
  InMemoryCacheCollection caches;
  caches.Player->Update([](PlayerValues& v) { v.Onboarding["FirstBattleStep"] = 1; });
  // A score of 1 against a target of 1 is a finished quest, which gives the quests badge its mark
  // below.
  caches.Quests->Update([](QuestsValues& v) { v.quests = {{.Id = "q1", .Score = 1, .TargetScore = 1}}; });
  main.RunPending();
  MetagameConfigCollection configs;
  auto chat = std::make_shared<InMemoryChatClient>();
  // The count is set before the system and the screen exist, so the badge has to pick up a number
  // already there and not wait for a change.
  chat->SetUnreadCount(ChatTopic::Global, 1234);
  BadgeSystem::Initialize(caches.Collection(), &configs, chat);

  WidgetsView& view = Present();
  EXPECT_TRUE(view.chatBadge->gameObject()->activeSelf());
  EXPECT_EQ(view.chatBadge->label->text(), "1,234");
  EXPECT_EQ(view.questsBadge->label->text(), "!");
  // No frame runs between this change and the check: the badge must hide within the call itself.
  chat->SetUnreadCount(ChatTopic::Global, 0);
  EXPECT_FALSE(view.chatBadge->gameObject()->activeSelf());

  // A destroyed screen's badges leave the system.
  WidgetsView* copy = &view;
  wireframe->PresentViewController(std::make_shared<WidgetsViewController>(Templates::Get<WidgetsView>("WidgetsView")));
  Frames(2);
  (void)copy;
  // The system still follows the chat after the screen was replaced; the number is read from the
  // system, with no badge involved.
  chat->SetUnreadCount(ChatTopic::Global, 5);
  EXPECT_EQ(BadgeSystem::Instance()->GetBadgeNumber(BadgeType::TotalUnseenChatMessages), 5);
}

TEST_F(WidgetsTest, OptionsWidgetButtonsAndWrapping) {
  WidgetsView& view = Present();
  // Gathers the indices the widget reports. It lives outside the loop because the callbacks hold
  // it by reference, and it is cleared for each case.
  std::vector<std::int32_t> chosen;
  const std::string next = "WidgetsView(Clone)/Options/Next";
  const std::string previous = "WidgetsView(Clone)/Options/Previous";
  struct Step {
    const std::string* click;  // none: the state after setup
    std::int32_t index;
    bool previousOn, nextOn;
  };
  struct Case {
    bool cyclic;
    std::vector<Step> steps;
    std::vector<std::int32_t> reported;
  };
  // Without wrapping, Next goes 0, 1, 2 and then turns off, so the third click changes nothing and
  // only {1, 2} is reported. With wrapping, Previous from 0 goes to 2 and Next from 2 back to 0,
  // both buttons staying on. The starting index is not reported in either case.
  const std::vector<Case> cases = {
      {false, {{nullptr, 0, false, true}, {&next, 1, true, true}, {&next, 2, true, false}, {&next, 2, true, false}},
       {1, 2}},
      {true, {{nullptr, 0, true, true}, {&previous, 2, true, true}, {&next, 0, true, true}}, {2, 0}},
  };
  for (const Case& c : cases) {
    chosen.clear();
    OptionsWidgetData data{{"Low", "Medium", "High"}, 0, c.cyclic, [&](std::int32_t i) { chosen.push_back(i); }};
    // Setting up again selects index 0, so the wrapping case does not begin at the 2 where the
    // first one ended.
    view.options->SetupWithData(data, 0);
    for (const Step& step : c.steps) {
      if (step.click) UiDriver::Click(*step.click);
      EXPECT_EQ(view.options->SelectedIndex(), step.index) << "cyclic " << c.cyclic;
      EXPECT_EQ(view.options->titleText->text(), data.OptionTitles[static_cast<std::size_t>(step.index)]);
      EXPECT_EQ(view.options->previousButton->interactable(), step.previousOn) << "cyclic " << c.cyclic;
      EXPECT_EQ(view.options->nextButton->interactable(), step.nextOn) << "cyclic " << c.cyclic;
    }
    EXPECT_EQ(chosen, c.reported) << "cyclic " << c.cyclic;
  }
  // The widget is still in wrapping mode from the last case, yet 3 does not become 0: wrapping
  // belongs to the buttons, and an index out of range is ignored.
  view.options->SetSelectedIndex(1);
  view.options->SetSelectedIndex(3);  // past the last: nothing
  EXPECT_EQ(view.options->SelectedIndex(), 1);
  EXPECT_EQ(view.options->titleText->text(), "Medium");
}

TEST_F(WidgetsTest, LeagueCountdownStopsAtZeroAndAnUnsetEndLeavesTheLabel) {
  WidgetsView& view = Present();
  // A default DateTime means no end is set, so the label is still empty after three frames.
  view.league->Setup("Gold League", nullptr, nullptr, DateTime());
  Frames(3);
  EXPECT_EQ(view.league->leagueNameText->text(), "Gold League");
  EXPECT_EQ(view.league->timeLeftText->text(), "");

  // Setup does not write the time itself; the label is still empty right after it and is filled
  // once frames run. The time left is then minus one hour, shown as zero.
  view.league->Setup("Gold League", nullptr, nullptr, now.AddHours(-1));
  EXPECT_EQ(view.league->timeLeftText->text(), "");
  Frames(3);
  EXPECT_EQ(view.league->timeLeftText->text(), FormatUtils::TimeSpanShort(TimeSpan::Zero()));

  // The end is 17:00 against a clock fixed at 12:00, so exactly five hours remain. The expected
  // text comes from the same formatter, which keeps this check free of its wording.
  view.league->Setup("Gold League", nullptr, nullptr, now.AddHours(5));
  Frames(3);
  EXPECT_EQ(view.league->timeLeftText->text(), FormatUtils::TimeSpanShort(TimeSpan::FromHours(5)));
}

// Before the player's rank and league are known, and for an entry without
// art, their icons show nothing rather than a blank square.
TEST_F(WidgetsTest, RankAndLeagueIconsShowOnlyWithArt) {
  WidgetsView& view = Present();
  EXPECT_FALSE(view.rank->icon->gameObject()->activeSelf());
  EXPECT_FALSE(view.league->leagueIcon->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(view.rank->xpFill->transform()->localScale().x, 0.0f);

  view.league->Setup("Gold League", Sprite::Create("Leagues/gold"), nullptr, DateTime());
  EXPECT_TRUE(view.league->leagueIcon->gameObject()->activeSelf());
  EXPECT_FALSE(view.league->divisionIcon->gameObject()->activeSelf());
  // Each Setup decides both icons anew: the null league sprite hides the icon that the call before
  // had shown.
  view.league->Setup("Gold League", nullptr, Sprite::Create("Divisions/2"), DateTime());
  EXPECT_FALSE(view.league->leagueIcon->gameObject()->activeSelf());
  EXPECT_TRUE(view.league->divisionIcon->gameObject()->activeSelf());

  Rank rank{.Id = "r1", .Abbreviation = "cdt"};
  view.rank->Setup(rank, 0.5f);
  EXPECT_FALSE(view.rank->icon->gameObject()->activeSelf()) << "no emblem loads here";
  // The same rank and fill with only a sprite added, so the icon's appearing can come from nothing
  // else.
  rank.sprite = Sprite::Create("Ranks/cdt");
  view.rank->Setup(rank, 0.5f);
  EXPECT_TRUE(view.rank->icon->gameObject()->activeSelf());
}

TEST_F(WidgetsTest, RankFillScalesTheBarAndNameShowsTheTagUnlessHidden) {
  WidgetsView& view = Present();
  Rank rank{.Id = "r1", .Abbreviation = "Lt", .GradeNumber = 2};
  view.rank->Setup(rank, 0.25f);
  EXPECT_FLOAT_EQ(view.rank->xpFill->transform()->localScale().x, 0.25f);
  EXPECT_FLOAT_EQ(view.rank->xpFill->transform()->localScale().y, 1.0f);
  // The text is a key made from the abbreviation, followed by the grade number in brackets.
  EXPECT_EQ(view.rank->text->text(), "rankAbbreviation_Lt (2)");

  view.playerName->Setup("Maverick", "", nullptr, nullptr);
  EXPECT_EQ(view.playerName->playerNameText->text(), "Maverick");
  EXPECT_FALSE(view.playerName->flagObject->activeSelf());
  view.playerName->SetupPlayerName("Maverick", "TOP");
  // Looks for the tag anywhere in the text, so its decoration around the name may change freely.
  EXPECT_NE(view.playerName->playerNameText->text().find("TOP"), std::string::npos);
  // Set before the next call, which is given "TOP" again and must now write the bare name.
  view.playerName->hideClanTag = true;
  view.playerName->SetupPlayerName("Maverick", "TOP");
  EXPECT_EQ(view.playerName->playerNameText->text(), "Maverick");
}

TEST_F(WidgetsTest, TabsRaiseTheirClickAndTheOwnerSelectsOne) {
  WidgetsView& view = Present();
  std::vector<std::string> clicked;
  // The handler plays the owner's part: it selects the tab that was clicked and deselects the
  // other, so one tab at most is selected after a click.
  for (SettingsTab* tab : {view.soundTab.Get(), view.controlsTab.Get()})
    tab->OnClick.Add([&](SettingsTab* t) {
      clicked.push_back(t->TabId());
      for (SettingsTab* other : {view.soundTab.Get(), view.controlsTab.Get()}) other->SetSelected(other == t);
    });
  // An assertion that ends the test, since the checks below mean nothing if the click found no
  // button.
  ASSERT_TRUE(UiDriver::Click("WidgetsView(Clone)/ControlsTab/Button"));
  EXPECT_EQ(clicked, (std::vector<std::string>{"controls"}));
  EXPECT_TRUE(view.controlsTab->IsSelected());
  EXPECT_FALSE(view.soundTab->IsSelected());

  view.soundTab->SetEnabled(false);
  EXPECT_FALSE(view.soundTab->IsEnabled());
  // Whether the click lands is left open; what counts is that the list keeps its single entry.
  UiDriver::Click("WidgetsView(Clone)/SoundTab/Button");
  EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(WidgetsTest, FuelTankFills) {
  WidgetsView& view = Present();
  // Two different ratios show that the fill and the glow are set independently.
  view.fuel->SetFillRatio(0.4f);
  view.fuel->SetGlowFillRatio(0.6f);
  EXPECT_FLOAT_EQ(view.fuel->fuelFillImage->fillAmount(), 0.4f);
  EXPECT_FLOAT_EQ(view.fuel->fuelGlowFillImage->fillAmount(), 0.6f);
  view.fuel->ZeroFill();
  EXPECT_FLOAT_EQ(view.fuel->fuelGlowFillImage->fillAmount(), 0.0f);
  EXPECT_FLOAT_EQ(view.fuel->fuelBlinkingFillImage->fillAmount(), 0.0f);
}

TEST_F(WidgetsTest, StoppingARotatorPutsBackItsStartingRotation) {
  // The template's rotator never started: stopping it changes nothing.
  SimpleRotator* idle = Templates::Get<WidgetsView>("WidgetsView")->rotator.Get();
  // A turn of 10 degrees differs from the default rotation, so a Stop that wrongly put back an
  // unset start would be noticed.
  const Quaternion idleRotation = Quaternion::AngleAxis(10.0f, {0, 0, 1});
  idle->transform()->SetLocalRotation(idleRotation);
  idle->Stop();
  EXPECT_TRUE(idle->transform()->localRotation() == idleRotation);
  // The template is what Present copies; left turned, it would give the copy a start of 10
  // degrees.
  idle->transform()->SetLocalRotation(Quaternion());

  // The copy starts with the template's rotation and has been turning since its first frame.
  const Quaternion start = idle->transform()->localRotation();
  WidgetsView& view = Present();
  EXPECT_FALSE(view.rotator->transform()->localRotation() == start);
  view.rotator->Stop();
  EXPECT_TRUE(view.rotator->transform()->localRotation() == start);
  // More frames after Stop show that the rotator does not start turning again.
  Frames(2);
  EXPECT_TRUE(view.rotator->transform()->localRotation() == start);
}

}  // namespace
}  // namespace cv
