// The main menu's widgets on their own: the lootbox button's tray and
// countdown, and the podium's rotation through the boards as they arrive.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/screen_test_fixture.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "hangar/menu/leaderboard_podium.h"
#include "hangar/menu/lootbox_inventory_button.h"
#include "hangar/menu/menu_shortcuts.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/settings/prefs_store.h"
#include "platform/device/desktop_bridges.h"
#include "platform/device/native_bridges.h"
#include "metagame/cache/player_leaderboard.h"
#include "platform/scene/game_object.h"
#include "platform/text/time_span.h"
#include "platform/ui/graphic.h"

namespace cv {
namespace {

// The expected countdown texts are all worked out from this instant, so the results don't depend
// on the machine's clock.
const DateTime kWidgetsNow = DateTime(2026, 12, 26, 12, 0, 0, 0, DateTimeKind::Utc);

// Builds the button with a tray and text but no background or icon, so the sprite changes are
// skipped and the tests look only at the tray and the clicks.
class LootboxButtonTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The countdown is the unlock time minus the current time, so a test moves time on by setting
    // this clock.
    clock = std::make_unique<FixedTrustedClock>(kWidgetsNow);
    // The entry is in mixed case on purpose: the tests expect "OPEN!", which appears only if the
    // button asks for upper case.
    LocalizationService::Install(std::make_shared<TableLocalization>(
        std::map<std::string, std::string, std::less<>>{{"openExclamation", "Open!"}}));
    GameObject* root = GameObject::Create("LootboxButton");
    // The object stays inactive until its fields are set, because OnEnable subscribes to the click
    // only if the button is already assigned.
    root->SetActive(false);
    root->AddComponent<Image>();
    lootbox = root->AddComponent<LootboxInventoryButton>();
    lootbox->button = root->AddComponent<Button>();
    GameObject* tray = GameObject::Create("Tray");
    tray->transform()->SetParent(root->transform());
    lootbox->rightTrayPanel = tray;
    lootbox->rightTrayText = tray->AddComponent<Text>();
    root->SetActive(true);
  }
  void TearDown() override {
    // Removes the table installed in SetUp so that it doesn't carry over into the next test.
    LocalizationService::Install(nullptr);
    ScreenTest::TearDown();
  }
  std::string TrayText() const { return lootbox->rightTrayText->text(); }

  std::unique_ptr<FixedTrustedClock> clock;
  LootboxInventoryButton* lootbox = nullptr;
};

TEST_F(LootboxButtonTest, UnlockingCountsDownUntilOpenStopsIt) {
  lootbox->SetupUnlocking(kWidgetsNow + TimeSpan::FromMinutes(90));
  EXPECT_TRUE(lootbox->rightTrayPanel->activeSelf());
  const std::string ninetyMinutes = FormatUtils::TimeSpanShort(TimeSpan::FromMinutes(90));
  // The text is there before any frame has run, since SetupUnlocking writes the countdown itself.
  EXPECT_EQ(TrayText(), "<sprite name=icon-clock> " + ninetyMinutes);

  // The physics steps rewrite the text from the trusted clock.
  clock->Set(kWidgetsNow + TimeSpan::FromMinutes(30));
  // Frames must pass here because only FixedUpdate rewrites the text; 90 minutes less the 30 gone
  // by leaves 60.
  Frames(2);
  EXPECT_EQ(TrayText(), "<sprite name=icon-clock> " + FormatUtils::TimeSpanShort(TimeSpan::FromMinutes(60)));

  lootbox->SetupOpen();
  // The default time marks that no countdown is running, and FixedUpdate checks for it.
  EXPECT_EQ(lootbox->unlocksAt, DateTime());
  EXPECT_EQ(TrayText(), "<color=#FFF6A7>OPEN!</color>");
  // With the old unlock time still set, 50 minutes would be left and the countdown would replace
  // the open text.
  clock->Set(kWidgetsNow + TimeSpan::FromMinutes(40));
  Frames(2);
  EXPECT_EQ(TrayText(), "<color=#FFF6A7>OPEN!</color>");

  lootbox->SetupIdle();
  EXPECT_FALSE(lootbox->rightTrayPanel->activeSelf());
}

