/*
 * Runs a real FrameworkServer on the loopback address over TLS and drives it with clients that
 * write protocol frames by hand, so the tests can also send what a well-behaved client would not.
 * The fixture makes certificates, registers two routes and starts the server on a port the kernel
 * picks. A peer's receiving thread turns incoming bytes into frames under a mutex and wakes the
 * test thread, which waits with a timeout. Server log lines reach the tests through the one
 * console sink, swapped for the length of a scope. State that settles on the server's threads,
 * such as the number of open connections, is polled.
 */
#include "platform/backend/framework_server.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "platform/core/console.h"
#include "platform/net/tcp_client.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_certificates.h"

namespace cv {
namespace {

using namespace std::chrono_literals;

// A typed message for the routes: its text is its whole body; "!" does not parse.
struct Greeting {
  std::string text;
  bool ParseFromString(const std::string& bytes) {
    if (bytes == "!") return false;
    text = bytes;
    return true;
  }
  std::string SerializeAsString() const { return text; }
};

// A client at the byte level over TLS: sends what it is told, collects the
// frames that come back and notices the close.
class RawPeer {
 public:
  // True once the TLS connection stands and receiving has begun. No HELLO has been sent by then,
  // so the server's handshake time is still running.
  bool Connect(std::uint16_t port, const std::string& caFile) {
    TcpConnectOptions options;
    options.host = "127.0.0.1";
    options.port = port;
    options.tls = true;
    options.caFile = caFile;
    options.connectTimeout = 5s;
    if (!client_.Connect(options)) return false;
    return client_.StartReceiving(
        [this](std::string_view data) {
          std::lock_guard lock(mutex_);
          std::string error;
          // Bytes that do not decode as frames count as a close too, so a test waiting for more
          // frames or for the close sees the failure in closed_.
          if (!reader_.Feed(data, frames_, error)) closed_ = true;
          changed_.notify_all();
        },
        [this](const std::string&) {
          std::lock_guard lock(mutex_);
          closed_ = true;
          changed_.notify_all();
        });
  }
  bool Send(std::string_view bytes) { return client_.Send(bytes); }
  // Waits for one frame of whatever type; a test that cares whether it is HELLO_OK decodes frame 0
  // itself.
  bool Hello() { return Send(EncodeFrame(FrameType::Hello, "{}")) && WaitFrames(1); }
  bool Request(std::uint32_t id, const std::string& route, const std::string& body) {
    return Send(EncodeFrame(FrameType::Request, EncodeRequest(id, route, body)));
  }
  // The count is of all frames since the connection began, HELLO_OK included. A close does not end
  // the wait early: with too few frames it runs to the timeout and returns false.
  bool WaitFrames(std::size_t count, std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return frames_.size() >= count; });
  }
  bool WaitClosed(std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return closed_; });
  }
  bool Closed() {
    std::lock_guard lock(mutex_);
    return closed_;
  }
  // Returns a copy, since the receiving thread may grow the vector while the test looks at it.
  std::vector<Frame> Frames() {
    std::lock_guard lock(mutex_);
    return frames_;
  }
  // Index 0 is the HELLO_OK after a normal start, so answers begin at 1. A bad index or frame type
  // fails the test but still returns, with a default response where nothing could be decoded.
  ResponseFrame Response(std::size_t index) {
    ResponseFrame response;
    const auto frames = Frames();
    EXPECT_LT(index, frames.size());
    if (index < frames.size()) {
      EXPECT_EQ(frames[index].type, FrameType::Response);
      EXPECT_TRUE(DecodeResponse(frames[index].payload, response));
    }
    return response;
  }
  void Close() { client_.Close(); }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  FrameReader reader_;
  std::vector<Frame> frames_;
  bool closed_ = false;
  TcpClient client_;  // last: its receiving thread ends before the rest goes
};

