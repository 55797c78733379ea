// The cluster on real servers, over each transport: etcd (and nats-server
// for NATS) started per test, one scripted "metagame" responder (in process,
// or as its own process where the test kills it) and the calling member, a
// "game" server like the match server.
#include "platform/cluster/velmora_cluster.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "platform/cluster/etcd_client.h"
#include "platform/cluster/peer_list.h"
#include "platform/core/console.h"
#include "platform/testing/cluster_ports.h"
#include "platform/testing/cluster_servers.h"
#include "platform/testing/metagame_responder.h"

namespace cv::velmora {
namespace {

using namespace std::chrono_literals;
using cluster_testing::ClusterTransport;
using cluster_testing::MetagameResponder;
using cluster_testing::ResponderOptions;
using cluster_testing::ResponderProcess;

// These must equal the text that Route::Text builds from type, service and method, since handlers
// are found by the exact string.
constexpr char kGetMatchInfo[] = "metagame.matchRemote.getMatchInfo";
constexpr char kEndMatch[] = "metagame.matchRemote.endMatch";
constexpr char kInstantRespawn[] = "metagame.matchRemote.instantRespawn";

// The predicate is tested before the clock, so it runs at least once even with a zero timeout. It
// may have side effects, and a slow predicate can overrun the timeout because the clock is read
// only between tries.
template <typename Predicate>
bool WaitUntil(Predicate predicate, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Each test runs once per transport with a fixture of its own, so records left in etcd by one test
// are not seen by the next. servers_ is a fixture member and therefore outlives the clusters and
// responders local to a test body.
class ClusterTest : public ::testing::TestWithParam<ClusterTransport> {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs without its
    // servers.
    ASSERT_TRUE(servers_.Start(GetParam(), &error)) << error;
  }
  bool OverGrpc() const { return GetParam() == ClusterTransport::Grpc; }

  // The stack ends up in the record's metadata, by which a PeerList tells its own servers from
  // those of other stacks.
  ResponderOptions Responder(const std::string& id, const std::string& stack = "default") {
    return servers_.Responder(id, stack);
  }

  // The calling member as the match server configures it, with a short
  // discovery period so that changes show within a second.
  void Join(VelmoraCluster& cluster, PeerList* peers = nullptr, std::int32_t requestTimeoutMs = 5000) {
    SDConfig sd;
    sd.endpoints = servers_.etcd.Url();
    sd.syncServersIntervalSec = kSyncSec;
    // The type differs from the responders' "metagame", so a PeerList for that type cannot pick
    // the caller.
    Server self{"match-1", "game", "{}", "localhost", 0};
    ServiceDiscoveryListener listener;
    if (peers) listener = [peers](ServiceDiscoveryAction a, const Server& s) { peers->HandleServiceDiscovered(a, s); };
    if (OverGrpc()) {
      GrpcConfig grpc;
      grpc.host = "127.0.0.1";
      grpc.port = 0;
      grpc.clientRpcTimeoutMs = requestTimeoutMs;
      cluster.Initialize(grpc, sd, self, NativeLogLevel::Warn, listener);
      return;
    }
    NatsConfig nats;
    nats.endpoint = servers_.nats.Url();
    nats.requestTimeoutMs = requestTimeoutMs;
    cluster.Initialize(nats, sd, self, NativeLogLevel::Warn, listener);
  }
  // How a call to a member that died and is still listed fails: NATS finds
  // nobody subscribed, gRPC cannot connect.
  std::string DeadMemberCode() const { return OverGrpc() ? "UNAVAILABLE" : "NO_RESPONDERS"; }

  // The time limits for discovery changes are computed from this period; keep them in step when
  // changing it.
  static constexpr int kSyncSec = 1;
  cluster_testing::ClusterServers servers_;
};

TEST_P(ClusterTest, TheThreeMatchCallsReachTheResponderAndReturnItsAnswers) {
  MetagameResponder responder(Responder("metagame-1"));
  // Replies are set before Start, so the responder can answer as soon as it is listed. The bytes
  // are compared as they are; the test gives them no meaning.
  responder.Reply(kGetMatchInfo, {0x0a, 0x03, 'm', 'i', 'd'});
  responder.Reply(kEndMatch, {0x12, 0x00});
  // An empty answer must still arrive as a success, distinct from a failure.
  responder.Reply(kInstantRespawn, {});
  responder.Start();

  VelmoraCluster cluster;
  PeerList peers("metagame", "default");
  Join(cluster, &peers);
  // The first listing happens while joining: the responder is known at once.
  ASSERT_EQ(peers.Peers(), std::vector<std::string>{"metagame-1"});

  // method is the short name passed to the PeerList; route is the full text under which the
  // responder counts the call.
  struct Case {
    std::string method;
    Bytes request;
    Bytes answer;
    std::string route;
  };
  // The requests include a zero byte, 0xff and an empty payload, so text handling or a dropped
  // empty body on the way would show.
  const std::vector<Case> cases = {
      {"getMatchInfo", {0x0a, 0x01, 'x'}, {0x0a, 0x03, 'm', 'i', 'd'}, kGetMatchInfo},
      {"endMatch", {0x0a, 0x00, 0xff}, {0x12, 0x00}, kEndMatch},
      {"instantRespawn", {}, {}, kInstantRespawn},
  };
  for (const auto& c : cases) {
    std::promise<RpcResult> done;
    peers.Rpc(cluster, "matchRemote", c.method, c.request, [&](RpcResult r) { done.set_value(std::move(r)); });
    // Waiting here makes the calls run one after another.
    RpcResult result = done.get_future().get();
    ASSERT_TRUE(result.ok) << c.method << ": " << result.error;
    EXPECT_EQ(result.payload, c.answer) << c.method;
    // Exactly one call per route: a request sent twice would fail here even though its answer is
    // right.
    EXPECT_EQ(responder.Calls(c.route), 1) << c.method;
    EXPECT_EQ(responder.LastPayload(c.route), c.request) << c.method;
  }
}

TEST_P(ClusterTest, RemoteFailuresCarryTheirCodeAndMessage) {
  MetagameResponder responder(Responder("metagame-1"));
  responder.Fail(kEndMatch, "MATCH_NOT_FOUND", "no such match");
  // The return type is spelled out because a body that only throws would be deduced as void, which
  // does not convert to a RemoteHandler.
  responder.Handle(kInstantRespawn, [](std::span<const std::uint8_t>) -> RemoteReply {
    throw std::runtime_error("respawn store down");
  });
  responder.Start();
  VelmoraCluster cluster;
  Join(cluster);

  // Three sources of failure: a reply with its own code, an exception thrown by the handler, and a
  // route without a handler. Both transports must report them with identical texts.
  const std::vector<std::pair<Route, std::string>> cases = {
      {{"metagame", "matchRemote", "endMatch"}, "RPC call failed: (MATCH_NOT_FOUND: no such match)"},
      {{"metagame", "matchRemote", "instantRespawn"}, "RPC call failed: (INTERNAL: respawn store down)"},
      {{"metagame", "matchRemote", "unknown"},
       "RPC call failed: (NOT_FOUND: no handler for route metagame.matchRemote.unknown)"},
  };
  for (const auto& [route, text] : cases) {
    // Called by id directly, so no PeerList takes part in the failure.
    RpcResult result = cluster.RpcBlocking("metagame-1", route, {1});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, text);
  }
  // A server id nobody serves fails at once rather than after the timeout.
  auto start = std::chrono::steady_clock::now();
  RpcResult missing = cluster.RpcBlocking("metagame-gone", {"metagame", "matchRemote", "endMatch"}, {});
  EXPECT_EQ(missing.code, "NO_RESPONDERS") << missing.error;
  // The limit lies below the 5000 ms request timeout that Join sets by default, so a call that
  // merely timed out would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
}

TEST_P(ClusterTest, AResponderOfAnotherStackIsNeverCalled) {
  MetagameResponder own(Responder("metagame-own", "default"));
  MetagameResponder other(Responder("metagame-blue", "blue"));
  // Both serve the same route, leaving the stack as the only thing that separates them.
  for (auto* r : {&own, &other}) {
    r->Reply(kGetMatchInfo, {1});
    r->Start();
  }
  VelmoraCluster cluster;
  PeerList peers("metagame", "default");
  Join(cluster, &peers);
  // Both are in discovery; only the own stack is in the peer list.
  EXPECT_EQ(cluster.Servers().size(), 2u);
  ASSERT_EQ(peers.Peers(), std::vector<std::string>{"metagame-own"});

  // One call could hit the right server by luck. If both were peers, ten even random picks would
  // all miss the wrong one about once in 1024 runs.
  for (int i = 0; i < 10; ++i) {
    std::promise<RpcResult> done;
    peers.Rpc(cluster, "matchRemote", "getMatchInfo", {}, [&](RpcResult r) { done.set_value(std::move(r)); });
    EXPECT_TRUE(done.get_future().get().ok);
  }
  EXPECT_EQ(own.Calls(kGetMatchInfo), 10);
  EXPECT_EQ(other.Calls(kGetMatchInfo), 0);
}

TEST_P(ClusterTest, WithNoMetagameServerTheCallFails) {
  // A metagame server does exist, but on another stack, so this checks that the PeerList does not
  // fall back to it.
  MetagameResponder other(Responder("metagame-blue", "blue"));
  other.Reply(kGetMatchInfo, {1});
  other.Start();
  VelmoraCluster cluster;
  PeerList peers("metagame", "default");
  Join(cluster, &peers);
  std::promise<RpcResult> done;
  peers.Rpc(cluster, "matchRemote", "getMatchInfo", {}, [&](RpcResult r) { done.set_value(std::move(r)); });
  RpcResult result = done.get_future().get();
  EXPECT_FALSE(result.ok);
  // There is no "RPC call failed" prefix, because the call is refused before it reaches the
  // cluster.
  EXPECT_EQ(result.error, "No metagame servers available");
  EXPECT_EQ(other.Calls(kGetMatchInfo), 0);
}

TEST_P(ClusterTest, ListenersHearOfServersAddedAndRemoved) {
  VelmoraCluster cluster;
  // Guards events, which the discovery thread appends to while the test thread reads.
  std::mutex mutex;
  std::vector<std::pair<ServiceDiscoveryAction, Server>> events;
  // Joining comes first, since a listener can only be added to a member. No responder runs yet, so
  // the listener starts with nothing to hear.
  Join(cluster);
  cluster.AddServiceDiscoveryListener([&](ServiceDiscoveryAction action, const Server& server) {
    std::lock_guard lock(mutex);
    events.emplace_back(action, server);
  });
  // Takes the mutex itself, so it must not be called with the mutex held.
  auto count = [&] {
    std::lock_guard lock(mutex);
    return events.size();
  };

  auto responder = std::make_unique<MetagameResponder>(Responder("metagame-1", "green"));
  responder->Start();
  // The predicate wants exactly one event, so a server reported twice would be likely to fail the
  // wait.
  ASSERT_TRUE(WaitUntil([&] { return count() == 1; }, 3s));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(events[0].first, ServiceDiscoveryAction::ServerAdded);
    EXPECT_EQ(events[0].second.id, "metagame-1");
    EXPECT_EQ(events[0].second.type, "metagame");
    EXPECT_EQ(MetadataStack(events[0].second.metadata), "green");
    EXPECT_FALSE(events[0].second.hostname.empty());
  }
  // The member itself, of type "game", is neither listed nor reported.
  EXPECT_EQ(cluster.Servers().size(), 1u);

