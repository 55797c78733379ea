/*
 * Tests the two roles over real UDP connections within one process. The server tests start
 * SyncServer through SyncManager and talk to it with RawPeers, which send hand-built packets and
 * keep what they receive; the client tests turn this round and run SyncClient against a
 * BareServer. Nothing moves by itself: a Pump call steps the runtime and polls the other ends
 * until a condition holds. SyncManager's state is static and outlives a test, so both fixtures
 * reset it before and after. PassFilter is also tested directly, from a table.
 */
#include "match/objectsync/sync_roles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "match/objectsync/sync_object.h"
#include "match/objectsync/sync_rpc.h"
#include "match/objectsync/testing/sync_testing.h"
#include "platform/core/console.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

using namespace synctest;
constexpr const char* kKey = "relay-key";

// The payload is a single integer, which ValueIn reads back on the receiving side. The uid is free
// to choose, so a test can also claim another peer's object.
SyncPacket_Spawn ClientSpawn(const Uid& uid, std::int32_t value) {
  SyncPacket_Spawn spawn;
  spawn.templateName = BothTemplate;
  spawn.uid = uid;
  SchemeWriter w;
  w.Write(value);
  spawn.data = w.ToBinary();
  return spawn;
}

// Marked reliable, so the server relays it reliably too and a test can wait for it. The filter
// travels to the server, which applies it.
SyncPacket_Sync ClientState(const Uid& uid, std::int32_t value, std::optional<SyncFilter> filter) {
  SyncPacket_Sync sync;
  sync.uid = uid;
  sync.reliable = true;
  sync.filter = std::move(filter);
  SchemeWriter w;
  w.Write(value);
  sync.data = w.ToBinary();
  return sync;
}

std::int32_t ValueIn(const std::vector<std::uint8_t>& data) {
  SchemeReader r(data);
  return r.ReadInt();
}

// The server role in this process, bare peers as its clients.
class SyncServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A step of 0.02 s makes 50 ticks a second and 20 ms per tick; the report intervals of 3, 10
    // and 25 ticks checked below follow from it.
    Time::SetFixedDeltaTime(0.02f);
    ResetSyncState();
    RegisterTemplates();
    // Port 0 lets the system pick a free port, which Join then reads from the server.
    ASSERT_TRUE(SyncManager::StartServer(0, kKey));
    // Role gives the common interface; the tests need FindPeer and Port of the server class.
    server = dynamic_cast<SyncServer*>(SyncManager::Role());
    ASSERT_NE(server, nullptr);
  }
  void TearDown() override { ResetSyncState(); }

  // Returns once the handshake is in. The caller owns the peer while `peers` holds a plain pointer
  // to it, so a test that destroys a peer must take it out of `peers` before the next Pump.
  std::unique_ptr<RawPeer> Join(std::uint64_t expectedId) {
    auto peer = std::make_unique<RawPeer>(server->Port(), kKey);
    RawPeer* p = peer.get();
    peers.push_back(p);
    EXPECT_TRUE(Pump([&] { return !p->Of<SyncPacket_Handshake>().empty(); }));
    // Guarded so that a handshake that never came fails the test without indexing an empty list.
    if (!p->Of<SyncPacket_Handshake>().empty()) {
      EXPECT_EQ(p->Of<SyncPacket_Handshake>()[0]->peerId, expectedId);
    }
    return peer;
  }
  // One round is a step of the runtime followed by a poll of the peers. A peer left out of the
  // lists doesn't notice anything, not even its own loss.
  bool Pump(const std::function<bool()>& done) {
    return PumpUntil([&] {
      runtime.Step(0.02);
      for (RawPeer* p : peers) p->Process();
      for (RawPeer* p : extra) p->Process();
    }, done);
  }
  // Pumps until `marker` has reached the peer: what was sent before it and
  // not received by then was not sent to it.
  void Flush(std::unique_ptr<RawPeer>& from, RawPeer& to) {
    // The marker is a debug call, which the server relays to the other peers. It isn't looped
    // back, so `from` and `to` must be different peers.
    SyncPacket_RPC rpc;
    rpc.peerId = 0;
    rpc.reliable = true;
    rpc.index = static_cast<std::uint8_t>(SyncManager::IndexOfRPC(typeid(RPC_SyncManager_Debug)));
    SchemeWriter w;
    w.Write(std::string("flush"));
    rpc.data = w.ToBinary();
    // Counted first, because an earlier Flush or call may have left packets of this type.
    const std::size_t before = to.Of<SyncPacket_RPC>().size();
    from->Send(rpc);
    ASSERT_TRUE(Pump([&] { return to.Of<SyncPacket_RPC>().size() > before; }));
  }

  Runtime runtime;
  SyncServer* server = nullptr;
  std::vector<RawPeer*> peers;
  std::vector<RawPeer*> extra;
};