// The console's lines, written from the server's threads.
class CapturedLog {
 public:
  // Replaces the console's sink and keeps the earlier one, which the destructor puts back.
  // Captures must therefore end in the reverse of the order they began.
  CapturedLog() {
    previous_ = Console::SetSink([this](ConsoleChannel, std::string_view text) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(text);
    });
  }
  ~CapturedLog() { Console::SetSink(std::move(previous_)); }
  int Count(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    // Adds 0 or 1 for each line, so a line holding the fragment twice still counts once.
    for (const std::string& line : lines_) n += line.find(fragment) != std::string::npos;
    return n;
  }
  // Lines may come a moment after the close the test saw.
  bool Contains(std::string_view fragment) const {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (Count(fragment) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  Console::Sink previous_;
};

// Polls every 2 ms for up to 10 s. The condition is tested before the deadline, so one that
// already holds succeeds at once.
bool TestWaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The iterator's own descriptor on the directory may be counted as well; it is there in each call,
// so comparing two results is not affected.
int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

class FrameworkServerTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the folder and the certificates both exist
  // when the files are written.
  FrameworkServerTest() { certificates.WriteTo(folder.Path()); }

  std::unique_ptr<FrameworkServer> Serve(FrameworkServerSettings settings = {}) {
    auto server = std::make_unique<FrameworkServer>(
        settings, FrameworkServerTls{certificates.serverCertPem, certificates.serverKeyPem});
    // Handlers are registered before Start, because the I/O threads look them up once the server
    // runs.
    server->Route<Greeting>("test.greet", [](const FrameworkRequest&, const Greeting& greeting) {
      return FrameworkReply::AnswerWith(Greeting{"hello " + greeting.text});
    });
    server->On("test.refuse", [](const FrameworkRequest&) { return FrameworkReply::Error("CV-1", "no"); });
    std::string error;
    EXPECT_TRUE(server->Start(&error)) << error;
    return server;
  }
  std::string Ca() const { return certificates.CaFile(folder.Path()).string(); }

  testing::TempFolder folder;
  testing::TestCertificates certificates = testing::TestCertificates::Generate();
};

TEST_F(FrameworkServerTest, TypedRoutesAnswerAndBadRequestsAreRefusedOnAConnectionThatGoesOn) {
  // Declared before the server and so destroyed after it: the server's threads have ended by the
  // time the sink goes.
  CapturedLog console;
  auto server = Serve();
  RawPeer peer;
  ASSERT_TRUE(peer.Connect(server->Port(), Ca()));
  ASSERT_TRUE(peer.Hello());
  HelloOk hello;
  ASSERT_TRUE(DecodeHelloOk(peer.Frames()[0].payload, hello));
  EXPECT_EQ(hello.serializer, 1);
  EXPECT_EQ(hello.heartbeatMs, 10000u);

  ASSERT_TRUE(peer.Request(1, "test.greet", "pilot"));
  ASSERT_TRUE(peer.Request(2, "test.greet", "!"));
  ASSERT_TRUE(peer.Request(3, "no.such\x01route", ""));
  ASSERT_TRUE(peer.Request(4, "test.refuse", ""));
  ASSERT_TRUE(peer.Send(EncodeFrame(FrameType::Heartbeat, "")));
  // Six frames: the HELLO_OK, four responses and the heartbeat's reply.
  ASSERT_TRUE(peer.WaitFrames(6));
  std::map<std::uint32_t, ResponseFrame> answers;
  for (std::size_t i = 1; i < 6; ++i) {
    // The heartbeat's reply may stand anywhere among the responses, so it is skipped by type and
    // the answers are matched by request id.
    if (peer.Frames()[i].type == FrameType::Heartbeat) continue;
    const ResponseFrame r = peer.Response(i);
    answers[r.id] = r;
  }
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_FALSE(answers[1].isError);
  EXPECT_EQ(answers[1].body, "hello pilot");
  EXPECT_TRUE(answers[2].isError);
  // The expected bytes come from the server's own encoder, so the check holds for whichever
  // serializer is set.
  EXPECT_EQ(answers[2].body, server->EncodeError("400", "Malformed request"));
  EXPECT_TRUE(answers[3].isError);
  EXPECT_EQ(answers[3].body, server->EncodeError("404", "no such route"));
  EXPECT_EQ(answers[4].body, server->EncodeError("CV-1", "no"));
  EXPECT_FALSE(peer.Closed());
  // The log names the connection and the route, quoted.
  EXPECT_TRUE(console.Contains("[FrameworkServer] connection 1 route \"no.such\\x01route\": no such route; refused"));
}

