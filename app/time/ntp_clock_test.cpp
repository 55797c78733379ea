#include "app/time/ntp_clock.h"

#include <chrono>

#include <gtest/gtest.h>

#include "platform/core/main_thread_queue.h"
#include "platform/testing/test_sntp_server.h"

namespace cv {
namespace {

// The main thread polls every frame while answers land on the socket's
// thread: ending an answered exchange there must wait for the handler, not
// race it (a socket closed from its own handler and destroyed from the main
// thread at once closed its descriptor twice and outlived its receive loop).
TEST(NtpClock, AnsweredExchangesEndCleanlyWhileTheMainThreadPolls) {
  testing::TestSntpServer sntp;
  sntp.Script({testing::SntpReply{}});
  NtpClock clock(std::vector<std::string>(10, "127.0.0.1"), sntp.Port(), [] { return 0.0; });
  int raised = 0;
  clock.OnReady.Add([&] { ++raised; });
  for (int round = 1; round <= 200; ++round) {
    clock.Sync();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Frames as fast as they come: Update may meet the handler mid-answer.
    while ((clock.Busy() || !clock.Ready() || raised < round) && std::chrono::steady_clock::now() < deadline) {
      MainThreadQueue::Instance().Drain();
      clock.Update();
    }
    ASSERT_TRUE(clock.Ready()) << "round " << round;
    ASSERT_EQ(raised, round);
    EXPECT_EQ(clock.ServerTime(), NtpClock::TransmitTime(testing::SntpReply{}.transmitSeconds, 0));
  }
  EXPECT_EQ(sntp.Requests().size(), 200u);
}

}  // namespace
}  // namespace cv