// Covers the end of a countdown nobody has reset, and the path from the inner button's click to
// the component's own event.
TEST_F(LootboxButtonTest, APassedUnlockTimeLeavesTheLastTextAndAClickIsRaised) {
  lootbox->SetupUnlocking(kWidgetsNow + TimeSpan::FromMinutes(1));
  // The clock jumps past the unlock time with no frame in between, so the text from the setup, one
  // minute, is the last one written.
  clock->Set(kWidgetsNow + TimeSpan::FromMinutes(2));
  Frames(2);
  EXPECT_EQ(TrayText(), "<sprite name=icon-clock> " + FormatUtils::TimeSpanShort(TimeSpan::FromMinutes(1)));
  int clicks = 0;
  lootbox->OnClickAction.Add([&] { ++clicks; });
  lootbox->button->onClick.Invoke();
  EXPECT_EQ(clicks, 1);
}

// Builds a podium with three panels of three places each. No name view is assigned, so an item
// writes only its position text.
class PodiumTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    GameObject* root = GameObject::Create("Podium");
    podium = root->AddComponent<LeaderboardPodium>();
    podium->canvasGroup = root->AddComponent<CanvasGroup>();
    podium->topPlayersGlobal = Panel("Global", root);
    podium->topPlayersRegional = Panel("Regional", root);
    podium->topPlayersLeague = Panel("League", root);
    // Index i holds place i + 1, so entries[1] is Pilot2 in second place.
    for (int i = 0; i < 3; ++i) {
      entries[i].Name = "Pilot" + std::to_string(i + 1);
      entries[i].Position = i + 1;
      entries[i].ClanTag = "ACE";
    }
  }
  // Each call overwrites first, second and third, so after SetUp they point to the items of the
  // league panel, the last one built.
  LeaderboardPodiumPanel* Panel(const std::string& name, GameObject* parent) {
    GameObject* object = GameObject::Create(name);
    object->transform()->SetParent(parent->transform());
    auto* panel = object->AddComponent<LeaderboardPodiumPanel>();
    panel->canvasGroup = object->AddComponent<CanvasGroup>();
    // Pointers to the fields let one loop fill both the fixture's shortcuts and the panel's three
    // places.
    LeaderboardPodiumItem** items[] = {&first, &second, &third};
    Ref<LeaderboardPodiumItem>* slots[] = {&panel->firstPlayer, &panel->secondPlayer, &panel->thirdPlayer};
    for (int i = 0; i < 3; ++i) {
      GameObject* itemObject = GameObject::Create(name + std::to_string(i));
      itemObject->transform()->SetParent(object->transform());
      auto* item = itemObject->AddComponent<LeaderboardPodiumItem>();
      item->positionText = itemObject->AddComponent<Text>();
      *slots[i] = item;
      *items[i] = item;
    }
    return panel;
  }
  // Reads the panel's own group, which the rotation fades; the podium's overall alpha is a
  // separate group.
  float Alpha(LeaderboardPodiumPanel* panel) const { return panel->Canvas()->alpha(); }

  LeaderboardPodium* podium = nullptr;
  LeaderboardPodiumItem *first = nullptr, *second = nullptr, *third = nullptr;
  PlayerEntry entries[3];
};