TEST_F(SyncServerTest, PeersAreNumberedFromOneAndAgainAfterDisconnect) {
  EXPECT_TRUE(SyncManager::IsServer());
  auto a = Join(1);
  auto b = Join(2);
  SyncManager::Disconnect();
  // Disconnect lets the peers go but keeps the server role, so new peers can join on the same
  // port.
  EXPECT_TRUE(SyncManager::IsServer());
  ASSERT_TRUE(Pump([&] { return a->Lost() && b->Lost(); }));
  // Only the new peer needs polling from here on.
  peers.clear();
  auto c = Join(1);
  // Number 1 now belongs to the new connection.
  EXPECT_EQ(server->FindPeer(1)->PeerId, 1u);
}

// The peers Disconnect lets go report their loss later; by then their
// number may be a new peer's, whose objects must stay.
TEST_F(SyncServerTest, ALateLossAfterDisconnectSparesTheNewPeerWithTheSameNumber) {
  auto old = Join(1);
  SyncManager::Disconnect();
  peers.clear();  // the old peer stays silent: its loss is not yet known
  auto fresh = Join(1);
  // The object carries owner id 1, the number the old peer had as well, so a cleanup by number
  // alone would destroy it.
  auto spawn = ClientSpawn(Uid(1, 0), 5);
  fresh->Send(spawn);
  ASSERT_TRUE(Pump([&] { return SyncObjectManager::GetSyncObject(Uid(1, 0)) != nullptr; }));
  Ref<SyncObject> kept(SyncObjectManager::GetSyncObject(Uid(1, 0)));
  // Polled again, the old peer finds out about its loss and the server gets to hear of it.
  peers.push_back(old.get());
  ASSERT_TRUE(Pump([&] { return old->Lost(); }));
  // A few more steps let the server handle the late report before the checks.
  for (int i = 0; i < 5; ++i) runtime.Step(0.02);
  // The Ref would have turned false if the object had been destroyed.
  EXPECT_TRUE(kept);
  EXPECT_NE(server->FindPeer(1), nullptr);
}

