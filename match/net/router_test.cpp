/*
 * Pins down the datagram format and the router's dispatch rules, then the peers, the pool and the
 * small models that the router works with. Outgoing tests read the bytes the fake transport
 * recorded; incoming ones deliver bytes, often built by hand so that they can be broken at a
 * chosen place, and look at which handlers ran and what was logged. The log is part of the
 * contract: a datagram that breaks leaves exactly one error line, while an unknown route or a
 * count of zero or less leaves none. NetTime::tick is global, so tests that depend on it set it
 * first.
 */
#include "match/net/router.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <unordered_set>

#include "shell/log/logger.h"
#include "match/net/models.h"
#include "match/net/pool.h"
#include "match/testing/fake_transport.h"
#include "platform/core/console.h"
#include "platform/text/format.h"

namespace cv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAre;
using testing::FakeConnection;
using testing::FakeTransport;

// The expected bytes for both the router's and the peer's snapshot, which must agree: 5 for the
// route, 4 for the count, 4 for the tick, 1 for the payload length and 8 for the timestamp, 22 in
// all.
const Bytes kPingDatagram{0x04, 0x70, 0x69, 0x6e, 0x67, 0x01, 0x00, 0x00, 0x00, 0x78, 0x00,
                          0x00, 0x00, 0x08, 0xe8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// 0x10 is the route's length, 16. After the route come count 1, tick 0xfa = 250 and a payload
// length of 0, which is all that a message without payload leaves on the wire.
Bytes UseFlareDatagram() {
  Bytes b{0x10};
  for (char c : std::string("input#3/useFlare")) b.push_back(static_cast<std::uint8_t>(c));
  for (std::uint8_t x : {0x01, 0x00, 0x00, 0x00, 0xfa, 0x00, 0x00, 0x00, 0x00}) b.push_back(x);
  return b;
}

// Builds datagrams by hand, including broken ones.
struct DatagramBuilder {
  SchemeWriter w;
  // The count is written as given and never checked against the messages added later, so a test
  // can announce more messages than it supplies.
  DatagramBuilder(std::string_view route, std::int32_t count) {
    w.Write(route);
    w.Write(count);
  }
  DatagramBuilder& Message(std::int32_t tick, const Bytes& payload) {
    w.Write(tick);
    // Writes the length before the bytes, unlike Raw, which adds the bytes alone. Raw can
    // therefore end a datagram in the middle of a field.
    w.Write(payload);
    return *this;
  }
  DatagramBuilder& Raw(const Bytes& bytes) {
    w.WriteFixedSize(bytes);
    return *this;
  }
  Bytes Build() const { return w.ToBinary(); }
};

Bytes LongPayload(std::int64_t v) { return Rpc::Serialize(Models::Long(v)); }

// Installs a logger that writes to the captured console, so tests can read the router's drop
// reports as text. TearDown removes it while the capture still exists. The router is declared
// after the transport, so it is destroyed first and drops its subscriptions while the transport is
// alive.
class RouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetTime::Reset();
    Logger::Install(std::make_shared<ConsoleLogger>());
    router.OnEnable();
  }
  void TearDown() override { Logger::Install(nullptr); }

  void Deliver(const Bytes& bytes) { transport.Deliver(connection, bytes); }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto& l : console.Lines())
      if (l.channel == ConsoleChannel::Error) out.push_back(l.text);
    return out;
  }

  ScopedConsoleCapture console;
  FakeTransport transport;
  std::shared_ptr<FakeConnection> connection = std::make_shared<FakeConnection>(7);
  Router router{&transport};
};

