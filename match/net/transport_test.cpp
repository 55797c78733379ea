// The match transports over real ENet sockets on loopback, with the router,
// the ping controller and the handshake on top.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "shell/log/logger.h"
#include "match/net/client.h"
#include "match/net/match_client.h"
#include "match/net/models.h"
#include "match/net/net_time.h"
#include "match/net/ping_controller.h"
#include "match/net/router.h"
#include "match/net/server.h"
#include "match/schema/scheme.h"
#include "platform/core/console.h"

namespace cv {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Short times, so that a failed connect or a lost link shows up well within the 3000 ms that
// PumpUntil allows by default.
ClientSettings FastClient() {
  ClientSettings s;
  s.disconnectTimeoutMs = 1000;
  s.pingIntervalMs = 50;
  s.maxConnectAttempts = 4;
  s.reconnectDelayMs = 50;
  return s;
}

ServerSettings FastServer() {
  ServerSettings s;
  // Port 0 picks a free port, so tests don't collide over a fixed one; ConnectTo asks the server
  // which one it got.
  s.port = 0;
  s.bindAddress = "127.0.0.1";
  s.disconnectTimeoutMs = 1000;
  s.pingIntervalMs = 50;
  return s;
}

// The server side of a match. The server is declared first because the router is built on its
// address and the ping server on the router's, and it is therefore also destroyed last.
struct MatchHost {
  explicit MatchHost(ServerSettings settings = FastServer()) : server(settings) {
    server.OnEnable();
    router.OnEnable();
    pingServer.OnEnable();
  }
  Server server;
  Router router{&server};
  PingServer pingServer{&router};
};

// One player's device with its client stack. The handlers capture this, so a Device must stay
// where it was built; the test that needs many holds them by unique_ptr.
struct Device {
  explicit Device(ClientSettings settings = FastClient()) : client(settings) {
    client.OnEnable();
    router.OnEnable();
    matchClient.OnEnable();
    disconnects = client.OnPeerDisconnected.Add([this](const UdpConnection&) { ++lost; });
  }
  Client client;
  Router router{&client};
  PingController ping{&router, 0.01f};
  MatchClient matchClient{&client, &router};
  std::optional<ConnectResult> result;
  int lost = 0;
  EventToken disconnects = 0;

  void ConnectTo(const MatchHost& host) {
    // Clears the outcome of an earlier attempt, or a wait for the result would end at once on the
    // old one.
    result.reset();
    client.Connect("127.0.0.1", host.server.Port(), [this](const ConnectResult& r) { result = r; });
  }
};

// One frame of every party, in the order the runtime runs them.
void Frame(MatchHost* host, std::initializer_list<Device*> devices, float dt = 0.001f) {
  // The host is null when nobody is to listen, or when the caller frames the server separately and
  // passes the devices one by one.
  if (host) host->server.Update();
  for (Device* d : devices) {
    d->client.Update();
    d->ping.Update(dt);
    d->client.LateUpdate();
  }
  if (host) host->server.LateUpdate();
}

// Runs frames until done holds or the limit passes. The condition is evaluated after each frame
// and once more at the end, so it may itself drive further devices, as pumpAll does.
bool PumpUntil(MatchHost* host, std::initializer_list<Device*> devices, const std::function<bool()>& done,
               std::chrono::milliseconds limit = 3000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    Frame(host, devices);
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return done();
}

void PumpFor(MatchHost* host, std::initializer_list<Device*> devices, std::chrono::milliseconds span) {
  // The condition never holds, so the whole span is used up; the false that comes back is expected
  // and dropped.
  PumpUntil(host, devices, [] { return false; }, span);
}

// The device counts as connected a moment before the server does (the
// server waits for the device's acknowledgement): wait for both.
void Connect(MatchHost& host, Device& d) {
  // Counted first so that the helper also works with others already on: with one device connected,
  // the last wait ends at two. A failed ASSERT leaves just this helper, not the calling test.
  const std::size_t before = host.server.ConnectionCount();
  d.ConnectTo(host);
  ASSERT_TRUE(PumpUntil(&host, {&d}, [&] { return d.result.has_value(); }));
  ASSERT_TRUE(d.result->Succeeded()) << d.result->error;
  ASSERT_TRUE(PumpUntil(&host, {&d}, [&] { return host.server.ConnectionCount() > before; }));
}

// The clock source and the client's debug settings are static and outlive a test. They are reset
// before and after, so a test can replace them freely and neither inherits nor leaves a change.
class TransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetTime::Reset();
    NetTime::SetUnixTimeSource(nullptr);
    Client::DebugSettings = ClientDebugSettings{};
  }
  void TearDown() override {
    NetTime::SetUnixTimeSource(nullptr);
    Client::DebugSettings = ClientDebugSettings{};
  }
};

