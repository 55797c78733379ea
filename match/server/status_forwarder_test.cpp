// Room status reporting: the matchmaker's exact requests on a loopback HTTP
// server, the room-manager sequence on a loopback room manager, and the
// forwarder's keep-alive timer.
#include "match/server/status_forwarder.h"

#include <gtest/gtest.h>

#include <mutex>

#include "shell/log/logger.h"
#include "match/server/environment.h"
#include "match/server/kestrom_client.h"
#include "match/testing/fake_velmora_server.h"
#include "platform/core/console.h"
#include "platform/scene/engine.h"
#include "platform/testing/free_port.h"
#include "platform/testing/main_thread_pump.h"
#include "platform/testing/test_http_server.h"
#include "platform/testing/test_room_manager.h"

namespace cv {
namespace {

using Strings = std::vector<std::string>;

// One request as the loopback server saw it, copied so that it outlives the handler call.
struct Received {
  std::string method, path, contentType, body;
};

// Runs a real HTTP server on a loopback port and points the environment's matchmaker address at
// it, so the tests check what actually goes over the wire.
class MatchmakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One pattern takes all the operations; the recorded path tells them apart.
    http_.Routes().Put(R"(/games/cor-vantis/rooms/default/room/(\w+))",
                       [this](const httplib::Request& req, httplib::Response& res) {
                         std::lock_guard lock(mutex_);
                         received_.push_back({req.method, req.path, req.get_header_value("Content-Type"), req.body});
                         res.status = status_;
                       });
    // Started before the environment is filled in, because the address below needs the port it
    // listens on.
    http_.Start();
    EnvironmentValues env;
    env.ServerId = "match-7";
    env.MatchmakerUrl = "127.0.0.1:" + std::to_string(http_.Port());  // no scheme
    Environment::Set(env);
  }
  // Returns a copy made under the lock, so a test can examine it while the handler may still be
  // adding entries.
  std::vector<Received> Requests() {
    std::lock_guard lock(mutex_);
    return received_;
  }

  // The server's handler writes these until the server is gone.
  std::mutex mutex_;
  std::vector<Received> received_;
  int status_ = 200;
  // Declared after the fields its handler uses, so it is destroyed before them.
  testing::TestHttpServer http_;
  HttpClient client_;
};

TEST_F(MatchmakerTest, EachReportIsOnePutWithTheRoomsBody) {
  MatchmakerForwarder forwarder(9123, &client_);
  forwarder.SetOccupied();
  // Each report is awaited before the next is sent: Send does not wait, so three at once could
  // arrive in another order and break the checks by index.
  ASSERT_TRUE(testing::PumpMainThreadUntil([&] { return Requests().size() == 1; }));
  forwarder.SetReady();
  ASSERT_TRUE(testing::PumpMainThreadUntil([&] { return Requests().size() == 2; }));
  forwarder.SetTerminated();
  ASSERT_TRUE(testing::PumpMainThreadUntil([&] { return Requests().size() == 3; }));
  auto requests = Requests();
  const char* ops[] = {"startMatch", "resyncRoom", "deregisterRoom"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(requests[i].method, "PUT");
    EXPECT_EQ(requests[i].path, std::string("/games/cor-vantis/rooms/default/room/") + ops[i]);
    EXPECT_EQ(requests[i].contentType, "application/json");
    // The field order is part of the wire; the host names the server's own port.
    EXPECT_EQ(requests[i].body,
              R"({"id":"match-7","gameId":"cor-vantis","roomType":"default","metadata":{"host":"localhost:9123","region":"na"}})");
  }
  EXPECT_FALSE(forwarder.Terminate());
}

// Covers both ways a request can fail: an answer with an error status, and no answer at all.
TEST_F(MatchmakerTest, FailuresAreLoggedAndFailTheTask) {
  ScopedConsoleCapture console;
  // Send reports through Logger, so a console logger is needed for its lines to reach the capture.
  Logger::Install(std::make_shared<ConsoleLogger>());
  status_ = 500;
  MatchmakerForwarder forwarder(8080, &client_);
  Task<void> task = forwarder.Send("startMatch");
  ASSERT_TRUE(testing::PumpMainThreadUntil([&] { return task.IsCompleted(); }));
  EXPECT_TRUE(task.IsFaulted());
  EXPECT_TRUE(console.Contains("[MatchmakerForwarder] Failed to send request: HTTP 500"));

  EnvironmentValues env = Environment::Values();
  env.MatchmakerUrl = "127.0.0.1:" + std::to_string(testing::FreeLoopbackPort());  // nobody listens
  Environment::Set(env);
  // Without this, the line logged for the HTTP 500 would satisfy the prefix check below.
  console.Clear();
  Task<void> unreachable = forwarder.Send("resyncRoom");
  ASSERT_TRUE(testing::PumpMainThreadUntil([&] { return unreachable.IsCompleted(); }));
  EXPECT_TRUE(unreachable.IsFaulted());
  // Just the prefix is checked, since the rest is the HTTP client's own error text.
  EXPECT_TRUE(console.Contains("[MatchmakerForwarder] Failed to send request: "));
  // The logger is global and would otherwise stay installed for later tests.
  Logger::Install(nullptr);
}