// What a connection may hold is bounded; past each bound it is closed, and the server serves on.
TEST_F(FrameworkServerTest, AConnectionPastABoundIsClosed) {
  FrameworkServerSettings settings;
  settings.handshakeTime = 300ms;
  // With the default of 3 idle heartbeats, a connection may stay silent for 3 x 100 = 300 ms.
  settings.heartbeatMs = 100;
  settings.maxFramePayload = 4096;
  settings.maxQueuedBytes = 128 << 10;
  struct Case {
    const char* name;
    std::function<void(RawPeer&)> act;
    const char* logged;
  };
  const Case cases[] = {
      {"no handshake", [](RawPeer&) {}, "no handshake within 300 ms; closed"},
      {"a half frame, never finished",
       [](RawPeer& p) { p.Send(std::string("\x01\x00\x00\x00\x10{", 6)); }, "no handshake within 300 ms; closed"},
      {"silent after its handshake", [](RawPeer& p) { p.Hello(); }, "silent for 300 ms; closed"},
      {"a 4 GB length",
       [](RawPeer& p) {
         // HELLO goes first so that the length is what closes the connection, not the missing
         // handshake. The five header bytes announce 4294967295 bytes against a limit of 4096, and
         // no payload follows: the header alone must be enough.
         p.Hello();
         p.Send(std::string("\x04\xff\xff\xff\xff", 5));
       },
       "exceeds the limit of 4096"},
      {"a request before its handshake", [](RawPeer& p) { p.Request(1, "test.greet", "x"); },
       "a frame before its handshake; closed"},
      {"a server's frame", [](RawPeer& p) {
         // After a valid HELLO, so the frame's type is the reason for the close and not its place
         // before the handshake.
         p.Hello();
         p.Send(EncodeFrame(FrameType::Kick, ""));
       }, "a server's frame from a client; closed"},
  };
  // One server takes all the cases in turn, which shows that closing one connection leaves it able
  // to accept the next.
  auto server = Serve(settings);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each case, so a line logged for an earlier one cannot satisfy this one;
    // two cases expect the same text.
    CapturedLog console;
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(server->Port(), Ca()));
    c.act(peer);
    EXPECT_TRUE(peer.WaitClosed());
    EXPECT_TRUE(console.Contains(c.logged));
  }
  // Heartbeats keep a connection open past the idle time.
  RawPeer kept;
  ASSERT_TRUE(kept.Connect(server->Port(), Ca()));
  ASSERT_TRUE(kept.Hello());
  // Eight rounds of at least 80 ms make 640 ms, over twice the 300 ms allowed, while each single
  // gap stays well below it.
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(kept.Send(EncodeFrame(FrameType::Heartbeat, "")));
    // Round i expects the HELLO_OK plus i + 1 heartbeat replies: 2 frames in the first round, 9 in
    // the last.
    ASSERT_TRUE(kept.WaitFrames(static_cast<std::size_t>(i) + 2));
    std::this_thread::sleep_for(80ms);
  }
  EXPECT_FALSE(kept.Closed());
  EXPECT_TRUE(TestWaitFor([&] { return server->OpenConnections() == 1; }));
}

