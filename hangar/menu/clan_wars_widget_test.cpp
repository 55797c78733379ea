// The clan wars widget over in-memory clan and clan wars caches: when it
// shows, which form, and how it follows the caches while shown.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/model/in_memory_caches.h"
#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/manual_main_thread.h"
#include "app/testing/screen_test_fixture.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"
#include "hangar/menu/clan_wars_widget.h"
#include "platform/scene/game_object.h"

namespace cv {
namespace {

// The clock stands still at this moment, so a date set to it plus 45 minutes leaves exactly 45
// minutes.
const DateTime kClanWarsNow = DateTime(2026, 12, 26, 12, 0, 0, 0, DateTimeKind::Utc);

// Remembers the clan whose badge it was asked to draw.
class RecordingBadge final : public ClanBadgeDisplay {
 public:
  void Setup(const std::string& id, const ClanBadgeInfo&, const ClanBadgeCollection*) override { clanId = id; }
  std::string clanId;
};

// An unset badge, or one of another type, gives an empty string, so the test fails on a comparison
// instead of a null pointer.
std::string BadgeId(const Ref<ClanBadgeDisplay>& badge) {
  auto* recording = dynamic_cast<RecordingBadge*>(badge.Get());
  return recording ? recording->clanId : std::string();
}

class ClanWarsWidgetTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // "processing" is the one key with a text. Any other key, such as "seeResults", comes back as
    // the key itself, which the expectations below rely on.
    LocalizationService::Install(std::make_shared<TableLocalization>(
        std::map<std::string, std::string, std::less<>>{{"processing", "Processing"}}));
    mainThread = std::make_unique<ManualMainThread>();
    clock = std::make_unique<FixedTrustedClock>(kClanWarsNow);
    config = std::make_unique<ClanWarsData>("ClanWars", ClanWarsConfig{.MinutesBeforeToShowCountdown = 60});
    clans->Update([](auto& v) {
      v.ClanId = "clan-1";
      v.Tag = "[ACE]";
      v.PlayerClan = MetagameClan{};
    });

    GameObject* root = GameObject::Create("ClanWars");
    // The root is switched off before the widget is added, so OnEnable does not run while the
    // parts and caches are still unset. Setup switches it on later.
    root->SetActive(false);
    widget = root->AddComponent<ClanWarsWidget>();
    auto child = [&](const char* name, GameObject* parent) {
      GameObject* object = GameObject::Create(name);
      object->transform()->SetParent(parent->transform());
      return object;
    };
    GameObject* active = child("Active", root);
    GameObject* inactive = child("Inactive", root);
    widget->activeContainer = active;
    widget->inactiveContainer = inactive;
    widget->clanBadgeActive1 = child("A1", active)->AddComponent<RecordingBadge>();
    widget->clanBadgeActive2 = child("A2", active)->AddComponent<RecordingBadge>();
    widget->clanBadgeInactive1 = child("I1", inactive)->AddComponent<RecordingBadge>();
    widget->clanBadgeInactive2 = child("I2", inactive)->AddComponent<RecordingBadge>();
    widget->clanBadgeUnknown = child("Unknown", inactive);
    widget->clanTag1 = child("Tag1", active)->AddComponent<Text>();
    widget->clanTag2 = child("Tag2", active)->AddComponent<Text>();
    widget->bottomText = child("Bottom", active)->AddComponent<Text>();
    widget->timerText = child("Timer", inactive)->AddComponent<Text>();
    widget->scoreProgressBar = child("Bar", active)->AddComponent<ScoreProgressBar>();
  }
  void TearDown() override {
    mainThread.reset();
    LocalizationService::Install(nullptr);
    ScreenTest::TearDown();
  }
  // Draws at once from the caches' present state, without waiting for a notification.
  void SetupWidget() { widget->Setup(wars, clans, nullptr, config.get()); }
  // Delivers the queued cache notifications first, then runs a frame so that Update sees their
  // result.
  void Pump() {
    mainThread->RunPending();
    Frames(1);
  }
  // Reads the widget's own flag, not its parents': under a hidden menu it still counts as shown
  // until it hides itself.
  bool Shown() const { return widget->gameObject()->activeSelf(); }
  // Uses the widget's own formatting so that the tests compare the time; the first test spells the
  // full markup out once.
  std::string Countdown(double minutes) const {
    return widget->GetCountdownText(TimeSpan::FromMinutes(minutes));
  }

