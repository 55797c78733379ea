/*
 * Pins down how a TaskBarrier tracks named tasks and when it runs its completions. The check sits
 * in TaskDone: a call that finds every task done runs the list, while changing the set of tasks
 * only affects what the next check sees. Further tests vary that rule with one-shot completions,
 * manual execution, a cleared list and a throwing callback. The last ones cover the status text,
 * the order of names and the factory.
 */
#include "shell/core/task_barrier.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace cv {
namespace {

struct BarrierFixture : ::testing::Test {
  TaskBarrier barrier{{"a", "b"}};
  int runs = 0;
  // The completion captures the fixture, and gtest builds a new fixture for each test, so `runs`
  // starts at 0 every time.
  void SetUp() override { barrier.AddCompletion([this] { ++runs; }); }
};

TEST(TaskBarrierTest, EmptyBarrierIsCompleteAndIgnoresUnknownNames) {
  TaskBarrier barrier;
  int runs = 0;
  barrier.AddCompletion([&] { ++runs; });
  EXPECT_TRUE(barrier.CompletedTasks());
  // The barrier already counts as complete here, yet a name it does not hold must not set off the
  // completion.
  barrier.TaskDone("x");
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(barrier.HasTask("x"));
  EXPECT_FALSE(barrier.CompletedTask("x"));
}

TEST_F(BarrierFixture, CompletionRunsAtEveryTaskDoneThatFindsAllDone) {
  barrier.TaskDone("a");
  EXPECT_EQ(runs, 0);
  barrier.TaskDone("b");
  EXPECT_EQ(runs, 1);
  // "b" is already done, but the call still finds nothing open, so the completion runs again and
  // the count goes from 1 to 2.
  barrier.TaskDone("b");
  EXPECT_EQ(runs, 2);
}

TEST_F(BarrierFixture, DestroyCompletionAfterExecutionRunsOnce) {
  barrier.DestroyCompletionAfterExecution();
  barrier.TaskDone("a");
  barrier.TaskDone("b");
  // The call before this one ran the completion and emptied the list, so this one finds nothing to
  // run.
  barrier.TaskDone("b");
  EXPECT_EQ(runs, 1);
}

TEST_F(BarrierFixture, ReArmedTaskMakesBarrierIncomplete) {
  barrier.TaskDone("a");
  barrier.TaskDone("b");
  // Adding a name that is already present sets it back to not done. The next call for "b"
  // therefore finds "a" open, and only the later call for "a" raises the count to 2.
  barrier.AddTask("a");
  EXPECT_FALSE(barrier.CompletedTasks());
  barrier.TaskDone("b");
  EXPECT_EQ(runs, 1);
  barrier.TaskDone("a");
  EXPECT_EQ(runs, 2);
}

TEST_F(BarrierFixture, ManualModeRunsOnlyOnExecuteCompletion) {
  barrier.ExecuteCompletionManually();
  barrier.DestroyCompletionAfterExecution();
  barrier.TaskDone("a");
  barrier.TaskDone("b");
  EXPECT_EQ(runs, 0);
  barrier.ExecuteCompletion();
  EXPECT_EQ(runs, 1);
  // The one-shot setting holds in manual mode too: the first execution emptied the list.
  barrier.ExecuteCompletion();
  EXPECT_EQ(runs, 1);
}

TEST_F(BarrierFixture, ExecuteCompletionDoesNothingInAutomaticMode) {
  barrier.TaskDone("a");
  barrier.RemoveTask("b");
  EXPECT_TRUE(barrier.CompletedTasks());
  EXPECT_EQ(runs, 0);  // RemoveTask runs no check
  barrier.ExecuteCompletion();
  EXPECT_EQ(runs, 0);
}

TEST_F(BarrierFixture, ClearedCompletionsNeverRun) {
  barrier.TaskDone("a");
  barrier.ClearCompletionCallbacks();
  barrier.TaskDone("b");
  EXPECT_EQ(runs, 0);
}

TEST(TaskBarrierTest, ThrowingCompletionStopsTheRestAndKeepsTheList) {
  TaskBarrier barrier{{"a"}};
  int later = 0;
  barrier.DestroyCompletionAfterExecution();
  barrier.AddCompletion([] { throw std::runtime_error("x"); });
  barrier.AddCompletion([&] { ++later; });
  // The exception leaves TaskDone at the first completion, before the second one is reached and
  // before the one-shot list is emptied.
  EXPECT_THROW(barrier.TaskDone("a"), std::runtime_error);
  EXPECT_EQ(later, 0);
  EXPECT_THROW(barrier.TaskDone("a"), std::runtime_error);  // list not emptied
}

TEST(TaskBarrierTest, StatusTextNamesTheConcernedTaskInUpperCase) {
  TaskBarrier barrier;
  std::vector<std::string> status;
  barrier.AddStatusCallback([&](const std::string& s) { status.push_back(s); });
  barrier.AddTask("player_account");
  barrier.AddTask("load_configs");
  // Adding the name again keeps its place in the text and still sends a status; upper case marks
  // the name just passed in.
  barrier.AddTask("player_account");
  ASSERT_EQ(status.size(), 3u);
  EXPECT_EQ(status[0], "| PLAYER_ACCOUNT:False |");
  EXPECT_EQ(status[1], "| player_account:False | LOAD_CONFIGS:False |");
  EXPECT_EQ(status[2], "| PLAYER_ACCOUNT:False | load_configs:False |");
  barrier.TaskDone("load_configs");
  EXPECT_EQ(status.back(), "| player_account:False | LOAD_CONFIGS:True |");

  // Four statuses have arrived by now: three from AddTask and one from TaskDone. Neither the quiet
  // barrier nor the one without a callback may add a fifth.
  barrier.SetVerbose(false);
  barrier.TaskDone("player_account");
  EXPECT_EQ(status.size(), 4u);
  barrier.SetVerbose(true);
  barrier.ClearStatusCallback();
  barrier.TaskDone("player_account");
  EXPECT_EQ(status.size(), 4u);
}

TEST(TaskBarrierTest, RemovedNameAddedAgainMovesToTheEnd) {
  // The repeated "a" is dropped and the first position kept, unlike a removal followed by an add.
  TaskBarrier barrier{{"a", "b", "a"}};
  EXPECT_EQ(barrier.GetTasks(), (std::vector<std::string>{"a", "b"}));
  barrier.RemoveTask("a");
  barrier.AddTask("a");
  EXPECT_EQ(barrier.GetTasks(), (std::vector<std::string>{"b", "a"}));
}

TEST(TaskBarrierTest, FactoryMakesEmptyBarriers) {
  TaskBarrierFactory factory;
  auto barrier = factory.CreateTaskBarrier();
  EXPECT_TRUE(barrier->GetTasks().empty());
  EXPECT_TRUE(barrier->CompletedTasks());
}

}  // namespace
}  // namespace cv