  // A clean stop revokes the lease: gone by the next listing.
  auto stopped = std::chrono::steady_clock::now();
  responder->Stop();
  // With a period of 1 s the limit is 1.5 s: one full listing period and half a second of slack.
  ASSERT_TRUE(WaitUntil([&] { return count() == 2; }, std::chrono::seconds(kSyncSec) + 500ms));
  EXPECT_LE(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(kSyncSec) + 500ms);
  std::lock_guard lock(mutex);
  EXPECT_EQ(events[1].first, ServiceDiscoveryAction::ServerRemoved);
  EXPECT_EQ(events[1].second.id, "metagame-1");
}

TEST_P(ClusterTest, AKilledResponderIsDroppedWhenItsLeaseExpires) {
  auto options = Responder("metagame-doomed");
  // A short lease keeps the wait for its expiry short.
  options.heartbeatTTLSec = 1;
  // A process of its own, because the kill would otherwise end the test program too.
  ResponderProcess responder(options);
  responder.Reply(kGetMatchInfo, {7});
  std::string error;
  ASSERT_TRUE(responder.Start(&error)) << error;

  VelmoraCluster cluster;
  PeerList peers("metagame", "default");
  // Shorter than the default, so that a call lost in the moment of death leaves time for another
  // try within the 3 s below.
  Join(cluster, &peers, /*requestTimeoutMs=*/1000);
  ASSERT_EQ(peers.Peers(), std::vector<std::string>{"metagame-doomed"});
  RpcResult answer = cluster.RpcBlocking("metagame-doomed", {"metagame", "matchRemote", "getMatchInfo"}, {});
  // Shows that the responder worked before the kill, so the later failure comes from its death.
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(answer.payload, Bytes{7});

  // SIGKILL: no clean stop, the record goes only with the lease (1 s), and
  // the peer with the next listing after that. Meanwhile a call to it fails
  // with the transport's error (the server may take a moment to notice the
  // death: a call that went out before that times out and is tried again).
  responder.Kill();
  // Declared outside the predicate to keep the result of the last try for the checks after the
  // wait.
  RpcResult dead;
  EXPECT_TRUE(WaitUntil(
      [&] {
        dead = cluster.RpcBlocking("metagame-doomed", {"metagame", "matchRemote", "getMatchInfo"}, {});
        // A timeout counts as "not yet", and so does a success. The loop ends at the first failure
        // of another kind.
        return !dead.ok && dead.code != "TIMEOUT";
      },
      3s));
  EXPECT_EQ(dead.code, DeadMemberCode()) << dead.error;
  // rfind from position 0 tests whether the text starts with the prefix. The message after the
  // code is left unchecked.
  EXPECT_EQ(dead.error.rfind("RPC call failed: (" + DeadMemberCode() + ": ", 0), 0u) << dead.error;
  // One second for the lease, one for the next listing and one of slack make 3 s.
  EXPECT_TRUE(WaitUntil([&] { return peers.Peers().empty(); }, std::chrono::seconds(1 + kSyncSec) + 1s));
  std::promise<RpcResult> done;
  peers.Rpc(cluster, "matchRemote", "getMatchInfo", {}, [&](RpcResult r) { done.set_value(std::move(r)); });
  // With the peer dropped, the same request is refused locally and no longer fails in the
  // transport.
  EXPECT_EQ(done.get_future().get().error, "No metagame servers available");
}