TEST_F(RouterTest, PingDatagramIsTheWorkedExampleBothWays) {
  NetTime::tick = 120;
  router.SendSnapshot("ping", PingArgs{1000});
  ASSERT_EQ(transport.sent.size(), 1u);
  EXPECT_EQ(transport.sent[0].bytes, kPingDatagram);
  EXPECT_EQ(transport.sent[0].mode, DeliveryMode::Unreliable);

  // Moved away from 120 so that the tick the handler gets can only have come from the datagram.
  NetTime::tick = 0;
  std::vector<std::pair<std::int32_t, std::int64_t>> got;
  router.RegisterRoute<PingArgs>("ping", [&](const Peer& peer, std::int32_t tick, PingArgs args) {
    EXPECT_TRUE(peer == connection->Connection());
    EXPECT_EQ(peer.Id(), 7);
    got.emplace_back(tick, args.timestamp);
  });
  Deliver(kPingDatagram);
  EXPECT_THAT(got, ElementsAre(std::make_pair(120, 1000)));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(RouterTest, MessageWithoutPayloadIsASingleZeroLength) {
  NetTime::tick = 250;
  const std::string route = Format("input#{0}/useFlare", 3);
  router.SendEvent(route);
  ASSERT_EQ(transport.sent.size(), 1u);
  EXPECT_EQ(transport.sent[0].bytes, UseFlareDatagram());
  EXPECT_EQ(transport.sent[0].mode, DeliveryMode::ReliableUnordered);

  std::vector<std::int32_t> ticks;
  router.RegisterRoute(route, [&](const Peer&, std::int32_t tick) { ticks.push_back(tick); });
  Deliver(UseFlareDatagram());
  // The payload of a payload-less route is ignored whatever it holds.
  Deliver(DatagramBuilder(route, 1).Message(251, Bytes{1, 2, 3}).Build());
  EXPECT_THAT(ticks, ElementsAre(250, 251));
}

// An Rpc takes its tick when it is constructed, so the queue holds 100, 102, 104 and 106. Setting
// the tick to 999 before sending shows that the batch keeps those stamps instead of using the time
// of sending.
TEST_F(RouterTest, BatchDispatchesEveryMessageInOrderWithItsOwnTick) {
  std::deque<Rpc> queue;
  for (int i = 0; i < 4; ++i) {
    NetTime::tick = 100 + 2 * i;
    queue.emplace_back(Models::Int(i));
  }
  NetTime::tick = 999;
  router.Send("input#0/sync", queue);
  ASSERT_EQ(transport.sent.size(), 1u);
  EXPECT_EQ(transport.sent[0].mode, DeliveryMode::Unreliable);
  EXPECT_EQ(queue.size(), 4u);

  std::vector<std::pair<std::int32_t, std::int32_t>> got;
  router.RegisterRoute<Models::Int>("input#0/sync",
                                    [&](const Peer&, std::int32_t tick, Models::Int v) { got.emplace_back(tick, v); });
  Deliver(transport.sent[0].bytes);
  EXPECT_THAT(got, ElementsAre(std::make_pair(100, 0), std::make_pair(102, 1), std::make_pair(104, 2),
                               std::make_pair(106, 3)));

  // An empty queue sends no datagram at all, not one with a count of zero, so the number sent
  // stays at 1.
  router.Send("input#0/sync", std::deque<Rpc>{});
  EXPECT_EQ(transport.sent.size(), 1u);
}

TEST_F(RouterTest, RoutesAreExactAndOneHandlerEach) {
  int first = 0, second = 0, upper = 0;
  const Bytes datagram = DatagramBuilder("jet#1/heal", 1).Message(5, Rpc::Serialize(Models::Float(2.5f))).Build();

  // Before any handler: dropped, and nobody registered later sees it.
  Deliver(datagram);
  router.RegisterRoute<Models::Float>("jet#1/heal", [&](const Peer&, std::int32_t, Models::Float) { ++first; });
  EXPECT_EQ(first, 0);

  // Replaces the handler registered just above, so first stays 0. The upper-case route is a
  // separate entry, as names are compared byte for byte.
  router.RegisterRoute<Models::Float>("jet#1/heal", [&](const Peer&, std::int32_t, Models::Float v) {
    EXPECT_EQ(static_cast<float>(v), 2.5f);
    ++second;
  });
  router.RegisterRoute<Models::Float>("JET#1/heal", [&](const Peer&, std::int32_t, Models::Float) { ++upper; });
  Deliver(datagram);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(upper, 0);

  router.UnregisterRoute("jet#1/heal");
  router.UnregisterRoute("jet#1/heal");  // absent: nothing happens
  Deliver(datagram);
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(Errors().empty());  // unhandled routes are dropped silently
}

TEST_F(RouterTest, TypedHandlerGetsAFreshValuePerMessage) {
  // Reading appends, so a reused instance would show two entries.
  struct Appender {
    std::vector<std::int32_t> seen;
    // When reading, Set fills v from the payload and the value is appended, so the size of seen
    // counts how often this one instance was read into.
    void OnSerialize(Scheme& s) {
      std::int32_t v = 0;
      s.Set(v);
      seen.push_back(v);
    }
  };
  std::vector<std::size_t> sizes;
  router.RegisterRoute<Appender>("a", [&](const Peer&, std::int32_t, Appender v) { sizes.push_back(v.seen.size()); });
  Deliver(DatagramBuilder("a", 2).Message(1, Rpc::Serialize(Models::Int(1))).Message(2, Rpc::Serialize(Models::Int(2))).Build());
  EXPECT_THAT(sizes, ElementsAre(1u, 1u));
}

TEST_F(RouterTest, PayloadBoundIs16000Bytes) {
  std::vector<std::size_t> sizes;
  // Registers the raw handler, which sees the payload undecoded, so the bound under test is the
  // router's own and not that of a record.
  router.RegisterRouteFn("big", [&](const Peer&, const Rpc& rpc) { sizes.push_back(rpc.payload.size()); });
  Deliver(DatagramBuilder("big", 3)
              .Message(1, Bytes(16000, 0xAB))
              .Message(2, Bytes(16001, 0xAB))
              .Message(3, Bytes(1, 0))
              .Build());
  // 16000 bytes pass and 16001 are refused at the length. The third message is well formed but is
  // never reached, since a failed read ends the datagram.
  EXPECT_THAT(sizes, ElementsAre(16000u));
  const auto errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], ::testing::HasSubstr(scheme_messages::kCollectionTooLarge));
  EXPECT_THAT(errors[0], ::testing::HasSubstr("\"big\""));
}