TEST_F(SyncServerTest, SpawnsStatesAndDestroysAreRelayedAndALostPeersObjectsGo) {
  std::vector<std::uint64_t> entered, left;
  SyncManager::ServerOnClientEnter = [&](std::uint64_t id) { entered.push_back(id); };
  SyncManager::ServerOnClientLeave = [&](std::uint64_t id) { left.push_back(id); };
  auto a = Join(1);
  auto b = Join(2);
  EXPECT_EQ(entered, (std::vector<std::uint64_t>{1, 2}));

  auto spawn = ClientSpawn(Uid(1, 0), 11);
  a->Send(spawn);
  // The uid names peer 2 as owner, so the server's owner check drops it.
  auto forged = ClientSpawn(Uid(2, 0), 12);  // not a's to create
  a->Send(forged);
  ASSERT_TRUE(Pump([&] { return !b->Of<SyncPacket_Spawn>().empty(); }));
  EXPECT_EQ(b->Of<SyncPacket_Spawn>()[0]->uid, Uid(1, 0));
  EXPECT_EQ(ValueIn(b->Of<SyncPacket_Spawn>()[0]->data), 11);
  SyncObject* onServer = SyncObjectManager::GetSyncObject(Uid(1, 0));
  ASSERT_NE(onServer, nullptr);
  // OnAfterReceiveSync ran exactly once on the server's copy.
  EXPECT_EQ(MarkerOf(onServer)->receivedDelays.size(), 1u);
  EXPECT_EQ(SyncObjectManager::GetSyncObject(Uid(2, 0)), nullptr);

  // A late joiner gets what exists.
  auto c = Join(3);
  // The relay was sent before this peer joined, so its spawn can only come from the replay in
  // OnConnected.
  ASSERT_TRUE(Pump([&] { return !c->Of<SyncPacket_Spawn>().empty(); }));

  auto state = ClientState(Uid(1, 0), 21, std::nullopt);
  a->Send(state);
  ASSERT_TRUE(Pump([&] { return !b->Of<SyncPacket_Sync>().empty() && !c->Of<SyncPacket_Sync>().empty(); }));
  EXPECT_EQ(ValueIn(b->Of<SyncPacket_Sync>()[0]->data), 21);
  EXPECT_FALSE(b->Of<SyncPacket_Sync>()[0]->filter);  // the filter stays on the server
  EXPECT_TRUE(a->Of<SyncPacket_Sync>().empty());       // the sender is skipped

  // Server-only: applied here, not sent on.
  auto quiet = ClientState(Uid(1, 0), 22, SyncFilter::ServerOnly());
  a->Send(quiet);
  // The marker is sent after the state, so once it reaches b the state would have been there too.
  Flush(a, *b);
  EXPECT_EQ(MarkerOf(onServer)->value, 22);
  // Still only the first state.
  EXPECT_EQ(b->Of<SyncPacket_Sync>().size(), 1u);

  Ref<SyncObject> serverRef(onServer);
  a.reset();  // the process dies: its connection times out or closes
  // The first entry is a's pointer, which dangles after the reset and must go before the next
  // Pump.
  peers.erase(peers.begin());
  ASSERT_TRUE(Pump([&] { return !b->Of<SyncPacket_DestroyPeer>().empty(); }));
  EXPECT_EQ(b->Of<SyncPacket_DestroyPeer>()[0]->peerId, 1u);
  // The others are told with one DestroyPeer, and the server drops the lost peer's objects itself.
  ASSERT_TRUE(Pump([&] { return !serverRef; }));
  EXPECT_EQ(left, std::vector<std::uint64_t>{1});
}

TEST_F(SyncServerTest, CallsRunOnTheServerAndReachTheOthersOrLoopBack) {
  std::vector<std::string> debug;
  SyncManager::OnDebug = [&](const std::string& text) { debug.push_back(text); };
  auto a = Join(1);
  auto b = Join(2);
  // The plain call goes first, then the loopback one. Peer b should get both and a only the
  // second.
  for (bool loopback : {false, true}) {
    SyncPacket_RPC rpc;
    rpc.peerId = 77;  // forged: the server puts the sender's id
    rpc.reliable = true;
    rpc.loopback = loopback;
    rpc.index = static_cast<std::uint8_t>(SyncManager::IndexOfRPC(typeid(RPC_SyncManager_Debug)));
    SchemeWriter w;
    w.Write(std::string(loopback ? "back" : "hello"));
    rpc.data = w.ToBinary();
    a->Send(rpc);
  }
  // Waiting for a's packet as well matters, since the loopback copy travels on another connection
  // than b's.
  ASSERT_TRUE(Pump([&] { return b->Of<SyncPacket_RPC>().size() == 2 && !a->Of<SyncPacket_RPC>().empty(); }));
  // The server ran both calls, in the order they were sent.
  EXPECT_EQ(debug, (std::vector<std::string>{"hello", "back"}));
  EXPECT_EQ(b->Of<SyncPacket_RPC>()[0]->peerId, 1u);
  ASSERT_EQ(a->Of<SyncPacket_RPC>().size(), 1u);  // only the loopback one
  SchemeReader r(a->Of<SyncPacket_RPC>()[0]->data);
  EXPECT_EQ(r.ReadString(), "back");
}