TEST_P(ClusterTest, ALiveResponderKeepsItsShortLease) {
  auto options = Responder("metagame-alive");
  options.heartbeatTTLSec = 1;
  MetagameResponder responder(options);
  responder.Start();
  VelmoraCluster cluster;
  PeerList peers("metagame", "default");
  Join(cluster, &peers);
  // Several TTLs and listings pass; keep-alives hold the record.
  std::this_thread::sleep_for(2500ms);
  // Without keep-alives the record would go after about 1 s and the next listing would drop the
  // peer by about 2 s, before the 2.5 s sleep ends.
  EXPECT_EQ(peers.Peers(), std::vector<std::string>{"metagame-alive"});
}

TEST_P(ClusterTest, AStalledResponderFailsTheCallWithATimeout) {
  MetagameResponder responder(Responder("metagame-stalled"));
  responder.Stall(kGetMatchInfo);
  responder.Start();
  VelmoraCluster cluster;
  PeerList peers("metagame", "default");
  Join(cluster, &peers, /*requestTimeoutMs=*/300);
  std::promise<RpcResult> done;
  auto start = std::chrono::steady_clock::now();
  peers.Rpc(cluster, "matchRemote", "getMatchInfo", {}, [&](RpcResult r) { done.set_value(std::move(r)); });
  RpcResult result = done.get_future().get();
  // Ten milliseconds below the timeout, to tolerate rounding in timers and clocks.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 290ms);
  EXPECT_FALSE(result.ok);
  // The message names the configured timeout, which shows that the 300 ms passed to Join took
  // effect.
  EXPECT_EQ(result.error, "RPC call failed: (TIMEOUT: no answer within 300 ms)");
  // The request did reach the handler, and it was not sent again after the timeout.
  EXPECT_EQ(responder.Calls(kGetMatchInfo), 1);
}

