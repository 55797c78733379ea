// The clan war screen on the test backend: each status's layout, the chests
// and the ranking, the eligibility notice, the screen following the war, the
// claim and its lootbox openings, and the hub's clan-war button.
#include <gtest/gtest.h>

#include "clans/wars/testing/clan_wars_fixture.h"

namespace cv::clan_wars_test {
namespace {

// Runs one table through all six statuses. The war is set before the screen is presented, so each
// row checks the layout a screen opens with; the change of layout on an open screen has its own
// test below.
TEST_F(ClanWarsScreensTest, EachStatusShowsItsAreasScoresChestsAndGlows) {
  struct Case {
    const char* status;
    std::int64_t score, opponent;
    std::int32_t rewardCount;
    bool ranking, finish, bottom, waiting, ongoing, processing;
    // reachedChests counts the chests drawn in the chest colour, and glows counts the visible glow
    // objects. They differ while the war runs: a chest can be reached then, but none glows before
    // the victory.
    int reachedChests, glows;
    bool claim;
    std::string scores;  // "own/opponent", empty when none are shown
  };
  // The running rows take their chests from the scores: 100 to 49 is more than double and reaches
  // three, 50 to 100 is exactly half and reaches one. The finished rows have scores that would
  // give the opposite result, so a screen that still used them would fail.
  const Case cases[] = {
      {"none", 0, 0, 0, false, false, false, true, false, false, 0, 0, false, ""},
      {"waiting", 0, 0, 0, false, false, false, true, false, false, 0, 0, false, ""},
      {"ongoing", 100, 49, 0, true, false, true, false, true, false, 3, 0, false, "100/49"},
      {"processing", 50, 100, 0, true, false, true, false, false, true, 1, 0, false, "50/100"},
      // After the war the count is the awarded one, whatever the scores.
      {"victory", 10, 500, 2, true, true, false, false, false, false, 2, 2, true, "10/500"},
      {"defeat", 1000, 10, 0, true, true, false, false, false, false, 0, 0, false, "1,000/10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    SetWar(War(c.status, c.score, c.opponent, c.rewardCount));
    ClanWarsView* view = Present();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Shown(view->ranking), c.ranking);
    EXPECT_EQ(Shown(view->finishTexts), c.finish);
    EXPECT_EQ(Shown(view->honorDeltaArea), c.finish);
    EXPECT_EQ(Shown(view->bottomArea), c.bottom);
    EXPECT_EQ(Shown(view->waitingArea), c.waiting);
    EXPECT_EQ(Shown(view->ongoingInfo), c.ongoing);
    EXPECT_EQ(Shown(view->processingInfo), c.processing);
    EXPECT_EQ(CountColoured(view->chests, view->chestColor), c.reachedChests);
    EXPECT_EQ(CountShown(view->chestGlows), c.glows);
    EXPECT_EQ(Shown(view->claimRewardButton), c.claim);
    // Only a war with the status "none" has no opponent to show. While waiting, the opponent is
    // known although no score is.
    EXPECT_EQ(Shown(view->clanBadgeUnknown), std::string(c.status) == "none");
    EXPECT_EQ(view->clanName1->text(), "<color=#FFF6A7>[ACE]</color> Aces");
    if (c.scores.empty()) {
      EXPECT_EQ(view->progressBarFill->anchorMax().x, 0.0f) << "an empty bar";
      EXPECT_EQ(view->progressBarBg->color(), kDimmed);
      EXPECT_EQ(CountColoured(view->markers, kDimmed), 3);
    } else {
      EXPECT_EQ(view->clanScore1->text() + "/" + view->clanScore2->text(), c.scores);
      // The fill is the clan's share of both scores: 50 to 100 gives 50/150, a third, and 100 to
      // 49 gives 100/149, about 0.67.
      EXPECT_FLOAT_EQ(view->progressBarFill->anchorMax().x,
                      static_cast<float>(c.score) / static_cast<float>(c.score + c.opponent));
      EXPECT_EQ(view->progressBarBg->color(), kOpponent) << "the template's colour";
      EXPECT_EQ(view->clanName2->text(), "Foes <color=#FFF6A7>[FOE]</color>");
      EXPECT_EQ(view->clanHonor2->text(), "900 " + TextUtils::GetIconMesh(TextUtils::IconHonor));
    }
    if (std::string(c.status) == "ongoing") {
      EXPECT_EQ(view->ongoingTimer->text(), WarClock(TimeSpan::FromHours(1)));
      EXPECT_EQ(CountColoured(view->markers, kProgress), 3) << "100 of 149 is past every marker";
    }
    if (std::string(c.status) == "processing") {
      EXPECT_EQ(CountColoured(view->markers, kProgress), 1) << "a third reached";
      EXPECT_EQ(CountColoured(view->markers, kOpponent), 2);
    }
    // The honour won is shown apart from the clan's honour and is not added to it.
    if (std::string(c.status) == "victory") {
      EXPECT_EQ(view->finishDescription->text(), "You won. Claim your chests.");
      EXPECT_EQ(view->honorDeltaText->text(), TextUtils::GetIconMesh(TextUtils::IconHonor) + " +50");
      EXPECT_EQ(view->clanHonor1->text(), TextUtils::GetIconMesh(TextUtils::IconHonor) + " 1,150")
          << "the honour the war started with";
      EXPECT_EQ(view->finishTitle->color(), kProgress);
    }
    if (std::string(c.status) == "defeat") {
      EXPECT_EQ(view->finishDescription->text(), "You lost.");
      EXPECT_EQ(view->honorDeltaArea->color(), view->defeatColor);
      EXPECT_EQ(view->finishTitle->color(), kOpponent);
    }
    if (std::string(c.status) == "none") {
      EXPECT_EQ(view->clanName2->text(), "WAITING");
    }
  }
}

// The scores alone would earn three chests, since 300 is more than double 100. The awarded count
// of 0 has to win, which leaves all three chests dimmed and no button to claim with.
TEST_F(ClanWarsScreensTest, AVictoryWithoutChestsOffersNothingToClaim) {
  SetWar(War("victory", 300, 100, 0));
  ClanWarsView* view = Present();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->finishDescription->text(), "You won.");
  EXPECT_FALSE(Shown(view->claimRewardButton));
  EXPECT_EQ(CountShown(view->chestGlows), 0);
  EXPECT_EQ(CountColoured(view->chests, kDimmed), 3);
}

// A missing reward level hides the chests altogether, where a count of 0 would only dim them.
TEST_F(ClanWarsScreensTest, AWarWithoutARewardLevelShowsNoChestsAndSaysSoOnce) {
  protos::ClanWarInfo info = War("ongoing", 100, 100);
  info.clear_rewardlevel();
  SetWar(info);
  ClanWarsView* view = Present();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(CountShown(view->chests), 0);
  // Setting the same war again makes the open screen lay itself out once more, and that must not
  // repeat the error line.
  SetWar(info);
  int logged = 0;
  for (const auto& line : console->Lines())
    logged += line.text.find("[ClanWarsView] The war names no reward level") != std::string::npos ? 1 : 0;
  EXPECT_EQ(logged, 1) << "three layouts, one line";
}

TEST_F(ClanWarsScreensTest, TheRankingRowsShowEachContributionAsTyped) {
  protos::ClanWarInfo info = War("ongoing", 40, 30);
  // The rows cover the local player, an opponent whose name looks like markup, and a clan mate
  // whose score of -1 means no result yet. A real 0 would be a score, so the row must not print -1
  // as a number.
  Contribute(info, {{"me", "c1", "Maverick", 40}, {"x", "c2", "<b>Loud", 30}, {"y", "c1", "Rookie", -1}});
  SetWar(info);
  ClanWarsView* view = Present();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->GetNumberOfCells(), 3);
  auto row = [&](int i) { return dynamic_cast<ClanWarsRankingItem*>(view->rankingScroller->GetCellViewAtDataIndex(i)); };
  ASSERT_NE(row(2), nullptr);
  EXPECT_EQ(row(0)->positionText->text(), "1.");
  EXPECT_EQ(row(0)->clanPlayerText->text(), "<color=#FFF6A7>[ACE]</color> <color=#87E6FF>Maverick</color>");
  EXPECT_EQ(row(0)->scoreText->text(), "40");
  EXPECT_TRUE(Shown(row(0)->highlight)) << "the local player";
  // The colour tags around the name have to work while the tag inside it is shown as text. Only
  // the player's part of the string therefore goes through Literal.
  EXPECT_EQ(row(1)->clanPlayerText->text(),
            "<color=#FFF6A7>[FOE]</color> <color=#FF5977>" + TextUtils::Literal("<b>Loud") + "</color>");
  EXPECT_EQ(row(1)->positionText->color(), kOpponent);
  EXPECT_FALSE(Shown(row(1)->highlight));
  EXPECT_EQ(row(2)->scoreText->text(), "Waiting next") << "not flown yet";
  EXPECT_EQ(row(2)->scoreText->color(), kDimmed);
}