TEST_F(SyncServerTest, TheServerStampsItsTickCountEveryThirdTick) {
  EXPECT_EQ(SyncManager::TicksPerSecond(), 50);
  EXPECT_EQ(SyncManager::MillisPerTick(), 20);
  auto a = Join(1);
  // Four reports give three gaps to compare. The interval is 50 / 15 = 3 in integer division.
  ASSERT_TRUE(Pump([&] { return a->Of<SyncPacket_Timestamp>().size() >= 4; }));
  const auto stamps = a->Of<SyncPacket_Timestamp>();
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    // A report goes out only when the server's count is a multiple of 3.
    EXPECT_EQ(stamps[i]->remoteTimestamp % 3, 0);
    if (i > 0) {
      EXPECT_EQ(stamps[i]->remoteTimestamp - stamps[i - 1]->remoteTimestamp, 3);
    }
  }
}

TEST_F(SyncServerTest, ContextReportsDecideWhatAFilterReaches) {
  auto a = Join(1);
  // This is the server's own connection object, so the checks below see a context report as soon
  // as it is handled.
  Connection* conn = server->FindPeer(1);
  ASSERT_NE(conn, nullptr);
  const SyncFilter everyone(SyncFilter::AllBits, std::nullopt, std::nullopt);
  // A new peer starts with all bits set, so it passes bitmask filters before its first report.
  EXPECT_EQ(conn->Bitmask, SyncFilter::AllBits);
  EXPECT_TRUE(SyncServer::PassFilter(*conn, everyone));
  // What a client that never set its context reports.
  SyncPacket_SetContext context;
  context.bitmask = 0;
  a->Send(context, false);
  ASSERT_TRUE(Pump([&] { return conn->Bitmask == 0u; }));
  // 0 & AllBits is 0, so even the widest bitmask no longer reaches the peer.
  EXPECT_FALSE(SyncServer::PassFilter(*conn, everyone));
  EXPECT_TRUE(SyncServer::PassFilter(*conn, std::nullopt));
  // Being listed by id is decided before the bitmask, so it works with 0 on both sides.
  EXPECT_TRUE(SyncServer::PassFilter(*conn, SyncFilter(0, std::vector<std::uint64_t>{1}, std::nullopt)));
}

TEST(SyncFilterPassTest, PointsRadiiAndPeerLists) {
  const Vector3 p(0, 0, 0);
  // An empty position stands for a peer that has not reported one.
  struct Case {
    const char* name;
    std::optional<Vector3> position;
    SyncFilter filter;
    bool passes;
  };
  // The id given to the connection below, used as both the include and the exclude list.
  const std::vector<std::uint64_t> me{5};
  // The distances sit on and around 10 because the two signs treat the edge differently: exactly
  // 10 passes a radius of 10 and fails one of -10.
  const Case cases[] = {
      {"outside -10: no position", std::nullopt, SyncFilter(p, -10, std::nullopt, std::nullopt), false},
      {"outside -10: at 5", Vector3(5, 0, 0), SyncFilter(p, -10, std::nullopt, std::nullopt), false},
      {"outside -10: at 10", Vector3(10, 0, 0), SyncFilter(p, -10, std::nullopt, std::nullopt), false},
      {"outside -10: at 10.5", Vector3(0, 10.5f, 0), SyncFilter(p, -10, std::nullopt, std::nullopt), true},
      {"within 10: no position", std::nullopt, SyncFilter(p, 10, std::nullopt, std::nullopt), true},
      {"within 10: at 10", Vector3(0, 0, 10), SyncFilter(p, 10, std::nullopt, std::nullopt), true},
      {"within 10: at 11", Vector3(0, 0, 11), SyncFilter(p, 10, std::nullopt, std::nullopt), false},
      {"bitmask miss", Vector3(), SyncFilter(2, std::nullopt, std::nullopt), false},
      {"bitmask hit", Vector3(), SyncFilter(1, std::nullopt, std::nullopt), true},
      {"included past the bitmask", Vector3(), SyncFilter(2, me, std::nullopt), true},
      {"excluded before included", Vector3(), SyncFilter(1, me, me), false},
  };
  for (const Case& c : cases) {
    // PassFilter reads only the attributes, so a connection without a live socket will do.
    Connection conn{UdpConnection()};
    conn.PeerId = 5;
    // Bit 1 matches a filter bitmask of 1 and misses one of 2.
    conn.Bitmask = 1;
    conn.Position = c.position;
    EXPECT_EQ(SyncServer::PassFilter(conn, c.filter), c.passes) << c.name;
  }
}

