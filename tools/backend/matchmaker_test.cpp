/*
 * Checks the queue against made-up time points rather than real waiting, so the full-seat rule,
 * the wait limit, queuing again and leaving are all tested without a sleep.
 */
#include "tools/backend/matchmaker.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

QueuedPlayer Player(int connection, Clock::time_point at) {
  QueuedPlayer p;
  p.connection = connection;
  p.playerId = "p" + std::to_string(connection);
  p.queuedAt = at;
  return p;
}

std::vector<std::string> Ids(const std::vector<QueuedPlayer>& group) {
  std::vector<std::string> ids;
  for (const auto& p : group) ids.push_back(p.playerId);
  return ids;
}

TEST(MatchmakerTest, AMatchFormsWhenTheSeatsAreFullOrTheFirstHasWaited) {
  const Clock::time_point t0 = Clock::now();
  Matchmaker matchmaker({3, 5s});
  matchmaker.Queue(Player(1, t0));
  matchmaker.Queue(Player(2, t0 + 1s));
  // Two of three seats are filled and the first player has waited 4 s of 5, so neither condition
  // holds.
  EXPECT_TRUE(matchmaker.Form(t0 + 4s).empty());
  // Queuing again keeps the place.
  matchmaker.Queue(Player(1, t0 + 3s));
  // Player 1 kept its time of t0, so exactly 5 s have passed; with the new time the wait would
  // read 2 s and nothing would form.
  auto groups = matchmaker.Form(t0 + 5s);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(Ids(groups[0]), (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(matchmaker.Queued(), 0u);

  // Seven players at once: two full matches now, the last one waits.
  for (int i = 1; i <= 7; ++i) matchmaker.Queue(Player(i, t0 + 10s));
  groups = matchmaker.Form(t0 + 10s);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(Ids(groups[1]), (std::vector<std::string>{"p4", "p5", "p6"}));
  EXPECT_EQ(matchmaker.Queued(), 1u);
  // A player who cancels is not matched.
  EXPECT_TRUE(matchmaker.Leave(7));
  EXPECT_FALSE(matchmaker.Leave(7));
  EXPECT_TRUE(matchmaker.Form(t0 + 60s).empty());
}

}  // namespace
}  // namespace cv
