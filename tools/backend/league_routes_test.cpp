// Leagues and leaderboards through the device's league and leaderboard
// requestors on the game backend: the boards the device shows against the
// records, and a league period's end as the device's tick meets it.
#include <gtest/gtest.h>

#include <algorithm>

#include "metagame/cache/player_leaderboard.h"
#include "tools/backend/testing/backend_routes_fixture.h"

namespace cv {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kWeek = 604800;  // the data set's league period

class LeagueRoutesTest : public BackendRoutesTest {
 protected:
  // The board as the device's cache holds it: the leaders' ids, then the player's "id@position".
  std::vector<std::string> Board(Pilot& pilot, LeaderboardType type) {
    bool done = false;
    const auto ok = [&](protos::PlayerLeaderboard) { done = true; };
    const auto fail = [&](const std::string& code, const MetagameMetadata&) {
      ADD_FAILURE() << code;
      done = true;
    };
    if (type == LeaderboardType::Global) pilot.leaderboards->GetGlobalPlayerLeaderboard(ok, fail);
    if (type == LeaderboardType::Regional) pilot.leaderboards->GetRegionalPlayerLeaderboard(ok, fail);
    if (type == LeaderboardType::League) pilot.leaderboards->GetLeagueLeaderboard(ok, fail);
    EXPECT_TRUE(Pump([&] { return done; }, 10s));
    std::vector<std::string> out;
    const PlayerLeaderboard* board = pilot.boards->GetLeaderboard(type);
    if (!board) return out;
    for (const PlayerEntry& entry : board->Leaders) out.push_back(entry.Id);
    out.push_back(board->Player.Id + "@" + std::to_string(board->Player.Position));
    return out;
  }
  // Runs the device's league tick and waits for the answer it asked for.
  void Tick(Pilot& pilot) {
    const DateTime updated = pilot.league->LastLeagueUpdatedAt();
    const TimeSpan backoff = pilot.league->Backoff();
    pilot.league->ExecuteOnTick();
    EXPECT_TRUE(Pump(
        [&] { return pilot.league->LastLeagueUpdatedAt() != updated || pilot.league->Backoff() != backoff; }, 10s));
  }
  // Runs the tick where it should not ask: nothing changes.
  void QuietTick(Pilot& pilot) {
    const DateTime updated = pilot.league->LastLeagueUpdatedAt();
    pilot.league->ExecuteOnTick();
    PumpFor(100ms);
    EXPECT_EQ(pilot.league->LastLeagueUpdatedAt(), updated);
    EXPECT_EQ(pilot.league->Backoff(), TimeSpan::Zero());
  }
};

TEST_F(LeagueRoutesTest, TheThreeBoardsShowTheRecordsRankedByExperience) {
  struct Seat {
    std::int64_t xp;
    const char* flag;
  };
  const Seat seats[] = {{300, "DE"}, {900, "FR"}, {600, "DE"}, {100, "DE"}};
  std::vector<Pilot*> p;
  for (const Seat& seat : seats) {
    p.push_back(&NewPilot(seat.xp));
    ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { p.back()->players->ChangeFlag(seat.flag, ok, fail); }),
              "");
  }
  Pilot& last = *p[3];
  struct Case {
    LeaderboardType type;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {LeaderboardType::Global, {p[1]->id, p[2]->id, p[0]->id, p[3]->id, p[3]->id + "@4"}},
      {LeaderboardType::Regional, {p[2]->id, p[0]->id, p[3]->id, p[3]->id + "@3"}},
      {LeaderboardType::League, {p[1]->id, p[2]->id, p[0]->id, p[3]->id, p[3]->id + "@4"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Board(last, c.type), c.shown) << static_cast<int>(c.type);

  // A new flag moves the player to that country's board.
  ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { last.players->ChangeFlag("FR", ok, fail); }), "");
  EXPECT_EQ(Board(last, LeaderboardType::Regional), (std::vector<std::string>{p[1]->id, p[3]->id, p[3]->id + "@2"}));
}

