#include "platform/net/host_resolver.h"

#include <optional>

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

}  // namespace
}  // namespace cv