TEST_P(ClusterTest, ConcurrentCallsEachGetTheirOwnAnswer) {
  MetagameResponder responder(Responder("metagame-echo"));
  responder.Handle(kEndMatch, [](std::span<const std::uint8_t> payload) {
    Bytes answer(payload.begin(), payload.end());
    // The extra byte proves that the answer was made by the handler and is not just the request
    // coming back.
    answer.push_back(0xee);
    return ReplyWith(std::move(answer));
  });
  responder.Start();
  VelmoraCluster cluster;
  Join(cluster);
  constexpr int kCalls = 64;
  // Sized once and never resized, so references to its elements stay valid. Callbacks on different
  // workers touch different elements and need no lock.
  std::vector<std::promise<RpcResult>> done(kCalls);
  for (int i = 0; i < kCalls; ++i) {
    // i is captured by value because the callback may run after the loop has moved on. Calls
    // beyond the number of call workers wait in the queue.
    cluster.Rpc("metagame-echo", {"metagame", "matchRemote", "endMatch"}, {static_cast<std::uint8_t>(i)},
                [&done, i](RpcResult r) { done[i].set_value(std::move(r)); });
  }
  for (int i = 0; i < kCalls; ++i) {
    RpcResult result = done[i].get_future().get();
    ASSERT_TRUE(result.ok) << i << ": " << result.error;
    // Call 5 must get {5, 0xee}. The outer parentheses keep the macro from splitting its argument
    // at the comma inside the braces.
    EXPECT_EQ(result.payload, (Bytes{static_cast<std::uint8_t>(i), 0xee})) << i;
  }
}

