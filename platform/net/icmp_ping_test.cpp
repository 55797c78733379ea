/*
 * Runs real pings against loopback and an unanswering address, covering success, timeout,
 * cancelling and address parsing. Tests that depend on an ICMP socket skip themselves where none
 * may be opened.
 */
#include "platform/net/icmp_ping.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace cv {
namespace {

using namespace std::chrono_literals;

bool WaitDone(const IPing& ping, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ping.IsDone() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  return ping.IsDone();
}

TEST(IcmpPingTest, LoopbackAnswers) {
  if (!IcmpPingService::CanPing()) GTEST_SKIP() << "the kernel allows no ICMP socket here";
  IcmpPingService service;
  auto ping = service.StartPing("127.0.0.1", 2000ms);
  // Waits longer than the ping's own 2 s limit, so a lost reply shows up as a negative time below.
  ASSERT_TRUE(WaitDone(*ping, 3s));
  EXPECT_GE(ping->Time(), 0.0);
  EXPECT_LT(ping->Time(), 2000.0);
}

TEST(IcmpPingTest, APingPastItsTimeLimitFails) {
  if (!IcmpPingService::CanPing()) GTEST_SKIP() << "the kernel allows no ICMP socket here";
  IcmpPingService service;
  // No time at all: even loopback's answer comes too late.
  auto ping = service.StartPing("127.0.0.1", 0ms);
  ASSERT_TRUE(WaitDone(*ping, 2s));
  EXPECT_LT(ping->Time(), 0.0);
}

// Needs no CanPing check: without a socket the ping fails at once and is dropped just as fast.
TEST(IcmpPingTest, DroppingAPingInFlightDoesNotWaitForItsLimit) {
  IcmpPingService service;
  const auto start = std::chrono::steady_clock::now();
  { auto ping = service.StartPing("192.0.2.1", 30s); }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(IcmpPingTest, OnlyNumericAddressesAreAccepted) {
  IcmpPingService service;
  EXPECT_THROW(service.StartPing("localhost", 100ms), std::invalid_argument);
  EXPECT_THROW(service.StartPing("", 100ms), std::invalid_argument);
  // Only parsing is checked; a refused socket would show in Time(), not as an exception.
  EXPECT_NO_THROW(service.StartPing("::1", 100ms));
}

}  // namespace
}  // namespace cv
