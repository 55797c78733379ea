/*
 * Drives the framework client over loopback, plain and TLS, against a scriptable backend and
 * against a raw socket that sends chosen bytes. The client's callbacks land in a recorder behind a
 * mutex, while the test thread waits until the recorder or the server shows the expected state.
 * Short sleeps stand where a test must show that nothing more happens. A server has to be started
 * before a client can be pointed at its port, and the recorder outlives the clients of a test, so
 * loops over cases clear its events first.
 */
#include "platform/backend/framework_client.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <random>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/backend/frame.h"
#include "platform/core/console.h"
#include "platform/testing/free_port.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_backend_server.h"

namespace cv {
namespace {

using testing::BackendReply;
using testing::TestBackendServer;

// What the library raised, in order, with the state read inside each event.
struct FrameRecorder {
  struct Answer {
    std::uint32_t id;
    int code;  // 0 for a response
    std::string body;
  };
  std::mutex m;
  std::vector<int> events;
  std::vector<std::string> eventTexts;
  std::vector<FrameworkClientState> statesAtEvent;
  std::vector<Answer> answers;
  std::vector<std::pair<std::string, std::string>> pushes;
  // Set by MakeClient once the client exists; until then an event is recorded with the state
  // Unknown.
  FrameworkClient* client = nullptr;

  // The callbacks keep a plain pointer to this recorder, so it must outlive the client they are
  // given to.
  FrameworkClientHandlers Handlers() {
    return {
        [this](std::uint32_t id, std::string body) {
          std::lock_guard l(m);
          answers.push_back({id, 0, std::move(body)});
        },
        [this](std::uint32_t id, int code, std::string payload) {
          std::lock_guard l(m);
          answers.push_back({id, code, std::move(payload)});
        },
        [this](std::string route, std::string body) {
          std::lock_guard l(m);
          pushes.emplace_back(std::move(route), std::move(body));
        },
        [this](int event, std::string error, std::string description) {
          // Read inside the callback, because the contract is about the state at the moment of the
          // event, and before the lock, so that State() is not called from here with `m` held.
          auto state = client ? client->State() : FrameworkClientState::Unknown;
          std::lock_guard l(m);
          events.push_back(event);
          eventTexts.push_back(error + ": " + description);
          statesAtEvent.push_back(state);
        },
    };
  }
  // Takes the lock itself, as Count and AnswerCount do: calling one of them with `m` held would
  // lock a non-recursive mutex twice.
  bool HasEvent(int event) {
    std::lock_guard l(m);
    return std::find(events.begin(), events.end(), event) != events.end();
  }
  std::size_t Count(int event) {
    std::lock_guard l(m);
    return static_cast<std::size_t>(std::count(events.begin(), events.end(), event));
  }
  std::size_t AnswerCount() {
    std::lock_guard l(m);
    return answers.size();
  }
};

class FrameworkClientTest : public ::testing::Test {
 protected:
  void StartServer(testing::TestBackendOptions options = {}) {
    server = std::make_unique<TestBackendServer>(std::move(options));
    server->Start();
  }
  // Assigning over an earlier client destroys it, which disconnects it; the recorder keeps what
  // that client raised.
  void MakeClient(FrameworkClientOptions options = Plain()) {
    client = std::make_unique<FrameworkClient>(options, recorder.Handlers());
    recorder.client = client.get();
  }
  static FrameworkClientOptions Plain() {
    FrameworkClientOptions o;
    o.tls = false;
    o.connectionTimeout = std::chrono::milliseconds(2000);
    return o;
  }
  // Counts the Connected events beforehand so that it also works for a second connect: with one
  // already recorded it waits for two. Waiting for the server's session as well lets the caller
  // push, kick or drop at once. A failed ASSERT leaves only this helper, not the calling test.
  void ConnectAndWait() {
    auto connectedBefore = recorder.Count(framework_event::Connected);
    ASSERT_EQ(client->Connect("127.0.0.1", server->Port(), R"({"fiu":"x"})"), 0);
    ASSERT_TRUE(TestBackendServer::WaitFor([&] {
      return recorder.Count(framework_event::Connected) > connectedBefore && server->OpenSessions() == 1;
    }));
  }