// The clan is still eligible at the moment of the test, but that ends at +300 s and the next war
// begins at +600 s. The notice must judge by the start of the war, not by the present time.
TEST_F(ClanWarsScreensTest, AClanWhoseEligibilityEndsFirstSeesWhyItCannotTakePart) {
  JoinClan(kWarNow + 300);  // before the next war at +600
  SetWar(War("waiting"));
  ClanWarsView* view = Present();
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(Shown(view->eligibleArea));
  ASSERT_TRUE(Shown(view->ineligibleArea));
  EXPECT_EQ(view->ineligibleText->text(), "Need 5 members active in 7 days; penalty 50");
  EXPECT_EQ(view->ineligibleTimer->text(), WarClock(TimeSpan::FromMinutes(10)));
  // 660 s is one minute past the ten minutes the timer started from, so an unclamped timer would
  // go negative here.
  clock.Set(now.AddSeconds(660));
  Frames(1);
  EXPECT_EQ(view->ineligibleTimer->text(), WarClock(TimeSpan::Zero())) << "a passed date reads zero";
}

// Uses a single view throughout: the screen is presented once and each later SetWar has to change
// the layout in place. This catches what a fresh screen would hide, such as a colour left dimmed
// from the status before.
TEST_F(ClanWarsScreensTest, AnOpenScreenFollowsTheWarFromNoneToWaitingToOngoing) {
  SetWar(War("none"));
  ClanWarsView* view = Present();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(Shown(view->clanBadgeUnknown));
  EXPECT_FALSE(Shown(view->clanBadge2));
  EXPECT_EQ(view->eligibleTimer->text(), WarClock(TimeSpan::FromMinutes(10)));
  // One minute of the ten passes without any change to the war, so the timer can only have moved
  // through the view's own update.
  clock.Set(now.AddSeconds(60));
  Frames(1);
  EXPECT_EQ(view->eligibleTimer->text(), WarClock(TimeSpan::FromMinutes(9))) << "written every frame";

  SetWar(War("waiting"));
  EXPECT_TRUE(Shown(view->clanBadge2));
  EXPECT_FALSE(Shown(view->clanBadgeUnknown));
  EXPECT_EQ(view->progressBarBg->color(), kDimmed);

  SetWar(War("ongoing", 100, 100));
  EXPECT_TRUE(Shown(view->clanBadge2));
  EXPECT_EQ(view->progressBarBg->color(), kOpponent) << "undimmed";
  // Even scores reach two chests, so the third stays dimmed and the count tells a partial
  // undimming from a full one.
  EXPECT_EQ(CountColoured(view->chests, view->chestColor), 2) << "the reached chests undimmed";
  EXPECT_TRUE(Shown(view->ranking));
}

