// The leaderboards screen and the ranks ladder presented through the
// factory over the real caches, and the screens reached through the event
// system from the hub on a client connected to the test backend.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clans/competition/testing/competition_fixture.h"
#include "clans/competition/leaderboard_view_controller.h"
#include "clans/competition/league_change.h"
#include "clans/competition/league_progression.h"
#include "clans/competition/ranks_view_controller.h"
#include "get_league_info.pb.h"
#include "hangar/menu/hangar_view_controller.h"
#include "metagame/account/metagame_authentication_client.h"
#include "metagame/account/metagame_caches.h"
#include "metagame/cache/metagame_player_cache.h"
#include "metagame/client/backend_routes.h"
#include "metagame/testing/hook_envelope.h"
#include "metagame/requestors/metagame_league_requestor.h"
#include "platform/testing/temp_folder.h"
#include "protos/authenticate_response.pb.h"
#include "shell/text/clan_utils.h"
#include "shell/text/format_utils.h"
#include "shell/text/text_utils.h"

namespace cv {
namespace {

using testing::BackendReply;

// The backend tests hand these strings to server->On to choose which request gets which prepared
// answer, and the global one also goes to WaitForRequest, so they must match the routes the
// requestors send.
constexpr const char* kGlobalRoute = "metagame.leaderboardHandler.getGlobalPlayerLeaderboard";
constexpr const char* kRegionalRoute = "metagame.leaderboardHandler.getRegionalPlayerLeaderboard";
constexpr const char* kLeagueRoute = "metagame.leaderboardHandler.getLeagueLeaderboard";
constexpr const char* kLeagueInfoRoute = "metagame.leaguesHandler.getLeagueInfo";

// Holds the presented controller in screen so that the helpers can reach its view. Tab, Row and
// Profile use screen without a null check, so a test has to assert the result of Open first.
class LeaderboardScreenTest : public testing::CompetitionFixture {
 protected:
  // Gives back null when the factory makes no leaderboard controller, which lets a test stop at
  // ASSERT_NE. The raw pointer stays valid because screen shares ownership.
  LeaderboardViewController* Open(LeaderboardType tab) {
    screen = std::dynamic_pointer_cast<LeaderboardViewController>(factory->CreateLeaderboardViewController(tab));
    if (!screen) return nullptr;
    wireframe->PresentViewController(screen);
    Frames(8);  // past the fade-in
    return screen.get();
  }
  LeaderboardTabView* Tab(LeaderboardType type) const { return screen->TView()->TabView(type); }
  // Null when the list holds no cell for that index at the moment, for example because the row is
  // scrolled away. Tests use this to tell whether a row is on screen, so scroll to a far row
  // before asking for it.
  LeaderboardEntryView* Row(LeaderboardType type, int dataIndex) const {
    return dynamic_cast<LeaderboardEntryView*>(Tab(type)->scroller->GetCellViewAtDataIndex(dataIndex));
  }
  // The stand-in profile screen the screen presents, or null.
  StandInViewController* Profile() const {
    auto* shown = dynamic_cast<StandInViewController*>(screen->PresentedViewController());
    return shown && shown->operation() == "CreatePlayerProfileViewController" ? shown : nullptr;
  }