TEST_P(ClusterTest, CallsBeyondTheServedLimitAreRefused) {
  auto options = Responder("metagame-narrow");
  options.serverMaxNumberOfRpcs = 1;
  MetagameResponder responder(options);
  responder.Reply(kEndMatch, {1});
  // The stalled handler occupies the single place for as long as the test needs it.
  responder.Stall(kGetMatchInfo);
  responder.Start();
  VelmoraCluster cluster;
  // Long enough for the refused call to be made and answered before the stalled one times out.
  Join(cluster, nullptr, /*requestTimeoutMs=*/2000);
  // Finished calls free their place: one at a time never hits the limit.
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(cluster.RpcBlocking("metagame-narrow", {"metagame", "matchRemote", "endMatch"}, {}).ok);
  }
  std::promise<RpcResult> stalled;
  cluster.Rpc("metagame-narrow", {"metagame", "matchRemote", "getMatchInfo"}, {},
              [&](RpcResult r) { stalled.set_value(std::move(r)); });
  // The second call may start only once the first holds the place; otherwise it could be served
  // itself.
  ASSERT_TRUE(WaitUntil([&] { return responder.Calls(kGetMatchInfo) == 1; }, 2s));
  RpcResult refused = cluster.RpcBlocking("metagame-narrow", {"metagame", "matchRemote", "endMatch"}, {});
  EXPECT_EQ(refused.error, "RPC call failed: (TOO_MANY_RPCS: too many remote calls in progress)");
  // The stalled call runs into its own timeout, untouched by the refusal of the other one.
  EXPECT_EQ(stalled.get_future().get().code, "TIMEOUT");
}

TEST_P(ClusterTest, TerminateFailsCallsInProgressAtOnce) {
  MetagameResponder responder(Responder("metagame-stalled"));
  responder.Stall(kGetMatchInfo);
  responder.Start();
  VelmoraCluster cluster;
  Join(cluster);
  std::promise<RpcResult> done;
  cluster.Rpc("metagame-stalled", {"metagame", "matchRemote", "getMatchInfo"}, {},
              [&](RpcResult r) { done.set_value(std::move(r)); });
  // Makes sure that the call is waiting for its answer and not still queued when Terminate begins.
  ASSERT_TRUE(WaitUntil([&] { return responder.Calls(kGetMatchInfo) == 1; }, 3s));
  auto start = std::chrono::steady_clock::now();
  cluster.Terminate();
  auto future = done.get_future();
  // A fatal check, because get() on a future that is not ready would block the test.
  ASSERT_EQ(future.wait_for(2s), std::future_status::ready) << "the call outlived Terminate";
  // Below the default request timeout of 5 s, so the call must have been ended by closing the
  // transport and not by its own timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_EQ(future.get().code, "UNAVAILABLE");
  // After leaving, calls fail on the spot.
  RpcResult late = cluster.RpcBlocking("metagame-stalled", {"metagame", "matchRemote", "getMatchInfo"}, {});
  EXPECT_EQ(late.error, "RPC call failed: (UNAVAILABLE: not a member of the cluster)");
}

