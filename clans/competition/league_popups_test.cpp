// The league progression popup and the league change popup, made by the
// factory over the real player cache: the ladder's panels and bottom line,
// the season's end, the change's status, text and trigger, the rewards, and
// that a closed change popup is not shown again.
#include <string>

#include <gtest/gtest.h>

#include "app/widgets/time_left_section.h"
#include "clans/competition/testing/competition_fixture.h"
#include "clans/competition/league_change.h"
#include "clans/competition/league_progression.h"
#include "clans/competition/league_texts.h"
#include "hangar/menu/hangar_view_controller.h"
#include "shell/text/text_utils.h"

namespace cv {
namespace {

// Adds only a cast helper. The factory, player cache, wireframe, clock, localization and
// catalogues the tests use come from the fixture base, so each test changes those members first
// and then asks the factory for a popup, because the popup reads them while it is being made.
class LeaguePopupsTest : public testing::CompetitionFixture {
 protected:
  // Narrows a factory result to its concrete controller type. The check inside is an EXPECT, since
  // an ASSERT cannot be used in a function that returns a value; a wrong type therefore comes back
  // as null and each caller asserts again before it dereferences.
  template <typename T>
  std::shared_ptr<T> Made(ViewControllerPtr made) {
    auto typed = std::dynamic_pointer_cast<T>(made);
    EXPECT_NE(typed, nullptr);
    return typed;
  }
};

// The bottom line is worked out from a match reward of 1500 and the second tier's bonus of 250, so
// the total reads 1750. Four tiers in the config give four panels, and only index 1 is built from
// the selected template.
TEST_F(LeaguePopupsTest, TheLadderHasAPanelPerTierWithThePlayersHighlightedAndItsBonusOnTheBottomLine) {
  auto popup = Made<LeagueProgressionViewController>(factory->CreateLeagueProgressionViewController());
  ASSERT_NE(popup, nullptr);
  LeagueProgressionView* view = popup->TView();
  ASSERT_EQ(view->Panels().size(), 4u);
  EXPECT_EQ(view->PanelSelected(), (std::vector<bool>{false, true, false, false}));
  const std::string soft = TextUtils::GetCurrencyIcon("soft");
  EXPECT_EQ(view->detailedRewardsText->text(), soft + " 1500 + 250");
  EXPECT_EQ(view->totalMatchRewardText->text(), soft + " 1750");
  // The name is expected in capitals because the panel localises its key with the AllUpperCase
  // option.
  LeaguePanel* silver = view->Panels()[1].Get();
  EXPECT_EQ(silver->leagueName->text(), "SILVER");
  EXPECT_EQ(silver->leagueIcon->sprite(), leagues.leagues[1].sprite);
  // The player's division on every panel.
  for (const auto& panel : view->Panels()) EXPECT_EQ(panel->leagueDivisionIcon->sprite(), leagues.divisionImages[1]);
  EXPECT_EQ(view->Panels()[3]->leagueBaseCurrency->text(), soft + " 750");
}

// Covers the sizes where a shortest-form conversion would turn to an exponent: 100000 would become
// "1e+05" there, while the popup has to show all its digits.
TEST(LeagueTextsTest, RewardNumbersAreWrittenPlain) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{1500, "1500"}, {0.5, "0.5"}, {100000, "100000"}, {200000, "200000"}, {1e7, "10000000"}, {0, "0"}};
  // The value is streamed into the message, so a failure tells which row of the table broke.
  for (const auto& c : cases) EXPECT_EQ(LeagueTexts::Plain(c.value), c.text) << c.value;
  EXPECT_EQ(LeagueTexts::RewardBreakdown(100000, 250), TextUtils::GetCurrencyIcon("soft") + " 100000 + 250");
}

// With two catalogue entries for four configured tiers, tiers 2 and 3 take the branch without an
// entry: the panel is still made, but its medal object is switched off.
TEST_F(LeaguePopupsTest, ATierWithoutCatalogueEntryShowsItsPanelWithoutMedalLoggedOnce) {
  // The catalogue has to shrink before the factory call, because the controller's constructor
  // fills the ladder and nothing refills it afterwards.
  leagues.leagues.resize(2);
  leagues.Initialize();
  auto popup = Made<LeagueProgressionViewController>(factory->CreateLeagueProgressionViewController());
  ASSERT_NE(popup, nullptr);
  const auto& panels = popup->TView()->Panels();
  ASSERT_EQ(panels.size(), 4u);
  EXPECT_FALSE(panels[2]->leagueIcon->gameObject()->activeSelf());
  EXPECT_FALSE(panels[3]->leagueIcon->gameObject()->activeSelf());
  EXPECT_TRUE(panels[1]->leagueIcon->gameObject()->activeSelf());
  // Two tiers lack an entry but one line is expected, as the flag that silences the second report
  // lives for the whole of one Setup.
  EXPECT_EQ(LogCount("No league catalogue entry"), 1u);
}