TEST_F(SyncServerTest, BadDatagramsAreLoggedOnceASecondAndTooManyDisconnect) {
  auto a = Join(1);
  auto b = Join(2);
  ScopedConsoleCapture log;
  // Bytes that are refused on receipt and so counted as a bad datagram.
  const std::vector<std::uint8_t> junk{9, 1, 2, 3};
  // Five in quick succession fall into one window, so one line is expected for all of them.
  for (int i = 0; i < 5; ++i) a->SendBytes(junk);
  // Getting the marker through also shows that the peer is still served after a few bad datagrams.
  Flush(a, *b);
  int lines = 0;
  for (const auto& line : log.Lines()) lines += line.text.find("bad datagram") != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_TRUE(log.Contains("from peer 1"));
  EXPECT_FALSE(a->Lost());

  // One more than the limit is enough by itself, whether or not the window of the first five is
  // still open.
  for (int i = 0; i < SyncManager::Settings.badDatagramsPerSecond + 1; ++i) a->SendBytes(junk);
  ASSERT_TRUE(Pump([&] { return a->Lost(); }));
  EXPECT_TRUE(log.Contains("[SyncServer] Disconnecting peer 1: too many bad datagrams"));
  // The count is kept per connection, so the other peer is not affected.
  EXPECT_FALSE(b->Lost());
}

TEST_F(SyncServerTest, TheDefaultCreationHookCapsEachPeersLiveObjects) {
  // Lowered so that five spawns are enough: the first three are accepted and the last two refused.
  SyncManager::Settings.maxObjectsPerPeer = 3;
  auto a = Join(1);
  auto b = Join(2);
  ScopedConsoleCapture log;
  for (std::uint64_t i = 0; i < 5; ++i) {
    auto spawn = ClientSpawn(Uid(1, i), 0);
    a->Send(spawn);
  }
  // The cap is per peer, so b's first object must still be accepted.
  auto other = ClientSpawn(Uid(2, 0), 0);
  b->Send(other);
  Flush(a, *b);
  // Packets of a and b have no order between them, so a's marker says nothing about b's spawn.
  ASSERT_TRUE(Pump([&] { return SyncObjectManager::GetSyncObject(Uid(2, 0)) != nullptr; }));
  EXPECT_EQ(SyncObjectManager::CountOwnedBy(1), 3u);
  int lines = 0;
  for (const auto& line : log.Lines()) lines += line.text.find("Peer 1 has 3 live objects") != std::string::npos;
  // Two spawns were refused, yet the message appears once.
  EXPECT_EQ(lines, 1);

  // The hook stays replaceable.
  SyncManager::ServerShouldAcceptObjectCreation = [](const std::string&, const Uid&, std::uint64_t) { return true; };
  // Peer 1 still has three live objects, so only the replaced hook can let this one in.
  auto more = ClientSpawn(Uid(1, 9), 0);
  a->Send(more);
  ASSERT_TRUE(Pump([&] { return SyncObjectManager::GetSyncObject(Uid(1, 9)) != nullptr; }));
}

// ---- the client role against a bare server ----

struct BareServer : IReliableUdpListener {
  // Listens on the loopback address. No port is set, so the tests ask the host for the one it got.
  explicit BareServer(std::string key) {
    ReliableUdpSettings s;
    s.acceptConnections = true;
    s.bindAddress = "127.0.0.1";
    s.connectionLimit = 4;
    s.connectionKey = std::move(key);
    std::string error;
    host = ReliableUdpHost::Create(s, &error);
  }
  void OnConnected(const UdpConnection& c) override {
    // Kept so that a test can drop a connection later or count how often the client came.
    connections.push_back(c);
    if (onConnected) onConnected(c);
  }
  void OnDisconnected(const UdpConnection&) override { ++lost; }
  void OnConnectFailed(std::int32_t) override {}
  void OnReceived(const UdpConnection& c, std::span<const std::uint8_t> data) override {
    // The decoded packet is stored first; the hook then gets the raw bytes, which lets a test send
    // them back unchanged.
    if (auto p = SyncPackets::Read(data)) received.push_back(std::move(p));
    if (onReceived) onReceived(c, data);
  }
  // The pointers belong to `received` and stay valid as long as the server keeps its packets.
  template <typename T>
  std::vector<T*> Of() const {
    std::vector<T*> out;
    for (const auto& p : received)
      if (auto* t = dynamic_cast<T*>(p.get())) out.push_back(t);
    return out;
  }
  // Reliable and ordered, so a spawn sent right after a handshake arrives after it. The stamp is
  // whatever the caller left in the packet.
  void Send(const UdpConnection& c, SyncPacket& p) { c.Send(SyncPackets::Write(p), DeliveryMode::ReliableOrdered); }