TEST_F(TransportTest, HandshakeTakesFourPongsThenReadyGetsStart) {
  MatchHost host;
  std::optional<ReadyArgs> ready;
  Peer readyPeer;
  const std::int64_t kStart = NetTime::UnixTime() + 3000;
  host.router.RegisterRoute<ReadyArgs>("ready", [&](const Peer& peer, std::int32_t, ReadyArgs args) {
    ready = args;
    readyPeer = peer;
    host.router.SendEvent("start", Models::Long(kStart));
  });

  Device d;
  Connect(host, d);
  EXPECT_TRUE(d.client.IsConnected());
  EXPECT_GT(d.result->connection.Id(), 0);

  bool sampled = false;
  d.ping.OnEnable();
  // The callback is the signal to go on; the count is then checked to be exactly 4, not just at
  // least 4.
  d.ping.RequireSamples(4, [&] { sampled = true; });
  ASSERT_TRUE(PumpUntil(&host, {&d}, [&] { return sampled; }));
  EXPECT_EQ(d.ping.Pongs(), 4);
  EXPECT_GE(NetTime::rtt, 0.0f);
  EXPECT_LT(NetTime::rtt, 100.0f);  // loopback
  EXPECT_LE(std::abs(NetTime::skew), 50);  // one clock on both ends

  std::optional<std::int64_t> start;
  d.matchClient.Ready("player-1", "match-9", [&](std::int64_t s) { start = s; });
  ASSERT_TRUE(PumpUntil(&host, {&d}, [&] { return start.has_value(); }));
  EXPECT_EQ(*start, kStart);
  ASSERT_TRUE(ready.has_value());
  EXPECT_EQ(ready->playerId, "player-1");
  EXPECT_EQ(ready->matchId, "match-9");
  EXPECT_GT(readyPeer.Id(), 0);
}

TEST_F(TransportTest, APongOverTheWireFoldsTheWorkedSample) {
  MatchHost host;
  Device d;
  Connect(host, d);
  d.ping.OnEnable();  // registers "pong"; no Update, so it sends no pings
  NetTime::SetUnixTimeSource([] { return std::int64_t{1101}; });
  host.router.SendEvent("pong", PongArgs{1000, 1600});
  // Only the server gets full frames. The device is polled by hand without ping.Update, since a
  // ping of its own could bring a second pong and disturb the one sample.
  ASSERT_TRUE(PumpUntil(&host, {}, [&] {
    d.client.Update();
    return d.ping.Pongs() == 1;
  }));
  // 1101 less 1000 is a round trip of 101. The midpoint of the two is 1050.5, and the server's
  // 1600 lies 549.5 ahead of it, which is expected as 550. After a single sample rttSd is 0.
  EXPECT_FLOAT_EQ(NetTime::rtt, 101.0f);
  EXPECT_FLOAT_EQ(NetTime::rttSd, 0.0f);
  EXPECT_EQ(NetTime::skew, 550);
}

TEST_F(TransportTest, TheEleventhDeviceWaitsForAFreeSeat) {
  MatchHost host;  // the default limit of 10
  std::vector<std::unique_ptr<Device>> devices;
  for (int i = 0; i < 10; ++i) {
    devices.push_back(std::make_unique<Device>());
    devices.back()->ConnectTo(host);
  }
  // An initializer_list can't be made from a vector, so the devices are framed one at a time
  // inside the condition, while PumpUntil itself frames only the server.
  auto pumpAll = [&](const std::function<bool()>& done) {
    return PumpUntil(&host, {}, [&] {
      for (auto& d : devices) Frame(nullptr, {d.get()});
      return done();
    });
  };
  ASSERT_TRUE(pumpAll([&] {
    for (auto& d : devices)
      if (!d->result) return false;
    return true;
  }));
  for (auto& d : devices) ASSERT_TRUE(d->result->Succeeded()) << d->result->error;
  ASSERT_TRUE(pumpAll([&] { return host.server.ConnectionCount() == 10; }));

  Device eleventh;
  eleventh.ConnectTo(host);
  ASSERT_TRUE(pumpAll([&] {
    Frame(nullptr, {&eleventh});
    return eleventh.result.has_value();
  }));
  // Seen from the device, a full server is the same as a silent one: the attempt runs out of time,
  // and as there was never a connection, no loss is counted.
  EXPECT_FALSE(eleventh.result->Succeeded());
  EXPECT_TRUE(eleventh.result->timedOut);
  EXPECT_EQ(eleventh.lost, 0);

  int serverLost = 0;
  host.router.OnPeerDisconnected.Add([&](const Peer&) { ++serverLost; });
  devices[3]->matchClient.Disconnect();
  ASSERT_TRUE(pumpAll([&] { return serverLost == 1 && devices[3]->lost == 1; }));

  eleventh.ConnectTo(host);  // a new attempt after a failed one is allowed
  ASSERT_TRUE(pumpAll([&] {
    Frame(nullptr, {&eleventh});
    return eleventh.result.has_value();
  }));
  EXPECT_TRUE(eleventh.result->Succeeded()) << eleventh.result->error;
  EXPECT_TRUE(pumpAll([&] {
    Frame(nullptr, {&eleventh});
    return host.server.ConnectionCount() == 10;
  }));
}