// Each case gives the number of messages dispatched before the break and the one error expected.
// Messages are handled as they are read, not after the whole datagram has been checked, so a good
// first message counts even when the second is cut short. The huge count therefore costs nothing:
// the second pass finds no data and ends the loop. A payload of 3 bytes fails inside the typed
// handler, which needs 8 for a Long, before the callback can count it.
TEST_F(RouterTest, UndecodableDatagramsStopWhereTheyBreak) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::size_t dispatched;
    const char* error;  // nullptr: nothing logged
  };
  const Bytes one = LongPayload(1);
  const Case cases[] = {
      {"inside the route", Bytes{0x05, 's', 't', 'a'}, 0, scheme_messages::kEndOfData},
      {"route length past 5 bytes", Bytes{0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 0, scheme_messages::kBadStringLength},
      {"inside the count", Bytes{0x05, 's', 't', 'a', 'r', 't', 0x01, 0x00}, 0, scheme_messages::kEndOfData},
      {"inside a tick", DatagramBuilder("start", 2).Message(1, one).Raw({0x02, 0x00}).Build(), 1,
       scheme_messages::kEndOfData},
      {"inside a length", DatagramBuilder("start", 2).Message(1, one).Raw({0x02, 0, 0, 0, 0x80}).Build(), 1,
       scheme_messages::kEndOfData},
      {"length past 10 bytes",
       DatagramBuilder("start", 2).Message(1, one).Raw({0x02, 0, 0, 0}).Raw(Bytes(10, 0xFF)).Build(), 1,
       scheme_messages::kIntegerTooLarge},
      {"payload longer than what remains",
       DatagramBuilder("start", 2).Message(1, one).Raw({0x02, 0, 0, 0, 0x20, 1, 2, 3}).Build(), 1,
       scheme_messages::kEndOfData},
      {"payload too short for its record", DatagramBuilder("start", 2).Message(1, Bytes{1, 2, 3}).Message(2, one).Build(),
       0, scheme_messages::kEndOfData},
      {"count larger than the messages", DatagramBuilder("start", 1000000).Message(1, one).Build(), 1,
       scheme_messages::kEndOfData},
      {"count of zero", DatagramBuilder("start", 0).Message(1, one).Build(), 0, nullptr},
      {"negative count", DatagramBuilder("start", -5).Message(1, one).Build(), 0, nullptr},
      {"bytes after the last message", DatagramBuilder("start", 1).Message(1, one).Raw({9, 9, 9}).Build(), 1, nullptr},
      {"empty datagram", Bytes{}, 0, scheme_messages::kEndOfData},
  };
  std::size_t dispatched = 0;
  router.RegisterRoute<Models::Long>("start", [&](const Peer&, std::int32_t, Models::Long) { ++dispatched; });
  for (const Case& c : cases) {
    dispatched = 0;
    console.Clear();
    Deliver(c.bytes);
    EXPECT_EQ(dispatched, c.dispatched) << c.name;
    const auto errors = Errors();
    // A count of zero or less and trailing bytes are accepted quietly, so for them even one logged
    // line is a failure.
    if (c.error) {
      ASSERT_EQ(errors.size(), 1u) << c.name;
      EXPECT_THAT(errors[0], ::testing::HasSubstr(c.error)) << c.name;
    } else {
      EXPECT_TRUE(errors.empty()) << c.name;
    }
    // The router goes on with the next datagram.
    dispatched = 0;
    Deliver(DatagramBuilder("start", 1).Message(1, one).Build());
    EXPECT_EQ(dispatched, 1u) << c.name;
  }
}

