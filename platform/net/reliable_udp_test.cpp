/*
 * Drives hosts over real loopback sockets, mostly one server and one client polled in turn on the
 * test's own thread. A test builds its nodes, connects them through the handshake helper, sends,
 * then pumps until the events recorded so far satisfy a condition. Because a host moves only when
 * it is polled or flushed, leaving a node out of the pump list freezes it, and several tests
 * depend on that. Plain UDP sockets play the forger, the junk sender and the slow relay. Timeouts
 * are shortened, so the waits in the tests are chosen against those values.
 */
#include "platform/net/reliable_udp.h"

#include "platform/core/console.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <random>
#include <set>
#include <thread>

namespace cv {
namespace {

using namespace std::chrono_literals;

// Keeps events in arrival order, one vector per kind. Nothing is removed unless a test clears a
// vector, so the tests can wait on sizes and address connections by index.
struct UdpRecorder : IReliableUdpListener {
  std::vector<UdpConnection> connected;
  std::vector<UdpConnection> disconnected;
  std::vector<std::int32_t> failed;
  std::vector<std::pair<UdpConnection, std::vector<std::uint8_t>>> received;
  // Runs after the event is stored. A handler that destroys the host therefore still leaves that
  // event readable in the vectors.
  std::function<void()> onEvent;