// Follows one change through its parts: 0.5 s fading out, 0.25 s of pause and 0.5 s fading in, so
// a change begun at 30 s ends at 31.25 s.
TEST_F(PodiumTest, GlobalThenLeagueCrossFadeAfterTheInterval) {
  // The podium fades in only from zero alpha, so the test sets that starting point itself.
  podium->canvasGroup->SetAlpha(0.0f);
  auto* global = podium->topPlayersGlobal.Get();
  auto* league = podium->topPlayersLeague.Get();
  podium->SetupGlobalPodium(&entries[0], &entries[1], &entries[2]);
  podium->SetupLeaguesPodium(&entries[0], nullptr, nullptr);
  // The first board to arrive is opaque at once, and the second waits at zero for its turn.
  EXPECT_EQ(Alpha(global), 1.0f);
  EXPECT_EQ(Alpha(league), 0.0f);
  Seconds(0.75);
  EXPECT_EQ(podium->canvasGroup->alpha(), 1.0f);  // faded in with the first board

  Seconds(28.75);  // 29.5 s in all: nothing has changed yet
  EXPECT_EQ(Alpha(global), 1.0f);
  EXPECT_EQ(Alpha(league), 0.0f);
  // At 30.25 s the fade is about half done; the wide bounds allow for the size of the frame steps.
  Seconds(0.75);  // the change started at 30 s: the global board is fading out
  EXPECT_GT(Alpha(global), 0.05f);
  EXPECT_LT(Alpha(global), 0.95f);
  EXPECT_EQ(Alpha(league), 0.0f);
  // The fade out ended at 30.5 s, and the next one doesn't begin before 30.75 s.
  Seconds(0.45);  // 30.7 s: out, and the pause holds the league board back
  EXPECT_EQ(Alpha(global), 0.0f);
  EXPECT_EQ(Alpha(league), 0.0f);
  Seconds(0.3);  // 31 s: the league board is fading in
  EXPECT_GT(Alpha(league), 0.05f);
  EXPECT_LT(Alpha(league), 0.95f);
  Seconds(0.5);
  EXPECT_EQ(Alpha(global), 0.0f);
  EXPECT_EQ(Alpha(league), 1.0f);
  // The index moves when a change starts, not when its fades end.
  EXPECT_EQ(podium->podiumIndex, 1);
  // The league board shows only its first place.
  EXPECT_FALSE(league->secondPlayer->gameObject()->activeSelf());
  EXPECT_TRUE(league->firstPlayer->gameObject()->activeSelf());
}

TEST_F(PodiumTest, ThreeBoardsRotateInArrivalOrderAndARefreshKeepsItsPlace) {
  // A short interval keeps the test quick, yet is longer than the 1.25 s a change takes, so
  // changes don't overlap.
  podium->intervalInSeconds = 2.0f;
  podium->SetupRegionalPodium(&entries[0], nullptr, nullptr);
  podium->SetupGlobalPodium(&entries[0], nullptr, nullptr);
  podium->SetupLeaguesPodium(&entries[0], nullptr, nullptr);
  ASSERT_EQ(podium->readyPodiums.size(), 3u);
  EXPECT_EQ(podium->readyPodiums[0].Get(), podium->topPlayersRegional.Get());
  EXPECT_EQ(podium->readyPodiums[1].Get(), podium->topPlayersGlobal.Get());

  std::vector<int> shown = {podium->podiumIndex};
  // Changes fall near 2, 4 and 6 s and the samples near 3, 5 and 7 s, so a small drift in the
  // steps can't alter the result.
  Seconds(1.0);  // sample halfway between the changes
  for (int i = 0; i < 3; ++i) {
    Seconds(2.0);
    shown.push_back(podium->podiumIndex);
  }
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0}));
  // At about 8.5 s the change begun near 8 s is still under way; the alphas are noted to compare
  // after the refresh.
  Seconds(1.5);
  const float regional = Alpha(podium->topPlayersRegional.Get());
  const float global = Alpha(podium->topPlayersGlobal.Get());

  // A board already in the rotation gets new entries only: it isn't added twice, and its alpha is
  // left to the running change.
  podium->SetupGlobalPodium(&entries[1], &entries[2], nullptr);
  EXPECT_EQ(podium->readyPodiums.size(), 3u);
  EXPECT_EQ(podium->readyPodiums[1].Get(), podium->topPlayersGlobal.Get());
  EXPECT_EQ(Alpha(podium->topPlayersGlobal.Get()), global);
  EXPECT_EQ(Alpha(podium->topPlayersRegional.Get()), regional);
}

TEST_F(PodiumTest, ThePositionReadsTheOrdinalInItsColourAndAMissingPlaceIsCleared) {
  first->Setup(&entries[1]);
  EXPECT_EQ(first->positionText->text(), "<color=#87E7FF>2nd:</color>");
  first->Setup(nullptr);
  EXPECT_EQ(first->positionText->text(), "");
}

