// The match server's state table, walked with a scripted backend, a
// recording status forwarder and devices over the real UDP transport.
#include "match/server/match_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <regex>
#include <thread>

#include "get_match_info.pb.h"
#include "match/net/client.h"
#include "match/net/router.h"
#include "match/server/datagram_guard.h"
#include "match/server/environment.h"
#include "match/server/server_network.h"
#include "match/server/server_scenes.h"
#include "match/testing/fake_transport.h"
#include "match/testing/fake_velmora_server.h"
#include "platform/core/console.h"
#include "platform/scene/engine.h"
#include "platform/testing/temp_folder.h"

namespace cv {
namespace {

using State = MatchServer::State;
using testing::FakeVelmoraServer;
using testing::RecordingForwarder;
using Strings = std::vector<std::string>;

// The default of 1 differs from the 3 in the configuration test's document, so that test can tell
// an applied value from an untouched record.
struct TuningRecord {
  int lives = 1;
};
void from_json(const Json& j, TuningRecord& r) { r.lives = j.at("lives").get<int>(); }

// A device: the client transport with a router, as the match controller has.
class MatchDevice {
 public:
  // The routes and handlers only set flags, which the tests wait for while Pump polls the device.
  MatchDevice() {
    client.OnEnable();
    router.OnEnable();
    router.RegisterRoute<Models::Long>("start", [this](const Peer&, std::int32_t, Models::Long t) { start = t; });
    client.OnPeerDisconnected.Add([this](const UdpConnection&) { lost = true; });
  }
  // Without regular polling a device neither notices messages nor a closed connection, so Pump
  // does this for every device after each server frame.
  void Poll() {
    client.Update();
    client.LateUpdate();
  }
  void Ready(const std::string& playerId, const std::string& matchId) {
    router.SendEvent("ready", ReadyArgs{playerId, matchId});
  }

  Client client;
  Router router{&client};
  // Set by the callback given to Client::Connect in the fixture, whereas lost comes from the
  // disconnect event.
  bool connected = false;
  bool lost = false;
  // Empty until the "start" message has arrived, which tells "not started" from any timestamp.
  std::optional<std::int64_t> start;
};

// Counts lines, not occurrences: a line holding the fragment twice adds one.
int CountLines(const ScopedConsoleCapture& console, std::string_view fragment) {
  return static_cast<int>(std::count_if(console.Lines().begin(), console.Lines().end(),
                                        [&](const auto& line) { return line.text.find(fragment) != std::string::npos; }));
}

// Joined into one text so that a regular expression can search it and a failing test can print it.
std::string AllText(const ScopedConsoleCapture& console) {
  std::string all;
  for (const auto& line : console.Lines()) all += line.text + "\n";
  return all;
}

protos::MatchPlayer* AddSeat(protos::GetMatchInfoResponse& r, const std::string& id) {
  auto* p = r.mutable_matchinfo()->add_players();
  p->set_id(id);
  // The size already includes the new seat, so sides alternate beginning with an attacker: seat 1
  // gives 1 % 2 == 1, seat 2 gives 0.
  p->set_attacker(r.matchinfo().players_size() % 2 == 1);
  return p;
}

// The order of the ids is the order of the seats, so a test can predict the index in
// context().peers.
protos::GetMatchInfoResponse Roster(const Strings& ids, const std::string& config = "{}") {
  protos::GetMatchInfoResponse r;
  for (const auto& id : ids) AddSeat(r, id);
  r.set_config(config);
  return r;
}

// Builds the real server scene over a loopback socket, with only the backend and the status
// forwarder replaced. Server time moves only by the steps a test takes, whereas datagrams need
// real time to travel; Pump serves both.
class MatchServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnvironmentValues env;
    // Above kMinReadyWait, so silent connections and missing players are both given exactly 5 s.
    env.ReadyTolerance = 5.0f;
    Environment::Set(env);
    tuning_.overrideEnabled = true;
    ServerConfigCollection().Add(&tuning_);