// Follows one claim from the tap to the hangar. The war must stay at Victory until the last box is
// closed, and only then may the status become None and the screen go home.
TEST_F(ClanWarsScreensTest, TheClaimOpensEveryBoxInTurnAndOnlyTheLastReturnsToTheHangar) {
  SetWar(War("victory", 300, 100, 3));
  ClanWarsView* view = Present();
  ASSERT_NE(view, nullptr);
  protos::ClanWarRewards answer;
  for (int i = 0; i < 3; ++i) {
    protos::ClanWarLootbox* box = answer.add_lootboxes();
    box->set_quality("Gold");
    // The boxes hold 100, 200 and 300, which makes the 600 checked at the end. A box that was lost
    // or booked twice would change that sum.
    box->mutable_rewards()->set_soft(100 * (i + 1));
  }
  CountChildren();
  // Holding the answer back keeps the claim under way, which gives the test time to look at the
  // locked button and tap it again.
  server->On(kWarClaim, BackendReply::Hold());
  const std::int64_t soft = player->SoftCurrency();
  ASSERT_TRUE(UiDriver::Click(view->claimRewardButton->gameObject()));
  EXPECT_FALSE(view->claimRewardButton->interactable()) << "locked while the claim is out";
  ASSERT_TRUE(WaitForRequest(kWarClaim));
  // The result of this click is ignored because a locked button may refuse it. What counts is that
  // just one request has arrived once things have settled.
  UiDriver::Click(view->claimRewardButton->gameObject());
  Settle();
  EXPECT_EQ(ArrivedOn(kWarClaim).size(), 1u) << "a second tap sends nothing";
  EXPECT_EQ(LastRequest<protos::GetClanWarsHistoryArgs>(kWarClaim).clanid(), "c1");

  ASSERT_TRUE(server->Release(ArrivedOn(kWarClaim)[0].id, BackendReply::Answer(answer.SerializeAsString())));
  for (int box = 0; box < 3; ++box) {
    SCOPED_TRACE(box);
    // The openings come one after another: the next is presented only after the one before it has
    // been closed, so the count must stand at box + 1 in each round.
    ASSERT_TRUE(Until([&] { return presented == box + 1; }));
    ASSERT_NE(Opening(), nullptr);
    EXPECT_EQ(Opening()->Model(), Templates::Get<LootboxModel>(HangarScene::BoxModelName(LootboxQuality::Gold)));
    EXPECT_EQ(wars->Status(), ClanWarStatus::Victory) << "not claimed before the last box";
    EXPECT_FALSE(AtHangar());
    ASSERT_TRUE(CloseOpening(box + 1));
  }
  EXPECT_EQ(player->SoftCurrency(), soft + 600) << "every box booked";
  ASSERT_TRUE(Until([&] { return AtHangar(); }));
  EXPECT_EQ(wars->Status(), ClanWarStatus::None);
}

