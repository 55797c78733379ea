#include "platform/core/event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cv {
namespace {

TEST(EventTest, RemoveByTokenAndRaiseOrder) {
  Event<int> ev;
  std::vector<std::string> calls;
  auto a = ev.Add([&](int v) { calls.push_back("a" + std::to_string(v)); });
  ev.Add([&](int v) { calls.push_back("b" + std::to_string(v)); });
  ev.Raise(1);
  EXPECT_TRUE(ev.Remove(a));
  EXPECT_FALSE(ev.Remove(a));
  ev.Raise(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "b2"}));
}

TEST(EventTest, HandlersChangeTheListWhileRaising) {
  Event<> ev;
  std::vector<std::string> calls;
  EventToken self = 0, later = 0;
  self = ev.Add([&] {
    calls.push_back("self");
    ev.Remove(self);  // removes itself while running
    ev.Remove(later);  // and one that has not run yet
    ev.Add([&] { calls.push_back("added"); });
  });
  later = ev.Add([&] { calls.push_back("later"); });
  ev.Add([&] { calls.push_back("last"); });
  ev.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "last"}));
  calls.clear();
  ev.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"last", "added"}));
  EXPECT_EQ(ev.Count(), 2u);
}

TEST(EventTest, NestedRaiseAndClearDuringRaise) {
  Event<int> ev;
  std::vector<int> calls;
  ev.Add([&](int depth) {
    calls.push_back(depth);
    if (depth == 0) ev.Raise(1);
    else ev.Clear();
  });
  ev.Add([&](int depth) { calls.push_back(10 + depth); });
  ev.Raise(0);
  // The nested raise clears the list: the second handler never runs.
  EXPECT_EQ(calls, (std::vector<int>{0, 1}));
  EXPECT_TRUE(ev.Empty());
}

TEST(EventTest, RemoveByEqualKeyTakesTheLastAdded) {
  Event<> ev;
  int owner = 0;
  std::vector<int> calls;
  EventKey key{&owner, "OnChanged"};
  ev.Add(key, [&] { calls.push_back(1); });
  ev.Add(key, [&] { calls.push_back(2); });
  ev.Add([&] { calls.push_back(3); });
  EXPECT_TRUE(ev.Remove(key));
  ev.Raise();
  EXPECT_THAT(calls, ::testing::ElementsAre(1, 3));
  EXPECT_TRUE(ev.Remove(EventKey{&owner, "OnChanged"}));
  EXPECT_FALSE(ev.Remove(key));
  EXPECT_FALSE(ev.Contains(key));
  EXPECT_EQ(ev.Count(), 1u);
}

TEST(EventTest, SubscriptionRemovesOnScopeExit) {
  Event<> ev;
  int n = 0;
  {
    EventSubscription<> sub(ev, [&] { ++n; });
    ev.Raise();
  }
  ev.Raise();
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(ev.Empty());
}

}  // namespace
}  // namespace cv
