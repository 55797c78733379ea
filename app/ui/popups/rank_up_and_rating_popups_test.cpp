// The rank-up and rating popups, driven through the event system.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/model/in_memory_caches.h"
#include "shell/text/localization.h"
#include "shell/settings/env_player_prefs.h"
#include "app/testing/sample_screen.h"
#include "app/testing/screen_test_fixture.h"
#include "app/ui/popups/rank_up_popup.h"
#include "app/ui/popups/rating_popup.h"
#include "app/ui/popups/store_page.h"
#include "platform/device/desktop_bridges.h"
#include "platform/device/native_bridges.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"

namespace cv {
namespace {

using ::testing::ElementsAre;

// Gives both popups an in-memory settings store, desktop device bridges and a small text table, so
// the tests can read back settings, opened links and requested text keys. A sample screen acts as
// the popups' parent.
class MetagamePopupTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    EnvPlayerPrefs::SetStore(prefs);
    NativeBridges::ResetToDesktop();
    RegisterRankUpViewTemplate();
    RegisterRatingViewTemplate();
    localization->Set("tierXUnlocked", "Tier {0} unlocked");
    localization->Set("rankAbbreviation_lt", "Lt");
    localization->Set("rankAbbreviation_cpt", "Cpt");
    LocalizationService::Install(localization);
    parent = std::make_shared<SampleViewController>(Templates::Get<SampleView>("SampleView"),
                                                    Templates::Get<GenericPopupView>("GenericPopupView"));
    parent->PresentImplementation(false);
  }
  // The parent goes first and one frame runs, so that destruction put off to the next frame is
  // finished while the settings store is still installed. The base fixture is torn down last.
  void TearDown() override {
    parent->Destroy();
    parent.reset();
    Frames(1);
    EnvPlayerPrefs::SetStore(nullptr);
    ScreenTest::TearDown();
  }
  std::vector<std::string> OpenedUrls() {
    // The unchecked cast relies on SetUp having reset the bridges to the desktop ones.
    return std::static_pointer_cast<DesktopUrlOpener>(NativeBridges::Instance().urlOpener)->opened;
  }
  // Attaches the popup instead of presenting it, then calls Show, since the template keeps the
  // container hidden until then.
  std::shared_ptr<RankUpViewController> AttachRankUp(const Rank& oldRank, const Rank& newRank) {
    auto popup = std::make_shared<RankUpViewController>(Templates::Get<RankUpView>("RankUpView"));
    parent->AttachViewController(popup);
    popup->Show(oldRank, newRank);
    Seconds(0.6);
    return popup;
  }
  std::shared_ptr<RatingViewController> PresentRating() {
    auto popup = std::make_shared<RatingViewController>(Templates::Get<RatingView>("RatingView"));
    parent->PresentViewController(popup);
    Seconds(0.6);
    return popup;
  }

  std::shared_ptr<MemoryPrefsStore> prefs = std::make_shared<MemoryPrefsStore>();
  std::shared_ptr<TableLocalization> localization = std::make_shared<TableLocalization>();
  std::shared_ptr<SampleViewController> parent;
  // Only the captain unlocks a tier, so the order in which a test passes the two ranks decides
  // whether the tier line appears.
  const Rank lieutenant{.Id = "r1", .Abbreviation = "lt", .GradeNumber = 2};
  const Rank captain{.Id = "r2", .Abbreviation = "cpt", .GradeNumber = 1, .TierUnlock = 3};
  static constexpr const char* kRankUp = "SampleView(Clone)/RankUpView(Clone)";
  static constexpr const char* kRating = "SampleView(Clone)/RatingView(Clone)";
};

TEST_F(MetagamePopupTest, RankUpShowsBothRanksAndTheUnlockedTierUpperCased) {
  AttachRankUp(lieutenant, captain);
  EXPECT_TRUE(UiDriver::Find(std::string(kRankUp) + "/Container")->activeSelf());
  // The abbreviation "lt" is looked up as rankAbbreviation_lt, giving "Lt", and the grade number
  // follows in brackets.
  EXPECT_EQ(UiDriver::Find(std::string(kRankUp) + "/Container/OldRankText")->GetComponent<Text>()->text(), "Lt (2)");
  EXPECT_EQ(UiDriver::Find(std::string(kRankUp) + "/Container/NewRankText")->GetComponent<Text>()->text(), "Cpt (1)");
  GameObject* tier = UiDriver::Find(std::string(kRankUp) + "/Container/TierUnlock");
  ASSERT_NE(tier, nullptr);
  EXPECT_TRUE(tier->activeSelf());
  // "Tier {0} unlocked" with 3 filled in becomes "Tier 3 unlocked", which is then upper-cased.
  EXPECT_EQ(tier->transform()->Find("Text")->gameObject()->GetComponent<Text>()->text(), "TIER 3 UNLOCKED");
}

TEST_F(MetagamePopupTest, RankUpWithoutATierLeavesTheTierLineHidden) {
  // With the ranks swapped, the new rank has no tier. The line must stay hidden and its text must
  // not even be looked up.
  AttachRankUp(captain, lieutenant);
  EXPECT_FALSE(UiDriver::Find(std::string(kRankUp) + "/Container/TierUnlock")->activeSelf());
  EXPECT_THAT(localization->RequestedKeys(), ::testing::Not(::testing::Contains("tierXUnlocked")));
}