TEST_F(TransportTest, ConnectToADeadPortTimesOutWithoutADisconnection) {
  std::uint16_t deadPort;
  {
    // Binds a free port and gives it up at the end of the block, which yields a port where nobody
    // listens.
    MatchHost gone;
    deadPort = gone.server.Port();
  }
  Device d;
  int routerLost = 0;
  d.router.OnPeerDisconnected.Add([&](const Peer&) { ++routerLost; });
  int matchLost = 0;
  d.matchClient.OnDisconnected.Add([&] { ++matchLost; });
  d.client.Connect("127.0.0.1", deadPort, [&](const ConnectResult& r) { d.result = r; });
  ASSERT_TRUE(PumpUntil(nullptr, {&d}, [&] { return d.result.has_value(); }));
  EXPECT_TRUE(d.result->timedOut);
  EXPECT_EQ(d.result->error, "Connection attempt timed out");
  EXPECT_TRUE(d.result->connection.IsEmpty());
  PumpFor(nullptr, {&d}, 100ms);
  EXPECT_EQ(d.lost, 0);
  EXPECT_EQ(routerLost, 0);
  EXPECT_EQ(matchLost, 0);
  EXPECT_FALSE(d.client.IsConnected());
}

TEST_F(TransportTest, ConnectWhileConnectedFailsAtOnceAndAfterALossIsAllowed) {
  auto host = std::make_unique<MatchHost>();
  Device d;
  Connect(*host, d);
  try {
    // Must throw at once: the callback given here fails the test if it ever runs, and so does
    // getting past the call.
    d.client.Connect("127.0.0.1", host->server.Port(), [](const ConnectResult&) { FAIL(); });
    FAIL() << "no exception";
  } catch (const ClientAlreadyConnected& e) {
    EXPECT_STREQ(e.what(), "Client is already connected");
  }
  const std::uint16_t port = host->server.Port();
  host.reset();  // the server stops and says so
  ASSERT_TRUE(PumpUntil(nullptr, {&d}, [&] { return d.lost == 1; }));
  EXPECT_FALSE(d.client.IsConnected());

  // The new server takes the same port, which works only if the old one released it; the device
  // then connects again with the same Client object.
  ServerSettings again = FastServer();
  again.port = port;
  MatchHost second(again);
  ASSERT_TRUE(second.server.IsListening());
  Connect(second, d);
}

TEST_F(TransportTest, ADatagramWaitsWhileTheTransportIsDisabled) {
  MatchHost host;
  Device d;
  Connect(host, d);
  std::vector<std::int64_t> got;
  d.router.RegisterRoute<Models::Long>("start", [&](const Peer&, std::int32_t, Models::Long v) { got.push_back(v); });
  // Only the client stops, not its router. The 50 ms without polling are far below the 1000 ms
  // disconnect timeout, so the link survives and the datagram is still there for the single Update
  // below.
  d.client.OnDisable();
  host.router.SendEvent("start", Models::Long(42));
  PumpFor(&host, {&d}, 50ms);  // the disabled client does not poll
  EXPECT_TRUE(got.empty());
  d.client.OnEnable();
  d.client.Update();
  EXPECT_EQ(got, std::vector<std::int64_t>{42});
}