TEST_F(ClanWarsScreensTest, AFailedClaimFreesTheButtonAndChangesNothingElse) {
  SetWar(War("victory", 300, 100, 1));
  ClanWarsView* view = Present();
  ASSERT_NE(view, nullptr);
  server->On(kWarClaim, BackendReply::Error("CV-500", "down"));
  ASSERT_TRUE(UiDriver::Click(view->claimRewardButton->gameObject()));
  // The button becoming usable again is the sign that the failure has been handled, so the checks
  // below wait for it. The victory is kept, and the player can try the claim again.
  ASSERT_TRUE(Until([&] { return view->claimRewardButton->interactable(); }));
  EXPECT_FALSE(screen->IsPresentingViewController());
  EXPECT_TRUE(Shown(view->claimRewardButton));
  EXPECT_EQ(wars->Status(), ClanWarStatus::Victory);
}

// A player who left (or was kicked) while the Victory screen stayed open:
// nothing is sent and the button stays free.
TEST_F(ClanWarsScreensTest, AClaimWithoutAClanSendsNothingAndLeavesTheButtonFree) {
  SetWar(War("victory", 300, 100, 1));
  ClanWarsView* view = Present();
  ASSERT_NE(view, nullptr);
  // The clan is cleared only after the screen is up, so the Victory layout and its button are
  // still there to be tapped.
  clans->ClearCache();
  ASSERT_FALSE(clans->HasClan());
  ASSERT_TRUE(UiDriver::Click(view->claimRewardButton->gameObject()));
  // Gives a request that was sent by mistake time to arrive; checking at once could pass too
  // early.
  Settle();
  EXPECT_TRUE(view->claimRewardButton->interactable());
  EXPECT_TRUE(ArrivedOn(kWarClaim).empty());
  EXPECT_EQ(wars->Status(), ClanWarStatus::Victory);
}