// Nothing tells the popup that the season is over. The view compares its end date with the clock
// on every update, so moving the clock and running some frames is enough to swap the two objects.
TEST_F(LeaguePopupsTest, TheCountdownWaitsForTheResultOnceTheSeasonHasEnded) {
  auto popup = Made<LeagueProgressionViewController>(factory->CreateLeagueProgressionViewController());
  ASSERT_NE(popup, nullptr);
  wireframe->PresentViewController(popup);
  Frames(2);
  TimeLeftSection* countdown = popup->TView()->timeLeftSection.Get();
  EXPECT_TRUE(countdown->timeLeftObject->activeSelf());
  EXPECT_FALSE(countdown->waitingForResultObject->activeSelf());
  // One second past the end leaves a negative time span, which is no longer above zero and so
  // selects the waiting state.
  clock.Set(popup->TView()->endDate.AddSeconds(1));
  Frames(2);
  EXPECT_FALSE(countdown->timeLeftObject->activeSelf());
  EXPECT_TRUE(countdown->waitingForResultObject->activeSelf());
}

// Follows the close path by time: the tap raises the view's event, the controller starts the fade,
// and only its completion dismisses the popup. The local shared pointer keeps the controller alive
// so that its view can still be asked for after that.
TEST_F(LeaguePopupsTest, ABackdropTapFadesThePopupOutThenDismissesIt) {
  auto popup = Made<LeagueProgressionViewController>(factory->CreateLeagueProgressionViewController());
  ASSERT_NE(popup, nullptr);
  wireframe->PresentViewController(popup);
  // Ten steps of 0.1 s make one second, well past the 0.5 s fade in, so the alpha has settled at 1
  // before the tap.
  Step(10, 0.1);
  EXPECT_FLOAT_EQ(popup->TView()->canvasGroup->alpha(), 1.0f);
  ASSERT_TRUE(TapBackdrop(popup->TView()->backdrop->gameObject()));
  // 0.2 s into a fade of 0.5 s the alpha must have dropped while the view is still active.
  Step(2, 0.1);
  EXPECT_LT(popup->TView()->canvasGroup->alpha(), 1.0f);
  EXPECT_TRUE(popup->TView()->gameObject()->activeSelf()) << "still fading";
  // Together with the two steps before, this makes 0.8 s, beyond the end of the fade out.
  Step(6, 0.1);
  EXPECT_EQ(popup->TView(), nullptr) << "destroyed after the fade";
}

// The change between two global league indexes (three divisions a tier:
// index 0 is tier 0 division III, index 5 tier 1 division I).
struct ChangeCase {
  // Streamed into each expectation to name the failing row.
  const char* name;
  std::int32_t previousIndex, currentIndex;
  LeagueChangeView::PromotionStatus status;
  const char* text;
  // The one trigger the animator is expected to have received.
  const char* trigger;
};

TEST_F(LeaguePopupsTest, TheChangeBetweenTwoLeaguesPicksItsStatusTextAndTrigger) {
  using enum LeagueChangeView::PromotionStatus;
  localization->Set("leaguePromotion", "Promoted!");
  localization->Set("leagueDemotion", "Demoted!");
  localization->Set("leagueNoChange", "Same league");
  const ChangeCase cases[] = {
      {"tier 1 III to tier 0 I", 3, 2, DEMOTED, "Demoted!", "Demoted"},
      {"tier 0 I to tier 1 III", 2, 3, PROMOTED, "Promoted!", "Promoted"},
      {"tier 2 II to I", 7, 8, PROMOTED, "Promoted!", "Promoted"},
      {"tier 2 II to III", 7, 6, DEMOTED, "Demoted!", "Demoted"},
      {"the same league", 7, 7, UNCHANGED, "Same league", "NoChange"},
  };
  for (const ChangeCase& c : cases) {
    protos::AuthenticateResponse account = Account(c.currentIndex, 0);
    account.mutable_leagueprogressresult()->set_previousleagueindex(c.previousIndex);
    account.mutable_leagueprogressresult()->set_currentleagueindex(c.currentIndex);
    // The cache has to hold the result before the popup is made, since the popup is checked right
    // after creation, without being presented.
    player->UpdateCache(account);
    auto popup = Made<LeagueChangeViewController>(factory->CreateLeagueChangeViewController());
    ASSERT_NE(popup, nullptr) << c.name;
    LeagueChangeView* view = popup->TView();
    EXPECT_EQ(popup->Status(), c.status) << c.name;
    EXPECT_EQ(view->infoText->text(), c.text) << c.name;
    // Comparing the whole history also fails when a second trigger is fired.
    EXPECT_EQ(view->changeAnimatior->triggerHistory(), std::vector<std::string>{c.trigger}) << c.name;
    popup->Destroy();
  }
}

TEST_F(LeaguePopupsTest, TheCardsShowBothLeaguesWithTheirDivisionsInRomanNumerals) {
  protos::AuthenticateResponse account = Account(8, 0);
  account.mutable_leagueprogressresult()->set_previousleagueindex(3);
  account.mutable_leagueprogressresult()->set_currentleagueindex(8);
  player->UpdateCache(account);
  auto popup = Made<LeagueChangeViewController>(factory->CreateLeagueChangeViewController());
  ASSERT_NE(popup, nullptr);
  LeagueChangeView* view = popup->TView();
  EXPECT_EQ(view->previousLeague->leagueTitle->text(), "Silver III");
  EXPECT_EQ(view->previousLeague->leagueImage->sprite(), leagues.leagues[1].sprite);
  EXPECT_EQ(view->previousLeague->divisionImage->sprite(), leagues.divisionImages[2]);
  EXPECT_EQ(view->currentLeague->leagueTitle->text(), "Gold I");
  EXPECT_EQ(view->currentLeague->divisionImage->sprite(), leagues.divisionImages[0]);
}

