/*
 * Checks Timeline against hand-worked cases and then against a multimap model under random use.
 * All, LerpAt and SimulateSpan turn its lazy ranges and callbacks into plain lists, so that order,
 * count and values can be compared at once. Most points carry a distinct string, which shows the
 * node that was chosen even where ticks are equal. The last test looks at how the node pool's
 * spare count moves when points are cleared and added again.
 */
#include "match/timeline/timeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace cv {
namespace {

using ::testing::ElementsAre;
using TL = Timeline<std::string>;

std::vector<std::pair<int, std::string>> All(const TL& tl, int t0, int t1) {
  std::vector<std::pair<int, std::string>> out;
  for (const auto& p : tl.GetRange(t0, t1)) out.emplace_back(p.tick, p.data);
  return out;
}

struct LerpCall {
  std::string a, b;
  float factor;
};

// Holds one entry if the callback ran, none if Lerp found no point at or before t.
std::vector<LerpCall> LerpAt(const TL& tl, float t) {
  std::vector<LerpCall> calls;
  tl.Lerp(t, [&](const TL::Point& a, const TL::Point& b, float f) { calls.push_back({a.data, b.data, f}); });
  return calls;
}

std::vector<std::string> SimulateSpan(const TL& tl, int t0, int t1) {
  std::vector<std::string> calls;
  tl.Simulate(t0, t1, [&](const std::string& d) { calls.push_back(d); });
  return calls;
}

TEST(TimelineTest, EmptyTimelineDoesNothing) {
  TL tl;
  EXPECT_TRUE(All(tl, -1000, 1000).empty());
  EXPECT_TRUE(LerpAt(tl, 5).empty());
  EXPECT_TRUE(SimulateSpan(tl, 0, 10).empty());
  tl.Prune(10);
  tl.RemoveBefore(10);
  EXPECT_TRUE(tl.Empty());
}

TEST(TimelineTest, LerpFindsThePointsAroundAFractionalTick) {
  TL tl;
  tl.Add(10, "A");
  tl.Add(20, "B");
  // At 20, B is the last point, so the pair steps back to A and B and the factor is (20 - 10) / 10
  // = 1; at 25 the same pair gives 15 / 10 = 1.5.
  const struct {
    float t;
    float factor;
  } cases[] = {{15, 0.5f}, {10, 0.0f}, {19.9f, 0.99f}, {20, 1.0f}, {25, 1.5f}};
  for (const auto& c : cases) {
    const auto calls = LerpAt(tl, c.t);
    ASSERT_EQ(calls.size(), 1u) << c.t;
    EXPECT_EQ(calls[0].a, "A") << c.t;
    EXPECT_EQ(calls[0].b, "B") << c.t;
    EXPECT_NEAR(calls[0].factor, c.factor, 1e-5f) << c.t;
  }
  // 9.5 truncates to 9, and no point has a tick below 10.
  EXPECT_TRUE(LerpAt(tl, 9.5f).empty());
  EXPECT_TRUE(LerpAt(tl, std::nanf("")).empty());
  TL::LerpCallback none;
  tl.Lerp(15, none);  // a callback of none is not called
}

TEST(TimelineTest, LerpAndDropOlderKeepsThePairItUsed) {
  TL tl;
  tl.Add(10, "A");
  tl.Add(20, "B");
  tl.Add(30, "C");
  std::vector<std::string> used;
  // 25 lies between B at 20 and C at 30; RemoveBefore(20) then drops A alone.
  tl.LerpAndDropOlder(25.0f, [&](const TL::Point& a, const TL::Point& b, float f) {
    used = {a.data, b.data};
    EXPECT_FLOAT_EQ(f, 0.5f);
  });
  EXPECT_THAT(used, ElementsAre("B", "C"));
  EXPECT_THAT(All(tl, -1000, 1000), ElementsAre(std::pair{20, std::string("B")}, std::pair{30, std::string("C")}));
  // Before the first point nothing is used and nothing dropped.
  tl.LerpAndDropOlder(5.0f, [&](const TL::Point&, const TL::Point&, float) { ADD_FAILURE(); });
  EXPECT_EQ(All(tl, -1000, 1000).size(), 2u);
}

TEST(TimelineTest, LerpPastASinglePointHoldsIt) {
  TL tl;
  tl.Add(10, "P");
  // Both ends are the same node, so the factor stays at 1 and no division by a zero span takes
  // place.
  const auto calls = LerpAt(tl, 30);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].a, "P");
  EXPECT_EQ(calls[0].b, "P");
  EXPECT_EQ(calls[0].factor, 1.0f);
}

TEST(TimelineTest, SimulateUsesTheValueInForceAtEachTick) {
  TL tl;
  tl.Add(10, "A");
  tl.Add(20, "B");
  const auto span = SimulateSpan(tl, 5, 25);
  // Ticks 5 to 9 come before the first point and yield nothing; 10 to 19 give ten A, 20 to 24 five
  // B.
  ASSERT_EQ(span.size(), 15u);
  EXPECT_EQ(std::count(span.begin(), span.begin() + 10, "A"), 10);
  EXPECT_EQ(std::count(span.begin() + 10, span.end(), "B"), 5);
  EXPECT_THAT(SimulateSpan(tl, 12, 15), ElementsAre("A", "A", "A"));
  EXPECT_TRUE(SimulateSpan(tl, 25, 25).empty());
  EXPECT_THAT(SimulateSpan(tl, 30, 32), ElementsAre("B", "B"));
}