  std::shared_ptr<LeaderboardViewController> screen;
};

TEST_F(LeaderboardScreenTest, TheLeagueTabWaitsForItsBoardAndFillsWhenTheCacheGetsIt) {
  ASSERT_NE(Open(LeaderboardType::League), nullptr);
  LeaderboardView* view = screen->TView();
  // No board has been put in the cache yet, so the screen opens in its waiting state: the loading
  // object is up while the League tab and its panel are already chosen.
  EXPECT_TRUE(screen->WaitingForData());
  EXPECT_TRUE(view->loadingObject->activeSelf());
  EXPECT_TRUE(Tab(LeaderboardType::League)->gameObject()->activeSelf());
  EXPECT_FALSE(Tab(LeaderboardType::Global)->gameObject()->activeSelf());
  EXPECT_TRUE(view->leagueDetailsPanel->gameObject()->activeSelf());
  // Another kind arriving leaves it waiting.
  leaderboards->UpdateCache(LeaderboardType::Global, Board(5, 1));
  // The cache is updated outside the frame loop, so a frame is run before looking at what the
  // screen made of it.
  Frames(1);
  EXPECT_TRUE(view->loadingObject->activeSelf());

  leaderboards->UpdateCache(LeaderboardType::League, Board(5, 1));
  Frames(1);
  EXPECT_FALSE(screen->WaitingForData());
  EXPECT_FALSE(view->loadingObject->activeSelf());
  ASSERT_NE(Row(LeaderboardType::League, 0), nullptr);
  EXPECT_EQ(Row(LeaderboardType::League, 0)->rowId, "p0");
  // Once shown, a cache change does not redraw the list.
  leaderboards->UpdateCache(LeaderboardType::League, Board(2, 1, 10));
  Frames(1);
  // The second board has only two leaders and was cached under the same type. The first row must
  // still be the one from the board of five.
  EXPECT_EQ(Row(LeaderboardType::League, 0)->rowId, "p0");
}

TEST_F(LeaderboardScreenTest, TheLeaguePanelShowsTheBonusAndTheLeagueImages) {
  ASSERT_NE(Open(LeaderboardType::League), nullptr);
  LeaderboardView* view = screen->TView();
  EXPECT_EQ(view->leagueDetailsPanel->rewardsText->text(), TextUtils::GetCurrencyIcon("soft") + " 1500 + 250");
  EXPECT_EQ(view->leagueTabLeagueImage->sprite(), leagues.leagues[1].sprite);
  EXPECT_EQ(view->leagueTabDivisionImage->sprite(), leagues.divisionImages[1]);
  // League index 8 must resolve to the third league's sprite and the first division image, while
  // the opening state used the second of both. Two different pairs show that the pictures follow
  // the player and are not left over.
  Login(8, 0);
  Frames(1);
  EXPECT_EQ(view->leagueTabLeagueImage->sprite(), leagues.leagues[2].sprite) << "redrawn on a player change";
  EXPECT_EQ(view->leagueTabDivisionImage->sprite(), leagues.divisionImages[0]);
}

// A league without art shows no picture rather than a white square; the
// division keeps its own, and art arriving with a player change shows again.
TEST_F(LeaderboardScreenTest, ALeagueWithoutArtShowsNoPictureOnItsTabOrPanel) {
  // The sprite is removed before the screen opens, so the very first draw has to cope with the
  // null. The third league keeps its art, and the later login moves the player there.
  leagues.leagues[1].sprite = nullptr;
  ASSERT_NE(Open(LeaderboardType::League), nullptr);
  LeaderboardView* view = screen->TView();
  const auto shown = [](const Ref<Image>& image) { return image->gameObject()->activeInHierarchy(); };
  EXPECT_FALSE(shown(view->leagueTabLeagueImage));
  EXPECT_FALSE(shown(view->leagueDetailsPanel->leagueIcon));
  EXPECT_TRUE(shown(view->leagueTabDivisionImage));
  EXPECT_TRUE(shown(view->leagueDetailsPanel->divisionIcon));
  Login(8, 0);
  Frames(1);
  EXPECT_TRUE(shown(view->leagueTabLeagueImage)) << "a league with art";
  EXPECT_EQ(view->leagueTabLeagueImage->sprite(), leagues.leagues[2].sprite);
}

TEST_F(LeaderboardScreenTest, ALeagueChangeShowsThePopupAndTheLeagueTabAgain) {
  // With a League board already cached the screen is not waiting for data when the league changes.
  leaderboards->UpdateCache(LeaderboardType::League, Board(3, 1));
  ASSERT_NE(Open(LeaderboardType::League), nullptr);
  protos::AuthenticateResponse account = Account(8, 0);
  // The popup depends on this result being part of the account answer. It goes from 4 to 8, and 8
  // is also the league the account itself reports, so popup and panel agree.
  account.mutable_leagueprogressresult()->set_previousleagueindex(4);
  account.mutable_leagueprogressresult()->set_currentleagueindex(8);
  player->UpdateCache(account);
  Frames(1);
  EXPECT_NE(dynamic_cast<LeagueChangeViewController*>(screen->PresentedViewController()), nullptr);
  EXPECT_EQ(screen->TView()->leagueDetailsPanel->rewardsText->text(),
            TextUtils::GetCurrencyIcon("soft") + " 1500 + 500")
      << "the gold tier's bonus";
}

// Where the own row goes: in the list (hidden pin, the list centred on the
// data index of its position) or pinned below a list left at the top.
TEST_F(LeaderboardScreenTest, TheOwnRowIsCentredInTheListOrPinned) {
  struct Case {
    std::int64_t position;
    bool pinned;
  };
  // The board has 50 leaders, so positions 0 and 49 are the first and last rows in the list and 50
  // is the first position outside it. Minus one stands for a position that no row can have.
  const Case cases[] = {{12, false}, {0, false}, {49, false}, {50, true}, {70, true}, {-1, true}};
  leaderboards->UpdateCache(LeaderboardType::Global, Board(50, 0));
  ASSERT_NE(Open(LeaderboardType::Global), nullptr);
  LeaderboardTabView* tab = Tab(LeaderboardType::Global);
  RecyclingList* list = tab->scroller.Get();
  for (const Case& c : cases) {
    leaderboards->UpdateCache(LeaderboardType::Global, Board(50, c.position));
    // A cache change does not redraw a board that is already shown. Leaving for the Regional tab
    // and coming back makes the Global tab take the new board, with its new own position.
    ASSERT_TRUE(Tap("LeaderboardView(Clone)/RegionalTab/Button")) << c.position;
    ASSERT_TRUE(Tap("LeaderboardView(Clone)/GlobalTab/Button")) << c.position;
    Frames(1);
    EXPECT_EQ(tab->playerEntryView->gameObject()->activeSelf(), c.pinned) << c.position;
    if (c.pinned) {
      EXPECT_FLOAT_EQ(list->ScrollPosition(), 0.0f) << c.position;
      EXPECT_EQ(tab->playerEntryView->rowId, "me");
    } else {
      // The row's start, less the gap before it, should sit at the middle of the viewport. For
      // position 0 that gives a negative offset, which the clamp turns into 0; rows near the end
      // are held at ScrollSize in the same way.
      const float centred = list->CellStart(static_cast<int>(c.position)) - list->spacing - 0.5f * list->ViewportSize();
      EXPECT_FLOAT_EQ(list->ScrollPosition(), std::clamp(centred, 0.0f, list->ScrollSize())) << c.position;
      EXPECT_NE(Row(LeaderboardType::Global, static_cast<int>(c.position)), nullptr) << c.position;
    }
  }
}

TEST_F(LeaderboardScreenTest, RowsShowTheLeadersSortedWithLiteralNamesAndTheOwnBackground) {
  protos::PlayerLeaderboard board = Board(4, 9);
  // Received out of order; two share a position.
  board.mutable_leaders(0)->set_position(3);
  board.mutable_leaders(1)->set_position(1);
  board.mutable_leaders(2)->set_position(2);
  board.mutable_leaders(3)->set_position(1);
  board.mutable_leaders(1)->set_clantag("ACE");
  board.mutable_leaders(2)->set_name("<b>Bold</b>");
  // The own row is recognised by its id and not by its position, so p3 becomes the player's row
  // although the board gives the player position 9.
  board.mutable_leaders(3)->set_playerid("me");
  leaderboards->UpdateCache(LeaderboardType::Global, board);
  localization->Set("ordinal", "x");
  ASSERT_NE(Open(LeaderboardType::Global), nullptr);
  std::vector<std::string> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(Row(LeaderboardType::Global, i)->rowId);
  // Positions are 3, 1, 2 and 1 for p0 to p3. The two at position 1 come first and keep the order
  // they were received in, p1 before the renamed p3, followed by p2 and p0.
  EXPECT_EQ(ids, (std::vector<std::string>{"p1", "me", "p2", "p0"}));

  LeaderboardEntryView* tagged = Row(LeaderboardType::Global, 0);
  EXPECT_EQ(tagged->nameView->playerNameText->text(),
            ClanUtils::GetNameTag("Pilot1", "[ACE]", tagged->nameView->clanTagColor));
  EXPECT_EQ(tagged->positionText->text(), FormatUtils::GetAbbreviatedOrdinal(1));
  EXPECT_EQ(Row(LeaderboardType::Global, 3)->nameView->playerNameText->text(), "Pilot0") << "no tag, no brackets";
  EXPECT_EQ(Row(LeaderboardType::Global, 2)->nameView->playerNameText->text(), TextUtils::Literal("<b>Bold</b>"));
  // The row at index 1 is the one whose id is "me", so it alone of the two compared here carries
  // the player background.
  EXPECT_EQ(Row(LeaderboardType::Global, 1)->entryBgImage->sprite(), Row(LeaderboardType::Global, 1)->entryBgPlayerSprite);
  EXPECT_EQ(tagged->entryBgImage->sprite(), tagged->entryBgSprite);
  EXPECT_EQ(Row(LeaderboardType::Global, 0)->scoreText->text(), FormatUtils::FormatInteger(std::int64_t{3000}));
}

TEST_F(LeaderboardScreenTest, AfterManyScrollsOneRowTapOpensOneProfile) {
  // Position 500 lies beyond the 200 leaders, so the own row is pinned and the list is free to be
  // scrolled from the top.
  leaderboards->UpdateCache(LeaderboardType::Global, Board(200, 500));
  ASSERT_NE(Open(LeaderboardType::Global), nullptr);
  RecyclingList* list = Tab(LeaderboardType::Global)->scroller.Get();
  for (int i = 0; i < 30; ++i) {
    // A stride of 977 wrapped at the scroll size makes long jumps, 0, 977, 1954 and so on, so
    // cells are bound to new entries again and again. A row that kept its old click actions would
    // then ask for several profiles on one tap.
    list->SetScrollPosition(static_cast<float>((i * 977) % static_cast<int>(list->ScrollSize())));
    Frames(1);
  }
  EXPECT_LT(list->CreatedCellCount(), 12) << "rows are reused";
  // Puts row 120 at the top edge of the list, where it is drawn and can be tapped.
  list->SetScrollPosition(list->CellStart(120) - list->spacing);
  Frames(1);
  LeaderboardEntryView* row = Row(LeaderboardType::Global, 120);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->rowId, "p120");
  // Earlier messages are dropped so that the search below sees only what the click itself logs.
  console->Clear();
  ASSERT_TRUE(UiDriver::Click(row->gameObject()));
  ASSERT_NE(Profile(), nullptr);
  EXPECT_EQ(Profile()->Argument<std::string>("playerId"), "p120");
  EXPECT_FALSE(console->Contains("without dismissing")) << "a second profile was asked for";
}

TEST_F(LeaderboardScreenTest, ThePinnedRowOpensTheOwnProfileAndTheLeagueButtonSwitchesTabs) {
  // Three leaders and position 80 force the pinned row, which the second half of the test taps.
  leaderboards->UpdateCache(LeaderboardType::Global, Board(3, 80));
  ASSERT_NE(Open(LeaderboardType::Global), nullptr);
  ASSERT_TRUE(Tap("LeaderboardView(Clone)/TopBar/LeagueButton"));
  EXPECT_EQ(screen->CurrentLeaderboard(), LeaderboardType::League);
  EXPECT_EQ(screen->PresentedViewController(), nullptr) << "no second leaderboards screen";
  // The pinned row belongs to the Global tab's content, which is inactive while the League tab is
  // chosen, so the test has to switch back before tapping it.
  ASSERT_TRUE(Tap("LeaderboardView(Clone)/GlobalTab/Button"));
  ASSERT_TRUE(Tap("LeaderboardView(Clone)/GlobalTabView/PlayerEntry"));
  ASSERT_NE(Profile(), nullptr);
  EXPECT_EQ(Profile()->Argument<std::string>("playerId"), "me");
}

// The order of calls matters: Ladder fills the rank table, then Open logs the player in and
// presents the screen, and only then may Card be used, since it reads screen.
class RanksScreenTest : public testing::CompetitionFixture {
 protected:
  // Major ranks at the given XP, each followed by a minor rank halfway to the next.
  void Ladder(const std::vector<std::int64_t>& majors) {
    // Ladder({0, 100, 300, 600}) gives major ranks at those values and minor ranks at 50, 200 and
    // 450. The last major rank gets no minor rank after it because there is no next value to halve
    // towards.
    std::vector<Rank> table;
    for (std::size_t i = 0; i < majors.size(); ++i) {
      Rank major;
      major.Id = "major" + std::to_string(i);
      major.Abbreviation = "m" + std::to_string(i);
      major.XpNeeded = majors[i];
      major.Major = true;
      major.HardCurrencyReward = 10 * static_cast<std::int32_t>(i);
      // Odd major ranks unlock a tier equal to their index and even ones carry 0, so one ladder
      // covers cards with and without a tier reward.
      major.TierUnlock = i % 2 == 1 ? static_cast<std::int32_t>(i) : 0;
      table.push_back(major);
      if (i + 1 < majors.size()) {
        Rank minor = major;
        minor.Id = "minor" + std::to_string(i);
        minor.Major = false;
        minor.XpNeeded = (majors[i] + majors[i + 1]) / 2;
        table.push_back(minor);
      }
    }
    config.rankData.MutableConfig() = table;
  }
  RanksView* Open(std::int64_t xp) {
    // The player's XP must be in the cache before the controller is created and draws the ladder.
    Login(4, xp);
    screen = std::dynamic_pointer_cast<RanksViewController>(factory->CreateRanksViewController());
    if (!screen) return nullptr;
    wireframe->PresentViewController(screen);
    return screen->TView();
  }
  RankCard* Card(int index) {
    RecyclingList* list = screen->TView()->scroller.Get();
    // A card that is off screen has no cell, so the list first jumps to it. Calling Card can
    // therefore move the list, which matters to a test that also checks the scroll position.
    if (!list->GetCellViewAtDataIndex(index)) list->JumpToDataIndex(index);
    return dynamic_cast<RankCard*>(list->GetCellViewAtDataIndex(index));
  }
  float Width(RankCard* card) { return card->GetComponent<RectTransform>()->sizeDelta().x; }

