#include "platform/core/main_thread_queue.h"

#include <gtest/gtest.h>

#include <thread>

namespace cv {
namespace {

// A queue first touched from a worker still knows the process's main thread.
TEST(MainThreadQueueTest, MadeOnAWorkerKeepsTheProcessMainThread) {
  MainThreadQueue* made = nullptr;
  std::thread worker([&] { made = new MainThreadQueue(); });
  worker.join();
  EXPECT_TRUE(made->IsMainThread());
  delete made;
}

TEST(MainThreadQueueTest, WorkPostedWhileDrainingRunsNextDrain) {
  MainThreadQueue queue;
  int ran = 0;
  queue.Post([&] {
    ++ran;
    queue.Post([&] { ++ran; });
  });
  EXPECT_EQ(queue.Drain(), 1u);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(queue.Drain(), 1u);
  EXPECT_EQ(ran, 2);
}

}  // namespace
}  // namespace cv
