/*
 * Runs the request queue against a test backend server and checks it mostly through one shared log
 * of strings. Sends and forced disconnects are written by a client wrapper, connection changes by
 * event listeners and outcomes by the request callbacks, so the order of entries shows the order
 * of events. Tests script the server's replies, add requests, then pump until an entry appears; a
 * fixed pumping time stands before checks that something did not happen. A last test checks the
 * error classification alone, without server or queue.
 */
#include "metagame/client/metagame_request_handler.h"

#include <gtest/gtest.h>

#include "app/model/metagame_client_status_event_handler.h"
#include "base.pb.h"
#include "metagame/client/backend_routes.h"
#include "metagame/testing/backend_test_fixture.h"
#include "protos/get_configs_args.pb.h"
#include "protos/get_configs_response.pb.h"
#include "select_decal.pb.h"

namespace cv {
namespace {

using testing::BackendReply;
using testing::TestBackendServer;

// The real backend client, with every send written into the test's log.
class LoggingClient final : public IMetagameClient {
 public:
  LoggingClient(IMetagameClient& inner, std::vector<std::string>& log) : inner_(inner), log_(log) {}
  void SetStatusHandler(std::shared_ptr<IMetagameClientStatusHandler> h) override { inner_.SetStatusHandler(h); }
  void RequestBytes(const std::string& route, Bytes request, BytesCallback success, FailureCallback failure) override {
    // Written before forwarding, so a send stands ahead of anything the inner client causes. The
    // queue's typed requests pass through here, which is how they get into the log.
    log_.push_back("send " + route);
    inner_.RequestBytes(route, std::move(request), std::move(success), std::move(failure));
  }
  void SubscribeBytes(const std::string& route, BytesCallback cb) override { inner_.SubscribeBytes(route, cb); }
  void Unsubscribe(const std::string& route) override { inner_.Unsubscribe(route); }
  bool IsConnected() const override { return inner_.IsConnected(); }
  void Connect() override { inner_.Connect(); }
  void Reconnect() override { inner_.Reconnect(); }
  void Disconnect() override { inner_.Disconnect(); }
  void ForceDisconnect() override {
    // Tells a disconnect the handler asked for from one that shows only as a disconnected event.
    log_.push_back("force disconnect");
    inner_.ForceDisconnect();
  }
  void Destroy() override { inner_.Destroy(); }

