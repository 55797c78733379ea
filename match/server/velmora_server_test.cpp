// The match server's backend calls on a real etcd, over nats-server or
// gRPC, against the scripted "metagame" responder.
#include "match/server/velmora_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "shell/log/logger.h"
#include "base.pb.h"
#include "match/testing/match_remote_responder.h"
#include "platform/testing/cluster_servers.h"
#include "platform/testing/cluster_ports.h"
#include "platform/testing/cluster_process.h"
#include "platform/testing/main_thread_pump.h"
#include "platform/testing/temp_folder.h"
#include "platform/core/console.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"

namespace cv {
namespace {

using namespace std::chrono_literals;
using cluster_testing::ClusterTransport;
using cluster_testing::MetagameResponder;
using cluster_testing::ResponderOptions;
using cluster_testing::ResponderProcess;
using testing::PumpMainThreadUntil;

// Result() rethrows a failed task's exception, and its text is returned. An empty string means
// that the task succeeded, which lets the tests compare or stream the outcome directly.
template <typename T>
std::string ErrorOf(const Task<T>& task) {
  try {
    task.Result();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Each TEST_P body runs once per transport, with servers started afresh in SetUp, so a peer
// registered by one test is not listed in the next.
class VelmoraServerTest : public ::testing::TestWithParam<ClusterTransport> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(servers_.Start(GetParam(), &error)) << error;
  }

  ResponderOptions Responder(const std::string& id, const std::string& stack = "default") {
    return servers_.Responder(id, stack);
  }

  // The match server's settings with a short discovery period and timeout.
  std::unique_ptr<VelmoraServer> Join() {
    // Both branches cut the call timeout to 1000 ms, well under the 10 s that Finish waits, so a
    // call nobody answers fails by its own timeout and not by the test's.
    VelmoraServerSettings s;
    if (GetParam() == ClusterTransport::Grpc) {
      s.grpcEnabled = true;
      s.grpc.host = "127.0.0.1";
      s.grpc.port = 0;
      s.grpc.clientRpcTimeoutMs = 1000;
    } else {
      s.nats.endpoint = servers_.nats.Url();
      s.nats.requestTimeoutMs = 1000;
    }
    s.sd.endpoints = servers_.etcd.Url();
    s.sd.syncServersIntervalSec = kSyncSec;
    s.server = {"match-1", "game", "{}", "localhost", 0};
    s.stack = "default";
    s.logLevel = velmora::NativeLogLevel::Warn;
    auto server = std::make_unique<VelmoraServer>(s);
    // No scene drives this server, so neither Start nor Update runs: the join is made by hand and
    // a failed one would not be retried. Tests that expect a peer start their responder before
    // this call, so that it is listed as soon as the join returns.
    server->Join();
    EXPECT_TRUE(server->Joined());
    return server;
  }

  // Continuations run on the main thread, which is the test's own, so waiting has to pump it; a
  // plain sleep would leave the parsed task of Rpc unfinished. Returns false if the timeout passes
  // first.
  template <typename T>
  bool Finish(const Task<T>& task, std::chrono::milliseconds timeout = 10s) {
    return PumpMainThreadUntil([&] { return task.IsCompleted(); }, timeout);
  }

  static constexpr int kSyncSec = 1;
  cluster_testing::ClusterServers servers_;
};

TEST_P(VelmoraServerTest, TheThreeCallsReachTheResponderAndReturnItsAnswers) {
  MetagameResponder responder(Responder("metagame-1"));
  // The answer is built from the match id received, so the check on "seat-of-m-42" shows that the
  // arguments arrived as well as that the answer came back.
  testing::AnswerGetMatchInfo(responder, [](const protos::GetMatchInfoArgs& args) {
    protos::GetMatchInfoResponse r;
    r.mutable_matchinfo()->add_players()->set_id("seat-of-" + args.matchid());
    r.set_config(R"({"corvantis":{}})");
    return r;
  });
  protos::EndMatchResponse ended;
  auto* box = ended.add_lootboxes();
  box->set_lootboxid("box-1");
  box->set_quality("epic");
  testing::ReplyWith(responder, testing::kEndMatchRoute, ended);
  testing::ReplyWith(responder, testing::kInstantRespawnRoute, protos::Response());
  responder.Start();
  auto server = Join();
  ASSERT_EQ(server->Peers(), (std::vector<std::string>{"metagame-1"}));

  protos::GetMatchInfoArgs args;
  args.set_matchid("m-42");
  auto info = server->Rpc<protos::GetMatchInfoResponse>("matchRemote", "getMatchInfo", args);
  ASSERT_TRUE(Finish(info));
  ASSERT_TRUE(info.IsCompletedSuccessfully()) << ErrorOf(info);
  EXPECT_EQ(info.Result().matchinfo().players(0).id(), "seat-of-m-42");
  EXPECT_EQ(info.Result().config(), R"({"corvantis":{}})");

  // Fills a map entry and a nested message as well as plain fields, since the payload is parsed
  // again below to show that these survive the trip.
  protos::EndMatchArgs end;
  auto* player = end.add_players();
  player->set_id("alice");
  player->set_haswon(true);
  player->set_xpgain(120);
  (*player->mutable_usedconsumables())["flare"] = 2;
  player->mutable_parameters()->set_aircraftusedtier(3);
  auto lootboxes = server->Rpc<protos::EndMatchResponse>("matchRemote", "endMatch", end);
  ASSERT_TRUE(Finish(lootboxes));
  ASSERT_TRUE(lootboxes.IsCompletedSuccessfully()) << ErrorOf(lootboxes);
  ASSERT_EQ(lootboxes.Result().lootboxes_size(), 1);
  EXPECT_EQ(lootboxes.Result().lootboxes(0).quality(), "epic");
  protos::EndMatchArgs received;
  // Reads the bytes the responder was given, not the caller's own message, so the checks cover
  // what was really sent.
  auto bytes = responder.LastPayload(testing::kEndMatchRoute);
  ASSERT_TRUE(received.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
  EXPECT_EQ(received.players(0).usedconsumables().at("flare"), 2);
  EXPECT_EQ(received.players(0).parameters().aircraftusedtier(), 3);

  protos::InstantRespawnArgs respawn;
  respawn.set_playerid("alice");
  auto revived = server->Rpc<protos::Response>("matchRemote", "instantRespawn", respawn);
  ASSERT_TRUE(Finish(revived));
  EXPECT_TRUE(revived.IsCompletedSuccessfully()) << ErrorOf(revived);
  // Exactly one call: RpcBytes neither repeats a request nor offers it to a second server.
  EXPECT_EQ(responder.Calls(testing::kInstantRespawnRoute), 1);
}

TEST_P(VelmoraServerTest, AResponderOfAnotherStackIsNeverCalledAndWithNoneTheCallFails) {
  // This responder registers in the same etcd but under the stack "staging", so only the stack
  // comparison keeps it out of the peer list of a server whose stack is "default".
  MetagameResponder other(Responder("metagame-other", "staging"));
  testing::ReplyWith(other, testing::kGetMatchInfoRoute, protos::GetMatchInfoResponse());
  other.Start();
  auto server = Join();
  EXPECT_TRUE(server->Peers().empty());
  // One successful pass could be luck if peers were picked at random from a list that held the
  // wrong one, so the call is repeated.
  for (int i = 0; i < 3; ++i) {
    auto call = server->Rpc<protos::GetMatchInfoResponse>("matchRemote", "getMatchInfo", protos::GetMatchInfoArgs());
    // Refused before anything is sent.
    ASSERT_TRUE(call.IsCompleted());
    EXPECT_EQ(ErrorOf(call), "No metagame servers available");
  }
  EXPECT_EQ(other.Calls(testing::kGetMatchInfoRoute), 0);
}

TEST_P(VelmoraServerTest, ARemoteErrorReachesTheCallerWithItsCode) {
  MetagameResponder responder(Responder("metagame-1"));
  // The code is one that Unanswered does not list, so the same error on a queued delivery would
  // end it as refused instead of being retried.
  responder.Fail(testing::kInstantRespawnRoute, "CV-CURR-000", "not enough currency");
  responder.Start();
  auto server = Join();
  auto call = server->Rpc<protos::Response>("matchRemote", "instantRespawn", protos::InstantRespawnArgs());
  ASSERT_TRUE(Finish(call));
  EXPECT_EQ(ErrorOf(call), "RPC call failed: (CV-CURR-000: not enough currency)");
}

TEST_P(VelmoraServerTest, AStalledResponderFailsWithTheTimeoutText) {
  MetagameResponder responder(Responder("metagame-1"));
  responder.Stall(testing::kGetMatchInfoRoute);
  responder.Start();
  auto server = Join();
  auto call = server->Rpc<protos::GetMatchInfoResponse>("matchRemote", "getMatchInfo", protos::GetMatchInfoArgs());
  ASSERT_TRUE(Finish(call));
  // rfind with position 0 is a prefix test: the code TIMEOUT is fixed because Unanswered depends
  // on it, while the message after the colon is left open.
  EXPECT_EQ(ErrorOf(call).rfind("RPC call failed: (TIMEOUT: ", 0), 0u) << ErrorOf(call);
  responder.Stop();
}

TEST_P(VelmoraServerTest, AResponderThatDiesIsDroppedWithinADiscoveryPeriod) {
  ResponderOptions options = Responder("metagame-mortal");
  // A short lease keeps the test quick. The wait below allows the lease, two discovery periods and
  // 2 s to spare: 2 + 2 * 1 + 2 = 6 s.
  options.heartbeatTTLSec = 2;
  // The responder is a separate process so that Kill can end it abruptly, leaving its entry in
  // etcd until the lease runs out.
  ResponderProcess responder(options);
  responder.Reply(testing::kInstantRespawnRoute, testing::MessageBytes(protos::Response()));
  std::string error;
  ASSERT_TRUE(responder.Start(&error)) << error;
  auto server = Join();
  ASSERT_EQ(server->Peers().size(), 1u);
  responder.Kill();
  // The lease expires after its TTL; the next listing drops the server.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.heartbeatTTLSec + 2 * kSyncSec + 2);
  while (!server->Peers().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
  // The wait above only sleeps and pumps nothing, so the peer list has to shrink without any help
  // from the main thread.
  EXPECT_TRUE(server->Peers().empty());
  auto call = server->Rpc<protos::Response>("matchRemote", "instantRespawn", protos::InstantRespawnArgs());
  ASSERT_TRUE(call.IsCompleted());
  EXPECT_EQ(ErrorOf(call), "No metagame servers available");
}

INSTANTIATE_TEST_SUITE_P(Transports, VelmoraServerTest,
                         ::testing::Values(ClusterTransport::Nats, ClusterTransport::Grpc),
                         [](const ::testing::TestParamInfo<ClusterTransport>& info) {
                           // Puts the transport's name in the test's name, so a failure shows
                           // which of the two runs it came from.
                           return cluster_testing::TransportName(info.param);
                         });

// A match server started before its cluster's NATS would refuse every device:
// it keeps trying, and joins once NATS is there.
TEST(VelmoraServerModes, AServerThatCannotJoinJoinsOnALaterAttempt) {
  cluster_testing::ClusterServers servers_;
  std::string started;
  ASSERT_TRUE(servers_.Start(&started)) << started;
  constexpr int kSyncSec = 1;
  // Nothing listens on this port yet. It is chosen now because the settings need the address
  // before nats-server is started on it; the servers started above supply only etcd here.
  const int port = cluster_testing::FreeLoopbackPorts(1)[0];
  VelmoraServerSettings s;
  s.nats.endpoint = "nats://127.0.0.1:" + std::to_string(port);
  s.nats.requestTimeoutMs = 1000;
  // A short connection timeout and no retries inside the client make the first Join fail quickly,
  // leaving the retrying to the caller.
  s.nats.connectionTimeoutMs = 200;
  s.nats.maxConnectionRetries = 0;
  s.sd.endpoints = servers_.etcd.Url();
  s.sd.syncServersIntervalSec = kSyncSec;
  s.server = {"match-2", "game", "{}", "localhost", 0};
  s.logLevel = velmora::NativeLogLevel::Warn;
  VelmoraServer server(s);
  EXPECT_FALSE(server.Join());
  EXPECT_FALSE(server.Joined());

  // The folder is declared before the process, so it is destroyed after it and the log file's
  // directory outlasts the process object.
  testing::TempFolder folder;
  cluster_testing::ChildProcess nats;
  std::string error;
  ASSERT_TRUE(nats.Start({"nats-server", "-a", "127.0.0.1", "-p", std::to_string(port)},
                         (folder / "nats.log").string(), &error))
      << error;
  // Join is called directly every 100 ms because no frames run here. Each failure is caught inside
  // Join and returns false, so the loop needs no handler of its own.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!server.Join() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(server.Joined());
}

// A match's results that no metagame server took are offered again with
// back-off until one takes them; past the limit they are logged whole.
TEST_P(VelmoraServerTest, ResultsNobodyTookAreDeliveredOnceAMetagameServerIsThereOrLoggedWhole) {
  // The delivery is the transport's business only once a member answers:
  // NATS shows it.
  if (GetParam() != ClusterTransport::Nats) GTEST_SKIP() << "checked over NATS";
  // Deliveries move only in Update, so this test needs a scene and a runtime to step; the
  // fixture's Join gives a server without either.
  Runtime runtime;
  VelmoraServerSettings s;
  s.nats.endpoint = servers_.nats.Url();
  s.nats.requestTimeoutMs = 1000;
  s.sd.endpoints = servers_.etcd.Url();
  s.sd.syncServersIntervalSec = kSyncSec;
  s.server = {"match-3", "game", "{}", "localhost", 0};
  s.logLevel = velmora::NativeLogLevel::Warn;
  s.deliveryLimitSeconds = 60.0f;
  // The scene owns the component; this pointer only borrows it and is set when the scene is
  // loaded.
  VelmoraServer* server = nullptr;
  SceneManager::RegisterScene("DeliveryScene", [&](Scene& scene) {
    server = scene.CreateGameObject("Backend")->AddComponent<VelmoraServer>(s);
  });
  ASSERT_NE(SceneManager::LoadScene("DeliveryScene"), nullptr);
  // The first step runs Start, which joins the cluster. The checks after it fix the starting
  // point: a member with no metagame server in sight.
  runtime.Step(0.01);
  ASSERT_TRUE(server->Joined());
  ASSERT_TRUE(server->Peers().empty());

  protos::EndMatchArgs end;
  end.add_players()->set_id("alice");
  // The logger is replaced so that the error line reaches the console, where the capture can find
  // it, and the old one is kept to be put back at the end.
  const auto previousLogger = Logger::Get();
  Logger::Install(std::make_shared<ConsoleLogger>());
  ScopedConsoleCapture console;
  server->Deliver("matchRemote", "endMatch", end.SerializeAsString(), "player \"alice\" won");
  server->Deliver("matchRemote", "endMatch", end.SerializeAsString(), "player \"bob\" lost");
  // Ten seconds with nobody there: attempts after 1, 2 and 4 s fail, nothing is lost.
  for (int i = 0; i < 100; ++i) runtime.Step(0.1);
  // With delays of 1, 2 and 4 s the attempts fall at about 1, 3 and 7 s, and the next at about 15
  // s. Ten seconds is also far below the 60 s limit, so both records must still be queued.
  EXPECT_EQ(server->PendingDeliveries(), 2u);

  MetagameResponder responder(Responder("metagame-1"));
  testing::ReplyWith(responder, testing::kEndMatchRoute, protos::EndMatchResponse());
  responder.Start();
  // Frames at the pace of the clock, so that discovery has the time it needs.
  auto runFor = [&](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      runtime.Step(0.02);
      std::this_thread::sleep_for(20ms);
    }
    return done();
  };
  ASSERT_TRUE(runFor([&] { return server->PendingDeliveries() == 0; }));
  // Two deliveries give two calls, so neither was lost or sent again after it had succeeded.
  EXPECT_EQ(responder.Calls(testing::kEndMatchRoute), 2);
  responder.Stop();

  // Nobody again, and the limit passes: the results are logged for an operator.
  ASSERT_TRUE(runFor([&] { return server->Peers().empty(); }));
  server->Deliver("matchRemote", "endMatch", end.SerializeAsString(), "player \"carol\" won xpGain=5");
  // Attempts fall at about 1, 3, 7, 15 and 31 s, and the following one, 30 s later at about 61 s,
  // finds the 60 s limit passed and logs instead of sending. 700 steps of 0.1 s make 70 s, enough
  // to reach it.
  for (int i = 0; i < 700 && server->PendingDeliveries() > 0; ++i) runtime.Step(0.1);
  EXPECT_EQ(server->PendingDeliveries(), 0u);
  // The text must contain `what` word for word, as it is all an operator has to go by. The lambda
  // adds the captured console lines to a failure's message.
  EXPECT_TRUE(console.Contains("for an operator to book: player \"carol\" won xpGain=5")) << [&] {
    std::string all;
    for (const auto& line : console.Lines()) all += line.text + "\n";
    return all;
  }();
  Logger::Install(previousLogger);
  // The registered scene callback refers to this function's local variables, so it must not stay
  // registered after they are gone.
  SceneManager::UnregisterAll();
}

TEST(VelmoraServerModes, RetriesBackOffUpToHalfAMinute) {
  std::vector<float> delays;
  // The sixth value shows the cap: doubling five times gives 32, which is cut to 30, and the
  // seventh stays there.
  for (int failures = 1; failures <= 7; ++failures) delays.push_back(VelmoraServer::RetryDelay(failures));
  EXPECT_EQ(delays, (std::vector<float>{1, 2, 4, 8, 16, 30, 30}));
}

TEST(EmbeddedBackend, TheMatchIdNamesTheHumanSeatsAndEverySeatBringsTheDefaultLoadout) {
  protos::GetMatchInfoArgs args;
  args.set_matchid("alice,bob");
  protos::GetMatchInfoResponse r;
  // Answer is static and needs no cluster, scene or task, so the test hands it serialised
  // arguments and parses the bytes it returns.
  ASSERT_TRUE(r.ParseFromString(EmbeddedVelmoraServer::Answer("matchRemote", "getMatchInfo", args.SerializeAsString())));
  ASSERT_EQ(r.matchinfo().players_size(), 6);
  EXPECT_EQ(r.matchinfo().players(0).id(), "alice");
  EXPECT_EQ(r.matchinfo().players(1).id(), "bob");
  // The first seat after the humans has an empty id, which is how a computer seat is told from a
  // human one.
  EXPECT_EQ(r.matchinfo().players(2).id(), "");
  EXPECT_TRUE(r.matchinfo().players(0).attacker());
  EXPECT_FALSE(r.matchinfo().players(1).attacker());
  for (const auto& seat : r.matchinfo().players()) {
    ASSERT_EQ(seat.missiles_size(), 3);
    EXPECT_EQ(seat.missiles(0).itemid(), "missile_fast");
    EXPECT_EQ(seat.missiles(0).amount(), 3);
    ASSERT_EQ(seat.countermeasures_size(), 1);
    EXPECT_EQ(seat.countermeasures(0).itemid(), "flare");
  }
  // The scoring is configured: a result is never 0 by want of it.
  EXPECT_NE(r.config().find("\"MatchFinishedSoftCurrencyReward\": 100"), std::string::npos);
  // An unknown method throws from Answer itself; only RpcBytes turns that into a failed task.
  EXPECT_THROW(EmbeddedVelmoraServer::Answer("matchRemote", "nothing", ""), velmora::ClusterError);
}

// 2,000 names once held the main thread for a minute building their jets.
TEST(EmbeddedBackend, AMatchIdNamingMorePlayersThanCanConnectIsRefused) {
  // Builds "p0,p1,..." with no comma before the first name, so the number of names is exactly
  // `count`, and returns it as a serialised request.
  auto names = [](int count) {
    std::string id;
    for (int i = 0; i < count; ++i) id += (i ? "," : "") + ("p" + std::to_string(i));
    protos::GetMatchInfoArgs args;
    args.set_matchid(id);
    return args.SerializeAsString();
  };
  protos::GetMatchInfoResponse r;
  // Exactly the limit is accepted, and ten humans raise the roster above its minimum of six seats.
  ASSERT_TRUE(r.ParseFromString(EmbeddedVelmoraServer::Answer("matchRemote", "getMatchInfo", names(10), 10)));
  EXPECT_EQ(r.matchinfo().players_size(), 10);
  // 11 goes one over the limit with nothing left to count, while 2000 leaves a long remainder that
  // is counted by its commas; both must report the full number.
  for (int count : {11, 2000}) {
    try {
      EmbeddedVelmoraServer::Answer("matchRemote", "getMatchInfo", names(count), 10);
      // ADD_FAILURE records the failure without leaving the test, so the other count is still
      // tried.
      ADD_FAILURE() << count << " names were accepted";
    } catch (const velmora::ClusterError& e) {
      EXPECT_EQ(std::string(e.what()), "RPC call failed: (BAD_REQUEST: the match id names " + std::to_string(count) +
                                           " players; at most 10 can connect)");
    }
  }
}

}  // namespace
}  // namespace cv