  std::unique_ptr<ReliableUdpHost> host;
  std::vector<UdpConnection> connections;
  std::vector<std::unique_ptr<SyncPacket>> received;
  std::function<void(const UdpConnection&)> onConnected;
  std::function<void(const UdpConnection&, std::span<const std::uint8_t>)> onReceived;
  int lost = 0;
};

class SyncClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::SetFixedDeltaTime(0.02f);
    ResetSyncState();
    RegisterTemplates();
  }
  void TearDown() override { ResetSyncState(); }
  // The client ticks within the runtime step; polling the host then takes its packets and runs the
  // hooks.
  bool Pump(const std::function<bool()>& done) {
    return PumpUntil([&] {
      runtime.Step(0.02);
      bare.host->Poll(bare);
    }, done);
  }
  SyncClient* Client() { return dynamic_cast<SyncClient*>(SyncManager::Role()); }

  Runtime runtime;
  BareServer bare{kKey};
};

TEST_F(SyncClientTest, TheClientReportsItsCountEveryTenthTickAndItsContextEveryTwentyFifth) {
  bare.onConnected = [&](const UdpConnection& c) {
    SyncPacket_Handshake handshake;
    handshake.peerId = 6;
    // A count far from the client's own, so that the stamps show which of the two they were taken
    // from.
    handshake.remoteTimestamp = 1000;
    bare.Send(c, handshake);
  };
  ASSERT_TRUE(SyncManager::StartClient("127.0.0.1", bare.host->LocalPort(), kKey));
  // Contexts fall on counts 25, 50 and 75. By the third the reports at 10, 20 and so on up to 70
  // have gone out, which covers the six asked for below.
  ASSERT_TRUE(Pump([&] { return bare.Of<SyncPacket_SetContext>().size() >= 3; }));
  EXPECT_TRUE(SyncManager::IsClient());
  EXPECT_EQ(SyncManager::LocalPeerId, 6u);
  const auto stamps = bare.Of<SyncPacket_Timestamp>();
  ASSERT_GE(stamps.size(), 6u);
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    // These carry the client's own count, which rises only while it is connected.
    EXPECT_EQ(stamps[i]->remoteTimestamp % 10, 0);
    if (i > 0) {
      EXPECT_EQ(stamps[i]->remoteTimestamp - stamps[i - 1]->remoteTimestamp, 10);
    }
  }
  const auto contexts = bare.Of<SyncPacket_SetContext>();
  // The bare server sends no reports of its own, so the estimate rises by one a tick and two
  // contexts are 25 apart.
  for (std::size_t i = 1; i < contexts.size(); ++i) EXPECT_EQ(contexts[i]->timestamp - contexts[i - 1]->timestamp, 25);
  // Stamped with the estimate of the server's count, from the handshake's 1000.
  EXPECT_GT(contexts[0]->timestamp, 1000);
  for (auto* c : contexts) EXPECT_EQ(c->bitmask, 0u);  // never set
}