TEST_F(MetagamePopupTest, RankUpCloseDismissesAndDestroysItWhileItsParentStays) {
  auto popup = AttachRankUp(lieutenant, captain);
  ASSERT_TRUE(popup->Presented());
  ASSERT_TRUE(UiDriver::Click(std::string(kRankUp) + "/Container/CloseButton"));
  EXPECT_FALSE(popup->Presented());
  // The dismissal takes effect within the click, but the object is looked for only after a frame,
  // which gives its destruction time to happen.
  Frames(1);
  EXPECT_EQ(UiDriver::Find(kRankUp), nullptr);
  EXPECT_NE(UiDriver::Find("SampleView(Clone)"), nullptr);
  // An attached popup adds no screen name of its own, unlike the presented rating popup.
  EXPECT_THAT(analytics->ScreenNames(), ElementsAre("SampleView"));
}

TEST_F(MetagamePopupTest, RatingRuleTable) {
  // With n displays so far, 5 + n * 10 battles are needed: 5 for the first display and 15 for the
  // second. At n = 3 the maximum is reached and no number of battles helps.
  RatingData rating("Rating", {.firstDisplayBattleAmount = 5, .maxDisplayAmount = 3, .battleAmountIncrement = 10});
  struct Case {
    const char* what;
    std::int32_t battles;
    std::int32_t timesShown;
    std::optional<std::int32_t> wonLastBattle;  // the stored integer; none when absent
    bool shows;
  } cases[] = {
      {"4 battles", 4, 0, 1, false},
      {"5 battles, never shown", 5, 0, 1, true},
      {"shown once, 14 battles", 14, 1, 1, false},
      {"shown once, 15 battles", 15, 1, 1, true},
      {"shown three times", 1000, 3, 1, false},
      {"lost last match", 1000, 0, 0, false},
      {"no last match stored", 1000, 0, std::nullopt, false},
      {"a stored 2 is not true", 1000, 0, 2, false},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty store, so a key written by the case before cannot decide this
    // one.
    prefs->DeleteAll();
    InMemoryPlayerCache player({.Wins = c.battles});
    // A count of zero is left unstored, so those cases also cover a player who has no such key
    // yet.
    if (c.timesShown) prefs->SetInt("ratingViewDisplayedTimes", c.timesShown);
    if (c.wonLastBattle) prefs->SetInt("wonLastBattle", *c.wonLastBattle);
    EXPECT_EQ(RatingViewController::CanShowRatingPopup(player, rating), c.shows) << c.what;
  }
}

TEST_F(MetagamePopupTest, RatingPresentReportsItsScreenName) {
  PresentRating();
  EXPECT_THAT(analytics->ScreenNames(), ElementsAre("SampleView", "RatingView"));
}

TEST_F(MetagamePopupTest, RatingBackdropDismissesCountsAndOpensNothing) {
  // Starting from 1 shows that the dismissal adds to the stored count; a plain write of 1 would
  // fail the check for 2.
  prefs->SetInt("ratingViewDisplayedTimes", 1);
  PresentRating();
  ASSERT_TRUE(UiDriver::Click(std::string(kRating) + "/Backdrop"));
  EXPECT_FALSE(parent->IsPresentingViewController());
  EXPECT_EQ(EnvPlayerPrefs::TimesDisplayedRatingView(), 2);
  EXPECT_TRUE(OpenedUrls().empty());
  Frames(1);
  EXPECT_EQ(UiDriver::Find(kRating), nullptr);
}

TEST_F(MetagamePopupTest, RatingOkOpensTheStorePageThenDismisses) {
  StorePage::SetUrl("market://details?id=test.game");
  PresentRating();
  ASSERT_TRUE(UiDriver::Click(std::string(kRating) + "/Panel/OkButton"));
  EXPECT_THAT(OpenedUrls(), ElementsAre("market://details?id=test.game"));
  EXPECT_FALSE(parent->IsPresentingViewController());
  EXPECT_EQ(EnvPlayerPrefs::TimesDisplayedRatingView(), 1);
}

TEST_F(MetagamePopupTest, RatingDismissedWithItsParentStillCounts) {
  PresentRating();
  // No button is involved here. The count still rises because it is kept in the controller's
  // Dismiss, not in the button handlers.
  parent->DismissPresentedViewController();
  EXPECT_EQ(EnvPlayerPrefs::TimesDisplayedRatingView(), 1);
}

TEST_F(MetagamePopupTest, AStoredStorePageThatIsNotAStoreLinkFallsBackToTheDefault) {
  // SetUrl stores any string; the scheme is checked when the address is read, so the fallback and
  // the log entry both come from Open.
  StorePage::SetUrl("file:///etc/passwd");
  StorePage::Open();
  EXPECT_THAT(OpenedUrls(), ElementsAre(StorePage::DefaultUrl));
  EXPECT_TRUE(console->Contains("[StorePage] Stored store page address is not a store link"));
}

}  // namespace
}  // namespace cv