// Fills the stack below the caller with a pattern, so that a log of a route
// that was never read shows up as garbage instead of as an empty text.
[[gnu::noinline]] void DirtyTheStack() {
  // Volatile keeps the writes from being optimised away as unused. Without inlining the array gets
  // a frame of its own, which the next call from the same caller then reuses.
  volatile std::uint8_t area[4096];
  for (auto& b : area) b = 0x5A;
}

TEST_F(RouterTest, RouteCutShortIsLoggedWithoutARoute) {
  const Bytes cases[] = {
      Bytes{},                                            // nothing at all
      Bytes{0x05, 's', 't'},                              // inside the route
      Bytes(12, 0xFF),                                    // a length prefix that never ends
      Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x07},                // a length far past the data
  };
  // The route is named after the two letters that survive in the second case, so dispatching on a
  // partly read name would be caught. The last case announces 2147483647 bytes with none
  // following.
  router.RegisterRoute("st", [](const Peer&, std::int32_t) { FAIL() << "nothing to dispatch"; });
  for (const Bytes& bytes : cases) {
    console.Clear();
    DirtyTheStack();
    // Called directly and not through the transport, so that Receive's own frame lies on the stack
    // area just filled.
    router.Receive(connection->Connection(), bytes);
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u) << bytes.size();
    EXPECT_THAT(errors[0], ::testing::HasSubstr("on route \"\""));
  }
}

TEST_F(RouterTest, FailingHandlerEndsOnlyItsDatagram) {
  std::vector<std::int32_t> ticks;
  router.RegisterRoute("boom", [&](const Peer&, std::int32_t tick) {
    // Recorded before the throw, so 2 appears in the list although its handler fails. Message 3 is
    // skipped with the rest of that datagram, while tick 4, in a datagram of its own, still
    // arrives.
    ticks.push_back(tick);
    if (tick == 2) throw std::runtime_error("handler broke");
  });
  Deliver(DatagramBuilder("boom", 3).Message(1, {}).Message(2, {}).Message(3, {}).Build());
  Deliver(DatagramBuilder("boom", 1).Message(4, {}).Build());
  EXPECT_THAT(ticks, ElementsAre(1, 2, 4));
  const auto errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], ::testing::HasSubstr("handler broke"));
}