  std::shared_ptr<RanksViewController> screen;
};

TEST_F(RanksScreenTest, AMinorRankCountsFromTheLastMajorRankBeforeIt) {
  Ladder({0, 100, 300, 600});
  localization->Set("diamonds", "Diamonds");
  localization->Set("tierXUnlocked", "Tier {0} unlocked!");
  // At 250 XP the player has passed the minor rank at 200, but the screen works from the major
  // rank at 100.
  RanksView* view = Open(250);  // the minor rank between 100 and 300
  ASSERT_NE(view, nullptr);
  // The index counts major ranks only; in the full table the rank at 100 is the third entry.
  EXPECT_EQ(view->playerRankIndex, 1);
  // This is 1.5 / 4, the middle of the second of four equal icon slots. It differs from the 0.75
  // on the card, which measures XP.
  EXPECT_FLOAT_EQ(view->progressBar->anchorMax().x, 0.375f);
  ASSERT_EQ(view->Items().size(), 4u);
  EXPECT_TRUE(view->Items()[1]->glow->activeSelf());
  EXPECT_FALSE(view->Items()[0]->glow->activeSelf());
  EXPECT_FLOAT_EQ(view->Items()[2]->icon->color().a, 0.2f);
  EXPECT_FLOAT_EQ(view->Items()[1]->icon->color().a, 1.0f);

  RankCard* current = Card(1);
  ASSERT_NE(current, nullptr);
  EXPECT_TRUE(current->progressArea->activeSelf());
  // The card counts from its own major rank: 250 - 100 = 150 gained, out of 300 - 100 = 200
  // needed, which fills 150 / 200 = 0.75 of the bar.
  EXPECT_EQ(current->currentXp->text(), "150");
  EXPECT_EQ(current->nextXp->text(), "200");
  EXPECT_FLOAT_EQ(current->progressBar->anchorMax().x, 0.75f);
  EXPECT_FLOAT_EQ(Width(current), RankCard::ShortSize);
  RankCard* passed = Card(0);
  EXPECT_TRUE(passed->completed->activeSelf());
  EXPECT_FALSE(passed->progressArea->activeSelf());
  EXPECT_FALSE(passed->lockIcon->activeSelf());
  // Both major ranks ahead of the player are dimmed, locked and wide enough to show their rewards,
  // whereas the current card above has the short size.
  for (int i : {2, 3}) {
    RankCard* ahead = Card(i);
    ASSERT_NE(ahead, nullptr) << i;
    EXPECT_FLOAT_EQ(Width(ahead), RankCard::ExpandedSize) << i;
    EXPECT_FLOAT_EQ(ahead->canvasGroup->alpha(), 0.2f) << i;
    EXPECT_TRUE(ahead->lockIcon->activeSelf()) << i;
    EXPECT_TRUE(ahead->rewardsArea->activeSelf()) << i;
    EXPECT_FALSE(ahead->completed->activeSelf()) << i;
    EXPECT_EQ(ahead->hardReward->text(), std::to_string(10 * i) + " Diamonds") << i;
  }
  // Index 3 is odd and so unlocks tier 3, while index 2 has TierUnlock 0 and must hide that
  // reward.
  EXPECT_TRUE(Card(3)->unlockedTierReward->activeSelf());
  EXPECT_EQ(Card(3)->unlockedTierText->text(), "Tier 3 unlocked!");
  EXPECT_FALSE(Card(2)->unlockedTierReward->activeSelf()) << "TierUnlock 0";
}

TEST_F(RanksScreenTest, AtTheLastMajorRankTheBarIsFullAndTheNextXpHidden) {
  Ladder({0, 100, 300, 600});
  // 900 is past the last major rank at 600, so the card shows 900 - 600 = 300 and has no next
  // value to compare with.
  RanksView* view = Open(900);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->playerRankIndex, 3);
  RankCard* current = Card(3);
  EXPECT_FALSE(current->nextXp->gameObject()->activeSelf());
  EXPECT_EQ(current->currentXp->text(), "300");
  EXPECT_FLOAT_EQ(current->progressBar->anchorMax().x, 1.0f);
}