  // Members are destroyed in reverse order: the client goes first, while the server and the
  // recorder its callbacks write to still exist.
  FrameRecorder recorder;
  std::unique_ptr<TestBackendServer> server;
  std::unique_ptr<FrameworkClient> client;
};

TEST_F(FrameworkClientTest, HandshakeRequestsAnswersAndServerErrors) {
  StartServer();
  server->On("m.echo.say", [](const testing::ArrivedRequest& r) { return BackendReply::Answer("echo:" + r.body); });
  server->On("m.fail.now", BackendReply::Error("CV-503", "down", std::map<std::string, std::string>{{"k", "v"}}));
  MakeClient();
  // Refused by its return code alone; id 1 gets no answer, so the count of 2 below covers just ids
  // 7 and 8.
  EXPECT_EQ(client->Request("m.echo.say", "x", 1, -1), framework_code::NotConnected);
  ConnectAndWait();
  EXPECT_EQ(client->State(), FrameworkClientState::Connected);
  EXPECT_EQ(client->Serializer(), FrameworkSerializer::Json);
  EXPECT_EQ(server->Handshakes(), std::vector<std::string>{R"({"fiu":"x"})"});

  ASSERT_EQ(client->Request("m.echo.say", "hi", 7, -1), 0);
  ASSERT_EQ(client->Request("m.fail.now", "", 8, -1), 0);
  ASSERT_TRUE(TestBackendServer::WaitFor([&] { return recorder.AnswerCount() == 2; }));
  std::lock_guard l(recorder.m);
  EXPECT_EQ(recorder.answers[0].id, 7u);
  EXPECT_EQ(recorder.answers[0].code, 0);
  EXPECT_EQ(recorder.answers[0].body, "echo:hi");
  EXPECT_EQ(recorder.answers[1].id, 8u);
  EXPECT_EQ(recorder.answers[1].code, framework_code::ServerError);
  EXPECT_EQ(recorder.answers[1].body, R"({"code":"CV-503","metadata":{"k":"v"},"msg":"down"})");
}

// The first text is valid JSON but an array, the second does not parse. Both are refused by the
// return value before a connection is opened, which the server's count of 0 accepted shows.
TEST_F(FrameworkClientTest, HandshakeTextMustBeAJsonObject) {
  StartServer();
  MakeClient();
  EXPECT_EQ(client->Connect("127.0.0.1", server->Port(), "[1,2]"), framework_code::InvalidHandshake);
  EXPECT_EQ(client->Connect("127.0.0.1", server->Port(), "{not json"), framework_code::InvalidHandshake);
  EXPECT_EQ(client->State(), FrameworkClientState::Inited);
  EXPECT_EQ(server->Accepted(), 0);
}

TEST_F(FrameworkClientTest, TimeOutFailsOnlyThatRequestAndALateAnswerIsDropped) {
  StartServer();
  server->On("m.slow.hold", BackendReply::Hold());
  server->On("m.fast.ok", BackendReply::Answer("ok"));
  MakeClient();
  ConnectAndWait();
  // The server holds this request, so its own 100 ms run out, while request 2 uses the default of
  // ten seconds.
  ASSERT_EQ(client->Request("m.slow.hold", "", 1, 100), 0);
  ASSERT_TRUE(TestBackendServer::WaitFor([&] { return recorder.AnswerCount() == 1; }));
  ASSERT_TRUE(server->Release(1, BackendReply::Answer("late")));
  ASSERT_EQ(client->Request("m.fast.ok", "", 2, -1), 0);
  ASSERT_TRUE(TestBackendServer::WaitFor([&] { return recorder.AnswerCount() == 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::lock_guard l(recorder.m);
  ASSERT_EQ(recorder.answers.size(), 2u);
  EXPECT_EQ(recorder.answers[0].code, framework_code::Timeout);
  EXPECT_EQ(recorder.answers[1].id, 2u);
  EXPECT_EQ(client->State(), FrameworkClientState::Connected);
}

TEST_F(FrameworkClientTest, PushesKickAndDropEachEndTheirWay) {
  StartServer();
  server->On("m.hold.it", BackendReply::Hold());
  MakeClient();
  ConnectAndWait();
  server->Push("client.a.b", "payload");
  ASSERT_TRUE(TestBackendServer::WaitFor([&] {
    std::lock_guard l(recorder.m);
    return recorder.pushes.size() == 1;
  }));
  EXPECT_EQ(recorder.pushes[0], (std::pair<std::string, std::string>{"client.a.b", "payload"}));

  // A drop fails the request in flight and reads Inited when reported.
  ASSERT_EQ(client->Request("m.hold.it", "", 5, -1), 0);
  // The drop must find the request in flight, so wait until the server really holds it.
  ASSERT_TRUE(TestBackendServer::WaitFor([&] { return server->Held().size() == 1; }));
  server->Drop();
  ASSERT_TRUE(TestBackendServer::WaitFor([&] { return recorder.HasEvent(framework_event::ConnectionLost); }));
  {
    std::lock_guard l(recorder.m);
    // Checked without another wait: the request's failure has to be reported before ConnectionLost
    // is.
    ASSERT_EQ(recorder.answers.size(), 1u);
    EXPECT_EQ(recorder.answers[0].code, framework_code::ConnectionLost);
    EXPECT_EQ(recorder.statesAtEvent.back(), FrameworkClientState::Inited);
  }

  ConnectAndWait();
  server->Kick("maintenance");
  ASSERT_TRUE(TestBackendServer::WaitFor([&] { return recorder.HasEvent(framework_event::Kicked); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::lock_guard l(recorder.m);
  EXPECT_EQ(recorder.events.back(), framework_event::Kicked);  // the close after the kick is not a second event
  EXPECT_EQ(recorder.statesAtEvent.back(), FrameworkClientState::Inited);
}

TEST_F(FrameworkClientTest, DisconnectReportsOnceAndFailsWhatIsInFlight) {
  StartServer();
  server->On("m.hold.it", BackendReply::Hold());
  MakeClient();
  ConnectAndWait();
  ASSERT_EQ(client->Request("m.hold.it", "", 3, -1), 0);
  ASSERT_TRUE(TestBackendServer::WaitFor([&] { return server->Held().size() == 1; }));
  client->Disconnect();
  ASSERT_TRUE(TestBackendServer::WaitFor([&] { return recorder.HasEvent(framework_event::Disconnected); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::lock_guard l(recorder.m);
  // The whole list is compared, so a ConnectionLost from the socket closing behind the Disconnect
  // would fail here.
  EXPECT_EQ(recorder.events, (std::vector<int>{framework_event::Connected, framework_event::Disconnected}));
  ASSERT_EQ(recorder.answers.size(), 1u);
  EXPECT_EQ(recorder.answers[0].code, framework_code::ConnectionLost);
  EXPECT_EQ(client->State(), FrameworkClientState::Inited);
}

TEST_F(FrameworkClientTest, RefusedPortAndStalledHandshakeFailToConnect) {
  MakeClient();
  // Connect returns 0 even though nobody listens, since the outcome comes as an event; an empty
  // handshake text is accepted too.
  ASSERT_EQ(client->Connect("127.0.0.1", testing::FreeLoopbackPort(), ""), 0);
  ASSERT_TRUE(TestBackendServer::WaitFor([&] { return recorder.HasEvent(framework_event::ConnectFailed); }));

  testing::TestBackendOptions options;
  // The server takes the HELLO but gives no answer, so the time-out has to cover the handshake and
  // not just the TCP connect.
  options.stallHandshake = true;
  StartServer(options);
  auto o = Plain();
  o.connectionTimeout = std::chrono::milliseconds(300);
  MakeClient(o);
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(client->Connect("127.0.0.1", server->Port(), "{}"), 0);
  ASSERT_TRUE(TestBackendServer::WaitFor([&] { return recorder.HasEvent(framework_event::HandshakeFailed); }));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
  EXPECT_EQ(client->State(), FrameworkClientState::Inited);
  EXPECT_EQ(server->Handshakes().size(), 1u);
}

TEST_F(FrameworkClientTest, RogueFramesCloseTheConnectionWithALog) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* logged;
  };
  // The sizes are passed explicitly because the bytes contain zeros, at which a plain C string
  // would end. In the last case the literal is split since "abc" are hex digits and would
  // otherwise be read as part of the \x20 escape; 5 header bytes and 3 more make 8.
  const Case cases[] = {
      {"unknown type", std::string("\x42\x00\x00\x00\x00", 5), "unknown frame type"},
      {"too long", std::string("\x06\xFF\xFF\xFF\xFF", 5), "exceeds the limit"},
      {"malformed push", EncodeFrame(FrameType::Push, std::string("\x00\x30", 2)), "Malformed PUSH"},
      {"cut short", std::string("\x06\x00\x00\x00\x20" "abc", 8), "ended inside a frame"},
  };
  for (const auto& c : cases) {
    StartServer();
    recorder.events.clear();
    MakeClient();
    ScopedConsoleCapture console;
    ConnectAndWait();
    server->SendRaw(c.bytes);
    // Half a frame is no error by itself: the client would go on waiting for the rest, so the
    // stream has to end.
    if (std::string(c.name) == "cut short") server->Drop();
    ASSERT_TRUE(TestBackendServer::WaitFor([&] { return recorder.HasEvent(framework_event::ConnectionLost); }))
        << c.name;
    EXPECT_TRUE(console.Contains(c.logged)) << c.name;
    EXPECT_EQ(client->State(), FrameworkClientState::Inited) << c.name;
    client.reset();
    server.reset();
  }
}

TEST_F(FrameworkClientTest, TlsNeedsTheCaAndTheRightName) {
  testing::TempFolder folder;
  auto certificates = testing::TestCertificates::Generate({"backend.test", "127.0.0.1"});
  certificates.WriteTo(folder.Path());
  testing::TestBackendOptions serverOptions;
  serverOptions.certificates = certificates;
  // Json is the enum's zero value, so with Protobuf the check below cannot pass on a zero default.
  serverOptions.serializer = FrameworkSerializer::Protobuf;

  struct Case {
    const char* name;
    std::string caFile;
    std::string certificateName;
    int expected;
  };
  // The certificate carries both backend.test and the dialled 127.0.0.1. That "other.test" still
  // fails shows that a given certificate name takes the place of the host in the check.
  const Case cases[] = {
      {"test CA and its name", certificates.CaFile(folder.Path()).string(), "backend.test", framework_event::Connected},
      {"system store", "", "backend.test", framework_event::ConnectFailed},
      {"wrong name", certificates.CaFile(folder.Path()).string(), "other.test", framework_event::ConnectFailed},
  };
  for (const auto& c : cases) {
    StartServer(serverOptions);
    recorder.events.clear();
    auto o = Plain();
    o.tls = true;
    o.caFile = c.caFile;
    o.certificateName = c.certificateName;
    MakeClient(o);
    ASSERT_EQ(client->Connect("127.0.0.1", server->Port(), "{}"), 0);
    // Waits for either outcome, so a wrong one fails on the comparison below and not by running
    // out of time.
    ASSERT_TRUE(TestBackendServer::WaitFor([&] {
      return recorder.HasEvent(framework_event::Connected) || recorder.HasEvent(framework_event::ConnectFailed);
    })) << c.name;
    std::lock_guard l(recorder.m);
    EXPECT_EQ(recorder.events.front(), c.expected) << c.name << ": " << recorder.eventTexts.front();
    if (c.expected == framework_event::Connected) {
      EXPECT_EQ(client->Serializer(), FrameworkSerializer::Protobuf);
    }
    client.reset();
    server.reset();
  }
}

TEST_F(FrameworkClientTest, PollingHoldsCallbacksUntilPolled) {
  StartServer();
  auto o = Plain();
  o.polling = true;
  MakeClient(o);
  ASSERT_EQ(client->Connect("127.0.0.1", server->Port(), ""), 0);
  // Waits on State(), which moves without Poll; the event itself stays held.
  ASSERT_TRUE(TestBackendServer::WaitFor([&] { return client->State() == FrameworkClientState::Connected; }));
  EXPECT_FALSE(recorder.HasEvent(framework_event::Connected));
  EXPECT_EQ(client->Poll(), 1u);
  EXPECT_TRUE(recorder.HasEvent(framework_event::Connected));
}

TEST_F(FrameworkClientTest, HeartbeatsKeepAQuietConnectionOpen) {
  testing::TestBackendOptions options;
  options.heartbeatMs = 40;
  StartServer(options);
  MakeClient();
  ConnectAndWait();
  // Ten heartbeat intervals of 40 ms without a request or push.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(client->State(), FrameworkClientState::Connected);
  std::lock_guard l(recorder.m);
  EXPECT_EQ(recorder.events, std::vector<int>{framework_event::Connected});
}

TEST_F(FrameworkClientTest, AServerThatStopsAnsweringHeartbeatsIsALostConnection) {
  testing::TestBackendOptions options;
  options.heartbeatMs = 30;
  // The TCP connection stays up, so only the lack of heartbeats can reveal the loss.
  options.answerHeartbeats = false;
  StartServer(options);
  MakeClient();
  ScopedConsoleCapture console;
  ConnectAndWait();
  ASSERT_TRUE(TestBackendServer::WaitFor([&] { return recorder.HasEvent(framework_event::ConnectionLost); }));
  EXPECT_TRUE(console.Contains("No heartbeat from the server"));
  EXPECT_EQ(client->State(), FrameworkClientState::Inited);
}

TEST_F(FrameworkClientTest, WithReconnectAFailedReattemptIsTriedAgainUntilConnected) {
  StartServer();
  auto o = Plain();
  o.reconnect = true;
  o.reconnectDelay = std::chrono::milliseconds(30);
  o.connectionTimeout = std::chrono::milliseconds(150);
  MakeClient(o);
  ConnectAndWait();
  // Set before the drop, so that the first attempt, due 30 ms after it, already meets a stalled
  // handshake.
  server->SetStallHandshake(true);
  server->Drop();
  // Two failures show that a failed attempt is followed by another; each ends at the 150 ms
  // time-out.
  ASSERT_TRUE(TestBackendServer::WaitFor([&] { return recorder.Count(framework_event::HandshakeFailed) >= 2; }));
  server->SetStallHandshake(false);
  ASSERT_TRUE(TestBackendServer::WaitFor([&] { return recorder.Count(framework_event::Connected) == 2; }));
  EXPECT_EQ(client->State(), FrameworkClientState::Connected);
}

TEST_F(FrameworkClientTest, WithReconnectALostConnectionIsTakenUpAgain) {
  StartServer();
  auto o = Plain();
  o.reconnect = true;
  o.reconnectDelay = std::chrono::milliseconds(50);
  MakeClient(o);
  ConnectAndWait();
  server->Drop();
  ASSERT_TRUE(TestBackendServer::WaitFor([&] { return recorder.Count(framework_event::Connected) == 2; }));
  EXPECT_EQ(server->Accepted(), 2);
  EXPECT_EQ(server->Handshakes(), (std::vector<std::string>{R"({"fiu":"x"})", R"({"fiu":"x"})"}));
  // Told to disconnect, it stays down.
  client->Disconnect();
  ASSERT_TRUE(TestBackendServer::WaitFor([&] { return recorder.HasEvent(framework_event::Disconnected); }));
  // Three times the reconnect delay, enough for another attempt to show in the server's count.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(server->Accepted(), 2);
}


// A server that answers the handshake with whatever it was given, then
// closes (or stays silent when asked), one connection at a time.
class RogueGreeter {
 public:
  // The zeroed address asks for port 0, so the system picks a free one and getsockname reads it
  // back. Listening starts before the thread does, so a client can connect as soon as the
  // constructor returns.
  RogueGreeter(std::string bytes, bool closeAfter) : bytes_(std::move(bytes)), closeAfter_(closeAfter) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 4);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char hello[256];
      [[maybe_unused]] auto r = ::recv(c, hello, sizeof hello, 0);
      ::send(c, bytes_.data(), bytes_.size(), MSG_NOSIGNAL);
      if (!closeAfter_) {
        std::unique_lock lock(m_);
        done_.wait(lock, [&] { return stop_; });
      }
      ::close(c);
    });
  }
  // The flag is set under the mutex so that the waiting thread cannot miss the wake-up, and the
  // shutdown wakes a thread still in accept. Joining before the close keeps the descriptor valid
  // while the thread may use it.
  ~RogueGreeter() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    done_.notify_all();
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  int Port() const { return port_; }

 private:
  std::string bytes_;
  bool closeAfter_;
  int fd_ = -1;
  int port_ = 0;
  std::mutex m_;
  std::condition_variable done_;
  bool stop_ = false;
  std::thread thread_;
};

TEST_F(FrameworkClientTest, ARogueHandshakeAnswerFailsTheConnectionAndTheClientRunsOn) {
  // The fixed seed gives the same bytes in each run, so a failing case can be repeated.
  std::mt19937 random(29);
  auto noise = [&](std::size_t n) {
    std::string bytes;
    for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<char>(random() & 0xFF));
    return bytes;
  };
  struct Case {
    std::string name;
    std::string bytes;
    bool closeAfter;
  };
  std::vector<Case> cases = {
      {"HELLO_OK of a huge length", std::string("\x02\x7F\xFF\xFF\xFF", 5), false},
      {"HELLO_OK cut short, then closed", std::string("\x02\x00\x00\x00\x05\x01", 6), true},
      {"HELLO_OK cut short, then silent", std::string("\x02\x00\x00\x00\x05\x01", 6), false},
      {"HELLO_OK with a serializer out of range", EncodeFrame(FrameType::HelloOk, std::string("\x07\0\0\0\0", 5)), false},
      {"an answer before the handshake", EncodeFrame(FrameType::Response, EncodeResponse(1, false, "x")), false},
  };
  // Sizes run from 64 to 743 bytes (64 + 7 * 97); the even cases close after sending, the odd ones
  // stay silent.
  for (int i = 0; i < 8; ++i) cases.push_back({"noise " + std::to_string(i), noise(64 + i * 97), i % 2 == 0});
  for (const auto& c : cases) {
    RogueGreeter rogue(c.bytes, c.closeAfter);
    recorder.events.clear();
    auto o = Plain();
    o.connectionTimeout = std::chrono::milliseconds(300);
    MakeClient(o);
    ASSERT_EQ(client->Connect("127.0.0.1", rogue.Port(), "{}"), 0);
    // Whether the bytes are rejected at once or leave the client waiting for more, the outcome
    // must be this one event; the 300 ms time-out bounds the second kind.
    ASSERT_TRUE(TestBackendServer::WaitFor([&] { return recorder.HasEvent(framework_event::HandshakeFailed); }))
        << c.name;
    EXPECT_FALSE(recorder.HasEvent(framework_event::Connected)) << c.name;
    EXPECT_EQ(client->State(), FrameworkClientState::Inited) << c.name;
  }
  // The same client then connects to a real backend.
  StartServer();
  ConnectAndWait();
}

}  // namespace
}  // namespace cv