  std::unique_ptr<ManualMainThread> mainThread;
  std::unique_ptr<FixedTrustedClock> clock;
  std::unique_ptr<ClanWarsData> config;
  std::shared_ptr<InMemoryClanWarsCache> wars = std::make_shared<InMemoryClanWarsCache>();
  std::shared_ptr<InMemoryClanCache> clans = std::make_shared<InMemoryClanCache>();
  ClanWarsWidget* widget = nullptr;
};

// The two dates lie on either side of the inclusive limit: 61 minutes is just outside, 60 is
// exactly on it.
TEST_F(ClanWarsWidgetTest, BeforeAWarTheCountdownShowsOnlyWithinTheConfiguredMinutes) {
  wars->Update([](auto& v) { v.NextEventDate = kClanWarsNow + TimeSpan::FromMinutes(61); });
  SetupWidget();
  EXPECT_FALSE(Shown());

  wars->Update([](auto& v) { v.NextEventDate = kClanWarsNow + TimeSpan::FromMinutes(60); });
  // While hidden the widget observes nothing, so the changed date takes effect only through
  // another setup, as the main menu would do.
  SetupWidget();
  ASSERT_TRUE(Shown());
  EXPECT_FALSE(widget->activeContainer->activeSelf());
  EXPECT_TRUE(widget->inactiveContainer->activeSelf());
  EXPECT_TRUE(widget->clanBadgeUnknown->activeSelf());
  EXPECT_FALSE(widget->clanBadgeInactive2->gameObject()->activeSelf());
  EXPECT_EQ(widget->timerText->text(), Countdown(60));
  // The colour is progressColor in hex: 1.0, 0.965 and 0.655 times 255 round to 255, 246 and 167,
  // which is FFF6A7.
  EXPECT_EQ(widget->timerText->text(),
            "<sprite name=\"icon-clock\" color=#FFF6A7> " + FormatUtils::TimeSpanShort(TimeSpan::FromMinutes(60)));
  EXPECT_EQ(BadgeId(widget->clanBadgeInactive1), "clan-1");

  // Drawn: the opponent's badge takes the placeholder's place.
  wars->Update([](auto& v) {
    v.Status = ClanWarStatus::Waiting;
    v.OpponentId = "clan-9";
  });
  // No setup call is needed this time: the widget is shown, so its own observer picks the change
  // up.
  Pump();
  EXPECT_TRUE(widget->clanBadgeInactive2->gameObject()->activeSelf());
  EXPECT_EQ(BadgeId(widget->clanBadgeInactive2), "clan-9");
  EXPECT_FALSE(widget->clanBadgeUnknown->activeSelf());
}

TEST_F(ClanWarsWidgetTest, LeavingTheClanHidesTheShownWidget) {
  wars->Update([](auto& v) { v.Status = ClanWarStatus::Ongoing; });
  SetupWidget();
  ASSERT_TRUE(Shown());
  clans->Update([](auto& v) {
    v.ClanId.clear();
    v.Tag.clear();
    v.PlayerClan.reset();
  });
  // The clan change reaches HandleClanChanged here, and hiding the object runs OnDisable.
  Pump();
  EXPECT_FALSE(Shown());
  // Hidden, it follows the caches no more.
  EXPECT_EQ(wars->ObserverCount(), 0u);
  EXPECT_EQ(clans->ObserverCount(), 0u);
}