TEST_F(RanksScreenTest, ATableWithoutAMajorRankBeforeThePlayerMarksNothingCurrent) {
  Ladder({100, 300});
  // The entry at 0 is not a major rank. A player with 50 XP therefore holds a rank, yet no major
  // rank lies at or before that XP, and the index falls to -1.
  config.rankData.MutableConfig().insert(config.rankData.MutableConfig().begin(), Rank{.Id = "recruit", .XpNeeded = 0});
  RanksView* view = Open(50);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->playerRankIndex, -1);
  EXPECT_FLOAT_EQ(view->progressBar->anchorMax().x, 0.0f);
  // With nothing current, both major ranks count as ahead: locked, with no glow and no progress
  // area.
  for (int i : {0, 1}) {
    EXPECT_FALSE(view->Items()[static_cast<std::size_t>(i)]->glow->activeSelf());
    EXPECT_TRUE(Card(i)->lockIcon->activeSelf()) << i;
    EXPECT_FALSE(Card(i)->progressArea->activeSelf()) << i;
  }
  // The missing rank is logged once for the screen, not again for the cards that the loop above
  // brought up.
  EXPECT_EQ(LogCount("no major rank at or before"), 1u);
}

TEST_F(RanksScreenTest, TheCardBarIsTheShareOfTheWayToTheNextMajorRank) {
  struct Case {
    std::int64_t from, next, xp;
    bool hasNext;
    float fraction;
  };
  // The fraction is XP gained since this rank over the distance to the next: (150 - 100) / (300 -
  // 100) = 0.25. Without a next rank there is no distance, and the bar counts as full.
  const Case cases[] = {
      {100, 300, 150, true, 0.25f},
      {100, 300, 100, true, 0.0f},
      {300, 0, 900, false, 1.0f},
      {300, 300, 300, true, 1.0f},  // two major ranks at one XP: full, never NaN
  };
  for (const Case& c : cases) {
    Rank rank{.XpNeeded = c.from, .Major = true};
    Rank next{.XpNeeded = c.next, .Major = true};
    EXPECT_FLOAT_EQ(RankCard::Progress(rank, c.hasNext ? &next : nullptr, c.xp), c.fraction) << c.from << "/" << c.next;
  }
}

