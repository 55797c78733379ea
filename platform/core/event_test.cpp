/*
 * Tests which Event handlers still run, and in what order, after removal during a raise, by equal
 * key, or by a subscription leaving its scope.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/event.h"

namespace cv {
namespace {

using ::testing::ElementsAre;

TEST(EventTest, HandlerRemovingItselfAndAnotherWhileRaising) {
  Event<int> ev;
  std::vector<std::string> calls;
  // Declared ahead of the handlers, which capture both by reference and read them only once
  // raised.
  EventToken second = 0;
  EventToken first = 0;
  first = ev.Add([&](int v) {
    calls.push_back("first " + std::to_string(v));
    ev.Remove(first);
    ev.Remove(second);  // not called later in this raise
  });
  second = ev.Add([&](int) { calls.push_back("second"); });
  ev.Add([&](int) {
    calls.push_back("third");
    ev.Add([&](int) { calls.push_back("added"); });  // not called in this raise
  });
  ev.Raise(1);
  EXPECT_THAT(calls, ElementsAre("first 1", "third"));
  calls.clear();
  // The list now holds the third handler and the one it added, so both run; the further one added
  // here waits for a later raise.
  ev.Raise(2);
  EXPECT_THAT(calls, ElementsAre("third", "added"));
}

TEST(EventTest, RemoveByEqualKeyTakesTheLastAdded) {
  Event<> ev;
  int owner = 0;
  std::vector<int> calls;
  EventKey key{&owner, "OnChanged"};
  ev.Add(key, [&] { calls.push_back(1); });
  ev.Add(key, [&] { calls.push_back(2); });
  ev.Add([&] { calls.push_back(3); });
  // The search goes from the back: unkeyed handler 3 is passed over, 2 is removed and 1 stays.
  EXPECT_TRUE(ev.Remove(key));
  ev.Raise();
  EXPECT_THAT(calls, ElementsAre(1, 3));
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
  // The subscription has already removed its handler, so n stays at 1.
  ev.Raise();
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(ev.Empty());
}

}  // namespace
}  // namespace cv