// Which reward areas a result's rewards show.
TEST_F(LeaguePopupsTest, TheRewardsShowOnlyTheAreasTheResultHolds) {
  struct Case {
    const char* name;
    // Whether the result carries a rewards message at all, which differs from one whose amounts
    // are zero.
    bool rewards;
    std::int64_t soft;
    // The lootbox itself and the flag that one is due are separate: due without a lootbox is the
    // slots-full case.
    bool lootbox, shouldReceiveLootbox;
    bool softShown, lootboxShown, slotsFullShown;
  };
  const Case cases[] = {
      {"a lootbox and 500 soft", true, 500, true, true, true, true, false},
      {"a lootbox due but the slots full", true, 0, false, true, false, false, true},
      {"soft alone", true, 500, false, false, true, false, false},
      {"no rewards", false, 0, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    protos::AuthenticateResponse account = Account(5, 0);
    protos::LeagueProgressResult* result = account.mutable_leagueprogressresult();
    result->set_previousleagueindex(4);
    result->set_currentleagueindex(5);
    // Calling a mutable accessor marks a protobuf submessage as present, so the rewards, and the
    // lootbox further down, are touched only in the rows that should have them.
    if (c.rewards) {
      protos::LeaguePromotionRewards* rewards = result->mutable_rewards();
      rewards->mutable_rewards()->set_soft(c.soft);
      rewards->mutable_rewards()->set_hard(9);
      if (c.lootbox) {
        rewards->mutable_lootbox()->set_lootboxid("box-1");
        rewards->mutable_lootbox()->set_quality("Gold");
      }
      rewards->set_shouldreceivelootbox(c.shouldReceiveLootbox);
    }
    player->UpdateCache(account);
    auto popup = Made<LeagueChangeViewController>(factory->CreateLeagueChangeViewController());
    ASSERT_NE(popup, nullptr) << c.name;
    LeagueChangeView* view = popup->TView();
    EXPECT_EQ(view->softCurrencyArea->activeSelf(), c.softShown) << c.name;
    EXPECT_EQ(view->lootboxArea->activeSelf(), c.lootboxShown) << c.name;
    EXPECT_EQ(view->lootboxSlotsFull->activeSelf(), c.slotsFullShown) << c.name;
    // Text and picture are checked only for a shown area; a hidden one may hold anything.
    if (c.softShown) {
      EXPECT_EQ(view->softCurrencyText->text(), "+500") << c.name;
    }
    if (c.lootboxShown) {
      EXPECT_EQ(view->lootboxText->text(), "+1 Gold chest") << c.name;
      EXPECT_EQ(view->lootboxImage->sprite(), lootboxCatalogue.lootboxes[0].icon) << c.name;
    }
    popup->Destroy();
  }
}

// The popup is not created by hand here: the ranks screen's top bar presents it from the cached
// result. Closing it must clear the cache's changed state, otherwise the next screen with a top
// bar would present it again.
TEST_F(LeaguePopupsTest, AClosedChangePopupIsNotShownByTheNextTopBarScreen) {
  protos::AuthenticateResponse account = Account(5, 0);
  account.mutable_leagueprogressresult()->set_previousleagueindex(4);
  account.mutable_leagueprogressresult()->set_currentleagueindex(5);
  player->UpdateCache(account);
  auto ranks = std::dynamic_pointer_cast<ViewController>(factory->CreateRanksViewController());
  ASSERT_NE(ranks, nullptr);
  wireframe->PresentViewController(ranks);
  Frames(2);
  auto* popup = dynamic_cast<LeagueChangeViewController*>(ranks->PresentedViewController());
  ASSERT_NE(popup, nullptr) << "the top bar presents the result";
  ASSERT_TRUE(TapBackdrop(popup->TView()->backdrop->gameObject()));
  // No frame runs between the tap and this check, so the dismissal has to happen inside the tap.
  // The raw popup pointer is not used from here on.
  EXPECT_EQ(ranks->PresentedViewController(), nullptr) << "closed at once, no fade";
  EXPECT_FALSE(player->LeagueChanged());

  auto next = std::dynamic_pointer_cast<ViewController>(factory->CreateLeaderboardViewController(LeaderboardType::Global));
  wireframe->PresentViewController(next);
  Frames(2);
  EXPECT_EQ(next->PresentedViewController(), nullptr);
  // Changes the cache without a new league result, so a top bar that reacts to cache changes has a
  // chance to present the popup wrongly.
  player->AddSoftCurrency(10);
  Frames(2);
  EXPECT_EQ(next->PresentedViewController(), nullptr) << "a later change of the cache neither";
}

}  // namespace
}  // namespace cv