// The first tick after the period's end asks; the device books the result and
// its reward once, and its balance and league are the records'. A device that
// logged in again after the end, its league unchanged, still has its result.
TEST_F(LeagueRoutesTest, APeriodsEndReachesEachDevicesTickOnce) {
  HoldDeviceClock();
  std::vector<Pilot*> p;
  for (int i = 0; i < 4; ++i) p.push_back(&NewPilot(0));
  const std::int64_t gains[] = {300, 200, 100, 0};
  for (std::size_t i = 0; i < 4; ++i)
    if (gains[i] > 0) SetXp(*p[i], gains[i]);

  SetNow(kRoutesNewYear + kWeek / 2);
  for (Pilot* pilot : p) QuietTick(*pilot);  // nothing asked before the end

  SetNow(kRoutesNewYear + kWeek + 5);
  // The third logs in again on its connection (as after a reconnection) before its tick.
  const protos::AuthenticateResponse relogin = LogIn(*p[2]);
  EXPECT_FALSE(relogin.has_leagueprogressresult()) << "its league did not change";
  p[2]->player->UpdateCache(relogin);

  struct Expect {
    std::int32_t league;
    std::int64_t reward;  // bronze's divisions: 150 into the second
  };
  const Expect expected[] = {{1, 150}, {1, 150}, {0, 0}, {0, 0}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("player " + std::to_string(i));
    Pilot& pilot = *p[i];
    const std::int64_t before = pilot.player->SoftCurrency();
    Tick(pilot);
    EXPECT_EQ(pilot.league->LastLeagueUpdatedAt().ToUnixTimeSeconds(), now.load()) << "the result came";
    EXPECT_EQ(pilot.league->Backoff(), TimeSpan::Zero());
    ASSERT_TRUE(pilot.player->LeagueChanged());
    EXPECT_EQ(pilot.player->LeagueIndex(), expected[i].league);
    EXPECT_EQ(pilot.player->SoftCurrency(), before + expected[i].reward);
    const PlayerRecord record = *backend->Record(pilot.id);
    EXPECT_EQ(record.leagueIndex, expected[i].league);
    EXPECT_EQ(record.soft, pilot.player->SoftCurrency());

    // Asked again: no second result, nothing booked twice.
    pilot.player->AcknowledgeLeagueChanged();
    ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { pilot.league->GetLeagueInfo(ok, fail); }), "");
    EXPECT_FALSE(pilot.player->LeagueChanged());
    EXPECT_EQ(backend->Record(pilot.id)->soft, pilot.player->SoftCurrency());
    QuietTick(pilot);  // the next period has not ended
  }
}

// Two periods for seven players: the best three go up a division with its
// reward; in the next, of those three, the best goes up again and the last
// comes down with none. Each device's tick takes what the records hold.
TEST_F(LeagueRoutesTest, APromotionAndADemotionReachTheDevicesAsBooked) {
  HoldDeviceClock();
  std::vector<Pilot*> p;
  for (int i = 0; i < 7; ++i) p.push_back(&NewPilot(0));
  struct Expect {
    std::int32_t league, previous;
    std::int64_t reward;  // bronze's divisions: 150 into the second, 200 into the third
  };
  struct Period {
    const char* what;
    std::vector<std::int64_t> xp;  // of the first players, at the end of the period
    std::vector<Expect> after;     // of the same players
  };
  const Period periods[] = {
      {"all seven play", {700, 600, 500, 400, 300, 200, 0},
       {{1, 0, 150}, {1, 0, 150}, {1, 0, 150}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      {"the second division's three play", {1000, 700, 500}, {{2, 1, 200}, {1, 1, 0}, {0, 1, 0}}},
  };
  for (std::size_t k = 0; k < std::size(periods); ++k) {
    const Period& period = periods[k];
    SCOPED_TRACE(period.what);
    for (std::size_t i = 0; i < period.xp.size(); ++i)
      if (period.xp[i] != backend->Record(p[i]->id)->xp) SetXp(*p[i], period.xp[i]);
    SetNow(kRoutesNewYear + static_cast<std::int64_t>(k + 1) * kWeek + 5);
    for (std::size_t i = 0; i < period.after.size(); ++i) {
      SCOPED_TRACE("player " + std::to_string(i));
      Pilot& pilot = *p[i];
      const Expect& expected = period.after[i];
      const std::int64_t before = pilot.player->SoftCurrency();
      pilot.player->AcknowledgeLeagueChanged();
      Tick(pilot);
      ASSERT_TRUE(pilot.player->LeagueChanged());
      EXPECT_EQ(pilot.player->LeagueIndex(), expected.league);
      EXPECT_EQ(pilot.player->PreviousLeagueIndex(), expected.previous);
      EXPECT_EQ(pilot.player->SoftCurrency(), before + expected.reward);
      const PlayerRecord record = *backend->Record(pilot.id);
      EXPECT_EQ(record.leagueIndex, expected.league);
      EXPECT_EQ(record.soft, pilot.player->SoftCurrency());
    }
  }
}

}  // namespace
}  // namespace cv