TEST_F(TransportTest, ALostConnectionIsReportedOnceOnBothSides) {
  ServerSettings ss = FastServer();
  ss.disconnectTimeoutMs = 300;
  MatchHost host(ss);
  ClientSettings cs = FastClient();
  cs.disconnectTimeoutMs = 300;
  Device d(cs);
  Connect(host, d);
  int routerLost = 0, matchLost = 0, serverLost = 0;
  Peer serverSide;
  d.router.OnPeerDisconnected.Add([&](const Peer& p) {
    ++routerLost;
    EXPECT_TRUE(p == d.result->connection);
  });
  d.matchClient.OnDisconnected.Add([&] { ++matchLost; });
  host.router.OnPeerDisconnected.Add([&](const Peer& p) {
    ++serverLost;
    serverSide = p;
  });

  // The device hears nothing any more, and so stops acknowledging.
  Client::DebugSettings.simulatePacketLoss = true;
  Client::DebugSettings.simulatedPacketLossChance = 100;
  ASSERT_TRUE(PumpUntil(&host, {&d}, [&] { return d.lost == 1 && serverLost == 1; }));
  // Longer than the 300 ms timeout of both ends, so a second report of the same loss would show up
  // here.
  PumpFor(&host, {&d}, 400ms);
  EXPECT_EQ(d.lost, 1);
  EXPECT_EQ(routerLost, 1);
  EXPECT_EQ(matchLost, 1);
  EXPECT_EQ(serverLost, 1);
  EXPECT_EQ(host.server.ConnectionCount(), 0u);
  EXPECT_GT(serverSide.Id(), 0);
}

TEST_F(TransportTest, OneHandlePerConnectionAndNoneReused) {
  ServerSettings ss = FastServer();
  // With a single slot, the second device is bound to get the place of the first, which is where
  // two handles could be mixed up.
  ss.connectionLimit = 1;
  MatchHost host(ss);
  std::vector<Peer> senders;
  host.router.RegisterRoute("hello", [&](const Peer& p, std::int32_t) { senders.push_back(p); });
  std::vector<Peer> gone;
  host.router.OnPeerDisconnected.Add([&](const Peer& p) { gone.push_back(p); });

  Device a;
  Connect(host, a);
  a.router.SendEvent("hello");
  a.router.SendEvent("hello");
  ASSERT_TRUE(PumpUntil(&host, {&a}, [&] { return senders.size() == 2; }));
  EXPECT_TRUE(senders[0] == senders[1]);
  a.client.Disconnect();
  ASSERT_TRUE(PumpUntil(&host, {&a}, [&] { return gone.size() == 1; }));
  EXPECT_TRUE(gone[0] == senders[0]);

  Device b;  // takes the only slot the first one had
  Connect(host, b);
  b.router.SendEvent("hello");
  ASSERT_TRUE(PumpUntil(&host, {&b}, [&] { return senders.size() == 3; }));
  EXPECT_FALSE(senders[2] == senders[0]);
  EXPECT_NE(senders[2].Id(), senders[0].Id());
  // The old handle no longer reaches anyone; the new one does.
  std::vector<std::int64_t> got;
  b.router.RegisterRoute<Models::Long>("n", [&](const Peer&, std::int32_t, Models::Long v) { got.push_back(v); });
  // Goes to the first device's ended connection. If the handle stood for the slot, b would get 1
  // as well as 2.
  senders[0].Send("n", Models::Long(1), DeliveryMode::ReliableOrdered);
  senders[2].SendEvent("n", Models::Long(2));
  ASSERT_TRUE(PumpUntil(&host, {&b}, [&] { return !got.empty(); }));
  // Leaves a stray 1 time to arrive before the list is compared.
  PumpFor(&host, {&b}, 30ms);
  EXPECT_EQ(got, std::vector<std::int64_t>{2});
}

// The server's side is set to lose packets at a chance of 10 and to delay them by 20 to 40 ms. The
// handshake, the pongs and the start event may need resends, hence the longer limits of 5000 ms.
TEST_F(TransportTest, TheHandshakeCompletesOverASimulatedBadNetwork) {
  ServerSettings ss = FastServer();
  ss.simulation.simulateLatency = true;
  ss.simulation.minLatencyMs = 20;
  ss.simulation.maxLatencyMs = 40;
  ss.simulation.simulatePacketLoss = true;
  ss.simulation.packetLossChance = 10;
  MatchHost host(ss);
  host.router.RegisterRoute<ReadyArgs>("ready", [&](const Peer&, std::int32_t, ReadyArgs) {
    host.router.SendEvent("start", Models::Long(77));
  });
  Device d;
  Connect(host, d);
  bool sampled = false;
  d.ping.OnEnable();
  d.ping.RequireSamples(4, [&] { sampled = true; });
  ASSERT_TRUE(PumpUntil(&host, {&d}, [&] { return sampled; }, 5000ms));
  EXPECT_GE(NetTime::rtt, 20.0f);  // every pong waited in the server's queue
  std::optional<std::int64_t> start;
  d.matchClient.Ready("p", "m", [&](std::int64_t s) { start = s; });
  ASSERT_TRUE(PumpUntil(&host, {&d}, [&] { return start.has_value(); }, 5000ms));
  EXPECT_EQ(*start, 77);
}