TEST_F(ClanWarsScreensTest, ABoxOfAnUnknownQualityIsSkippedAndAnEmptyAnswerStillReturnsHome) {
  SetWar(War("victory", 300, 100, 2));
  ClanWarsView* view = Present();
  ASSERT_NE(view, nullptr);
  protos::ClanWarRewards answer;
  // The unknown quality comes first on purpose: the Gold box opens only if the loop goes on past
  // the one it cannot show.
  answer.add_lootboxes()->set_quality("Mystery");
  answer.add_lootboxes()->set_quality("Gold");
  server->On(kWarClaim, BackendReply::Answer(answer.SerializeAsString()));
  CountChildren();
  ASSERT_TRUE(UiDriver::Click(view->claimRewardButton->gameObject()));
  ASSERT_TRUE(Until([&] { return Opening() != nullptr; }));
  EXPECT_TRUE(console->Contains("[ClanWarsViewController] No lootbox Mystery to open: box 1 of 2 skipped"));
  EXPECT_EQ(presented, 1) << "one opening for the one box it can show";
  ASSERT_TRUE(CloseOpening(1));
  ASSERT_TRUE(Until([&] { return AtHangar(); }));
  EXPECT_EQ(wars->Status(), ClanWarStatus::None);

  // The second half answers with no boxes at all. There is then no opening whose closing could
  // lead back to the hangar, so the answer itself has to do it and still clear the war.
  SetWar(War("victory", 300, 100, 1));
  view = Present();
  ASSERT_NE(view, nullptr);
  server->On(kWarClaim, BackendReply::Answer(protos::ClanWarRewards().SerializeAsString()));
  ASSERT_TRUE(UiDriver::Click(view->claimRewardButton->gameObject()));
  ASSERT_TRUE(Until([&] { return AtHangar(); }));
  EXPECT_EQ(wars->Status(), ClanWarStatus::None);
}

TEST_F(ClanWarsScreensTest, TheHubsClanWarButtonShowsTheRunningWarWithItsCountdown) {
  // The war arrives here as a server answer through the requestor, not through SetWar, so the
  // whole way from the request to the hub's button is covered.
  server->On(kWarInfo, BackendReply::Answer(War("ongoing", 7, 3).SerializeAsString()));
  bool fetched = false;
  requestor->GetInfo([&] { fetched = true; }, RecordFailure());
  // The hub is created only after the war is in, so the tap opens the screen on a running war.
  ASSERT_TRUE(Until([&] { return fetched; }));
  auto hub = std::dynamic_pointer_cast<ViewController>(factory->CreateHangarViewController());
  ASSERT_NE(hub, nullptr);
  wireframe->PresentViewController(hub);
  Frames(8);
  ASSERT_TRUE(UiDriver::Click("HangarView(Clone)/ClanWarsWidget"));
  Frames(4);
  auto* shown = dynamic_cast<ClanWarsViewController*>(wireframe->CurrentViewController().get());
  ASSERT_NE(shown, nullptr);
  ClanWarsView* view = shown->TView();
  EXPECT_EQ(view->clanScore1->text(), "7");
  EXPECT_EQ(view->ongoingTimer->text(), WarClock(TimeSpan::FromHours(1)));
  clock.Set(now.AddSeconds(90));
  Frames(1);
  // One hour is 3600 s, and 90 s less leaves 3510 s.
  EXPECT_EQ(view->ongoingTimer->text(), WarClock(TimeSpan::FromSeconds(3510)));
}

}  // namespace
}  // namespace cv::clan_wars_test