// A reader that stops reading is closed once its answers pass the bound; it
// holds up no other connection, and the close is logged once.
TEST_F(FrameworkServerTest, AStalledReaderIsClosedAtItsQueueBound) {
  FrameworkServerSettings settings;
  settings.maxQueuedBytes = 256 << 10;
  auto server = Serve(settings);
  CapturedLog console;
  // A client that never reads (no receiving thread): the kernel's buffers fill, then the server's queue.
  TcpConnectOptions options;
  options.host = "127.0.0.1";
  options.port = server->Port();
  options.tls = true;
  options.caFile = Ca();
  TcpClient silent;
  ASSERT_TRUE(silent.Connect(options));
  ASSERT_TRUE(silent.Send(EncodeFrame(FrameType::Hello, "{}")));
  // The silent client must be accepted before the other one connects, since the first accepted
  // connection gets number 1, used below.
  ASSERT_TRUE(TestWaitFor([&] { return server->OpenConnections() == 1; }));
  const std::uint64_t silentConnection = 1;
  RawPeer other;
  ASSERT_TRUE(other.Connect(server->Port(), Ca()));
  ASSERT_TRUE(other.Hello());
  // If it were closed already, the loop below would end without a single push.
  ASSERT_TRUE(server->IsOpen(silentConnection));
  // 32 KiB a push: eight bodies make up the 256 KiB bound, and 2000 pushes would come to 62.5 MiB.
  const std::string chunk(32 << 10, 'p');
  // Far more than the socket buffers and the bound together.
  for (int i = 0; i < 2000 && server->IsOpen(silentConnection); ++i) server->Push(silentConnection, "test.push", chunk);
  EXPECT_TRUE(TestWaitFor([&] { return !server->IsOpen(silentConnection); }));
  // The other is served all along.
  ASSERT_TRUE(other.Request(1, "test.greet", "still"));
  ASSERT_TRUE(other.WaitFrames(2));
  EXPECT_EQ(other.Response(1).body, "hello still");
  // An exact count, so a second line for the same close would fail here where a plain search would
  // not notice.
  EXPECT_EQ(console.Count("bytes unread; closed"), 1);
}

TEST_F(FrameworkServerTest, ConnectionsPastTheLimitAreClosedOnAccept) {
  FrameworkServerSettings settings;
  settings.maxConnections = 2;
  auto server = Serve(settings);
  RawPeer a, b, c;
  for (RawPeer* p : {&a, &b}) {
    ASSERT_TRUE(p->Connect(server->Port(), Ca()));
    ASSERT_TRUE(p->Hello());
  }
  CapturedLog console;
  // The TLS handshake itself fails: the server closed the socket at once.
  EXPECT_FALSE(c.Connect(server->Port(), Ca()) && c.Hello());
  EXPECT_TRUE(console.Contains("over the limit of 2 connections; closed"));
  a.Close();
  // The server must have dropped the first connection before the next client comes, or that one
  // could be turned away over the limit as well.
  ASSERT_TRUE(TestWaitFor([&] { return server->OpenConnections() == 1; }));
  RawPeer d;
  ASSERT_TRUE(d.Connect(server->Port(), Ca()));
  EXPECT_TRUE(d.Hello());
}

// A closed connection leaves nothing: no descriptor, no entry, and the close is reported.
TEST_F(FrameworkServerTest, ConnectAndCloseCyclesLeaveNoDescriptors) {
  auto server = Serve();
  std::atomic<int> closes{0};
  server->OnClosed([&](std::uint64_t) { ++closes; });
  // Taken with the server already running, so its own listening socket and I/O descriptors are
  // part of the baseline.
  const int before = OpenDescriptors();
  for (int i = 0; i < 300; ++i) {
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(server->Port(), Ca()));
    // Even passes say HELLO and odd ones leave right after the TLS handshake, 150 of each, so both
    // stages of a connection have to clean up.
    if (i % 2 == 0) {
      ASSERT_TRUE(peer.Hello());
    }
  }
  EXPECT_TRUE(TestWaitFor([&] { return closes.load() == 300; }));
  EXPECT_EQ(server->OpenConnections(), 0u);
  // Descriptors may be released a little after the close is reported, hence the polling; the slack
  // of 2 is far below the 300 a leak of one per connection would leave.
  EXPECT_TRUE(TestWaitFor([&] { return OpenDescriptors() <= before + 2; })) << OpenDescriptors() << " vs " << before;
}

}  // namespace
}  // namespace cv