TEST(TimelineTest, PointsOfOneTickStandNewestFirst) {
  TL tl;
  tl.Add(10, "X");
  // Add splits off the keys >= 10 and puts the new node before them, so Y lands ahead of X.
  tl.Add(10, "Y");
  EXPECT_THAT(All(tl, 10, 11), ElementsAre(std::make_pair(10, "Y"), std::make_pair(10, "X")));
  // The newer point covers no ticks: the oldest is the value in force.
  EXPECT_THAT(SimulateSpan(tl, 10, 11), ElementsAre("X"));
  const auto calls = LerpAt(tl, 10.5f);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].b, "X");
}

TEST(TimelineTest, RemoveBeforeAndPruneKeepTheValueInForce) {
  auto make = [] {
    auto tl = std::make_unique<TL>();
    tl->Add(10, "10");
    tl->Add(20, "20");
    tl->Add(30, "30");
    return tl;
  };
  auto ticks = [](const TL& tl) {
    std::vector<int> out;
    for (const auto& p : tl.GetRange(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()))
      out.push_back(p.tick);
    return out;
  };
  auto a = make();
  a->RemoveBefore(20);
  EXPECT_THAT(ticks(*a), ElementsAre(20, 30));
  auto b = make();
  b->Prune(25);
  EXPECT_THAT(ticks(*b), ElementsAre(20, 30));
  auto c = make();
  // The last point before 20 is at 10 and is kept, so nothing goes, whereas RemoveBefore(20) above
  // dropped it.
  c->Prune(20);
  EXPECT_THAT(ticks(*c), ElementsAre(10, 20, 30));
  EXPECT_THAT(All(*c, 10, 20), ElementsAre(std::make_pair(10, "10")));
  c->Clear();
  EXPECT_TRUE(c->Empty());
}

TEST(TimelineTest, RangeEnumerationSeesPointsAddedAheadOfIt) {
  TL tl;
  tl.Add(10, "a");
  tl.Add(30, "c");
  std::vector<int> seen;
  // Add relinks nodes but does not move them, so the iterator's node stays valid and its next step
  // follows the new links.
  for (const auto& p : tl.GetRange(0, 100)) {
    seen.push_back(p.tick);
    if (p.tick == 10) {
      tl.Add(20, "b");   // after the last yielded: seen
      tl.Add(10, "a2");  // at the last yielded tick: lands before it, not seen
    }
  }
  EXPECT_THAT(seen, ElementsAre(10, 20, 30));
}

TEST(TimelineTest, MatchesAReferenceUnderRandomUse) {
  // Against a multimap (insertion order kept per key; the treap reverses it).
  std::mt19937 rng(42);
  TL tl;
  std::multimap<int, std::string> ref;
  int counter = 0;
  for (int step = 0; step < 3000; ++step) {
    const int op = static_cast<int>(rng() % 10);
    // Ticks run from -50 to 149, inside the -1000 to 1000 window compared below.
    const int t = static_cast<int>(rng() % 200) - 50;
    if (op < 6) {
      const std::string v = std::to_string(counter++);
      tl.Add(t, v);
      ref.emplace(t, v);
    } else if (op < 8) {
      tl.RemoveBefore(t);
      ref.erase(ref.begin(), ref.lower_bound(t));
    } else {
      tl.Prune(t);
      auto it = ref.lower_bound(t);
      // Erases up to the first entry of the last tick before t, so all points sharing that tick
      // stay, as in Prune.
      if (it != ref.begin()) ref.erase(ref.begin(), ref.lower_bound(std::prev(it)->first));
    }
    if (step % 50 == 0) {
      std::vector<std::pair<int, std::string>> expected;
      for (auto it = ref.begin(); it != ref.end();) {
        auto end = ref.upper_bound(it->first);
        std::vector<std::pair<int, std::string>> group(it, end);
        expected.insert(expected.end(), group.rbegin(), group.rend());
        it = end;
      }
      ASSERT_EQ(All(tl, -1000, 1000), expected) << step;
    }
  }
}

TEST(TimelineTest, RemovedNodesAreReusedByTheNextAdd) {
  Timeline<int> tl;
  for (int i = 0; i < 29; ++i) tl.Add(i, i);
  tl.Clear();
  // Other timelines of int may have left spares, hence at least 29; the later check counts down
  // from this figure.
  const std::size_t spare = Pool<Treap<int>::Node>::SpareCount();
  EXPECT_GE(spare, 29u);
  for (int i = 0; i < 29; ++i) tl.Add(i, i);
  EXPECT_EQ(Pool<Treap<int>::Node>::SpareCount(), spare - 29);
}

}  // namespace
}  // namespace cv