// No alpha is set here: with no board ready, FixedUpdate itself holds the podium at zero.
TEST_F(PodiumTest, NoBoardKeepsThePodiumInvisible) {
  Seconds(1.0);
  EXPECT_EQ(podium->canvasGroup->alpha(), 0.0f);
}

// Gives each test an empty settings store in memory and the desktop bridges, whose opener records
// addresses that the tests can read back.
class ShortcutsTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    EnvPlayerPrefs::SetStore(std::make_shared<MemoryPrefsStore>());
    NativeBridges::ResetToDesktop();
  }
  void TearDown() override {
    EnvPlayerPrefs::SetStore(nullptr);
    NativeBridges::ResetToDesktop();
    ScreenTest::TearDown();
  }
  const std::vector<std::string>& Opened() const {
    // The cast is unchecked and relies on SetUp having put the desktop opener in place; a test
    // that installs another type must not call this.
    return static_cast<DesktopUrlOpener&>(*NativeBridges::Instance().urlOpener).opened;
  }
};

TEST_F(ShortcutsTest, TheCommunityButtonsOpenOnlyTheWebAddressesOfTheirSettings) {
  GameObject* root = GameObject::Create("Community");
  // Both buttons must be assigned before activation, because OnEnable skips a missing one.
  root->SetActive(false);
  auto* widget = root->AddComponent<CommunityShortcutsWidget>();
  widget->redditButton = GameObject::Create("Reddit")->AddComponent<Button>();
  widget->facebookButton = GameObject::Create("Facebook")->AddComponent<Button>();
  root->SetActive(true);

  // The address is stored after the widget has subscribed, which works because the setting is read
  // at each click.
  EnvPlayerPrefs::SetString(CommunityLinks::RedditUrlKey, "https://reddit.example/r/corvantis");
  widget->redditButton->onClick.Invoke();
  EnvPlayerPrefs::SetString(CommunityLinks::FacebookUrlKey, "file:///etc/passwd");
  widget->facebookButton->onClick.Invoke();
  // Only the first click opened something: the file address lacks the https prefix and is logged
  // instead.
  ASSERT_EQ(Opened().size(), 1u);
  EXPECT_EQ(Opened()[0], "https://reddit.example/r/corvantis");
  EXPECT_TRUE(console->Contains("[CommunityLinks] The address under community.facebookUrl is not a web link"));

  // No address stored: nothing opens.
  GameObject* icon = GameObject::Create("WhatsApp");
  Button* whatsApp = icon->AddComponent<Button>();
  icon->AddComponent<WhatsAppIcon>();
  // The icon subscribes in Start, so a frame has to run before a click can reach it.
  Frames(1);
  whatsApp->onClick.Invoke();
  EXPECT_EQ(Opened().size(), 1u);
  EnvPlayerPrefs::SetString(CommunityLinks::WhatsAppUrlKey, "https://chat.example/invite");
  whatsApp->onClick.Invoke();
  EXPECT_EQ(Opened().back(), "https://chat.example/invite");
}

TEST_F(ShortcutsTest, ASecondToastFadeCompletesTheFirstBeforeStartingAnew) {
  GameObject* object = GameObject::Create("Toast");
  Text* text = object->AddComponent<Text>();
  // The toast has to start transparent here, since Fade doesn't set a starting alpha when no
  // earlier fade is active.
  text->SetColor(Color(1, 1, 1, 0));
  auto* toast = object->AddComponent<MenuToast>();
  toast->Fade();
  // Half a second is past the 0.2 s fade in and well before the fade out at 2 s.
  Seconds(0.5);
  EXPECT_EQ(text->color().a, 1.0f);
  toast->Fade();  // the first snaps to its end: faded out
  EXPECT_EQ(text->color().a, 0.0f);
  Seconds(0.5);
  EXPECT_EQ(text->color().a, 1.0f);
  // This is 2.5 s after the second call, beyond the end of its fade out at 2.2 s.
  Seconds(2.0);
  EXPECT_EQ(text->color().a, 0.0f);
}

}  // namespace
}  // namespace cv