    ServerSceneOptions options;
    // Port 0 lets the system choose a free one, which is read back below after the first frame;
    // test processes running side by side do not collide.
    options.network.port = 0;
    options.network.bindAddress = "127.0.0.1";
    options.backend = [this](GameObject& o) {
      backend_ = o.AddComponent<FakeVelmoraServer>();
      // Set while the scene is being built, before the server first asks Joined().
      backend_->joined = backendJoined_;
      return backend_;
    };
    options.forwarder = [this] {
      auto f = std::make_unique<RecordingForwarder>(log_);
      // The flag is shared with the forwarder, so a test can request termination after the
      // forwarder has been handed to the scene.
      terminate_ = f->terminate;
      return f;
    };
    options.configFolder = folder_.Path().string();
    options.matchStartDelay = 2000;
    // options is captured by value because the builder is stored beyond this statement.
    SceneManager::RegisterScene("TestServerScene",
                                [this, options](Scene& s) { server_ = BuildServerScene(s, options); });
    // A stand-alone scene with one object. buildMatchScene is unset by default, so StartMatch
    // loads this one unless a test supplies its own builder.
    SceneManager::RegisterScene(MatchServer::kMatchScene, [](Scene& s) { s.CreateGameObject("MatchController"); });
    ASSERT_NE(SceneManager::LoadScene("TestServerScene"), nullptr);
    runtime_.Step(0.001);
    port_ = FindObjectOfType<ServerNetwork>()->GetServer()->Port();
    ASSERT_NE(port_, 0);
  }

  void TearDown() override {
    // The collection holds a pointer to this fixture's member and outlives it, so the entry must
    // go before the fixture does.
    ServerConfigCollection().Remove(&tuning_);
    SceneManager::UnregisterAll();
  }