TEST_F(RanksScreenTest, OpeningScrollsToThePlayerAndAnIconTapScrollsToItsCardInHalfASecond) {
  Ladder({0, 100, 200, 300, 400, 500, 600, 700, 800, 900});
  RanksView* view = Open(350);
  ASSERT_NE(view, nullptr);
  // The player stands at the fourth of ten major ranks, and 3.5 / 10 is the middle of that icon's
  // slot.
  EXPECT_FLOAT_EQ(view->progressBar->anchorMax().x, 0.35f);
  RecyclingList* list = view->scroller.Get();
  // Expected offset for a card brought to the start of the list. The last cards cannot get that
  // far, so the value is capped at the end of the scroll range.
  auto startOf = [&](int i) { return std::min(list->CellStart(i) - list->spacing, list->ScrollSize()); };
  // These steps add up to 0.62 seconds, which lets the opening scroll come to rest before its
  // position is read.
  Step(1, 0.02);
  Step(30, 0.02);
  EXPECT_FLOAT_EQ(list->ScrollPosition(), startOf(3)) << "the player's card at the start";

  ASSERT_TRUE(Tap("RanksView(Clone)/RanksStrip/Icons/RankItem(Clone)"));  // the first icon
  Step(1, 0.02);
  // After 0.02 + 5 * 0.05 = 0.27 seconds a half-second tween is still running. The next 0.30
  // seconds take it to 0.57, past its end.
  Step(5, 0.05);
  EXPECT_TRUE(list->IsTweening());
  Step(6, 0.05);
  EXPECT_FALSE(list->IsTweening());
  EXPECT_FLOAT_EQ(list->ScrollPosition(), startOf(0));

  // The icons share one object name, so the event of the eighth is raised directly instead of
  // being tapped by path.
  view->Items()[7]->OnClick.Raise(7);
  EXPECT_FLOAT_EQ(list->ActiveTween().Duration(), 0.5f);
  // An in-out sine is a seventh of the way at a quarter of the time, where a
  // linear tween would be at a quarter; at half time the two agree.
  const float from = startOf(0), to = startOf(7);
  // A quarter of the 0.5 seconds. The in-out sine gives (1 - cos(pi / 4)) / 2 = 0.1464 here,
  // against 0.25 for a linear move, so this step tells the two apart.
  Step(1, 0.125);
  EXPECT_NEAR(list->ScrollPosition(), from + (to - from) * 0.1464f, 0.01f * (to - from)) << "eased in";
  Step(1, 0.125);
  EXPECT_NEAR(list->ScrollPosition(), from + (to - from) * 0.5f, 0.01f * (to - from));
  // Another 0.6 seconds is more than the remaining quarter second, so the tween must land exactly
  // on its target.
  Step(12, 0.05);
  EXPECT_FLOAT_EQ(list->ScrollPosition(), startOf(7));
}

