/*
 * Checks the clock measurement from both ends, together with the window of round trips behind it
 * and the match start that waiting clients share. Neither a real clock nor a network takes part:
 * tests set the time themselves and carry bytes by hand from one fake transport's sent list into
 * the other's Deliver. NetTime is static and outlives each test, so whoever installs a time source
 * also removes it.
 */
#include "match/net/ping_controller.h"

#include <gtest/gtest.h>

#include <optional>

#include "match/net/match_client.h"
#include "match/net/net_time.h"
#include "match/testing/fake_transport.h"

namespace cv {
namespace {

using testing::FakeConnection;
using testing::FakeTransport;

TEST(MovingWindowTest, KeepsTheLatestValuesAndThePopulationDeviation) {
  MovingWindow w(3);
  w.Add(5.0f);
  EXPECT_EQ(w.Count(), 1);
  EXPECT_FLOAT_EQ(w.StandardDeviation(), 0.0f);
  // The window of 3 drops 5 and then 1, leaving 2, 3 and 4: squared deviations 1, 0 and 1 around
  // mean 3. Dividing by n - 1 would give 1 instead.
  for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) w.Add(v);
  EXPECT_EQ(w.Count(), 3);
  EXPECT_FLOAT_EQ(w.Average(), 3.0f);
  EXPECT_FLOAT_EQ(w.StandardDeviation(), std::sqrt(2.0f / 3.0f));
}

class PingControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetTime::Reset();
    // Reads the fixture's now at each call, so assigning to it moves the clock. The lambda
    // captures this, so TearDown must remove it before the fixture is destroyed.
    NetTime::SetUnixTimeSource([this] { return now; });
    router.OnEnable();
    ping.OnEnable();
  }
  void TearDown() override { NetTime::SetUnixTimeSource(nullptr); }

  // A pong sent at `sent`, stamped `server` by the server, folded at `arrive`.
  void Pong(std::int64_t sent, std::int64_t server, std::int64_t arrive) {
    now = arrive;
    ping.HandlePong(PongArgs{sent, server});
  }

  std::int64_t now = 0;
  FakeTransport transport;
  Router router{&transport};
  PingController ping{&router, 1.0f};
};

TEST_F(PingControllerTest, OneLongFrameSendsOnePing) {
  // A frame of 2.5 intervals sends one ping, not two, and keeps the remainder 0.5. Adding 0.4
  // gives 0.9, still short of the interval.
  ping.Update(2.5f);
  ASSERT_EQ(transport.sent.size(), 1u);
  EXPECT_EQ(transport.sent[0].mode, DeliveryMode::Unreliable);
  EXPECT_FLOAT_EQ(ping.Timer(), 0.5f);
  ping.Update(0.4f);
  EXPECT_EQ(transport.sent.size(), 1u);
  ping.OnDisable();
  ping.Update(5.0f);
  EXPECT_EQ(transport.sent.size(), 1u);
}

TEST_F(PingControllerTest, TheWorkedSample) {
  // The round trip is 1101 - 1000 = 101 and its half counts as 50, so the offset is 1600 - 1050 =
  // 550. One sample has no spread.
  Pong(1000, 1600, 1101);
  EXPECT_FLOAT_EQ(NetTime::rtt, 101.0f);
  EXPECT_FLOAT_EQ(NetTime::rttSd, 0.0f);
  EXPECT_EQ(NetTime::skew, 550);
}

TEST_F(PingControllerTest, RoundTripsCoverTheLastTenAndTheOffsetAllPongs) {
  // Round trips 10, 20, ..., 120; offsets 100 for the first two, 0 after.
  for (int i = 1; i <= 12; ++i) {
    const std::int64_t rtt = 10 * i;
    const std::int64_t serverAhead = i <= 2 ? 100 : 0;
    // Each round trip is even, so halving it loses nothing. The offsets sum to 200 over 12 pongs,
    // 16 in integer division; averaged over the last ten pongs only, they would give 0.
    Pong(1000, 1000 + rtt / 2 + serverAhead, 1000 + rtt);
  }
  EXPECT_FLOAT_EQ(NetTime::rtt, 75.0f);  // mean of 30..120
  EXPECT_EQ(NetTime::skew, 200 / 12);
  EXPECT_EQ(ping.Pongs(), 12);
}

TEST_F(PingControllerTest, RequireSamplesCompletesOnTheNthPongOrAtOnce) {
  int done = 0;
  ping.RequireSamples(2, [&] { ++done; });
  Pong(0, 0, 1);
  EXPECT_EQ(done, 0);
  Pong(0, 0, 1);
  EXPECT_EQ(done, 1);
  Pong(0, 0, 1);
  EXPECT_EQ(done, 1);  // one-shot
  EXPECT_EQ(ping.OnPong.Count(), 0u);
  ping.RequireSamples(2, [&] { ++done; });
  EXPECT_EQ(done, 2);
}

TEST(PingServerTest, AnswersThePingingConnectionAlone) {
  NetTime::SetUnixTimeSource([] { return std::int64_t{5000}; });
  FakeTransport transport;
  Router server{&transport};
  server.OnEnable();
  PingServer pingServer{&server};
  pingServer.OnEnable();

  FakeTransport deviceSide;
  Router device{&deviceSide};
  // The device router can send before it is enabled, since sending needs only a transport;
  // receiving the pong later needs OnEnable.
  device.SendSnapshot("ping", PingArgs{1234});
  auto from = std::make_shared<FakeConnection>(3);
  transport.Deliver(from, deviceSide.sent[0].bytes);
  EXPECT_TRUE(transport.sent.empty());
  ASSERT_EQ(from->sent.size(), 1u);
  EXPECT_EQ(from->sent[0].mode, DeliveryMode::Unreliable);

  std::optional<PongArgs> pong;
  device.RegisterRoute<PongArgs>("pong", [&](const Peer&, std::int32_t, PongArgs p) { pong = p; });
  device.OnEnable();
  deviceSide.Deliver(from, from->sent[0].bytes);
  ASSERT_TRUE(pong.has_value());
  EXPECT_EQ(pong->pingTimestamp, 1234);
  EXPECT_EQ(pong->timestamp, 5000);
  NetTime::SetUnixTimeSource(nullptr);
}

TEST(MatchClientTest, TwoReadiesShareOneStartAndALateReadyWaitsForTheNext) {
  FakeTransport transport;
  Router router{&transport};
  router.OnEnable();
  MatchClient client{nullptr, &router};
  client.OnEnable();
  FakeTransport serverSide;
  Router server{&serverSide};
  auto from = std::make_shared<FakeConnection>(1);
  auto start = [&](std::int64_t t) {
    serverSide.sent.clear();
    server.SendEvent("start", Models::Long(t));
    transport.Deliver(from, serverSide.sent[0].bytes);
  };

  start(10);  // nobody waits: only the event
  std::vector<std::int64_t> results;
  client.Ready("p", "m", [&](std::int64_t s) { results.push_back(s); });
  client.Ready("p", "m", [&](std::int64_t s) { results.push_back(s); });
  ASSERT_EQ(transport.sent.size(), 2u);
  EXPECT_EQ(transport.sent[0].mode, DeliveryMode::ReliableUnordered);
  EXPECT_TRUE(results.empty());
  start(20);
  EXPECT_EQ(results, (std::vector<std::int64_t>{20, 20}));
  start(30);
  EXPECT_EQ(results.size(), 2u);
}

}  // namespace
}  // namespace cv