TEST_F(SyncClientTest, ALoopbackCallRunsWhenTheRelayComesBack) {
  std::vector<std::string> debug;
  SyncManager::OnDebug = [&](const std::string& text) { debug.push_back(text); };
  bare.onConnected = [&](const UdpConnection& c) {
    SyncPacket_Handshake handshake;
    handshake.peerId = 3;
    bare.Send(c, handshake);
  };
  bare.onReceived = [&](const UdpConnection& c, std::span<const std::uint8_t> data) {
    auto p = SyncPackets::Read(data);
    if (dynamic_cast<SyncPacket_RPC*>(p.get())) c.Send(data, DeliveryMode::ReliableOrdered);  // the relay
  };
  ASSERT_TRUE(SyncManager::StartClient("127.0.0.1", bare.host->LocalPort(), kKey));
  // The call needs the handshake to have been handled, so that the client role is in place.
  ASSERT_TRUE(Pump([&] { return SyncManager::IsClient(); }));
  RPC_SyncManager_Debug("echo").Execute(SyncRPC::LoopbackExecute);
  // Execute alone must not run the call here; it waits for the copy from the server.
  EXPECT_TRUE(debug.empty());
  ASSERT_TRUE(Pump([&] { return !debug.empty(); }));
  EXPECT_EQ(debug, std::vector<std::string>{"echo"});
}

TEST_F(SyncClientTest, OneRequestAtATimeAndAtMostOneASecond) {
  // The server takes each connection and drops it at once.
  std::vector<std::int32_t> ticksAtConnect;
  bare.onConnected = [&](const UdpConnection& c) {
    // The frame count serves as the clock, in runtime steps.
    ticksAtConnect.push_back(Time::frameCount());
    // Dropping the client at once makes it want to reconnect on every tick, so only its own wait
    // spaces the requests.
    c.Disconnect();
  };
  ScopedConsoleCapture log;
  ASSERT_TRUE(SyncManager::StartClient("127.0.0.1", bare.host->LocalPort(), kKey));
  ASSERT_TRUE(Pump([&] { return ticksAtConnect.size() >= 3; }));
  for (std::size_t i = 1; i < ticksAtConnect.size(); ++i)
    EXPECT_GE(ticksAtConnect[i] - ticksAtConnect[i - 1], SyncManager::TicksPerSecond());
  EXPECT_FALSE(log.Contains("no free connection slot"));
  // No handshake was ever sent, so the client never counted as connected.
  EXPECT_FALSE(SyncManager::IsConnected);
}

TEST_F(SyncClientTest, LosingTheServerResetsTheObjects) {
  bare.onConnected = [&](const UdpConnection& c) {
    SyncPacket_Handshake handshake;
    handshake.peerId = 2;
    bare.Send(c, handshake);
    // Owned by peer 5, not by this client, so it stands for an object that exists only through the
    // server.
    SyncPacket_Spawn spawn = ClientSpawn(Uid(5, 0), 3);
    bare.Send(c, spawn);
  };
  bool left = false;
  SyncManager::ClientOnLeave = [&] { left = true; };
  // Created before there is a connection; it gets its uid once the handshake has brought the peer
  // id.
  SyncObject* mine = CreateObject(SpawnType::Both, "Mine");
  ASSERT_TRUE(SyncManager::StartClient("127.0.0.1", bare.host->LocalPort(), kKey));
  ASSERT_TRUE(Pump([&] { return SyncObjectManager::GetSyncObject(Uid(5, 0)) != nullptr && mine->IsOnline(); }));
  Ref<SyncObject> theirs(SyncObjectManager::GetSyncObject(Uid(5, 0)));
  // The owner is the handshake's id 2, and 0 is the first number given out.
  EXPECT_EQ(*mine->GetUid(), Uid(2, 0));
  ASSERT_EQ(bare.Of<SyncPacket_Spawn>().size(), 1u);
  bare.connections[0].Disconnect();
  // Losing the connection destroys the foreign object and runs the leave hook; the client's own
  // object stays.
  ASSERT_TRUE(Pump([&] { return !theirs && left; }));
  // It connects again, and its own object spawns anew, numbered from 0.
  ASSERT_TRUE(Pump([&] { return bare.Of<SyncPacket_Spawn>().size() == 2; }));
  EXPECT_EQ(bare.connections.size(), 2u);
  EXPECT_EQ(bare.Of<SyncPacket_Spawn>()[1]->uid, Uid(2, 0));
}

}  // namespace
}  // namespace cv