// Through the event system from the hub, on the test backend.
class CompetitionBackendTest : public testing::CompetitionFixture {
 protected:
  // The hub is presented as the root for these tests, and the frames let it settle before a tap.
  // The result is null if the factory makes something else.
  std::shared_ptr<HangarViewController> OpenHub() {
    auto hub = std::dynamic_pointer_cast<HangarViewController>(factory->CreateHangarViewController());
    if (hub) wireframe->PresentViewController(hub);
    Frames(8);
    return hub;
  }
  template <typename T>
  T* Shown(ViewController* parent) const {
    // Null when the parent is null, presents nothing or presents another kind of screen, so one
    // ASSERT_NE covers these cases.
    return parent ? dynamic_cast<T*>(parent->PresentedViewController()) : nullptr;
  }
};

TEST_F(CompetitionBackendTest, TheRankingButtonOpensTheGlobalTabOnceTheBoardArrives) {
  // The global board has 20 leaders and the other two only 2, so a row p3 can come from no board
  // but the global one.
  server->On(kGlobalRoute, BackendReply::Answer(Board(20, 3).SerializeAsString()));
  server->On(kRegionalRoute, BackendReply::Answer(Board(2, 1).SerializeAsString()));
  server->On(kLeagueRoute, BackendReply::Answer(Board(2, 1).SerializeAsString()));
  auto hub = OpenHub();
  ASSERT_NE(hub, nullptr);
  ASSERT_TRUE(Tap("HangarView(Clone)/TopBar/RankingButton"));
  Frames(8);
  auto* boards = Shown<LeaderboardViewController>(hub.get());
  ASSERT_NE(boards, nullptr);
  EXPECT_EQ(boards->CurrentLeaderboard(), LeaderboardType::Global);
  // The screen is presented before the answer has come over the connection, so its rows may be
  // read only once it stops waiting.
  ASSERT_TRUE(Until([&] { return !boards->WaitingForData(); }));
  EXPECT_TRUE(WaitForRequest(kGlobalRoute));
  auto* row = dynamic_cast<LeaderboardEntryView*>(boards->TView()->globalTabView->scroller->GetCellViewAtDataIndex(3));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->rowId, "p3");

  ASSERT_TRUE(UiDriver::Click(row->gameObject()));
  auto* profile = Shown<StandInViewController>(boards);
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->Argument<std::string>("playerId"), "p3");
}