 private:
  IMetagameClient& inner_;
  std::vector<std::string>& log_;
};

const char* const kConfigs = BackendRoutes::ConfigurationGetConfigs;
const char* const kRecover = BackendRoutes::AccountRecoveryGetPlayerByProvider;
const char* const kAssociate = BackendRoutes::AccountRecoveryAssociateAccountToPlayer;

class RequestQueueTest : public testing::BackendTestFixture {
 protected:
  // The handler sends through the logging wrapper while the status events come from the inner
  // client, so the log holds both what the queue asks for and what the connection does.
  void SetUp() override {
    BackendTestFixture::SetUp();
    StartProtobufServer();
    MakeClient();
    events = std::make_shared<MetagameClientStatusEventHandler>();
    events->OnConnectedEvent.Add([this](IMetagameClient&) { log.push_back("connected"); });
    events->OnReconnectedEvent.Add([this](IMetagameClient&) { log.push_back("reconnected"); });
    events->OnDisconnectedEvent.Add([this](IMetagameClient&, const NetworkError&) { log.push_back("disconnected"); });
    client->SetStatusHandler(events);
    logging = std::make_unique<LoggingClient>(*client, log);
    factory = std::make_unique<MetagameRequestFactory>();
    handler = std::make_unique<MetagameRequestHandler>(*logging, *factory);
    handler->ListenTo(*events);
  }
  void TearDown() override {
    // The handler goes first, while events, from which its destructor removes two listeners, still
    // exists. It was built on the default dispatcher, so that is reset only afterwards.
    handler.reset();
    BackendTestFixture::TearDown();
    ThreadDispatcher::ResetDefaultDispatcher();
  }
  // A failed assertion leaves only this helper, not the test that called it. An older connected
  // entry would satisfy the wait too, so it suits the first connection of a test.
  void Connect() {
    client->Connect();
    ASSERT_TRUE(Pump([&] { return Has("connected"); }));
  }
  // Compares whole entries, so a check for absence must spell out the full text, code included.
  bool Has(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  // A queued configuration request whose outcome goes into the log under `name`.
  int Add(const char* route, const std::string& name) {
    // An empty response object doubles as the request message, since only order and outcome
    // matter. A failure with code CV-503 is logged as "failure a CV-503"; one without a code keeps
    // the space after the name.
    return handler->Request<protos::Response>(
        route, [] { return std::make_shared<protos::Response>(); },
        [this, name](const protos::Response&) { log.push_back("success " + name); },
        [this, name](const MetagameError& e) { log.push_back("failure " + name + " " + e.Code.value_or("")); });
  }

  // Members are destroyed in reverse order, so the log outlives the wrapper and the handler, which
  // write to it or hold callbacks that do.
  std::vector<std::string> log;
  std::shared_ptr<MetagameClientStatusEventHandler> events;
  std::unique_ptr<LoggingClient> logging;
  std::unique_ptr<MetagameRequestFactory> factory;
  std::unique_ptr<MetagameRequestHandler> handler;
};

TEST_F(RequestQueueTest, OneFactoryNumbersCallbackAndTaskRequestsInOneSequence) {
  server->On(kConfigs, BackendReply::Answer(""));
  Connect();
  EXPECT_EQ(Add(kConfigs, "a"), 1);
  auto task = handler->Request<protos::Response>(kConfigs, [] { return std::make_shared<protos::Response>(); });
  EXPECT_EQ(task->Identifier(), 2);
  EXPECT_EQ(task->ToString(), std::string(kConfigs) + " (#2)");
  EXPECT_EQ(Add(kConfigs, "c"), 3);
  auto awaitable = task->GetAwaitable();
  // Waiting for both matters: the callback is posted through the dispatcher while the task is
  // completed directly, so neither outcome implies the other.
  ASSERT_TRUE(Pump([&] { return Has("success c") && awaitable.IsCompleted(); }));
  EXPECT_FALSE(awaitable.Result().second.has_value());
  EXPECT_EQ(server->Arrived().size(), 3u);
}

TEST_F(RequestQueueTest, TheSecondIsSentAfterTheFirstAnswerAndBeforeItsCallback) {
  server->On(kConfigs, BackendReply::Hold());
  server->On(kRecover, BackendReply::Answer(""));
  Connect();
  // Drops the connected entry, so the whole log can be compared below.
  log.clear();
  Add(kConfigs, "first");
  Add(kRecover, "second");
  // The first request is held without an answer; this gives a second send time to show up if the
  // queue did not wait.
  PumpFor(std::chrono::milliseconds(100));
  EXPECT_EQ(log, std::vector<std::string>{"send " + std::string(kConfigs)});
  ASSERT_TRUE(server->Release(1, BackendReply::Answer("")));
  ASSERT_TRUE(Pump([&] { return Has("success second"); }));
  // The second send comes before the first success because the completion, which starts the next
  // request, runs before the callback is posted.
  EXPECT_EQ(log, (std::vector<std::string>{"send " + std::string(kConfigs), "send " + std::string(kRecover),
                                           "success first", "success second"}));
}

TEST_F(RequestQueueTest, ARequestAddedWhileDisconnectedIsSentAfterTheConnection) {
  server->On(kConfigs, BackendReply::Answer(""));
  Add(kConfigs, "early");
  PumpFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(server->Arrived().empty());
  // With no connection, Enqueue only stores the request; the connected event starts it later.
  EXPECT_EQ(handler->QueueSize(), 1u);
  Connect();
  ASSERT_TRUE(Pump([&] { return Has("success early"); }));
  EXPECT_EQ(handler->QueueSize(), 0u);
}

TEST_F(RequestQueueTest, CriticalFailuresEmptyTheQueueAndOnlyTheFailedCallerHears) {
  struct Case {
    std::string code, msg;
  };
  // Each case is critical by a different route: 503 is at least 400 with or without a message,
  // CV-CURR and the empty code have no three trailing digits, and 200 comes with a message.
  const Case cases[] = {{"CV-503", "maintenance"}, {"CV-503", ""}, {"CV-CURR", "x"}, {"", ""}, {"200", "boom"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code + "/" + c.msg);
    server->On(kConfigs, BackendReply::Error(c.code, c.msg));
    // Each case ends disconnected, so the next one has to connect again; the first pass connects
    // here too.
    if (!client->IsConnected()) {
      client->Reconnect();
      ASSERT_TRUE(Pump([&] { return client->IsConnected(); }));
    }
    log.clear();
    // The server's list grows over all cases, so each case counts from where the last one ended.
    std::size_t arrivedBefore = server->Arrived().size();
    Add(kConfigs, "a");
    Add(kRecover, "b");
    auto task = handler->Request<protos::Response>(kAssociate, [] { return std::make_shared<protos::Response>(); });
    auto awaitable = task->GetAwaitable();
    // The forced disconnect and the failure callback are posted separately, so the test waits for
    // both.
    ASSERT_TRUE(Pump([&] { return Has("disconnected") && Has("failure a " + c.code); }));
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(Has("failure b " + c.code));
    // A dropped task request is never completed, so its awaitable stays open.
    EXPECT_FALSE(awaitable.IsCompleted());
    EXPECT_TRUE(Has("force disconnect"));
    EXPECT_EQ(handler->QueueSize(), 0u);
    EXPECT_EQ(server->Arrived().size(), arrivedBefore + 1);  // nothing behind it was sent
  }
  // The dropped requests stay dropped after the next connection.
  std::size_t arrived = server->Arrived().size();
  client->Reconnect();
  ASSERT_TRUE(Pump([&] { return client->IsConnected(); }));
  PumpFor(std::chrono::milliseconds(50));
  EXPECT_EQ(server->Arrived().size(), arrived);
}

TEST_F(RequestQueueTest, ANonCriticalFailureDisconnectsAndKeepsTheHeadForTheNextConnection) {
  // Code 200 with no message is the non-critical case: 200 is below 400 and nothing else marks it.
  server->On(kConfigs, BackendReply::Error("200", ""));
  server->On(kRecover, BackendReply::Answer(""));
  server->On(kAssociate, BackendReply::Answer(""));
  Connect();
  Add(kConfigs, "a");
  Add(kRecover, "b");
  Add(kAssociate, "c");
  ASSERT_TRUE(Pump([&] { return Has("disconnected"); }));
  ASSERT_TRUE(Pump([&] { return Has("failure a 200"); }));
  EXPECT_FALSE(Has("failure b 200"));
  // The failed head was not popped, so all three requests are still queued although its caller has
  // already heard of the failure.
  EXPECT_EQ(handler->QueueSize(), 3u);
  EXPECT_EQ(server->Arrived().size(), 1u);

  // The failed head goes first again, then the rest in their order.
  server->On(kConfigs, BackendReply::Answer(""));
  client->Reconnect();
  ASSERT_TRUE(Pump([&] { return Has("success c"); }));
  auto arrived = server->Arrived();
  // Four arrivals: the failed first request, then the same one again and the two behind it. Index
  // 0 is the failed attempt, so the checks start at 1.
  ASSERT_EQ(arrived.size(), 4u);
  EXPECT_EQ(arrived[1].route, kConfigs);
  EXPECT_EQ(arrived[2].route, kRecover);
  EXPECT_EQ(arrived[3].route, kAssociate);
  // A missing entry makes find return end(), so these two comparisons also fail if success a or
  // success b was never logged.
  EXPECT_LT(std::find(log.begin(), log.end(), "success a"), std::find(log.begin(), log.end(), "success b"));
  EXPECT_LT(std::find(log.begin(), log.end(), "success b"), std::find(log.begin(), log.end(), "success c"));
  EXPECT_EQ(handler->QueueSize(), 0u);
}

TEST_F(RequestQueueTest, AMessageThatCannotBeBuiltFailsItsRequestInsteadOfWedgingTheQueue) {
  server->On(kRecover, BackendReply::Answer(""));
  // Both wait for the connection; the first then fails as it is built.
  handler->Request<protos::Response>(
      kConfigs, []() -> std::shared_ptr<const google::protobuf::Message> { throw std::runtime_error("no token"); },
      [this](const protos::Response&) { log.push_back("success a"); },
      [this](const MetagameError& e) { log.push_back("failure a " + e.Code.value_or("")); });
  Add(kRecover, "b");
  Connect();
  ASSERT_TRUE(Pump([&] { return Has("failure a VMR-LIB-INT") && Has("force disconnect"); }));
  EXPECT_FALSE(Has("failure b VMR-LIB-INT"));  // dropped with the queue, as any critical failure
  // The builder threw before anything was sent, and the reset removed the second request before
  // its turn.
  EXPECT_TRUE(server->Arrived().empty());
  EXPECT_EQ(handler->QueueSize(), 0u);
}

TEST_F(RequestQueueTest, FailuresThatNeedNoHandlingLetTheQueueGoOn) {
  server->On(kConfigs, BackendReply::Error("CV-503", "down"));
  server->On(kRecover, BackendReply::Answer(""));
  Connect();
  // The false option skips the critical check that CV-503 would otherwise meet. The null success
  // callback is allowed, since it is tested before it is posted.
  handler->Request<protos::Response>(
      kConfigs, RequestOptions{false}, [] { return std::make_shared<protos::Response>(); }, nullptr,
      [this](const MetagameError&) { log.push_back("failure a"); });
  Add(kRecover, "b");
  ASSERT_TRUE(Pump([&] { return Has("success b"); }));
  EXPECT_TRUE(Has("failure a"));
  // Had the error handler taken the usual way, it would have dropped the second request and forced
  // a disconnect.
  EXPECT_FALSE(Has("force disconnect"));
  EXPECT_TRUE(client->IsConnected());
}

TEST(ErrorHandlerTest, CriticalUnlessThreeTrailingDigitsBelow400AndNoMessage) {
  struct Case {
    // Optional, so that an absent code or message, written {}, is tested apart from an empty one.
    std::optional<std::string> code, msg;
    bool critical;
  };
  // The pairs around the limit are CV-400, critical, and CV-399, not critical. CV-1200 is not
  // critical because only its last three digits, 200, count, while 20 is critical for having just
  // two.
  const Case cases[] = {
      {"CV-503", "", true},  {"CV-426", "x", true}, {"CV-400", "", true},   {"200", "", false},
      {"CV-399", {}, false}, {"200", "oops", true}, {"CV-CURR", "", true},  {"", "", true},
      {{}, {}, true},        {"20", "", true},      {"CV-1200", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ErrorHandler::IsCriticalError(MetagameError(c.code, c.msg)), c.critical)
        << c.code.value_or("<none>") << "/" << c.msg.value_or("<none>");
}

}  // namespace
}  // namespace cv