TEST_F(RouterTest, HandlerMayUnregisterItselfWhileRunning) {
  int calls = 0;
  router.RegisterRoute("once", [&](const Peer&, std::int32_t) {
    ++calls;
    // Erases the map entry that holds the running closure. Receive keeps its own shared pointer to
    // it, so the closure and its captures stay alive until the datagram is done.
    router.UnregisterRoute("once");
  });
  Deliver(DatagramBuilder("once", 2).Message(1, {}).Message(2, {}).Build());
  Deliver(DatagramBuilder("once", 1).Message(3, {}).Build());
  // The datagram in hand finishes with the handler it was looked up with.
  EXPECT_EQ(calls, 2);
}

// With loopback on, the fake transport delivers a datagram while Send is still running, so the
// handler's answer is written while the outer datagram is in use. Each send leases its own scratch
// writers; a shared buffer would be overwritten by the longer answer. No handler exists for
// "answer", so the nesting stops there.
TEST_F(RouterTest, SendFromAHandlerDuringALoopbackSendKeepsBothDatagramsIntact) {
  transport.loopbackFrom = connection;
  router.RegisterRoute<Models::Int>("ask", [&](const Peer&, std::int32_t, Models::Int v) {
    router.SendEvent("answer", Models::String(std::string(40, 'x')));
    EXPECT_EQ(static_cast<std::int32_t>(v), 42);
  });
  NetTime::tick = 3;
  router.SendEvent("ask", Models::Int(42));
  // The inner send is recorded first: sent[0] is the answer and sent[1] the question.
  ASSERT_EQ(transport.sent.size(), 2u);
  // Recorded after the nested send: the outer datagram must be unchanged.
  SchemeReader r(transport.sent[1].bytes);
  EXPECT_EQ(r.ReadString(), "ask");
  EXPECT_EQ(r.ReadInt(), 1);
  EXPECT_EQ(r.ReadInt(), 3);
  EXPECT_EQ(Rpc::Deserialize<Models::Int>(r.ReadByteArray()).value, 42);
}

TEST_F(RouterTest, DisablingUnsubscribesButKeepsRoutes) {
  int calls = 0;
  std::vector<Peer> lost;
  router.OnPeerDisconnected.Add([&](const Peer& p) { lost.push_back(p); });
  router.RegisterRoute("r", [&](const Peer&, std::int32_t) { ++calls; });
  const Bytes datagram = DatagramBuilder("r", 1).Message(1, {}).Build();

  transport.Drop(connection);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_TRUE(lost[0] == connection->Connection());

  router.OnDisable();
  // Neither a datagram nor a lost connection gets through while disabled, although the route and
  // the OnPeerDisconnected listener are both still registered.
  Deliver(datagram);
  transport.Drop(connection);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(lost.size(), 1u);

  router.OnEnable();
  router.OnEnable();  // twice: still one subscription
  Deliver(datagram);
  // One call shows two things: the route survived being disabled, and the second OnEnable did not
  // subscribe again, which would have dispatched the datagram twice.
  EXPECT_EQ(calls, 1);
}

TEST_F(RouterTest, WithoutTransportNothingIsSent) {
  Router lonely;
  lonely.SendEvent("x", Models::Int(1));
  lonely.SendSnapshot("x");
  // With no transport to subscribe to, OnEnable returns at once. Reaching the end without a crash
  // is the whole test.
  lonely.OnEnable();
  SUCCEED();
}

// Two connections can carry the same id, so comparing ids would mistake a newcomer for the peer
// that had it before. A peer without a connection has id -1 and hash 0.
TEST(PeerTest, EqualityFollowsTheConnectionNotItsId) {
  auto a = std::make_shared<FakeConnection>(1);
  auto reused = std::make_shared<FakeConnection>(1);
  const Peer pa(a->Connection()), pa2(a->Connection()), pr(reused->Connection()), none;
  EXPECT_TRUE(pa == pa2);
  EXPECT_TRUE(pa == a->Connection());
  EXPECT_EQ(pa.Id(), pr.Id());
  EXPECT_FALSE(pa == pr);
  EXPECT_FALSE(pa == reused->Connection());
  EXPECT_EQ(std::hash<Peer>()(pa), std::hash<Peer>()(pa2));
  EXPECT_EQ(std::hash<Peer>()(none), 0u);
  EXPECT_EQ(none.Id(), -1);

  std::unordered_set<Peer> players{pa, pa2, pr};
  // pa and pa2 share a connection and collapse into one entry; pr stays separate despite its equal
  // id.
  EXPECT_EQ(players.size(), 2u);
}