TEST_F(CompetitionBackendTest, TheLeagueInfoButtonOpensTheProgressionPopupWhichTheBackdropFadesOut) {
  server->On(kGlobalRoute, BackendReply::Answer(Board(2, 1).SerializeAsString()));
  server->On(kRegionalRoute, BackendReply::Answer(Board(2, 1).SerializeAsString()));
  server->On(kLeagueRoute, BackendReply::Answer(Board(2, 1).SerializeAsString()));
  auto hub = OpenHub();
  ASSERT_NE(hub, nullptr);
  ASSERT_TRUE(Tap("HangarView(Clone)/TopBar/RankingButton"));
  Frames(8);
  auto* boards = Shown<LeaderboardViewController>(hub.get());
  ASSERT_NE(boards, nullptr);
  // The details button is active only while the League tab is chosen, so the tab has to be tapped
  // first.
  ASSERT_TRUE(Tap(boards->TView()->leagueTab->button->gameObject()));
  EXPECT_EQ(boards->CurrentLeaderboard(), LeaderboardType::League);
  ASSERT_TRUE(Tap(boards->TView()->leaguesDetailsButton->gameObject()));
  auto* popup = Shown<LeagueProgressionViewController>(boards);
  ASSERT_NE(popup, nullptr);
  // One second of steps takes the popup through its opening before the backdrop is tapped. The 0.8
  // seconds after the tap cover the fade out, at the end of which the popup is gone.
  Step(10, 0.1);
  ASSERT_TRUE(TapBackdrop(popup->TView()->backdrop->gameObject()));
  Step(8, 0.1);
  EXPECT_EQ(boards->PresentedViewController(), nullptr);
}

TEST_F(CompetitionBackendTest, TheRanksButtonOpensTheLadder) {
  config.rankData.MutableConfig() = {Rank{.Id = "r0", .XpNeeded = 0, .Major = true},
                                     Rank{.Id = "r1", .XpNeeded = 100, .Major = true}};
  auto hub = OpenHub();
  ASSERT_NE(hub, nullptr);
  ASSERT_TRUE(Tap("HangarView(Clone)/TopBar/RanksButton"));
  Frames(8);
  auto* ranks = Shown<RanksViewController>(hub.get());
  ASSERT_NE(ranks, nullptr);
  EXPECT_EQ(ranks->TView()->Items().size(), 2u);
  // Its own ranks button opens nothing more.
  ASSERT_TRUE(Tap(ranks->TView()->TopBar()->ranksButton->gameObject()));
  EXPECT_EQ(ranks->PresentedViewController(), nullptr);
}