// Loads a scene holding a single StatusForwarder and steps the runtime by hand, so the tests
// decide how much time each frame takes.
class StatusForwarderTest : public ::testing::Test {
 protected:
  // A null forwarder leaves the choice to Awake, which goes by the environment; a test that wants
  // this must set the environment first.
  StatusForwarder* Build(float pingInterval, std::unique_ptr<IForwarder> forwarder = nullptr) {
    // The builder refers to Build's arguments by reference, which works because LoadScene runs it
    // before Build returns.
    SceneManager::RegisterScene("Forwarder", [&](Scene& s) {
      forwarder_ = s.CreateGameObject("Status")->AddComponent<StatusForwarder>();
      forwarder_->pingInterval = pingInterval;
      if (forwarder) forwarder_->SetForwarder(std::move(forwarder));
      forwarder_->OnTerminate.Add([this] { ++terminations_; });
    });
    SceneManager::LoadScene("Forwarder");
    return forwarder_;
  }
  void TearDown() override { SceneManager::UnregisterAll(); }

  Runtime runtime_;
  StatusForwarder* forwarder_ = nullptr;
  int terminations_ = 0;
};

TEST_F(StatusForwarderTest, KeepAlivesFollowTheIntervalAndALongFrameSendsOne) {
  auto log = std::make_shared<Strings>();
  auto recording = std::make_unique<testing::RecordingForwarder>(log);
  // Taken before the move below, so the test can still ask for termination once the scene owns the
  // forwarder.
  auto terminate = recording->terminate;
  Build(30.0f, std::move(recording));
  EXPECT_EQ(*log, (Strings{"initialize"}));
  runtime_.Step(29.0);
  EXPECT_EQ(log->size(), 1u);
  runtime_.Step(1.5);  // 30.5
  EXPECT_EQ(log->back(), "ping");
  runtime_.Step(65.0);  // 0.5 + 65 = 65.5: one ping, 5.5 kept
  EXPECT_EQ(std::count(log->begin(), log->end(), "ping"), 2);
  runtime_.Step(24.0);  // 29.5
  EXPECT_EQ(std::count(log->begin(), log->end(), "ping"), 2);
  // 5.5 + 24 + 0.6 = 30.1 passes the interval. Had the long frame reset the timer to zero, it
  // would stand at 24.6 and no third ping would come.
  runtime_.Step(0.6);
  EXPECT_EQ(std::count(log->begin(), log->end(), "ping"), 3);

  *terminate = true;
  runtime_.Step(0.01);
  // The flag is still set in this second frame, so a count of one shows that the event is not
  // raised again.
  runtime_.Step(0.01);
  EXPECT_EQ(terminations_, 1);
  SceneManager::UnregisterAll();
}

// The recording forwarder is no KestromForwarder, so both requests set requested_, and the first
// Update after them raises the event.
TEST_F(StatusForwarderTest, ASignalRequestRaisesTheTerminationOnce) {
  auto log = std::make_shared<Strings>();
  Build(30.0f, std::make_unique<testing::RecordingForwarder>(log));
  forwarder_->RequestTermination();
  forwarder_->RequestTermination();
  runtime_.Step(0.01);
  runtime_.Step(0.01);
  EXPECT_EQ(terminations_, 1);
}