TEST(PeerTest, SendsStraightToItsConnection) {
  NetTime::tick = 120;
  auto c = std::make_shared<FakeConnection>(2);
  const Peer peer(c->Connection());
  peer.SendSnapshot("ping", PingArgs{1000});
  peer.SendEvent("giveLootbox", Models::String("box"));
  peer.Send("x", DeliveryMode::ReliableUnordered);
  ASSERT_EQ(c->sent.size(), 3u);
  EXPECT_EQ(c->sent[0].bytes, kPingDatagram);
  EXPECT_EQ(c->sent[0].mode, DeliveryMode::Unreliable);
  // A peer's SendEvent is ordered, whereas the router's SendEvent is unordered. Code that moves
  // from one to the other changes its delivery guarantee.
  EXPECT_EQ(c->sent[1].mode, DeliveryMode::ReliableOrdered);
  EXPECT_EQ(c->sent[2].mode, DeliveryMode::ReliableUnordered);
  peer.Disconnect();
  EXPECT_TRUE(c->disconnected);
  Peer().SendEvent("nobody");  // no connection: nothing happens
}

// Item is local to this test, so its free list belongs to no one else and starts empty, which
// makes the exact spare count reliable.
TEST(PoolTest, GetsTheMostRecentlyReturnedFirst) {
  struct Item {
    int value = 5;
  };
  auto fresh = Pool<Item>::Get();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->value, 5);
  auto a = Pool<Item>::Get();
  auto b = Pool<Item>::Get();
  Item* pa = a.get();
  Item* pb = b.get();
  b->value = 9;
  Pool<Item>::Return(std::move(a));
  Pool<Item>::Return(std::move(b));
  // A null is ignored; were it kept, the count would be 3 and the next Get would hand out a null
  // pointer.
  Pool<Item>::Return(nullptr);
  EXPECT_EQ(Pool<Item>::SpareCount(), 2u);
  auto first = Pool<Item>::Get();
  auto second = Pool<Item>::Get();
  EXPECT_EQ(first.get(), pb);
  EXPECT_EQ(first->value, 9);  // not reset: the taker initialises
  EXPECT_EQ(second.get(), pa);
  // Both spares are taken by now, so this Get has to create a new instance.
  EXPECT_NE(Pool<Item>::Get().get(), nullptr);
}

TEST(ModelsTest, ScalarsConvertAndTheFlagStepsAtTheMidpoint) {
  // A flag has no values in between: below 0.5 the result is the first one, from 0.5 on the
  // second.
  EXPECT_FALSE(Models::Bool::Lerp(Models::Bool::False, Models::Bool::True, 0.49f));
  EXPECT_TRUE(Models::Bool::Lerp(Models::Bool::False, Models::Bool::True, 0.5f));
  // Needs more than 32 bits, so a narrowing anywhere on the way through would change it.
  const Models::Long start = std::int64_t{1700000000000};
  EXPECT_EQ(static_cast<std::int64_t>(Rpc::Deserialize<Models::Long>(Rpc::Serialize(start))), 1700000000000);
  const Models::String s = "missile_default";
  // One length byte and 15 characters.
  EXPECT_EQ(Rpc::Serialize(s).size(), 16u);
  const ReadyArgs ready{"p1", "m1"};
  EXPECT_EQ(Rpc::Serialize(ready), (Bytes{2, 'p', '1', 2, 'm', '1'}));
  const PongArgs pong{1, 2};
  // Two 64-bit integers at full width: values as small as 1 and 2 still take 8 bytes each.
  EXPECT_EQ(Rpc::Serialize(pong).size(), 16u);
}

}  // namespace
}  // namespace cv