// Garbage that the library delivers intact, aimed at the router: random
// bytes, headers cut short, counts and lengths far beyond the data.
Bytes Malformed(std::mt19937& rng, int i) {
  // Drawn as int because the standard doesn't allow uint8_t for this distribution; the cast below
  // narrows it.
  std::uniform_int_distribution<int> byte(0, 255);
  SchemeWriter w;
  // Cycles through six shapes by i, so each batch of 200 holds every one of them.
  switch (i % 6) {
    case 0: {  // random bytes
      const int n = std::uniform_int_distribution<int>(0, 64)(rng);
      Bytes b(n);
      for (auto& x : b) x = static_cast<std::uint8_t>(byte(rng));
      return b;
    }
    case 1: {  // a known route, cut inside the count
      w.Write(std::string_view("ping"));
      Bytes b = w.ToBinary();
      b.push_back(0x01);
      return b;
    }
    case 2: {  // a huge count with one message
      w.Write(std::string_view("ping"));
      // The largest int32 as the count, with one message behind it: reading has to stop where the
      // data ends.
      w.Write(std::int32_t{0x7fffffff});
      w.Write(std::int32_t{1});
      w.Write(Bytes{1, 2, 3});
      return w.ToBinary();
    }
    case 3: {  // a payload length far past the limit
      w.Write(std::string_view("ping"));
      w.Write(std::int32_t{1});
      w.Write(std::int32_t{1});
      Bytes b = w.ToBinary();
      for (int k = 0; k < 9; ++k) b.push_back(0xff);
      b.push_back(0x7f);
      return b;
    }
    case 4: {  // a length prefix that never ends
      Bytes b(12, 0xff);
      return b;
    }
    default: {  // a ping whose payload is too short for its record
      w.Write(std::string_view("ping"));
      w.Write(std::int32_t{3});
      w.Write(std::int32_t{1});
      w.Write(Bytes{0xaa});
      return w.ToBinary();
    }
  }
}

TEST_F(TransportTest, TheServerKeepsServingThroughTenThousandMalformedDatagrams) {
  Logger::Install(std::make_shared<ConsoleLogger>());
  ScopedConsoleCapture console;
  MatchHost host;
  std::size_t arrived = 0;
  // Counts at the transport, whatever the router makes of the bytes, and takes in the good
  // device's pings too; that is why the wait below uses >= and not ==.
  auto count = host.server.OnReceived.Add([&](const UdpConnection&, std::span<const std::uint8_t>) { ++arrived; });
  Device good, attacker;
  Connect(host, good);
  Connect(host, attacker);
  good.ping.OnEnable();

  std::mt19937 rng(11);
  constexpr int kTotal = 10000, kBatch = 200;
  int sent = 0;
  const auto start = std::chrono::steady_clock::now();
  while (sent < kTotal) {
    for (int k = 0; k < kBatch; ++k, ++sent) attacker.client.Send(Malformed(rng, sent), DeliveryMode::ReliableUnordered);
    const int pongsBefore = good.ping.Pongs();
    // The well-behaved device is answered while the garbage is worked off.
    ASSERT_TRUE(PumpUntil(&host, {&good, &attacker}, [&] {
      return good.ping.Pongs() > pongsBefore && arrived >= static_cast<std::size_t>(sent);
    })) << "after " << sent << " malformed datagrams";
  }
  // Fifty batches, each allowed up to 3000 ms, could take 150 s, so the total has a tighter bound
  // of its own.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
  EXPECT_EQ(host.server.ConnectionCount(), 2u);
  EXPECT_TRUE(good.client.IsConnected());
  EXPECT_EQ(good.lost, 0);
  EXPECT_TRUE(console.Contains("[Router] Dropped the rest of a datagram"));
  // The handler refers to arrived, which is destroyed before host, so it is taken off first.
  host.server.OnReceived.Remove(count);
  Logger::Install(nullptr);
}

}  // namespace
}  // namespace cv
