/*
 * Exercises the UDP socket and the TCP client over real loopback connections, plain and with TLS.
 * Received data arrives through callbacks, which fill an Inbox; the test thread then waits on it
 * with a deadline instead of sleeping for a guessed time. Plain peers are raw sockets opened here,
 * while the TLS fixture runs an HTTP server with generated certificates. Failure cases check the
 * returned false and often a word of the error text.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <condition_variable>
#include <csignal>
#include <thread>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/net/tcp_client.h"
#include "platform/net/udp_socket.h"
#include "platform/testing/free_port.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_http_server.h"

namespace cv {
namespace {

// Collects bytes from a background thread and waits for them.
class Inbox {
 public:
  // Chunks are joined, so a predicate sees the whole text so far and does not depend on how TCP
  // split the stream.
  void Add(std::string_view data) {
    std::lock_guard lock(mutex_);
    text_ += data;
    changed_.notify_all();
  }
  // An empty closed_ stands for "not closed yet", so tests can wait for any non-empty reason.
  void Closed(const std::string& reason) {
    std::lock_guard lock(mutex_);
    closed_ = reason;
    changed_.notify_all();
  }
  // The predicate is tested before the first wait, so data that came earlier counts. It runs with
  // mutex_ held and must not call Text(), which would lock the same mutex again. Returns false if
  // it still does not hold at the timeout.
  bool WaitFor(const std::function<bool(const std::string&, const std::string&)>& pred,
               std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return pred(text_, closed_); });
  }
  std::string Text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_;
  std::string closed_;
};

TEST(UdpSocket, SendAndReceiveOnLoopback) {
  UdpSocket a, b;
  std::string error;
  // Port 0 lets the kernel pick a free port, which LocalPort then reports.
  ASSERT_TRUE(a.Bind("127.0.0.1", 0, &error)) << error;
  ASSERT_TRUE(b.Bind("127.0.0.1", 0, &error)) << error;
  ASSERT_NE(b.LocalPort(), 0);
  Inbox inbox;
  Endpoint from;
  std::mutex fromMutex;
  ASSERT_TRUE(b.StartReceiving([&](std::string_view d, const Endpoint& e) {
    {
      // The sender is stored before the text is added, so once the inbox has the expected size the
      // matching endpoint is in place. The inner scope drops this lock before the inbox takes its
      // own.
      std::lock_guard lock(fromMutex);
      from = e;
    }
    // The semicolon marks where a datagram ended, so merged or split datagrams would show in the
    // text.
    inbox.Add(std::string(d) + ";");
  }));
  ASSERT_TRUE(a.SendTo("127.0.0.1", b.LocalPort(), "ping", &error)) << error;
  // The explicit length keeps the zero byte; built from a plain C string, the payload would be
  // empty.
  ASSERT_TRUE(a.SendTo("localhost", b.LocalPort(), std::string("\0x", 2), &error)) << error;
  // "ping;" is 5 bytes and the second datagram with its semicolon 3, which makes 8.
  ASSERT_TRUE(inbox.WaitFor([](const std::string& t, const std::string&) { return t.size() >= 8; }));
  EXPECT_EQ(inbox.Text(), std::string("ping;\0x;", 8));
  {
    std::lock_guard lock(fromMutex);
    EXPECT_EQ(from.host, "127.0.0.1");
    EXPECT_EQ(from.port, a.LocalPort());
  }
  b.Close();
  EXPECT_FALSE(b.IsOpen());
  EXPECT_FALSE(b.SendTo("127.0.0.1", 1, "x", &error));
  // The .invalid top-level domain is reserved, so this name must not resolve.
  EXPECT_FALSE(a.SendTo("no.such.host.invalid", 9, "x", &error));
  EXPECT_NE(error.find("resolve"), std::string::npos);
}

// A plain TCP echo server on loopback for one connection.
class EchoServer {
 public:
  // Listening starts before the thread does, so a client may connect as soon as the constructor
  // returns: the kernel queues it until accept runs. The zeroed port in the address asks for a
  // free one, read back through getsockname.
  EchoServer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 4);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      int c = ::accept(listen_, nullptr, nullptr);
      if (c < 0) return;
      char buf[4096];
      while (true) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        // The word is looked for within one received chunk, so the test sends it by itself after
        // the earlier data has come back. It ends the connection and is not echoed.
        if (std::string_view(buf, static_cast<std::size_t>(n)).find("bye") != std::string_view::npos) break;
        ::send(c, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL);
      }
      ::close(c);
    });
  }
  // Shutting the listener down wakes a thread still blocked in accept; otherwise join could wait
  // forever. A thread already serving a client ends when that connection does, so the client
  // should go first.
  ~EchoServer() {
    ::shutdown(listen_, SHUT_RDWR);
    ::close(listen_);
    thread_.join();
  }
  std::uint16_t Port() const { return port_; }

 private:
  int listen_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

TEST(TcpClient, PlainEchoAndPeerClose) {
  EchoServer server;
  TcpClient client;
  TcpConnectOptions options;
  options.host = "127.0.0.1";
  options.port = server.Port();
  std::string error;
  ASSERT_TRUE(client.Connect(options, &error)) << error;
  Inbox inbox;
  client.StartReceiving([&](std::string_view d) { inbox.Add(d); }, [&](const std::string& r) { inbox.Closed(r); });
  // Far larger than the server's 4096-byte buffer: with the greeting, 200006 bytes take at least
  // 49 reads, so the echo comes back in pieces.
  std::string big(200000, 'z');
  ASSERT_TRUE(client.Send("hello ", &error)) << error;
  ASSERT_TRUE(client.Send(big, &error)) << error;
  // The 6 is the length of "hello " with its space.
  EXPECT_TRUE(inbox.WaitFor([&](const std::string& t, const std::string&) { return t.size() == 6 + big.size(); }));
  ASSERT_TRUE(client.Send("bye"));
  EXPECT_TRUE(inbox.WaitFor([](const std::string&, const std::string& c) { return c == "closed by peer"; }));
  EXPECT_FALSE(client.IsConnected());
  // The callbacks refer to inbox, which is declared after client and so destroyed before it;
  // closing here comes while the inbox still exists.
  client.Close();
}

TEST(TcpClient, ConnectFailuresAreReported) {
  TcpClient client;
  TcpConnectOptions options;
  options.host = "127.0.0.1";
  // The test relies on nothing listening at this port, so the connection attempt is refused.
  options.port = cv::testing::FreeLoopbackPort();
  std::string error;
  EXPECT_FALSE(client.Connect(options, &error));
  EXPECT_NE(error.find("connect"), std::string::npos) << error;
  options.host = "no.such.host.invalid";
  EXPECT_FALSE(client.Connect(options, &error));
  EXPECT_FALSE(client.IsConnected());
}

// A peer that takes the TCP connection and never answers the TLS
// handshake: only Abort ends the wait before the connect time.
TEST(TcpClient, AbortEndsAHandshakeInProgressAndEveryLaterConnect) {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t len = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  TcpConnectOptions options;
  options.host = "127.0.0.1";
  options.port = ntohs(a.sin_port);
  options.tls = true;
  // Twice the 30 seconds allowed below, so a pass shows that Abort ended the wait and not this
  // timeout.
  options.connectTimeout = std::chrono::seconds(60);

  TcpClient client;
  std::string error;
  // Starts as true so that the false expected later must come from Connect. It and error are read
  // after join, which makes them visible here without a lock.
  bool connected = true;
  std::thread connecting([&] { connected = client.Connect(options, &error); });
  pollfd waiting{listener, POLLIN, 0};
  // The bounded poll keeps accept from blocking forever if the client never dials.
  ASSERT_EQ(::poll(&waiting, 1, 20000), 1);
  int peer = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  // Its ClientHello has come: the client waits for an answer that never comes.
  char hello[1];
  // One byte is enough to show that the handshake has begun, so Abort meets it in progress.
  EXPECT_EQ(::recv(peer, hello, sizeof hello, 0), 1);
  const auto started = std::chrono::steady_clock::now();
  client.Abort();
  connecting.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  EXPECT_FALSE(connected);
  EXPECT_EQ(error, "aborted");
  EXPECT_FALSE(client.IsConnected());
  // Given up for good: the next attempt does not even dial.
  EXPECT_FALSE(client.Connect(options, &error));
  EXPECT_EQ(error, "aborted");
  pollfd again{listener, POLLIN, 0};
  // A zero timeout just looks at the queue: no new connection is waiting to be accepted.
  EXPECT_EQ(::poll(&again, 1, 0), 0);
  ::close(peer);
  ::close(listener);
}

class TlsClientTest : public ::testing::Test {
 protected:
  // The certificate files must be on disk before a test connects, since Options passes the CA by
  // path.
  void SetUp() override {
    certs_.WriteTo(folder_.Path());
    server_.Routes().Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("tls ok", "text/plain"); });
    server_.Start();
  }
  TcpConnectOptions Options() const {
    TcpConnectOptions o;
    o.host = "localhost";
    o.port = server_.Port();
    o.tls = true;
    o.caFile = certs_.CaFile(folder_.Path()).string();
    o.connectTimeout = std::chrono::seconds(5);
    return o;
  }
  // Order matters: server_ is built from certs_, so certs_ must be declared before it. Destruction
  // runs in reverse, so the server goes before the folder and the certificates.
  cv::testing::TestCertificates certs_ = cv::testing::TestCertificates::Generate();
  cv::testing::TempFolder folder_;
  cv::testing::TestHttpServer server_{certs_};
};

TEST_F(TlsClientTest, VerifiedExchange) {
  // Names and addresses are matched against different kinds of subject alternative name, so both
  // are tried.
  for (const char* host : {"localhost", "127.0.0.1"}) {
    TcpClient client;
    auto o = Options();
    o.host = host;
    std::string error;
    ASSERT_TRUE(client.Connect(o, &error)) << host << ": " << error;
    Inbox inbox;
    client.StartReceiving([&](std::string_view d) { inbox.Add(d); }, [&](const std::string& r) { inbox.Closed(r); });
    ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n", &error)) << error;
    EXPECT_TRUE(inbox.WaitFor([](const std::string& t, const std::string& c) {
      // Waiting for the close as well as the body means the response is complete when it is
      // checked below.
      return t.find("tls ok") != std::string::npos && !c.empty();
    }));
    // rfind from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(inbox.Text().rfind("HTTP/1.1 200", 0), 0u);
  }
}

// Writing to a peer that has gone must fail the send, not raise SIGPIPE
// (which ends the process): OpenSSL writes through write(2).
TEST_F(TlsClientTest, SendToAGonePeerFailsWithoutKillingTheProcess) {
  // The default action, as a program that installs no handler has it.
  struct sigaction fallback {}, previous {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ASSERT_EQ(sigaction(SIGPIPE, &fallback, &previous), 0);
  TcpClient client;
  std::string error;
  ASSERT_TRUE(client.Connect(Options(), &error)) << error;
  // Not receiving, so only the writes can find out the server closed.
  ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n", &error)) << error;
  bool failed = false;
  // A write right after the peer closed can still succeed, because the kernel takes the data
  // before the reset arrives. Hence the repeated sends, with up to 100 pauses of 20 ms, about 2
  // seconds in total.
  for (int i = 0; i < 100 && !failed; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    failed = !client.Send(std::string(4096, 'x'), &error);
  }
  EXPECT_TRUE(failed);
  client.Close();
  // Signal actions belong to the whole process, so the earlier one is put back for later tests.
  sigaction(SIGPIPE, &previous, nullptr);
}

// Each block changes the working options in one respect and uses a fresh client, so the expected
// error word points to that change.
TEST_F(TlsClientTest, RefusesUnknownCaAndWrongName) {
  std::string error;
  {
    TcpClient client;
    auto o = Options();
    o.caFile.clear();  // system store: the test CA is unknown there
    EXPECT_FALSE(client.Connect(o, &error));
    EXPECT_NE(error.find("verify"), std::string::npos) << error;
  }
  {
    TcpClient client;
    auto o = Options();
    // The host still leads to the running server, so the connection is made and the name check is
    // what fails.
    o.serverName = "game.example.org";  // the certificate does not carry this name
    EXPECT_FALSE(client.Connect(o, &error));
    EXPECT_NE(error.find("verify"), std::string::npos) << error;
  }
  {
    TcpClient client;
    auto o = Options();
    o.caFile = (folder_ / "missing.pem").string();
    EXPECT_FALSE(client.Connect(o, &error));
    EXPECT_NE(error.find("CA file"), std::string::npos) << error;
  }
  {
    // A plain peer that never answers the handshake hits the timeout.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 1);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    TcpClient client;
    auto o = Options();
    // Nothing accepts here, yet the kernel completes the TCP connection from the listen queue, so
    // the wait falls in the TLS handshake. The 200 ms limit below keeps it short.
    o.port = ntohs(a.sin_port);
    o.connectTimeout = std::chrono::milliseconds(200);
    EXPECT_FALSE(client.Connect(o, &error));
    EXPECT_NE(error.find("timed out"), std::string::npos) << error;
    ::close(listener);
  }
}

}  // namespace
}  // namespace cv
