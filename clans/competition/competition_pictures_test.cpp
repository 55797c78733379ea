// The competition screens drawn offscreen over the packaged English
// strings: a picture of each under the build folder, and no shown label
// holding a bare key.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/packaged_strings.h"
#include "clans/competition/testing/competition_fixture.h"
#include "clans/competition/leaderboard_view_controller.h"
#include "clans/competition/league_change.h"
#include "clans/competition/league_progression.h"
#include "clans/competition/ranks_view_controller.h"
#include "platform/draw/drawer.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/ui/canvas.h"

namespace cv {
namespace {

// The drawer comes from the WithSuiteDrawer wrapper and the caches, factory and wireframe from the
// fixture inside it, so each test only fills the caches, presents a screen and calls Picture.
class CompetitionPicturesTest : public draw::WithSuiteDrawer<testing::CompetitionFixture> {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use a
    // null drawer.
    ASSERT_NE(drawer, nullptr) << "no offscreen GL context";
    CompetitionFixture::SetUp();
    keys = testing::LoadPackagedEnglish(*localization, CORVANTIS_ASSETS_DIR);
    // With no keys the label check in Picture would loop over nothing and pass.
    ASSERT_FALSE(keys.empty());
    // XpNeeded rises from entry to entry. The ranks differ in grade, Major, reward and tier
    // unlock, so the picture covers rows with and without each of them.
    config.rankData.MutableConfig() = {
        Rank{.Id = "cdt", .Abbreviation = "cdt", .GradeNumber = 1, .XpNeeded = 0, .Major = true},
        Rank{.Id = "amn", .Abbreviation = "amn", .GradeNumber = 1, .XpNeeded = 500, .Major = true,
             .HardCurrencyReward = 20, .TierUnlock = 2},
        Rank{.Id = "amn2", .Abbreviation = "amn", .GradeNumber = 2, .XpNeeded = 900},
        Rank{.Id = "lt", .Abbreviation = "lt", .GradeNumber = 1, .XpNeeded = 1500, .Major = true,
             .HardCurrencyReward = 40},
        Rank{.Id = "cpt", .Abbreviation = "cpt", .GradeNumber = 1, .XpNeeded = 4000, .Major = true,
             .HardCurrencyReward = 80, .TierUnlock = 3},
    };
  }
  // Lets the fades end, draws, saves, and checks the shown labels.
  void Picture(const std::string& name) {
    // 16 steps of 0.0625 add up to exactly 1.
    Step(16, 0.0625);
    Canvas::ForceUpdateCanvases();
    drawer->Draw();
    draw::SaveUnderBuild(drawer->Capture(), name);
    for (Text* label : FindObjectsOfType<Text>()) {
      // Labels on inactive objects are not in the picture, so their text is not judged.
      if (!label->gameObject()->activeInHierarchy()) continue;
      for (const std::string& key : keys) EXPECT_NE(label->text(), key) << name << ": " << label->gameObject()->name();
      // Catches text with a double underscore even when it is not among the loaded keys.
      EXPECT_EQ(label->text().find("__"), std::string::npos) << name << ": " << label->text();
    }
  }
  void Present(ViewControllerPtr screen) {
    // A failed assertion here returns from this helper only; the calling test carries on to
    // Picture.
    auto controller = std::dynamic_pointer_cast<ViewController>(screen);
    ASSERT_NE(controller, nullptr);
    wireframe->PresentViewController(controller);
  }

  std::vector<std::string> keys;
};

TEST_F(CompetitionPicturesTest, TheLeaderboardsGlobalAndLeagueTabs) {
  protos::PlayerLeaderboard board = Board(30, 4);
  board.mutable_leaders(2)->set_clantag("ACE");
  board.mutable_leaders(4)->set_playerid("me");
  leaderboards->UpdateCache(LeaderboardType::Global, board);
  // Both boards are cached before the screen opens, so the League tab has its rows when it is
  // tapped.
  leaderboards->UpdateCache(LeaderboardType::League, Board(8, 40));
  Present(factory->CreateLeaderboardViewController(LeaderboardType::Global));
  Picture("leaderboards_global.png");
  ASSERT_TRUE(Tap("LeaderboardView(Clone)/LeagueTab/Button"));
  Picture("leaderboards_league.png");
}

TEST_F(CompetitionPicturesTest, TheRanksLadder) {
  // 1100 lies between the XpNeeded of amn2 (900) and that of lt (1500).
  Login(4, 1100);
  Present(factory->CreateRanksViewController());
  Picture("ranks.png");
}

TEST_F(CompetitionPicturesTest, TheLeagueProgressionPopup) {
  Present(factory->CreateLeagueProgressionViewController());
  Picture("league_progression.png");
}

TEST_F(CompetitionPicturesTest, TheLeagueChangePopupWithItsRewards) {
  protos::AuthenticateResponse account = Account(6, 0);
  protos::LeagueProgressResult* result = account.mutable_leagueprogressresult();
  result->set_previousleagueindex(5);
  result->set_currentleagueindex(6);
  result->mutable_rewards()->mutable_rewards()->set_soft(500);
  result->mutable_rewards()->mutable_lootbox()->set_quality("Gold");
  // The league result is read from the player cache when the controller is created, so the account
  // has to be stored first.
  player->UpdateCache(account);
  Present(factory->CreateLeagueChangeViewController());
  Picture("league_change.png");
}

}  // namespace
}  // namespace cv