  void OnConnected(const UdpConnection& c) override { connected.push_back(c); Notify(); }
  void OnDisconnected(const UdpConnection& c) override { disconnected.push_back(c); Notify(); }
  void OnConnectFailed(std::int32_t attempt) override { failed.push_back(attempt); Notify(); }
  void OnReceived(const UdpConnection& c, std::span<const std::uint8_t> data) override {
    // The span is valid only during this call, so the bytes are copied before the recorder
    // returns.
    received.emplace_back(c, std::vector<std::uint8_t>(data.begin(), data.end()));
    Notify();
  }
  void Notify() {
    if (onEvent) onEvent();
  }
  // Payloads as text in arrival order, without the connection they came from. It is the inverse of
  // Bytes().
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (auto& [c, d] : received) out.emplace_back(d.begin(), d.end());
    return out;
  }
};

// The events live beside the host and not inside it, so they stay readable after a test resets
// `host`. The pump skips a node whose host is null.
struct UdpNode {
  std::unique_ptr<ReliableUdpHost> host;
  UdpRecorder events;
};

// Overwrites these five fields and keeps the rest of `s`. A test that wants another timeout must
// set it after this call. With these values a connect gives up after 4 * 50 = 200 ms, which many
// of the waits below are measured against.
ReliableUdpSettings Fast(ReliableUdpSettings s = {}) {
  s.bindAddress = "127.0.0.1";
  s.disconnectTimeoutMs = 1000;
  s.pingIntervalMs = 50;
  s.maxConnectAttempts = 4;
  s.reconnectDelayMs = 50;
  return s;
}

std::unique_ptr<ReliableUdpHost> MakeHost(const ReliableUdpSettings& s) {
  std::string error;
  auto host = ReliableUdpHost::Create(s, &error);
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns one. On failure the caller gets the null host and the log shows the error text.
  EXPECT_NE(host, nullptr) << error;
  return host;
}

// `limit` replaces any connectionLimit already set in `s`, so the number of slots has to be passed
// as the argument.
UdpNode MakeServer(std::size_t limit = 10, ReliableUdpSettings s = Fast()) {
  s.acceptConnections = true;
  s.connectionLimit = limit;
  return UdpNode{MakeHost(s), {}};
}

// Leaves connectionLimit at its default of 1: a client made from plain Fast() has room for a
// single connect, pending or made.
UdpNode MakeClient(ReliableUdpSettings s = Fast()) { return UdpNode{MakeHost(s), {}}; }

// Polls every node until the condition holds or the time is up.
bool PumpUntil(std::initializer_list<UdpNode*> nodes, const std::function<bool()>& done,
               std::chrono::milliseconds limit = 3000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    for (UdpNode* n : nodes) {
      // A test may have reset the host, even from inside a handler, so it is checked again on
      // every round.
      if (n->host) n->host->Poll(n->events);
    }
    // Asked once per round, after all the nodes were polled. Conditions may therefore have side
    // effects, such as reading a raw socket or running a relay.
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  // Asks once more after the time is up, so a condition met during the last sleep or a stalled
  // round still counts.
  return done();
}

void PumpFor(std::initializer_list<UdpNode*> nodes, std::chrono::milliseconds span) {
  // The condition never holds, so the whole span is spent polling. Used to give an unwanted event
  // time to show up before a test asserts its absence.
  PumpUntil(nodes, [] { return false; }, span);
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Only starts the attempt and returns its id. Nothing has been polled yet, so the outcome is still
// open: tests that expect a refusal use this and not Connect().
std::int32_t ConnectTo(UdpNode& client, const UdpNode& server) {
  std::string error;
  std::int32_t attempt = client.host->Connect("127.0.0.1", server.host->LocalPort(), &error);
  EXPECT_NE(attempt, 0) << error;
  return attempt;
}

// Returns once both ends have reported the connection. The server may already hold others, so its
// count is compared with the one before. The client only needs a non-empty list, so this fits a
// client's first connection. A failed ASSERT leaves this helper, not the calling test.
void Connect(UdpNode& client, UdpNode& server) {
  const std::size_t before = server.events.connected.size();
  const std::int32_t attempt = ConnectTo(client, server);
  ASSERT_TRUE(PumpUntil({&client, &server}, [&] {
    return !client.events.connected.empty() && server.events.connected.size() > before;
  }));
  // The id handed out for the attempt must carry over to the connection made from it.
  EXPECT_EQ(client.events.connected.back().Id(), attempt);
}

TEST(ReliableUdpTest, ConnectsAndCarriesEveryModeBothWays) {
  UdpNode server = MakeServer();
  UdpNode client = MakeClient();
  ASSERT_NE(server.host->LocalPort(), 0);
  Connect(client, server);
  EXPECT_EQ(server.host->ConnectionCount(), 1u);
  EXPECT_TRUE(client.events.connected[0].IsAlive());

  for (DeliveryMode mode : {DeliveryMode::ReliableUnordered, DeliveryMode::ReliableOrdered, DeliveryMode::Unreliable}) {
    // Cleared for each mode, so a size of 1 below can only mean this round's payload.
    client.events.received.clear();
    server.events.received.clear();
    const auto payload = Bytes("mode " + std::to_string(static_cast<int>(mode)));
    // One direction goes through the handle and the other through Broadcast, so both ways of
    // sending are tried in every mode of the loop.
    client.events.connected[0].Send(payload, mode);
    server.host->Broadcast(payload, mode);
    ASSERT_TRUE(PumpUntil({&client, &server}, [&] {
      return client.events.received.size() == 1 && server.events.received.size() == 1;
    }));
    EXPECT_EQ(client.events.received[0].second, payload);
    EXPECT_EQ(server.events.received[0].second, payload);
    EXPECT_EQ(server.events.received[0].first, server.events.connected[0]);
  }
  // Empty datagrams are datagrams too.
  server.events.connected[0].Send({}, DeliveryMode::ReliableUnordered);
  // Clearing after the send loses nothing, since the empty datagram can reach the recorder only
  // inside the next Poll(). It removes the payload left from the last mode.
  client.events.received.clear();
  ASSERT_TRUE(PumpUntil({&client, &server}, [&] { return client.events.received.size() == 1; }));
  EXPECT_TRUE(client.events.received[0].second.empty());
}

// The sequenced mode carries datagrams like the unsequenced one, and ENet's
// sequencing never hands over one older than the newest delivered.
TEST(ReliableUdpTest, SequencedDeliveryKeepsSendOrder) {
  UdpNode server = MakeServer();
  UdpNode client = MakeClient();
  Connect(client, server);
  for (int i = 0; i < 50; ++i) client.events.connected[0].Send(Bytes(std::to_string(i)), DeliveryMode::UnreliableSequenced);
  ASSERT_TRUE(PumpUntil({&client, &server}, [&] {
    // Waits for the newest datagram and not for a count, because this mode may drop some on the
    // way.
    return !server.events.received.empty() && server.events.Texts().back() == "49";
  }));
  int last = -1;
  for (const std::string& text : server.events.Texts()) {
    // Strictly greater, so a repeat fails as well as a step back: 0, 3, 49 passes, while 3, 2 or
    // 3, 3 does not. Starting from -1 lets "0" pass.
    EXPECT_GT(std::stoi(text), last);
    last = std::stoi(text);
  }
}

ReliableUdpSettings Keyed(const std::string& key, ReliableUdpSettings s = Fast()) {
  s.connectionKey = key;
  // Also bounds how long a client that sends no key is kept: 300 ms, well inside the pump's
  // default 3 s.
  s.handshakeTimeoutMs = 300;
  return s;
}

TEST(ReliableUdpTest, TheRightKeyIsTakenBeforeTheConnectionIsReported) {
  UdpNode server = MakeServer(10, Keyed("sesame"));
  UdpNode client = MakeClient();
  std::string error;
  ASSERT_NE(client.host->Connect("127.0.0.1", server.host->LocalPort(), &error, "sesame"), 0) << error;
  // The server reports the connection only after the key datagram has arrived and matched, so this
  // wait covers the key check too.
  ASSERT_TRUE(PumpUntil({&client, &server}, [&] { return !server.events.connected.empty(); }));
  client.events.connected[0].Send(Bytes("after"), DeliveryMode::ReliableOrdered);
  ASSERT_TRUE(PumpUntil({&client, &server}, [&] { return !server.events.received.empty(); }));
  // The key itself is not a datagram of the connection.
  EXPECT_EQ(server.events.Texts(), std::vector<std::string>{"after"});
  EXPECT_EQ(server.host->ConnectionCount(), 1u);
}

TEST(ReliableUdpTest, AWrongOrMissingKeyIsDisconnectedUnreported) {
  struct Case {
    const char* name;
    std::string key;
  };
  // "sesamf" has the right length and differs in its last letter. "sesame!" begins with the whole
  // key, so a comparison of just the first six bytes would let it in. The empty key sends no first
  // datagram, which leaves the handshake deadline to end that connection.
  for (const Case& c : {Case{"wrong", "sesamf"}, Case{"longer", "sesame!"}, Case{"missing", ""}}) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so a refusal logged for an earlier key cannot satisfy the check for
    // this one.
    ScopedConsoleCapture logged;
    UdpNode server = MakeServer(10, Keyed("sesame"));
    UdpNode client = MakeClient();
    std::string error;
    ASSERT_NE(client.host->Connect("127.0.0.1", server.host->LocalPort(), &error, c.key), 0) << error;
    // The client does see a connection and then its end, because the key is checked only after the
    // library's own handshake. The server's side must show neither event.
    ASSERT_TRUE(PumpUntil({&client, &server}, [&] { return !client.events.disconnected.empty(); }));
    PumpFor({&client, &server}, 50ms);
    EXPECT_TRUE(server.events.connected.empty());
    EXPECT_TRUE(server.events.disconnected.empty());
    EXPECT_EQ(server.host->ConnectionCount(), 0u);
    EXPECT_TRUE(logged.Contains("[ReliableUdp] Refused a connection"));
    // Neither the configured key nor, in the "sesame!" case, the datagram that was received may
    // appear in the log.
    EXPECT_FALSE(logged.Contains("sesame"));
  }
}

TEST(ReliableUdpTest, PacketLossIsReadPerConnection) {
  UdpNode server = MakeServer();
  UdpNode client = MakeClient();
  Connect(client, server);
  // A copied handle, used again after the connection is gone, when it must read 0. While the
  // connection lives only the range is checked, because the value is an estimate.
  const UdpConnection c = client.events.connected[0];
  EXPECT_GE(c.PacketLossPercent(), 0.0f);
  EXPECT_LE(c.PacketLossPercent(), 100.0f);
  c.Disconnect();
  ASSERT_TRUE(PumpUntil({&client, &server}, [&] { return !client.events.disconnected.empty(); }));
  EXPECT_EQ(c.PacketLossPercent(), 0.0f);
}

TEST(ReliableUdpTest, ReliableModesSurviveASimulatedBadNetwork) {
  UdpSimulation bad;
  bad.simulateLatency = true;
  bad.minLatencyMs = 1;
  bad.maxLatencyMs = 20;
  bad.simulatePacketLoss = true;
  bad.packetLossChance = 20;
  ReliableUdpSettings s = Fast();
  s.simulationSeed = 7;
  UdpNode server = MakeServer(10, s);
  UdpNode client = MakeClient(s);
  // Connect before the bad network is switched on. The handshake has only 200 ms, and drops and
  // delays could use that up before the part under test begins.
  Connect(client, server);
  server.host->SetSimulation(bad);
  client.host->SetSimulation(bad);

  constexpr int kCount = 150;
  for (int i = 0; i < kCount; ++i) {
    client.host->Broadcast(Bytes("o" + std::to_string(i)), DeliveryMode::ReliableOrdered);
    client.host->Broadcast(Bytes("u" + std::to_string(i)), DeliveryMode::ReliableUnordered);
  }
  // Both modes together make 2 * 150 = 300 datagrams. The limit is longer than the default because
  // lost ones have to wait for their resends.
  ASSERT_TRUE(PumpUntil({&client, &server}, [&] { return server.events.received.size() >= 2 * kCount; }, 10000ms));
  // More polling after the full count, so that a datagram delivered twice would show up in the
  // exact sizes below.
  PumpFor({&client, &server}, 50ms);

  std::vector<std::string> ordered;
  std::multiset<std::string> unordered;
  // The first letter tells the two streams apart. push_back returns void, so the insert is cast to
  // void to give both branches of the conditional the same type.
  for (const std::string& t : server.events.Texts()) (t[0] == 'o' ? ordered.push_back(t) : (void)unordered.insert(t));
  ASSERT_EQ(ordered.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(ordered[i], "o" + std::to_string(i));
  ASSERT_EQ(unordered.size(), static_cast<std::size_t>(kCount));
  // With exactly 150 entries and each name counted once, nothing is missing and nothing came
  // twice. A multiset is needed because a set would hide duplicates.
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(unordered.count("u" + std::to_string(i)), 1u);
  // Shows that the simulation did drop something. Without this the test could pass on a perfect
  // network.
  EXPECT_GT(server.host->Statistics().packetsDroppedBySimulation + client.host->Statistics().packetsDroppedBySimulation, 0u);
  EXPECT_GT(client.host->Statistics().bytesSent, 0u);
}

TEST(ReliableUdpTest, SimulatedLatencyHoldsSendsBack) {
  UdpNode server = MakeServer();
  UdpNode client = MakeClient();
  Connect(client, server);
  UdpSimulation slow;
  slow.simulateLatency = true;
  slow.minLatencyMs = 150;
  // Equal bounds fix the delay at 150 ms, which gives the elapsed time an exact lower limit.
  slow.maxLatencyMs = 150;
  client.host->SetSimulation(slow);
  // Taken before the send, so the measured time includes the whole delay.
  const auto start = std::chrono::steady_clock::now();
  client.host->Broadcast(Bytes("late"), DeliveryMode::Unreliable);
  ASSERT_TRUE(PumpUntil({&client, &server}, [&] { return !server.events.received.empty(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
}

TEST(ReliableUdpTest, AFullHostLeavesRequestsUnansweredUntilASlotFrees) {
  UdpNode server = MakeServer(2);
  UdpNode a = MakeClient(), b = MakeClient(), c = MakeClient(), d = MakeClient();
  Connect(a, server);
  Connect(b, server);

  const std::int32_t attempt = ConnectTo(c, server);
  // The two connected clients are polled as well, so they keep answering and hold their slots
  // until the third attempt runs out after 200 ms.
  ASSERT_TRUE(PumpUntil({&a, &b, &c, &server}, [&] { return !c.events.failed.empty(); }));
  EXPECT_EQ(c.events.failed, std::vector<std::int32_t>{attempt});
  EXPECT_TRUE(c.events.connected.empty());
  EXPECT_TRUE(c.events.disconnected.empty());
  EXPECT_EQ(server.events.connected.size(), 2u);

  a.events.connected[0].Disconnect();
  // Waits until both ends have finished the close. The server reporting it is what shows the slot
  // is free for the next client.
  ASSERT_TRUE(PumpUntil({&a, &b, &server}, [&] {
    return server.events.disconnected.size() == 1 && a.events.disconnected.size() == 1;
  }));
  Connect(d, server);
  EXPECT_EQ(server.host->ConnectionCount(), 2u);
}

TEST(ReliableUdpTest, ConnectToADeadPortFailsWithoutADisconnection) {
  std::uint16_t deadPort;
  {
    UdpNode gone = MakeServer();
    // The server is destroyed at the end of this block, which leaves a port that was valid a
    // moment ago and now has no listener.
    deadPort = gone.host->LocalPort();
  }
  UdpNode client = MakeClient();
  std::string error;
  const std::int32_t attempt = client.host->Connect("127.0.0.1", deadPort, &error);
  ASSERT_NE(attempt, 0) << error;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(PumpUntil({&client}, [&] { return !client.events.failed.empty(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);  // 4 attempts x 50 ms
  EXPECT_EQ(client.events.failed, std::vector<std::int32_t>{attempt});
  // Half of the connect's 200 ms again, to catch a second failure or a disconnection reported for
  // the same attempt.
  PumpFor({&client}, 100ms);
  EXPECT_EQ(client.events.failed.size(), 1u);
  EXPECT_TRUE(client.events.disconnected.empty());
}

TEST(ReliableUdpTest, ConnectErrorsAreImmediate) {
  UdpNode client = MakeClient();
  std::string error;
  // Names under .invalid are reserved never to resolve, so this fails in the lookup and returns 0
  // without using up the client's slot.
  EXPECT_EQ(client.host->Connect("no-such-host.invalid", 9, &error), 0);
  EXPECT_FALSE(error.empty());
  // A one-slot host has no room for a second attempt.
  EXPECT_NE(client.host->Connect("127.0.0.1", 9, &error), 0);
  error.clear();
  // The attempt above is still pending, as nothing has polled the client, and so it occupies the
  // only slot.
  EXPECT_EQ(client.host->Connect("127.0.0.1", 9, &error), 0);
  EXPECT_EQ(error, "no free connection slot");

  ReliableUdpSettings bad = Fast();
  bad.connectionLimit = 0;
  EXPECT_EQ(ReliableUdpHost::Create(bad, &error), nullptr);
}

TEST(ReliableUdpTest, DisconnectAllAbandonsAPendingConnectAsFailed) {
  UdpNode client = MakeClient();
  std::string error;
  const std::int32_t attempt = client.host->Connect("127.0.0.1", 9, &error);
  client.host->DisconnectAll();
  EXPECT_TRUE(client.events.failed.empty());  // only inside a poll
  client.host->Poll(client.events);
  EXPECT_EQ(client.events.failed, std::vector<std::int32_t>{attempt});
  // Longer than the 200 ms after which the attempt would have timed out by itself, so a second
  // report from that timeout would be seen.
  PumpFor({&client}, 300ms);
  EXPECT_EQ(client.events.failed.size(), 1u);
}

TEST(ReliableUdpTest, AReusedSlotIsANewConnection) {
  // One slot forces the second client into the place the first one left, which is the case where a
  // stale handle could reach the wrong peer.
  UdpNode server = MakeServer(1);
  UdpNode a = MakeClient(), b = MakeClient();
  Connect(a, server);
  const UdpConnection old = server.events.connected[0];
  a.events.connected[0].Disconnect();
  ASSERT_TRUE(PumpUntil({&a, &server}, [&] { return server.events.disconnected.size() == 1; }));
  EXPECT_FALSE(old.IsAlive());

  Connect(b, server);  // the same and only ENet slot
  const UdpConnection fresh = server.events.connected[1];
  EXPECT_NE(fresh.Id(), old.Id());
  EXPECT_FALSE(fresh == old);
  EXPECT_TRUE(fresh.IsAlive());
  // Must be dropped. If handles were resolved by slot and not by id, the second client would
  // receive "stale" ahead of "fresh".
  old.Send(Bytes("stale"), DeliveryMode::ReliableUnordered);
  fresh.Send(Bytes("fresh"), DeliveryMode::ReliableUnordered);
  ASSERT_TRUE(PumpUntil({&b, &server}, [&] { return !b.events.received.empty(); }));
  PumpFor({&b, &server}, 30ms);
  EXPECT_EQ(b.events.Texts(), std::vector<std::string>{"fresh"});
}

TEST(ReliableUdpTest, ALostConnectionIsReportedOnce) {
  ReliableUdpSettings s = Fast();
  s.disconnectTimeoutMs = 300;
  UdpNode server = MakeServer(10, s);
  UdpNode client = MakeClient(s);
  Connect(client, server);
  // Every datagram the client receives is dropped: the server goes silent.
  UdpSimulation deaf;
  deaf.simulatePacketLoss = true;
  deaf.packetLossChance = 100;
  client.host->SetSimulation(deaf);
  ASSERT_TRUE(PumpUntil({&client, &server}, [&] { return !client.events.disconnected.empty(); }));
  // Longer than the 300 ms disconnect timeout, so a second report of the same loss would have time
  // to appear.
  PumpFor({&client, &server}, 400ms);
  EXPECT_EQ(client.events.disconnected.size(), 1u);
  EXPECT_EQ(client.events.disconnected[0], client.events.connected[0]);
  EXPECT_TRUE(client.events.failed.empty());
  EXPECT_EQ(client.host->ConnectionCount(), 0u);
}

TEST(ReliableUdpTest, AStoppedHostTellsTheOtherEnd) {
  ReliableUdpSettings s = Fast();
  s.disconnectTimeoutMs = 60000;  // so only the notice can explain a quick report
  UdpNode server = MakeServer(10, s);
  UdpNode client = MakeClient(s);
  Connect(client, server);
  server.host.reset();
  // The limit of 1 s is far below the 60 s timeout. Only the client is polled, as the server's
  // host no longer exists.
  ASSERT_TRUE(PumpUntil({&client}, [&] { return !client.events.disconnected.empty(); }, 1000ms));
  EXPECT_FALSE(client.events.connected[0].IsAlive());
}

TEST(ReliableUdpTest, EventsWaitForThePoll) {
  UdpNode server = MakeServer();
  UdpNode client = MakeClient();
  Connect(client, server);
  server.host->Broadcast(Bytes("held"), DeliveryMode::ReliableUnordered);
  PumpFor({&server}, 50ms);  // the client does not poll meanwhile
  EXPECT_TRUE(client.events.received.empty());
  // A single Poll must hand over what arrived while the client stood still.
  client.host->Poll(client.events);
  EXPECT_EQ(client.events.Texts(), std::vector<std::string>{"held"});
}

// Sleeping on the socket lasts the whole wait whatever arrives, delivers
// nothing by itself, and loses nothing: neither what arrived during the wait
// nor what came after a wait that saw the socket empty (loopback delivers
// inside the sender's flush, so the datagram is there before the Poll).
TEST(ReliableUdpTest, SleepingOnTheSocketHoldsEventsForThePollAndLosesNone) {
  UdpNode server = MakeServer();
  UdpNode client = MakeClient();
  Connect(client, server);
  PumpFor({&client, &server}, 20ms);  // nothing left in flight

  server.host->Broadcast(Bytes("during"), DeliveryMode::ReliableUnordered);
  // Broadcast only queues, so without the flush nothing would be on the socket while the client
  // sleeps.
  server.host->Flush();
  auto due = std::chrono::steady_clock::now() + 60ms;
  client.host->SleepUntil(due);
  EXPECT_GE(std::chrono::steady_clock::now(), due);
  EXPECT_TRUE(client.events.received.empty());
  client.host->Poll(client.events);
  EXPECT_EQ(client.events.Texts(), std::vector<std::string>{"during"});

  client.events.received.clear();
  PumpFor({&server}, 20ms);  // the server takes the acknowledgement
  due = std::chrono::steady_clock::now() + 20ms;
  client.host->SleepUntil(due);
  EXPECT_GE(std::chrono::steady_clock::now(), due);
  // Sent after the sleep has ended with an empty socket. A Poll that relied on that earlier look
  // would miss it, so this covers the shortcut that lets the next Poll skip asking the socket.
  server.host->Broadcast(Bytes("after"), DeliveryMode::ReliableUnordered);
  server.host->Flush();
  client.host->Poll(client.events);
  EXPECT_EQ(client.events.Texts(), std::vector<std::string>{"after"});
}

TEST(ReliableUdpTest, AHandlerMayDestroyItsHost) {
  UdpNode server = MakeServer();
  UdpNode client = MakeClient();
  Connect(client, server);
  server.host->Broadcast(Bytes("one"), DeliveryMode::ReliableOrdered);
  server.host->Broadcast(Bytes("two"), DeliveryMode::ReliableOrdered);
  server.host->Flush();
  // Gives both datagrams time to reach the client's socket, so a single Poll has "two" waiting
  // when "one" destroys the host.
  std::this_thread::sleep_for(30ms);
  // Set only after the handshake, otherwise the hook would already fire on OnConnected. It
  // destroys the host while that host's Poll is still on the stack.
  client.events.onEvent = [&] { client.host.reset(); };
  client.host->Poll(client.events);
  EXPECT_EQ(client.host, nullptr);
  // "one" was recorded before the hook ran, and "two" must not follow from a host that is gone.
  EXPECT_EQ(client.events.received.size(), 1u);
}

// Raw UDP at the listening port, from a socket that is no ENet peer.
TEST(ReliableUdpTest, GarbageAtThePortDoesNotDisturbAConnection) {
  UdpNode server = MakeServer();
  UdpNode client = MakeClient();
  Connect(client, server);
  int sock = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server.host->LocalPort());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A fixed seed makes the same junk on every run. Lengths run from 0 to 1400, so empty datagrams
  // are included.
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> len(0, 1400), byte(0, 255);
  std::uint8_t buf[1400];
  int echoed = 0;
  for (int i = 0; i < 10000; ++i) {
    const int n = len(rng);
    for (int k = 0; k < n; ++k) buf[k] = static_cast<std::uint8_t>(byte(rng));
    ::sendto(sock, buf, n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    // Every 500th datagram, from i = 0 to 9500, makes 20 exchanges over the real connection. Their
    // pumping also reads the junk off the server's socket, so it is processed between the bursts.
    // `want` is cumulative because the recorder is not cleared.
    if (i % 500 == 0) {
      client.host->Broadcast(Bytes("hi"), DeliveryMode::ReliableUnordered);
      const std::size_t want = ++echoed;
      ASSERT_TRUE(PumpUntil({&client, &server}, [&] { return server.events.received.size() == want; }));
    }
  }
  ::close(sock);
  EXPECT_EQ(server.host->ConnectionCount(), 1u);
  EXPECT_TRUE(client.events.disconnected.empty());
}

// The library alone takes datagrams of up to 32 MB, which one connection
// could use to hold the receiver's thread (and, for a datagram of many
// small requests, its memory).
TEST(ReliableUdpTest, DatagramsOverTheLimitAreNeitherSentNorTaken) {
  ReliableUdpSettings big = Fast();
  // The client's own limit is raised to 1 MiB so that its oversized datagram really leaves and
  // meets the server's receive limit. The server keeps the default of 64 KiB, so its oversized
  // send tests the send limit instead.
  big.maxDatagramBytes = 1 << 20;
  UdpNode server = MakeServer();
  UdpNode client = MakeClient(big);
  Connect(client, server);
  // References into the recorder's vectors stay valid here because no further connection is made,
  // so the vectors do not grow.
  const UdpConnection& toServer = client.events.connected[0];
  const UdpConnection& toClient = server.events.connected[0];
  const ReliableUdpSettings defaults;
  const std::vector<std::uint8_t> atLimit(defaults.maxDatagramBytes, 'a');
  // One byte past the limit: 65536 bytes must arrive and 65537 must not.
  const std::vector<std::uint8_t> over(defaults.maxDatagramBytes + 1, 'b');

  toServer.Send(atLimit, DeliveryMode::ReliableUnordered);
  ASSERT_TRUE(PumpUntil({&client, &server}, [&] { return server.events.received.size() == 1; }));
  EXPECT_EQ(server.events.received[0].second, atLimit);

  toServer.Send(over, DeliveryMode::ReliableUnordered);
  toServer.Send(Bytes("after"), DeliveryMode::Unreliable);
  toClient.Send(over, DeliveryMode::ReliableUnordered);
  toClient.Send(Bytes("small"), DeliveryMode::ReliableUnordered);
  ASSERT_TRUE(PumpUntil({&client, &server}, [&] {
    return server.events.received.size() == 2 && client.events.received.size() == 1;
  }));
  // Leaves time for an oversized datagram to arrive late. The counts would then exceed the 2 and 1
  // checked below.
  PumpFor({&client, &server}, 300ms);
  EXPECT_EQ(server.events.Texts().back(), "after");
  EXPECT_EQ(server.events.received.size(), 2u);
  EXPECT_EQ(client.events.Texts(), std::vector<std::string>{"small"});
}

// Empty datagrams used to end ENet's read for the frame: a few of them a
// frame held every real datagram back, so connections starved and dropped.
TEST(ReliableUdpTest, EmptyDatagramsDoNotHoldBackTheRealOnes) {
  UdpNode server = MakeServer();
  UdpNode client = MakeClient();
  Connect(client, server);
  int junk = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(junk, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server.host->LocalPort());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < 300; ++i) sendto(junk, "", 0, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
  // Queued behind the 300 empty ones, and unreliable, so no resend can rescue it: the one poll
  // below has to reach it.
  client.events.connected[0].Send(Bytes("behind the junk"), DeliveryMode::Unreliable);
  // Sends it without polling the client, which keeps the exchange to one datagram and one server
  // poll.
  client.host->Flush();
  std::this_thread::sleep_for(50ms);
  // One poll reads past all of them.
  server.host->Poll(server.events);
  close(junk);
  EXPECT_EQ(server.events.Texts(), std::vector<std::string>{"behind the junk"});
}

// A plain UDP socket on loopback that never blocks: a forger, or a relay.
struct RawSocket {
  int fd = -1;
  std::uint16_t port = 0;
  RawSocket() {
    fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
    // The port was left at 0, so the system picked a free one at the bind. It is read back here
    // for others to send to.
    socklen_t len = sizeof at;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len);
    port = ntohs(at.sin_port);
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
  }
  ~RawSocket() { ::close(fd); }
  // The object owns the descriptor, and a copy would close it a second time.
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;
  void SendTo(std::uint16_t to, const std::vector<std::uint8_t>& bytes) const {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(to);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&at), sizeof at);
  }
  // One datagram if one waits; `from` gets its source port.
  std::optional<std::vector<std::uint8_t>> Receive(std::uint16_t* from = nullptr) const {
    std::uint8_t buf[2048];
    sockaddr_in at{};
    socklen_t len = sizeof at;
    const ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&at), &len);
    // The socket does not block, so a negative result includes the plain case of nothing waiting.
    // A datagram of zero length gives an empty vector, which is different from nullopt.
    if (n < 0) return std::nullopt;
    if (from) *from = ntohs(at.sin_port);
    return std::vector<std::uint8_t>(buf, buf + n);
  }
};

// A real client's first datagram: its connect request, caught before it
// reaches anyone, to be replayed from sockets that never answer.
std::vector<std::uint8_t> CaptureConnectRequest() {
  RawSocket sink;
  UdpNode client = MakeClient();
  std::string error;
  EXPECT_NE(client.host->Connect("127.0.0.1", sink.port, &error), 0) << error;
  std::optional<std::vector<std::uint8_t>> request;
  // Reads the socket as part of the condition, so the pump stops at the first datagram and
  // `request` keeps it. If none comes, the caller gets an empty vector and has to check for it.
  PumpUntil({&client}, [&] { return (request = sink.Receive()).has_value(); });
  EXPECT_TRUE(request.has_value());
  return request.value_or(std::vector<std::uint8_t>{});
}

// Forged requests that never complete the handshake used to hold every slot
// for the library's full timeout (30 s and more), shutting real devices out.
TEST(ReliableUdpTest, UnfinishedHandshakesGiveUpTheirSlots) {
  const std::vector<std::uint8_t> request = CaptureConnectRequest();
  ASSERT_FALSE(request.empty());
  ReliableUdpSettings s = Fast();
  s.handshakeTimeoutMs = 500;
  UdpNode server = MakeServer(3, s);
  ScopedConsoleCapture console;

  std::vector<std::unique_ptr<RawSocket>> forgers;
  for (int i = 0; i < 3; ++i) {
    // Each forger has its own source port, so the same replayed bytes count as three different
    // peers and take all three slots.
    forgers.push_back(std::make_unique<RawSocket>());
    forgers.back()->SendTo(server.host->LocalPort(), request);
  }
  // Each forger gets the host's answer, so each holds a slot.
  std::set<int> answered;
  ASSERT_TRUE(PumpUntil({&server}, [&] {
    for (std::size_t i = 0; i < forgers.size(); ++i) {
      // The set holds forger indexes, so repeated answers to one forger count once and the wait
      // ends only when all three were answered.
      if (forgers[i]->Receive()) answered.insert(static_cast<int>(i));
    }
    return answered.size() == forgers.size();
  }));

  UdpNode early = MakeClient();
  const std::int32_t refused = ConnectTo(early, server);
  // This attempt gives up after 200 ms, inside the 500 ms deadline, so it fails while the forged
  // requests still hold the slots.
  ASSERT_TRUE(PumpUntil({&early, &server}, [&] { return !early.events.failed.empty(); }));
  EXPECT_EQ(early.events.failed, std::vector<std::int32_t>{refused});

  // Past the deadline the slots are free again: every real device gets in.
  UdpNode a = MakeClient(), b = MakeClient(), c = MakeClient();
  PumpFor({&server}, 500ms);
  Connect(a, server);
  Connect(b, server);
  Connect(c, server);
  EXPECT_EQ(server.host->ConnectionCount(), 3u);
  EXPECT_EQ(server.events.connected.size(), 3u);
  // The dropped requests were never reported as connections, so they may not be reported as
  // disconnections either.
  EXPECT_TRUE(server.events.disconnected.empty());

  // One line for the source, not one per request; the next ones wait.
  std::vector<std::string> warnings;
  for (const auto& line : console.Lines()) {
    if (line.text.find("did not complete the handshake") != std::string::npos) warnings.push_back(line.text);
  }
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Dropped 3 connection request(s) from 127.0.0.1"), std::string::npos) << warnings[0];

  a.events.connected[0].Disconnect();
  // Frees one of the three slots now held by real clients, so that the next forged request has a
  // place to take.
  PumpUntil({&a, &server}, [&] { return server.events.disconnected.size() == 1; });
  forgers[0]->SendTo(server.host->LocalPort(), request);
  // Longer than the 500 ms deadline, so the forged request has taken the slot and lost it again
  // before the last client asks.
  PumpFor({&server}, 800ms);
  UdpNode d = MakeClient();
  Connect(d, server);
  int moreWarnings = 0;
  // Counts over the whole capture. The result of 1 is the first warning, so the later drop has
  // added no line of its own.
  for (const auto& line : console.Lines()) moreWarnings += line.text.find("handshake") != std::string::npos ? 1 : 0;
  EXPECT_EQ(moreWarnings, 1);
}

// The deadline must not cut a real handshake on a slow link: a relay holds
// every datagram back 250 ms each way.
TEST(ReliableUdpTest, ASlowHandshakeWithinTheDeadlineCompletes) {
  ReliableUdpSettings s = Fast();
  // Measured from the request's arrival, the answer needs 250 ms to travel back and the client's
  // reply another 250 ms. That is about 500 ms of the 1000 allowed.
  s.handshakeTimeoutMs = 1000;
  s.disconnectTimeoutMs = 5000;
  UdpNode server = MakeServer(2, s);
  ReliableUdpSettings slow = Fast();
  slow.disconnectTimeoutMs = 5000;
  slow.maxConnectAttempts = 10;
  // Gives the connect 10 * 500 ms = 5 s. The 200 ms from Fast() would run out before the first
  // answer could cross the relay.
  slow.reconnectDelayMs = 500;
  UdpNode client = MakeClient(slow);

  // Two sockets, one facing each end. The client connects to the port of `toClient`, and the
  // server sees `toServer` as its peer.
  RawSocket toClient, toServer;
  struct Held {
    std::chrono::steady_clock::time_point due;
    bool toServer;
    std::vector<std::uint8_t> bytes;
  };
  // Every datagram gets the same delay and is appended in the order it was read, so due times
  // never decrease and looking at the front is enough.
  std::deque<Held> held;
  // Learned from the client's datagrams as they are read. The client speaks first, so the port is
  // known before anything has to be sent back to it.
  std::uint16_t clientPort = 0;
  const auto relay = [&] {
    const auto now = std::chrono::steady_clock::now();
    while (auto d = toClient.Receive(&clientPort)) held.push_back({now + 250ms, true, *d});
    while (auto d = toServer.Receive()) held.push_back({now + 250ms, false, *d});
    while (!held.empty() && held.front().due <= now) {
      if (held.front().toServer) {
        toServer.SendTo(server.host->LocalPort(), held.front().bytes);
      } else {
        toClient.SendTo(clientPort, held.front().bytes);
      }
      held.pop_front();
    }
  };
  std::string error;
  ASSERT_NE(client.host->Connect("127.0.0.1", toClient.port, &error), 0) << error;
  ASSERT_TRUE(PumpUntil({&client, &server}, [&] {
    // The relay moves only from inside the condition, once per round, so the link is dead whenever
    // the test is not pumping.
    relay();
    return !client.events.connected.empty() && !server.events.connected.empty();
  }, 4000ms));
  // It stays up past the deadline.
  PumpUntil({&client, &server}, [&] {
    relay();
    return false;
  }, 1500ms);
  EXPECT_EQ(server.host->ConnectionCount(), 1u);
  EXPECT_TRUE(server.events.disconnected.empty());
  EXPECT_TRUE(client.events.disconnected.empty());
  EXPECT_TRUE(client.events.failed.empty());
}

}  // namespace
}  // namespace cv