// Shown under a menu that was hidden while the player left the clan: shown
// again, the widget hides itself at once and keeps no observer or listener.
TEST_F(ClanWarsWidgetTest, HidingItselfWhileBeingShownLeavesNothingSubscribed) {
  GameObject* menu = GameObject::Create("Menu");
  widget->transform()->SetParent(menu->transform());
  // The button is created outside the widget's hierarchy, so hiding the widget does not deactivate
  // it and its click event can still be raised at the end.
  widget->button = GameObject::Create("Button")->AddComponent<Button>();
  int clicks = 0;
  widget->OnClick.Add([&] { ++clicks; });
  wars->Update([](auto& v) { v.Status = ClanWarStatus::Ongoing; });
  SetupWidget();
  ASSERT_TRUE(Shown());
  // Hiding the menu runs the widget's OnDisable but leaves its own flag set. It is therefore
  // unsubscribed when the clan goes, and the pump below cannot tell it.
  menu->SetActive(false);
  clans->Update([](auto& v) {
    v.ClanId.clear();
    v.PlayerClan.reset();
  });
  Pump();

  // OnEnable runs again, and the first cache callback finds no clan and hides the widget in the
  // middle of it. The checks after that callback must stop the remaining subscriptions.
  menu->SetActive(true);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(wars->ObserverCount(), 0u);
  EXPECT_EQ(clans->ObserverCount(), 0u);
  // Raises the event directly; a listener left behind would forward it and count a click.
  widget->button->onClick.Invoke();
  EXPECT_EQ(clicks, 0);
}

TEST_F(ClanWarsWidgetTest, ARunningWarShowsTagsScoreAndTimeLeftOrItsState) {
  struct Case {
    ClanWarStatus status;
    std::int64_t score, opponentScore;
    float ratio;
    std::string bottom;
  };
  // The ratio is the player's share of both scores: 30 of 40 is 0.75 and 5 of 20 is 0.25. With no
  // points on either side the bar stands at the middle, 0.5. An empty bottom text stands for the
  // countdown of 45 minutes.
  const Case cases[] = {
      {ClanWarStatus::Ongoing, 30, 10, 0.75f, ""},
      {ClanWarStatus::Ongoing, 0, 0, 0.5f, ""},
      {ClanWarStatus::Processing, 5, 15, 0.25f, "<color=#FFF6A7>PROCESSING</color>"},
      {ClanWarStatus::Victory, 1, 0, 1.0f, "<color=#FFF6A7>seeResults</color>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    wars->Update([&](auto& v) {
      v.Status = c.status;
      v.Score = c.score;
      v.OpponentScore = c.opponentScore;
      v.OpponentTag = "FOE";
      v.EndDate = kClanWarsNow + TimeSpan::FromMinutes(45);
    });
    // Set up directly, so the checks do not depend on the queued notification.
    SetupWidget();
    ASSERT_TRUE(Shown());
    EXPECT_TRUE(widget->activeContainer->activeSelf());
    EXPECT_FALSE(widget->inactiveContainer->activeSelf());
    EXPECT_EQ(widget->clanTag1->text(), "[ACE]");
    EXPECT_EQ(widget->clanTag2->text(), "[FOE]");
    EXPECT_FLOAT_EQ(widget->scoreProgressBar->Ratio(), c.ratio);
    EXPECT_EQ(widget->bottomText->text(), c.bottom.empty() ? Countdown(45) : c.bottom);
    // Drains this case's notifications so that none are left over when the next case changes the
    // cache.
    Pump();
  }
}

// Tags are typed by players: markup in them shows as typed and styles nothing.
TEST_F(ClanWarsWidgetTest, ClanTagsWithMarkupShowAsTyped) {
  clans->Update([](auto& v) { v.Tag = "<b>"; });
  wars->Update([](auto& v) {
    v.Status = ClanWarStatus::Ongoing;
    v.OpponentTag = "<i>";
    v.EndDate = kClanWarsNow + TimeSpan::FromMinutes(45);
  });
  SetupWidget();
  ASSERT_TRUE(Shown());
  EXPECT_EQ(widget->clanTag1->text(), TextUtils::Literal("<b>"));
  // The brackets are added before the tag is made literal, so they are part of the literal text.
  EXPECT_EQ(widget->clanTag2->text(), TextUtils::Literal("[<i>]"));
  // Guards the comparisons above: if Literal returned its input unchanged, they would pass with
  // the markup still active.
  EXPECT_NE(widget->clanTag1->text(), "<b>");
}

}  // namespace
}  // namespace cv