TEST_P(ClusterTest, MalformedRecordsInDiscoveryAreSkipped) {
  EtcdClient etcd(servers_.etcd.Url());
  // Three kinds of bad record: text that is not JSON, valid JSON without an id, and a sound record
  // whose metadata text cannot be parsed.
  ASSERT_TRUE(etcd.Put("cor-vantis/servers/metagame/junk", "{not json"));
  ASSERT_TRUE(etcd.Put("cor-vantis/servers/metagame/noid", R"({"type":"metagame"})"));
  ASSERT_TRUE(etcd.Put("cor-vantis/servers/metagame/badmeta",
                       R"({"id":"badmeta","type":"metagame","metadata":"{oops"})"));
  MetagameResponder responder(Responder("metagame-1"));
  responder.Start();

  // Capture starts before Join, because the first listing, and with it the complaint, happens
  // inside Join.
  ScopedConsoleCapture console;
  VelmoraCluster cluster;
  PeerList peers("metagame", "default");
  Join(cluster, &peers);
  // The record with unreadable metadata is a server, but never a peer.
  EXPECT_EQ(cluster.Servers().size(), 2u);
  EXPECT_EQ(peers.Peers(), std::vector<std::string>{"metagame-1"});
  EXPECT_TRUE(console.Contains("[Cluster] Ignoring a malformed server record at cor-vantis/servers/metagame/junk"));
}

TEST_P(ClusterTest, TheRecordIsWrittenUnderTheConfiguredPrefix) {
  auto options = Responder("metagame-1");
  // The slash belongs to the prefix, which is put directly before "servers/". Read back, the key
  // is "staging/servers/metagame/metagame-1".
  options.etcdPrefix = "staging/";
  MetagameResponder responder(options);
  responder.Start();
  EtcdClient etcd(servers_.etcd.Url());
  auto records = etcd.RangePrefix("staging/");
  // Separates a failed read from an empty result before the size is checked.
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ((*records)[0].key, "staging/servers/metagame/metagame-1");
  std::string address;
  auto server = ParseServerRecord((*records)[0].value, &address);
  ASSERT_TRUE(server);
  EXPECT_EQ(server->metadata, R"({"stack":"default"})");
  if (OverGrpc()) {
    // Where it serves: the configured host and the port the kernel gave it.
    ASSERT_EQ(address.rfind("127.0.0.1:", 0), 0u) << address;
    EXPECT_GT(std::stoi(address.substr(10)), 0) << address;
  } else {
    // A NATS member announces no address, which the parser reports as an empty string.
    EXPECT_EQ(address, "");
  }
  // A member under the default prefix does not see it.
  VelmoraCluster cluster;
  Join(cluster);
  EXPECT_TRUE(cluster.Servers().empty());
}

// A TCP port held listening by the test, as another program would.
class HeldPort {
 public:
  // The address leaves the port at 0, so bind lets the kernel choose a free one. getsockname then
  // reads it back, in network byte order.
  HeldPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
    listen(fd_, 1);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~HeldPort() { close(fd_); }
  int Port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

TEST_P(ClusterTest, InitializationFailsWhenAServerIsOutOfReach) {
  const int dead = cluster_testing::FreeLoopbackPorts(1)[0];
  const std::string deadUrl = "127.0.0.1:" + std::to_string(dead);
  // Lives to the end of the test, so the port stays occupied while the cases run.
  HeldPort taken;
  struct Case {
    std::string what;
    std::string natsUrl;   // NATS only
    int grpcPort;          // gRPC only
    std::string etcdUrl;
    std::string logged;
  };
  std::vector<Case> cases;
  if (OverGrpc()) {
    // A taken port fails before discovery is tried. The etcd case fails after serving has begun,
    // so Join also has to close the transport again.
    cases = {
        {"gRPC port taken", "", taken.Port(), servers_.etcd.Url(),
         "could not serve gRPC on 127.0.0.1:" + std::to_string(taken.Port())},
        {"etcd", "", 0, "http://" + deadUrl, "could not join service discovery"},
    };
  } else {
    cases = {
        {"nats", "nats://" + deadUrl, 0, servers_.etcd.Url(), "could not connect to NATS"},
        {"etcd", servers_.nats.Url(), 0, "http://" + deadUrl, "could not join service discovery"},
    };
  }
  for (const auto& c : cases) {
    ScopedConsoleCapture console;
    VelmoraCluster cluster;
    SDConfig sd;
    sd.endpoints = c.etcdUrl;
    // Few retries, so that the unreachable etcd is given up quickly.
    sd.maxNumberOfRetries = 2;
    const Server self{"match-1", "game", "{}", "h", 0};
    try {
      if (OverGrpc()) {
        GrpcConfig grpc;
        grpc.host = "127.0.0.1";
        grpc.port = c.grpcPort;
        // A null listener becomes an empty std::function, which Join does not register.
        cluster.Initialize(grpc, sd, self, NativeLogLevel::Info, nullptr);
      } else {
        NatsConfig nats;
        nats.endpoint = c.natsUrl;
        cluster.Initialize(nats, sd, self, NativeLogLevel::Info, nullptr);
      }
      // Reached only when Initialize returns without throwing.
      ADD_FAILURE() << c.what << ": joined without a server";
    } catch (const ClusterError& e) {
      EXPECT_STREQ(e.what(), "Initialization failed") << c.what;
    }
    // The thrown text is the same for every cause, so only the log can show that the intended step
    // failed.
    EXPECT_TRUE(console.Contains(c.logged)) << c.what;
    EXPECT_FALSE(cluster.Initialized());
    // A failed start leaves the object usable: the call is answered at once on this thread,
    // whatever the server id.
    EXPECT_EQ(cluster.RpcBlocking("x", {"metagame", "a", "b"}, {}).code, "UNAVAILABLE");
  }
  // Nothing was left registered by the failed attempts.
  EtcdClient etcd(servers_.etcd.Url());
  EXPECT_TRUE(etcd.RangePrefix("cor-vantis/")->empty());
}

TEST_P(ClusterTest, AServerAnnouncedTwiceIsCalledTwiceAsOften) {
  MetagameResponder twice(Responder("metagame-twice"));
  MetagameResponder once(Responder("metagame-once"));
  for (auto* r : {&twice, &once}) {
    r->Reply(kInstantRespawn, {});
    r->Start();
  }
  // A second record of the same server, under a key of its own.
  EtcdClient etcd(servers_.etcd.Url());
  // Read before the second record is put, as its key starts with the same text and the prefix
  // would then match two.
  auto records = etcd.RangePrefix("cor-vantis/servers/metagame/metagame-twice");
  ASSERT_TRUE(records && records->size() == 1u);
  ASSERT_TRUE(etcd.Put("cor-vantis/servers/metagame/metagame-twice-again", (*records)[0].value));

  VelmoraCluster cluster;
  PeerList peers("metagame", "default");
  Join(cluster, &peers);
  // Sorted so that the comparison does not depend on the order in which the servers were reported.
  auto listed = peers.Peers();
  std::sort(listed.begin(), listed.end());
  // Discovery keys its list by etcd key and not by server id, so the second record counts as a
  // server of its own and the PeerList keeps both entries.
  ASSERT_EQ(listed, (std::vector<std::string>{"metagame-once", "metagame-twice", "metagame-twice"}));

  constexpr int kCalls = 300;
  for (int i = 0; i < kCalls; ++i) {
    std::promise<RpcResult> done;
    peers.Rpc(cluster, "matchRemote", "instantRespawn", {}, [&](RpcResult r) { done.set_value(std::move(r)); });
    RpcResult result = done.get_future().get();
    ASSERT_TRUE(result.ok) << result.error;
  }
  // Two thirds expected; the bounds are six standard deviations wide.
  EXPECT_EQ(twice.Calls(kInstantRespawn) + once.Calls(kInstantRespawn), kCalls);
  // With 300 calls and a chance of 2/3 the mean is 200 and the standard deviation about 8.2, so
  // six of them are about 49. An even split would average 150, which this bound excludes.
  EXPECT_GT(twice.Calls(kInstantRespawn), 150);
  EXPECT_LT(twice.Calls(kInstantRespawn), 250);
}

// Every TEST_P above becomes one test per transport. The names returned here must be unique and
// consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Transports, ClusterTest, ::testing::Values(ClusterTransport::Nats, ClusterTransport::Grpc),
                         [](const ::testing::TestParamInfo<ClusterTransport>& info) {
                           return cluster_testing::TransportName(info.param);
                         });

}  // namespace
}  // namespace cv::velmora