  // Frames of `dt` with the devices polled, until `done` holds.
  bool Pump(const std::function<bool()>& done, double dt = 0.001, int frames = 3000) {
    // By default at most 3000 frames of 1 ms, which is 3 s of server time and at least 1.5 s of
    // real time. That server time counts towards the 5 s tolerance, so long waits in one test add
    // up.
    for (int i = 0; i < frames; ++i) {
      runtime_.Step(dt);
      for (auto& d : devices_) d->Poll();
      if (done()) return true;
      // Real time for the datagrams to cross the socket; stepping alone moves only the simulated
      // clock.
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
  }

  MatchDevice& Connect() {
    devices_.push_back(std::make_unique<MatchDevice>());
    MatchDevice& d = *devices_.back();
    d.client.Connect("127.0.0.1", port_, [&d](const ConnectResult& r) { d.connected = r.Succeeded(); });
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(Pump([&] { return d.connected; }));
    return d;
  }

  std::size_t Admitted() const { return server_->players().size(); }
  // A failure here leaves only this helper; the calling test goes on with its next line.
  void WaitAdmitted(std::size_t n) { ASSERT_TRUE(Pump([&] { return Admitted() == n; })) << Admitted(); }

  // MatchDevice ready for `matchId`, answered with a roster of `ids`.
  MatchDevice& FirstReady(const std::string& playerId, const Strings& roster, const std::string& matchId = "m1") {
    MatchDevice& d = Connect();
    d.Ready(playerId, matchId);
    // Exactly one call is expected, so this helper serves the first match of a test; a second
    // match spells out its steps and answers call 1.
    EXPECT_TRUE(Pump([&] { return backend_->Calls().size() == 1; }));
    backend_->Answer(0, Roster(roster));
    // Leaves Preparing, but not necessarily for Ready: when the roster's only human is the one
    // admitted, the match may already be on its way.
    EXPECT_TRUE(Pump([&] { return server_->state() != State::Preparing; }));
    return d;
  }

  // Declared first and therefore destroyed last, after the devices and everything the scene refers
  // to.
  Runtime runtime_;
  bool backendJoined_ = true;
  testing::TempFolder folder_;
  RemoteConfigurableData<TuningRecord> tuning_{"corvantis.tuning"};
  std::shared_ptr<Strings> log_ = std::make_shared<Strings>();
  std::shared_ptr<bool> terminate_;
  FakeVelmoraServer* backend_ = nullptr;
  MatchServer* server_ = nullptr;
  std::uint16_t port_ = 0;
  // Held by pointer, so the references returned by Connect stay valid while the vector grows.
  std::vector<std::unique_ptr<MatchDevice>> devices_;
};

TEST_F(MatchServerTest, AFullMatchFromFirstReadyToTheLastPlayerLeaving) {
  EXPECT_EQ(*log_, (Strings{"initialize", "ready"}));
  MatchDevice& a = Connect();
  a.Ready("alice", "m1");
  // The player must already be admitted during Preparing, since a roster call that fails has to
  // find it.
  ASSERT_TRUE(Pump([&] { return server_->state() == State::Preparing && Admitted() == 1; }));
  EXPECT_EQ(log_->back(), "occupied");
  ASSERT_EQ(backend_->Calls().size(), 1u);
  protos::GetMatchInfoArgs args;
  ASSERT_TRUE(args.ParseFromString(backend_->Calls()[0].payload));
  EXPECT_EQ(args.matchid(), "m1");
  EXPECT_EQ(backend_->Calls()[0].remote + "." + backend_->Calls()[0].method, "matchRemote.getMatchInfo");

  backend_->Answer(0, Roster({"alice", "bob", "", "00000000-0000-0000-0000-000000000000"}));
  ASSERT_TRUE(Pump([&] { return server_->state() == State::Ready; }));
  // Only two of the four entries count as human, so alice alone is not enough and the match waits
  // for bob.
  EXPECT_EQ(server_->matchPlayersCount(), 2);
  // Waiting for bob: well inside the tolerance nothing starts.
  runtime_.Step(2.0);
  EXPECT_EQ(server_->state(), State::Ready);

  MatchDevice& b = Connect();
  b.Ready("bob", "m1");
  ASSERT_TRUE(Pump([&] { return server_->state() == State::Running; }));
  // Running is reached on the server before the message has crossed the socket, so the devices are
  // waited for separately.
  ASSERT_TRUE(Pump([&] { return a.start && b.start; }));
  EXPECT_EQ(*a.start, server_->context().matchStartTimestamp);
  EXPECT_EQ(*b.start, server_->context().matchStartTimestamp);
  EXPECT_EQ(server_->context().matchInfo.players_size(), 4);
  ASSERT_EQ(server_->context().peers.size(), 4u);
  EXPECT_NE(server_->context().peers[0].Id(), -1);
  EXPECT_NE(server_->context().peers[1].Id(), -1);
  EXPECT_NE(server_->context().peers[0].Id(), server_->context().peers[1].Id());
  EXPECT_EQ(server_->context().peers[2].Id(), -1);
  EXPECT_EQ(server_->context().router, FindObjectOfType<ServerNetwork>()->GetRouter());
  EXPECT_EQ(server_->context().velmoraServer, backend_);
  EXPECT_EQ(SceneManager::GetActiveScene(), SceneManager::GetSceneByName(MatchServer::kMatchScene));

  b.client.Disconnect();
  ASSERT_TRUE(Pump([&] { return Admitted() == 1; }));
  // One player leaving does not end the match; only an empty players_ does.
  EXPECT_EQ(server_->state(), State::Running);
  a.client.Disconnect();
  ASSERT_TRUE(Pump([&] { return server_->state() == State::Idle; }));
  EXPECT_EQ(log_->back(), "ready");
  // The room is Idle before the asynchronous unload has finished, so the scene's disappearance is
  // waited for.
  ASSERT_TRUE(Pump([&] { return SceneManager::GetSceneByName(MatchServer::kMatchScene) == nullptr; }));
}

// The scene of each match is built from that match's own context: a second
// match's scene sees its own roster and players, nothing left of the first.
TEST_F(MatchServerTest, EachMatchSceneIsBuiltFromItsOwnContext) {
  std::vector<MatchContext> built;
  server_->buildMatchScene = [&built](Scene& scene, const MatchContext& context) {
    // A copy is kept, so the first context can be compared after the server has moved on to the
    // next match.
    built.push_back(context);
    scene.CreateGameObject("MatchController");
  };
  MatchDevice& a = FirstReady("alice", {"alice", ""});
  ASSERT_TRUE(Pump([&] { return server_->state() == State::Running && a.start; }));
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(built[0].matchInfo.players(0).id(), "alice");
  ASSERT_EQ(built[0].peers.size(), 2u);
  EXPECT_NE(built[0].peers[0].Id(), -1);
  EXPECT_EQ(built[0].peers[1].Id(), -1);
  EXPECT_EQ(built[0].router, server_->router);
  EXPECT_EQ(built[0].velmoraServer, backend_);
  EXPECT_EQ(built[0].matchStartTimestamp, *a.start);
  a.client.Disconnect();
  ASSERT_TRUE(Pump([&] { return server_->state() == State::Idle; }));
  ASSERT_TRUE(Pump([&] { return SceneManager::GetSceneByName(MatchServer::kMatchScene) == nullptr; }));

  MatchDevice& b = Connect();
  b.Ready("bob", "m2");
  // The backend keeps its calls over the whole test: the second match's request is number 2 in
  // count and index 1 in Answer.
  ASSERT_TRUE(Pump([&] { return backend_->Calls().size() == 2; }));
  backend_->Answer(1, Roster({"", "bob", ""}, R"({"Convoys":{"StartingEta":25}})"));
  ASSERT_TRUE(Pump([&] { return server_->state() == State::Running && b.start; }));
  ASSERT_EQ(built.size(), 2u);
  EXPECT_EQ(built[1].matchInfo.players_size(), 3);
  EXPECT_EQ(built[1].matchInfo.players(1).id(), "bob");
  ASSERT_EQ(built[1].peers.size(), 3u);
  // bob takes index 1 because his entry stands there, though he is the only player admitted.
  EXPECT_EQ(built[1].peers[0].Id(), -1);
  EXPECT_NE(built[1].peers[1].Id(), -1);
  EXPECT_EQ(built[1].matchConfig, R"({"Convoys":{"StartingEta":25}})");
  EXPECT_EQ(built[1].matchStartTimestamp, *b.start);
}

TEST_F(MatchServerTest, TheMatchStartsWithThoseAdmittedOnceTheToleranceHasPassed) {
  MatchDevice& a = FirstReady("alice", {"alice", "bob", "carol"});
  // The timer restarts with the roster, so 4.9 s plus a few frames of 1 ms stays under 5 s. The
  // 0.2 s further down takes it past.
  runtime_.Step(4.9);
  runtime_.Step(0.001);
  EXPECT_EQ(server_->state(), State::Ready);
  runtime_.Step(0.2);
  ASSERT_TRUE(Pump([&] { return a.start.has_value(); }));
  EXPECT_EQ(server_->context().peers.size(), 3u);
  EXPECT_NE(server_->context().peers[0].Id(), -1);
}

TEST_F(MatchServerTest, APlayerBehindAnAbsentHumanStillGetsItsOwnSeat) {
  // carol's entry stands behind bob's, who never comes: with two admitted
  // players she is still found among the roster's humans.
  MatchDevice& a = FirstReady("alice", {"alice", "bob", "carol", ""});
  MatchDevice& c = Connect();
  c.Ready("carol", "m1");
  WaitAdmitted(2);
  // Two of three humans are present, so only the elapsed tolerance can start this match.
  runtime_.Step(5.0);
  ASSERT_TRUE(Pump([&] { return a.start && c.start; }));
  ASSERT_EQ(server_->context().peers.size(), 4u);
  EXPECT_NE(server_->context().peers[0].Id(), -1);
  EXPECT_EQ(server_->context().peers[1].Id(), -1);
  EXPECT_NE(server_->context().peers[2].Id(), -1);
}

// Every refusal closes that connection, names it in the log and leaves the
// count towards the start alone.
TEST_F(MatchServerTest, ReadiesTheRoomCannotServeAreRefusedAtOnce) {
  ScopedConsoleCapture console;
  MatchDevice& a = FirstReady("alice", {"alice", "bob", "carol"});
  struct Case {
    const char* playerId;
    const char* matchId;
    const char* why;
  };
  // All cases meet the same room: alice seated, bob and carol still missing, so it stays in Ready
  // and each check can be reached.
  const Case cases[] = {
      {"bob", "other-match", "another match"},
      {"zed", "m1", "not on the roster"},
      {"", "m1", "not on the roster"},
      {"00000000-0000-0000-0000-000000000000", "m1", "not on the roster"},
      {"alice", "m1", "the seat is taken"},
  };
  for (const Case& c : cases) {
    MatchDevice& d = Connect();
    d.Ready(c.playerId, c.matchId);
    ASSERT_TRUE(Pump([&] { return d.lost; })) << c.playerId;
    EXPECT_EQ(Admitted(), 1u) << c.playerId;
    // The connection number varies and is matched as digits. The other texts enter the pattern
    // unescaped, so new cases must avoid characters special to regular expressions.
    const std::regex line("Refused \"ready\" of player \"" + std::string(c.playerId) + "\" for match \"" + c.matchId +
                          "\" on connection [0-9]+: " + c.why);
    EXPECT_TRUE(std::regex_search(AllText(console), line)) << c.playerId << "\n" << AllText(console);
  }
  // The refused ones count neither as present nor as seated: the match still waits for bob and
  // carol.
  EXPECT_FALSE(a.lost);
  EXPECT_EQ(server_->state(), State::Ready);

  MatchDevice& b = Connect();
  b.Ready("bob", "m1");
  MatchDevice& c = Connect();
  c.Ready("carol", "m1");
  ASSERT_TRUE(Pump([&] { return a.start && b.start && c.start; }));
  MatchDevice& late = Connect();
  // carol's seat is taken as well, but in Running the state is judged first, which the expected
  // reason shows.
  late.Ready("carol", "m1");
  ASSERT_TRUE(Pump([&] { return late.lost; }));
  EXPECT_TRUE(console.Contains("the match has begun"));
  EXPECT_EQ(Admitted(), 3u);
  EXPECT_EQ(server_->state(), State::Running);
}

TEST_F(MatchServerTest, APlayerAdmittedBeforeTheRosterCameIsRefusedWhenNotOnIt) {
  ScopedConsoleCapture console;
  MatchDevice& a = Connect();
  a.Ready("alice", "m1");
  // Admitted without a check, because the roster has not been answered yet; the answer then sorts
  // zed out.
  MatchDevice& z = Connect();
  z.Ready("zed", "m1");
  WaitAdmitted(2);
  backend_->Answer(0, Roster({"alice", "bob"}));
  ASSERT_TRUE(Pump([&] { return z.lost; }));
  EXPECT_EQ(Admitted(), 1u);
  EXPECT_EQ(server_->state(), State::Ready);
  EXPECT_TRUE(console.Contains("player \"zed\" for match \"m1\""));

  // Nobody on the roster at all: the room is free again.
  a.client.Disconnect();
  ASSERT_TRUE(Pump([&] { return server_->state() == State::Idle; }));
  MatchDevice& y = Connect();
  y.Ready("yan", "m2");
  ASSERT_TRUE(Pump([&] { return backend_->Calls().size() == 2; }));
  // The only admitted player is not on this roster, so refusing it empties the room and
  // OnMatchInfo itself must return to Idle.
  backend_->Answer(1, Roster({"alice"}));
  ASSERT_TRUE(Pump([&] { return y.lost && server_->state() == State::Idle; }));
  EXPECT_EQ(log_->back(), "ready");
}

// Ten connections that never say "ready" used to hold every slot of the room.
TEST_F(MatchServerTest, ConnectionsThatSayNoReadyAreClosedAfterTheTolerance) {
  ScopedConsoleCapture console;
  std::vector<MatchDevice*> silent;
  for (int i = 0; i < 10; ++i) silent.push_back(&Connect());
  runtime_.Step(4.0);
  // Pump with a condition that never holds runs one frame each time. The twenty frames give a
  // premature closing time to reach the devices before they are checked.
  for (int i = 0; i < 20; ++i) Pump([] { return false; }, 0.001, 1);
  for (MatchDevice* d : silent) EXPECT_FALSE(d->lost);
  // Brings even the last connected device to at least 4.0 + 0.02 + 1.0 = 5.02 s of silence, so all
  // ten are due.
  runtime_.Step(1.0);
  ASSERT_TRUE(Pump([&] { return std::all_of(silent.begin(), silent.end(), [](MatchDevice* d) { return d->lost; }); }));
  EXPECT_TRUE(console.Contains("said no valid \"ready\" within 5 s: disconnected"));

  // The slots are free again, and a device that says "ready" stays.
  MatchDevice& a = Connect();
  a.Ready("alice", "m1");
  WaitAdmitted(1);
  // The roster call stays unanswered on purpose: no match can start, and only the silence rule
  // could close this connection.
  runtime_.Step(6.0);
  for (int i = 0; i < 20; ++i) Pump([] { return false; }, 0.001, 1);
  EXPECT_FALSE(a.lost);
}

TEST_F(MatchServerTest, MatchTrafficReachesOnlySeatedPlayers) {
  MatchDevice& a = FirstReady("alice", {"alice", "bob"});
  // Connected but without a seat, so it is missing from the audience that StartMatch sets.
  MatchDevice& watcher = Connect();  // connected, never ready
  MatchDevice& b = Connect();
  b.Ready("bob", "m1");
  ASSERT_TRUE(Pump([&] { return a.start && b.start; }));
  bool heard = false;
  int arrived = 0;
  a.router.RegisterRoute("news", [&](const Peer&, std::int32_t) { ++arrived; });
  b.router.RegisterRoute("news", [&](const Peer&, std::int32_t) { ++arrived; });
  watcher.router.RegisterRoute("news", [&](const Peer&, std::int32_t) { heard = true; });
  server_->context().router->SendEvent("news");
  ASSERT_TRUE(Pump([&] { return arrived == 2; }));
  // The two players have heard the event by now; the extra frames let a stray copy reach the
  // watcher before its absence is trusted.
  for (int i = 0; i < 50; ++i) Pump([] { return false; }, 0.001, 1);
  EXPECT_FALSE(watcher.start.has_value());
  EXPECT_FALSE(heard);
}

// Junk on a route the server serves: a few lines, then the connection goes.
TEST_F(MatchServerTest, AConnectionThatKeepsSendingMalformedDatagramsIsClosed) {
  ScopedConsoleCapture console;
  MatchDevice& a = FirstReady("alice", {"alice", "bob"});
  MatchDevice& junk = Connect();
  const std::vector<std::uint8_t> bad = {5, 'r', 'e', 'a', 'd', 'y', 1, 0, 0, 0, 0, 0, 0, 0, 3, 0xff};
  // Far more than the guard tolerates, so the closing does not depend on how many arrive before
  // it.
  for (int i = 0; i < 100; ++i) junk.client.Send(bad, DeliveryMode::ReliableUnordered);
  ASSERT_TRUE(Pump([&] { return junk.lost; }));
  std::smatch found;
  const std::string all = AllText(console);
  // The device does not know its number on the server, so it is taken from the first log line
  // about it.
  ASSERT_TRUE(std::regex_search(all, found, std::regex("from connection ([0-9]+)"))) << all;
  const std::string id = found[1];
  const std::string from = "from connection " + id;
  // Drops beyond the burst are counted but write no line, however many arrive.
  EXPECT_EQ(CountLines(console, from), DatagramGuard::kBurst) << AllText(console);
  EXPECT_TRUE(console.Contains("Connection " + id + " sent 21 malformed datagrams within 10 s")) << all;
  EXPECT_FALSE(a.lost);
  EXPECT_EQ(Admitted(), 1u);
}

TEST(DatagramGuardTest, LinesRefillOncePerSecondAndSayWhatWasLeftOut) {
  ScopedConsoleCapture console;
  // No server scene runs in this test, so nothing else installs the logger the guard writes to.
  Logger::Install(std::make_shared<ConsoleLogger>());
  auto now = DatagramGuard::Clock::time_point{};
  // The guard reads time through this function, so the test moves its clock by hand instead of
  // waiting.
  DatagramGuard guard([&] { return now; });
  auto c = std::make_shared<testing::FakeConnection>(4);
  const Peer peer(c->Connection());
  for (int i = 0; i < 6; ++i) guard.OnDropped(peer, "jet#1/sync", "too short");
  // Six drops at one instant: three are written and three are held back, which the next line to be
  // written reports.
  EXPECT_EQ(CountLines(console, "from connection 4"), 3);
  // After 1.5 s one line has been refilled, so the next drop is logged together with the three
  // left out.
  now += std::chrono::milliseconds(1500);
  guard.OnDropped(peer, "jet#1/sync", "too short");
  EXPECT_TRUE(console.Contains("from connection 4: too short (3 more left out)"));
  // Spread out, the drops never close the connection.
  for (int i = 0; i < 30; ++i) {
    now += std::chrono::seconds(1);
    guard.OnDropped(peer, "x", "bad");
  }
  EXPECT_FALSE(c->disconnected);
  // All at one instant, unlike the drops above, so the count within the window passes the limit.
  for (int i = 0; i < DatagramGuard::kCloseAfter + 1; ++i) guard.OnDropped(peer, "x", "bad");
  EXPECT_TRUE(c->disconnected);
  // The installed logger is shared by the process; later tests must not inherit this one.
  Logger::Install(nullptr);
}

TEST_F(MatchServerTest, ASecondReadyForATakenSeatIsRefusedAndTheMatchGoesOn) {
  ScopedConsoleCapture console;
  MatchDevice& a = FirstReady("alice", {"alice", "bob"});
  MatchDevice& twin = Connect();
  twin.Ready("alice", "m1");
  ASSERT_TRUE(Pump([&] { return twin.lost; }));
  // That message belongs to StartMatch's own guard against a doubly filled seat, so its absence
  // shows the twin was stopped at admission.
  EXPECT_FALSE(console.Contains("[MatchServer] Match is invalid"));
  MatchDevice& b = Connect();
  b.Ready("bob", "m1");
  ASSERT_TRUE(Pump([&] { return a.start && b.start; }));
  EXPECT_FALSE(a.lost);
}

// One datagram may carry thousands of messages: a refused connection is
// refused once, not once per message (it used to write a log line each).
TEST_F(MatchServerTest, ADatagramOfManyReadiesIsRefusedOnce) {
  ScopedConsoleCapture console;
  MatchDevice& a = FirstReady("alice", {"alice", "bob"});
  // Packs 2000 equal messages behind one header into a single datagram, so the server handles them
  // in a row before the connection can finish closing.
  const auto many = [](const ReadyArgs& args) {
    const std::vector<std::uint8_t> payload = Rpc::Serialize(args);
    SchemeWriter w;
    datagram::WriteHeader(w, "ready", 2000);
    for (int i = 0; i < 2000; ++i) datagram::WriteMessage(w, 0, payload);
    return w.ToBinary();
  };
  struct Case {
    ReadyArgs args;
    const char* why;
  };
  // zed is not on the roster either, but the match id is checked first; alice fails on her seat
  // alone.
  const Case cases[] = {{{"zed", "other-match"}, "another match"}, {{"alice", "m1"}, "the seat is taken"}};
  for (const Case& c : cases) {
    MatchDevice& x = Connect();
    x.client.Send(many(c.args), DeliveryMode::ReliableUnordered);
    ASSERT_TRUE(Pump([&] { return x.lost; })) << c.why;
    EXPECT_EQ(CountLines(console, c.why), 1) << c.why;
  }
  MatchDevice& b = Connect();
  b.Ready("bob", "m1");
  ASSERT_TRUE(Pump([&] { return a.start && b.start; }));
  MatchDevice& late = Connect();
  // carol is not on this roster, yet once the match runs every newcomer gets the same reason.
  late.client.Send(many({"carol", "m1"}), DeliveryMode::ReliableUnordered);
  ASSERT_TRUE(Pump([&] { return late.lost; }));
  EXPECT_EQ(CountLines(console, "the match has begun"), 1);
  EXPECT_FALSE(a.lost);
  EXPECT_EQ(server_->state(), State::Running);
}

TEST_F(MatchServerTest, ARosterCallThatFailsAtOnceAbortsTheRoom) {
  ScopedConsoleCapture console;
  backend_->failAtOnce = "No metagame servers available";
  MatchDevice& a = Connect();
  a.Ready("alice", "m1");
  ASSERT_TRUE(Pump([&] { return a.lost; }));
  ASSERT_TRUE(Pump([&] { return server_->state() == State::Idle && Admitted() == 0; }));
  EXPECT_TRUE(console.Contains("[MatchServer] Could not load match info"));
  EXPECT_TRUE(console.Contains("No metagame servers available"));
  // The room is reported ready again after the abort, so a failed roster call does not take it out
  // of service.
  EXPECT_EQ(*log_, (Strings{"initialize", "ready", "occupied", "ready"}));
}

TEST_F(MatchServerTest, ALaterRosterFailureDisconnectsEveryPlayer) {
  ScopedConsoleCapture console;
  MatchDevice& a = Connect();
  a.Ready("alice", "m1");
  MatchDevice& b = Connect();
  b.Ready("bob", "m1");
  WaitAdmitted(2);
  // Unlike the immediate failure, this one comes after a second player was admitted, so the abort
  // has more than one connection to close.
  backend_->Fail(0, "RPC call failed: (TIMEOUT: request timed out)");
  ASSERT_TRUE(Pump([&] { return a.lost && b.lost && server_->state() == State::Idle; }));
  EXPECT_TRUE(console.Contains("RPC call failed: (TIMEOUT: request timed out)"));
}

TEST_F(MatchServerTest, ARosterArrivingAfterEveryoneLeftIsDropped) {
  MatchDevice& a = Connect();
  a.Ready("alice", "m1");
  WaitAdmitted(1);
  // Leaving during Preparing returns the room to Idle while call 0 is still open.
  a.client.Disconnect();
  ASSERT_TRUE(Pump([&] { return server_->state() == State::Idle; }));
  // A new match begins before the old answer comes: it must wait for its own.
  MatchDevice& b = Connect();
  b.Ready("bob", "m2");
  ASSERT_TRUE(Pump([&] { return backend_->Calls().size() == 2; }));
  // The room is Preparing again, so the state would let this answer through; only its older load
  // number, 1 against 2, rejects it.
  backend_->Answer(0, Roster({"alice"}));
  runtime_.Step(0.001);
  EXPECT_EQ(server_->state(), State::Preparing);
  backend_->Answer(1, Roster({"bob"}));
  ASSERT_TRUE(Pump([&] { return b.start.has_value(); }));
  EXPECT_EQ(server_->context().matchInfo.players(0).id(), "bob");
}

class UnjoinedMatchServerTest : public MatchServerTest {
 protected:
  void SetUp() override {
    // Must precede the base SetUp, which builds the scene and hands this value to the backend.
    backendJoined_ = false;
    MatchServerTest::SetUp();
  }
};

// A room whose backend is not a cluster member yet would refuse every device.
TEST_F(UnjoinedMatchServerTest, TheRoomIsOfferedOnlyOnceTheBackendHasJoined) {
  for (int i = 0; i < 10; ++i) runtime_.Step(0.1);
  EXPECT_EQ(*log_, (Strings{"initialize"}));
  backend_->joined = true;
  runtime_.Step(0.001);
  EXPECT_EQ(*log_, (Strings{"initialize", "ready"}));
  // A further frame must not report again: the forwarder would otherwise hear "ready" on every
  // Update.
  runtime_.Step(0.001);
  EXPECT_EQ(*log_, (Strings{"initialize", "ready"}));
}

TEST_F(MatchServerTest, TerminationInIdleQuitsAtOnce) {
  *terminate_ = true;
  // The request is noticed on the next frame; with no match under way nothing delays the exit.
  runtime_.Step(0.001);
  EXPECT_TRUE(runtime_.quitRequested());
}

TEST_F(MatchServerTest, TerminationDuringAMatchWaitsForTheLastPlayer) {
  MatchDevice& a = FirstReady("alice", {"alice"});
  ASSERT_TRUE(Pump([&] { return a.start.has_value(); }));
  *terminate_ = true;
  // Here the same request only sets terminating(), and the player's leaving below completes it.
  runtime_.Step(0.001);
  EXPECT_TRUE(server_->terminating());
  EXPECT_FALSE(runtime_.quitRequested());
  a.client.Disconnect();
  ASSERT_TRUE(Pump([&] { return runtime_.quitRequested(); }));
}

TEST_F(MatchServerTest, TheRostersConfigurationOverridesTheDataAndIsStored) {
  MatchDevice& a = Connect();
  a.Ready("alice", "m1");
  ASSERT_TRUE(Pump([&] { return backend_->Calls().size() == 1; }));
  // bob never arrives, which holds the room in Ready while the results are inspected. The second
  // key tries to lead out of the configuration folder.
  backend_->Answer(0, Roster({"alice", "bob"}, R"({"corvantis":{"tuning":{"lives":3}},"../evil":{}})"));
  ASSERT_TRUE(Pump([&] { return server_->state() == State::Ready; }));
  EXPECT_TRUE(tuning_.Fetched());
  EXPECT_EQ(tuning_.RemoteConfig().lives, 3);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "corvantis"));
  // Kept for the match scene, which tunes its own records with it.
  EXPECT_EQ(server_->context().matchConfig, R"({"corvantis":{"tuning":{"lives":3}},"../evil":{}})");
  // The path is checked outside the test's folder: the key may stay in matchConfig as text but
  // must not become a file up there.
  EXPECT_FALSE(std::filesystem::exists(folder_.Path().parent_path() / "evil"));
}

TEST_F(MatchServerTest, AConfigurationThatIsNotAnObjectAbortsTheMatch) {
  ScopedConsoleCapture console;
  MatchDevice& a = Connect();
  a.Ready("alice", "m1");
  ASSERT_TRUE(Pump([&] { return backend_->Calls().size() == 1; }));
  // The call itself succeeds; it is the configuration that is rejected, and the room ends up as
  // after a failed call.
  backend_->Answer(0, Roster({"alice"}, "[1,2"));
  ASSERT_TRUE(Pump([&] { return a.lost && server_->state() == State::Idle; }));
  EXPECT_TRUE(console.Contains("[MatchServer] Could not load match info"));
}

}  // namespace
}  // namespace cv