TEST_F(CompetitionBackendTest, ALoginWithALeagueResultMakesTheHubShowTheChangePopupOnce) {
  // The game's caches, filled by the login's own hooks, are the ones the hub reads.
  MetagameCaches caches(config, nullptr, flags);
  MetagameCacheCollection collection = caches;
  // The hub must share the leaderboard cache with the fixture's requestor, so that boards fetched
  // by one are seen by the other.
  collection.Leaderboards = leaderboards;
  MetagameRequestorCollection requestors;
  requestors.Leaderboard = leaderboardRequestor;
  // The caches have to be handed over before OpenHub, since the hub is created with whatever has
  // been injected by then.
  Inject(collection, requestors);
  testing::TempFolder folder;
  auto credentials = MetagameAuthenticationClient::CredentialsPersistency(folder.Path().string(), EnvironmentMode::Prod);
  // Authenticate takes no arguments, so the player is placed in the credentials store before the
  // client is built on it.
  ASSERT_TRUE(MetagameAuthenticationClient::StoreCredentials(*credentials, Player{"me", "token"}).Ok());
  AuthenticationHooksBuilder hooks(std::make_shared<HookProtobufSerializer>());
  // This hook is what carries the account inside the login answer into the caches. Without it the
  // login would succeed and the hub would see no change.
  hooks.AddAuthenticateHook(std::make_shared<TypedHook<std::int64_t>>(caches, "HookPlayerData"));
  MetagameAuthenticationClient authentication(*client, credentials, hooks, &mainThread);
  // The account travels as an envelope in the additional payload of the outer answer. The answer
  // is registered anew on each call, so two logins can return different accounts. The result is
  // true only if the login finished and reported no error.
  auto logIn = [&](const protos::AuthenticateResponse& account) {
    protos::auth::AuthenticateResponse answer;
    answer.set_time(now.ToUnixTimeSeconds());
    answer.set_additional_payload(testing::Envelope(account));
    server->On(BackendRoutes::AuthenticationAuthenticate, BackendReply::Answer(answer.SerializeAsString()));
    Task<AuthenticationResult> login = authentication.Authenticate();
    return Until([&] { return login.IsCompleted(); }) && !login.Result().second;
  };
  ASSERT_TRUE(logIn(Account(4, 0)));
  auto hub = OpenHub();
  ASSERT_NE(hub, nullptr);
  // The first login carries no league result, so a popup here would make the later check
  // meaningless.
  ASSERT_EQ(hub->PresentedViewController(), nullptr);

  protos::AuthenticateResponse account = Account(5, 0);
  account.mutable_leagueprogressresult()->set_previousleagueindex(4);
  account.mutable_leagueprogressresult()->set_currentleagueindex(5);
  account.mutable_leagueprogressresult()->mutable_rewards()->mutable_rewards()->set_soft(500);
  ASSERT_TRUE(logIn(account));
  Frames(1);
  auto* popup = Shown<LeagueChangeViewController>(hub.get());
  ASSERT_NE(popup, nullptr);
  // The result goes from league 4 to 5, and a higher index counts as a promotion.
  EXPECT_EQ(popup->Status(), LeagueChangeView::PromotionStatus::PROMOTED);
  EXPECT_LT(popup->TView()->canvasGroup->alpha(), 0.5f) << "fading in";
  Step(6, 0.1);
  EXPECT_FLOAT_EQ(popup->TView()->canvasGroup->alpha(), 1.0f);
  ASSERT_TRUE(TapBackdrop(popup->TView()->backdrop->gameObject()));
  EXPECT_EQ(hub->PresentedViewController(), nullptr);
  // Closing the popup also clears the pending league change in the player cache.
  EXPECT_FALSE(caches.PlayerCache().LeagueChanged());
  // Gaining XP is another change to the player. The popup must not return, because the league
  // change has already been taken up.
  caches.PlayerCache().AddXP(5);
  Frames(1);
  EXPECT_EQ(hub->PresentedViewController(), nullptr);
}

TEST_F(CompetitionBackendTest, ALeagueInfoAnswerWithAResultMakesTheHubShowTheChangePopup) {
  protos::GetLeagueInfoResponse answer;
  answer.mutable_result()->set_previousleagueindex(5);
  answer.mutable_result()->set_currentleagueindex(4);
  server->On(kLeagueInfoRoute, BackendReply::Answer(answer.SerializeAsString()));
  // This requestor writes to the fixture's own player cache, the one read again at the end, so the
  // result in the answer reaches the hub without a login.
  MetagameLeagueRequestor league(SharedClient(), player, leaderboards, lootboxes, config, nullptr);
  auto hub = OpenHub();
  ASSERT_NE(hub, nullptr);
  bool answered = false;
  // The call returns before the answer is in; the flag set by the callback is what the test waits
  // on.
  league.GetLeagueInfo([&] { answered = true; }, {});
  ASSERT_TRUE(Until([&] { return answered; }));
  Frames(1);
  auto* popup = Shown<LeagueChangeViewController>(hub.get());
  ASSERT_NE(popup, nullptr);
  // From 5 to 4 is a lower index, hence a demotion.
  EXPECT_EQ(popup->Status(), LeagueChangeView::PromotionStatus::DEMOTED);
  EXPECT_EQ(popup->TView()->infoText->text(), "leagueDemotion");
  ASSERT_TRUE(TapBackdrop(popup->TView()->backdrop->gameObject()));
  EXPECT_FALSE(player->LeagueChanged());
}

}  // namespace
}  // namespace cv
