#include "platform/net/host_resolver.h"

#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/core/main_thread_queue.h"
#include "platform/testing/main_thread_pump.h"

namespace cv {
namespace {

TEST(HostResolver, AnswersOnTheMainThread) {
  std::optional<HostAddresses> loopback, missing;
  ResolveHostAsync("localhost", AddressFamily::IPv4, [&](HostAddresses a) {
    EXPECT_TRUE(MainThreadQueue::Instance().IsMainThread());
    loopback = std::move(a);
  });
  ResolveHostAsync("no.such.host.invalid", AddressFamily::IPv4, [&](HostAddresses a) { missing = std::move(a); });
  ASSERT_TRUE(cv::testing::PumpMainThreadUntil([&] { return loopback && missing; }));
  EXPECT_TRUE(loopback->error.empty()) << loopback->error;
  ASSERT_FALSE(loopback->addresses.empty());
  EXPECT_EQ(loopback->addresses.front(), "127.0.0.1");
  EXPECT_FALSE(missing->error.empty());
  EXPECT_TRUE(missing->addresses.empty());
}

// A lookup cannot be cancelled, so its thread may still be running when the
// process exits (a time source asking its server as the game quits). Its
// answer must then go nowhere, not into the queue's freed memory.
TEST(HostResolverDeathTest, LookupsStillRunningAtExitLeaveTheProcessWhole) {
  EXPECT_EXIT(
      {
        std::atomic<bool> started{false};
        std::thread([&started] {
          for (;;) {
            MainThreadQueue::Instance().Post([] {});
            started = true;
          }
        }).detach();
        for (int i = 0; i < 20; ++i) ResolveHostAsync("localhost", AddressFamily::IPv4, [](HostAddresses) {});
        while (!started) std::this_thread::yield();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace cv