// Follows a room from its first ready report to its end through the real client, with the
// termination request coming from the manager rather than from a signal.
TEST_F(StatusForwarderTest, TheRoomManagerSeesTheWholeStatusSequence) {
  testing::TestRoomManager manager;
  manager.Start();
  EnvironmentValues env;
  env.KestromUrl = manager.ApiUrl();
  Environment::Set(env);
  KestromClient::ResetForTesting();
  // A static flag, so it may still be set from an earlier test and would end this room in its
  // first frame.
  KestromForwarder::terminate = false;

  Build(0.5f);  // the room manager, chosen by KESTROM_ENABLED's default
  ASSERT_NE(dynamic_cast<KestromForwarder*>(forwarder_->Forwarder()), nullptr);
  // Shortens the watch interval so the manager's request is noticed soon. The handle can be used
  // here because Build has already run Awake, which initialises the client.
  rooms::internal_set_watch_interval_ms(KestromClient::Handle(), 20);
  forwarder_->SetReady();
  // 0.6 passes the interval of 0.5, which gives the one ping in the expected sequence and leaves
  // 0.1 on the timer.
  runtime_.Step(0.6);
  forwarder_->SetOccupied();
  forwarder_->SetReady();
  manager.RequestTermination();
  // The request arrives on real time, hence the sleep, while scene time moves by only 0.001 a
  // frame. From 0.1 the timer needs about 400 frames to reach 0.5, where a second ping would spoil
  // the expected sequence.
  for (int i = 0; i < 500 && terminations_ == 0; ++i) {
    runtime_.Step(0.001);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(terminations_, 1);
  // The process ends: the scene goes and the room reports terminated.
  SceneManager::RegisterScene("Empty", [](Scene& s) { s.CreateGameObject("Nothing"); });
  // A single-mode load replaces the old scene, and the forwarder's OnDestroy then sends the last
  // report.
  SceneManager::LoadScene("Empty", LoadSceneMode::Single);
  ASSERT_TRUE(manager.WaitUntil([](const testing::TestRoomManager& m) {
    auto s = m.Sequence();
    return !s.empty() && s.back() == "terminated";
  }));
  EXPECT_EQ(manager.Sequence(), (Strings{"ready", "ping", "occupied", "ready", "terminating", "terminated"}));
  KestromClient::ResetForTesting();
}

TEST_F(StatusForwarderTest, WithoutARoomManagerItIsSaidOnceAndASignalStillEnds) {
  Environment::Set(EnvironmentValues{});  // KESTROM_URL unset
  KestromClient::ResetForTesting();
  KestromForwarder::terminate = false;
  // Left set, this would make HandleTerminating return at once without raising terminate, and the
  // room would not end.
  KestromForwarder::terminatingReported = false;
  ScopedConsoleCapture console;
  Build(0.05f);
  ASSERT_NE(dynamic_cast<KestromForwarder*>(forwarder_->Forwarder()), nullptr);
  forwarder_->Forwarder()->SetReady();
  for (int i = 0; i < 5; ++i) runtime_.Step(0.05);  // pings
  // With no manager configured, HandleTerminating skips the report but still raises the flag that
  // Update polls.
  forwarder_->RequestTermination();
  runtime_.Step(0.01);
  EXPECT_EQ(terminations_, 1);
  int said = 0;
  for (const auto& line : console.Lines()) {
    // Running without a manager is a valid setup, so neither the pings nor the status calls may
    // log an error.
    EXPECT_NE(line.channel, ConsoleChannel::Error) << line.text;
    // The comparison adds 1 for a matching line and 0 for others, so said counts how often the
    // notice appears.
    said += line.text.find("No room manager configured") != std::string::npos;
  }
  EXPECT_EQ(said, 1);
  // Both flags are static and outlast the fixture, so they are lowered again for the tests that
  // follow.
  KestromForwarder::terminate = false;
  KestromForwarder::terminatingReported = false;
}

TEST(KestromClientTest, CallsBeforeInitializationAreRefusedAndASecondInitializeChangesNothing) {
  testing::TestRoomManager first("first");
  testing::TestRoomManager second("second");
  first.Start();
  second.Start();
  KestromClient::ResetForTesting();
  ScopedConsoleCapture console;
  KestromClient::UpdateStatus(KestromClient::Status::Ready);
  KestromClient::Ping();
  EXPECT_TRUE(console.Contains("Kestrom: calling methods before initialization!"));

  KestromClient::Initialize(first.ApiUrl(), "", "", false, 30.0f, nullptr, "{\"v\":1}");
  EXPECT_TRUE(console.Contains("Kestrom client initialized successfully"));
  // Names another manager and other data; the checks below show that calls still go to the first.
  KestromClient::Initialize(second.ApiUrl(), "", "", false, 30.0f, nullptr, "{}");
  KestromClient::Ping();
  KestromClient::UpdateStatus(KestromClient::Status::Terminated);
  EXPECT_EQ(first.Sequence(), (Strings{"ping", "terminated"}));
  // The value recorded with the second call is the JSON given to the first Initialize, not the
  // empty object from the second.
  EXPECT_EQ(first.Calls()[1].value, "{\"v\":1}");
  EXPECT_TRUE(second.Calls().empty());
  KestromClient::ResetForTesting();
}

// A manager that refuses the registration does not silence the client: it logs the failure, counts
// as initialised and still delivers later status reports.
TEST(KestromClientTest, AFailedStartIsLoggedAndReportsStillGo) {
  testing::TestRoomManager manager;
  // Set before the server starts, so the client's registration meets the failure.
  manager.FailRegistration(500);
  manager.Start();
  KestromClient::ResetForTesting();
  ScopedConsoleCapture console;
  KestromClient::Initialize(manager.ApiUrl(), "", "", false, 30.0f, nullptr, "{}");
  EXPECT_TRUE(console.Contains("Kestrom client failed to initialize 😿 : " + manager.ApiUrl()));
  EXPECT_TRUE(KestromClient::IsInitialized());
  KestromClient::UpdateStatus(KestromClient::Status::Terminated);
  EXPECT_EQ(manager.Sequence(), (Strings{"terminated"}));
  KestromClient::ResetForTesting();
}

}  // namespace
}  // namespace cv
