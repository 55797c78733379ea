// The corvantis-server program as a process: its defaults, its room reports
// on SIGTERM and SIGINT, and a match over the real UDP transport with the
// embedded backend and with the real cluster.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "match/net/client.h"
#include "match/net/models.h"
#include "match/net/router.h"
#include "match/testing/match_remote_responder.h"
#include "platform/testing/cluster_ports.h"
#include "platform/testing/cluster_process.h"
#include "platform/testing/cluster_servers.h"
#include "platform/testing/free_port.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_http_server.h"
#include "platform/testing/test_room_manager.h"

namespace cv {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

// The program with exactly the given environment; output in a log file.
class ServerProcess {
 public:
  // The child gets these variables and HOME, and nothing of the test's own environment, so
  // settings on the machine cannot leak in. A failed spawn leaves pid_ at -1, which Started
  // reports.
  explicit ServerProcess(std::map<std::string, std::string> env) {
    log_ = (folder_ / "server.log").string();
    env["HOME"] = folder_.Path().string();  // the app-data folder lands here
    std::vector<std::string> entries;
    for (auto& [k, v] : env) entries.push_back(k + "=" + v);
    // The pointers lead into the strings of entries, so that vector must be complete before the
    // first one is taken; growing it later could move the strings. The list ends with a null
    // pointer, as posix_spawn requires.
    std::vector<char*> envp;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in order in the child: standard output is opened on the log first, then
    // standard error is made a copy of it. Both therefore share one file and one write position.
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string binary = CORVANTIS_SERVER_BINARY;
    char* argv[] = {binary.data(), nullptr};
    if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // Kills the child when a test leaves early, for example at a failed ASSERT. A child already
  // reaped is left alone, since its number may belong to another process by then. This runs before
  // the members are destroyed, so the process has ended when its folder goes.
  ~ServerProcess() {
    if (pid_ > 0 && !exitCode_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Reads the whole file afresh on each call, so the result is what the child has written so far;
  // it is complete once WaitExit has returned a code.
  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Finds text anywhere in the log, including lines written before the call. It does not notice
  // that the child has ended, so a server that stopped early costs the full timeout.
  bool WaitLog(const std::string& text, std::chrono::milliseconds timeout = 10s) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (Log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // Needs a running child: kill with -1 would address every process the user may signal. The tests
  // wait for a log line or a request from the server first.
  void Signal(int signal) const { kill(pid_, signal); }
  // The exit code, or none when it has not ended in time.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = 10s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      // With WNOHANG the call returns 0 while the child runs and its pid once, when it has ended.
      // That also reaps it, so a code can be collected one time only.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // Death by a signal is reported the way shells do it, as 128 plus the number. A server
        // that did not handle SIGTERM would give 143 and could not pass for a clean exit with 0.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exitCode_;
      }
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }
  bool Started() const { return pid_ > 0; }

 private:
  testing::TempFolder folder_;
  std::string log_;
  pid_t pid_ = -1;
  // Set when the child has been reaped, which tells the destructor that pid_ is no longer its to
  // kill.
  std::optional<int> exitCode_;
};

// A device over the real transport, polled by the test.
struct ServerDevice {
  // The handlers keep a pointer to this object, so a device has to stay where it was built.
  ServerDevice() {
    client.OnEnable();
    router.OnEnable();
    router.RegisterRoute<Models::Long>("start", [this](const Peer&, std::int32_t, Models::Long t) { start = t; });
    client.OnPeerDisconnected.Add([this](const UdpConnection&) { lost = true; });
  }
  // Each turn runs both update steps before it asks done, so a condition set by a callback in that
  // turn is seen at once. A done that stays false makes this a plain way to keep the client
  // running for the given time.
  bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      client.Update();
      client.LateUpdate();
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  // Goes through the whole entry into a match: connect, announce the player and the match, then
  // wait for the server's start event. False means that one of the waits ran out.
  bool Join(int port, const std::string& playerId, const std::string& matchId) {
    if (!Connect(port)) return false;
    router.SendEvent("ready", ReadyArgs{playerId, matchId});
    return PollUntil([&] { return start.has_value(); });
  }
  bool Connect(int port) {
    // The server may still be binding: retry the connect until it answers.
    for (int attempt = 0; attempt < 3 && !connected; ++attempt) {
      // Marks an answer of either kind, so a refused connect leads to the next of the three
      // attempts without waiting out the 15 seconds.
      bool done = false;
      client.Connect("127.0.0.1", port, [&](const ConnectResult& r) {
        connected = r.Succeeded();
        done = true;
      });
      PollUntil([&] { return done; });
    }
    return connected;
  }

  Client client;
  // Keeps a pointer to client, which is therefore declared first and destroyed after it.
  Router router{&client};
  bool connected = false;
  bool lost = false;
  // Empty until the start event arrives, so that a time of 0 would still count as an arrival.
  std::optional<std::int64_t> start;
};

// Tries the port on all interfaces and gives it back before returning. The answer holds for that
// moment only, as another process may take the port right afterwards.
bool UdpPortFree(int port) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  close(fd);
  return ok;
}

// A matchmaker on loopback recording the operations it receives.
struct Matchmaker {
  // The last part of the path names the operation and is captured by the route. The lock is needed
  // because the handler runs on the HTTP server's side while the test reads the lists.
  Matchmaker() {
    http.Routes().Put(R"(/games/cor-vantis/rooms/default/room/(\w+))",
                      [this](const httplib::Request& req, httplib::Response&) {
                        std::lock_guard lock(mutex);
                        ops.push_back(req.matches[1]);
                        bodies.push_back(req.body);
                      });
    http.Start();
  }
  std::string Url() const { return "127.0.0.1:" + std::to_string(http.Port()); }
  // Returns a copy made under the lock, so callers can search or compare it while more operations
  // arrive.
  Strings Ops() {
    std::lock_guard lock(mutex);
    return ops;
  }
  // Looks for op anywhere in the list, so the order has to be checked separately through Ops.
  bool WaitOp(const std::string& op, std::chrono::milliseconds timeout = 10s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      auto o = Ops();
      if (std::find(o.begin(), o.end(), op) != o.end()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // The server's handler writes these until the server is gone.
  std::mutex mutex;
  // Both grow together under one lock, so bodies[0] is the request that ops[0] names.
  Strings ops, bodies;
  testing::TestHttpServer http;
};

TEST(CorvantisServer, StartsWithNoEnvironmentOnPort8080AndEndsOnSigterm) {
  // The default port cannot be moved aside, so a machine that uses it skips the test instead of
  // failing it.
  if (!UdpPortFree(8080)) GTEST_SKIP() << "UDP port 8080 is in use on this machine";
  ServerProcess server({});
  ASSERT_TRUE(server.Started());
  ASSERT_TRUE(server.WaitLog("[MatchServer] Listening on UDP port 8080 for at most 10 connections")) << server.Log();
  server.Signal(SIGTERM);
  EXPECT_EQ(server.WaitExit(), 0) << server.Log();
  // A run by hand has no room manager: said once, and not as an error.
  const std::string log = server.Log();
  const std::string missing = "No room manager configured";
  EXPECT_NE(log.find(missing), std::string::npos) << log;
  // Equal first and last positions mean that the text occurs exactly once.
  EXPECT_EQ(log.find(missing), log.rfind(missing)) << log;
  // Error lines start with "E ". This looks at the very beginning of the log and the next check at
  // the start of each later line, so an E inside a message does not count.
  EXPECT_EQ(log.rfind("E ", 0), std::string::npos) << log;
  EXPECT_EQ(log.find("\nE "), std::string::npos) << log;
}

TEST(CorvantisServer, SigtermReportsTerminatingThenTerminatedToTheRoomManager) {
  testing::TestRoomManager manager;
  manager.Start();
  const int port = testing::FreeLoopbackPort(testing::PortKind::Udp);
  ServerProcess server({{"KESTROM_URL", manager.ApiUrl()}, {"SERVER_PORT", std::to_string(port)}});
  ASSERT_TRUE(server.WaitLog("Listening on UDP port " + std::to_string(port))) << server.Log();
  // The log line can come before the room manager has recorded the report. Without this wait the
  // signal might overtake it, and the sequence below would not start with ready.
  ASSERT_TRUE(manager.WaitUntil([](const testing::TestRoomManager& m) { return !m.Sequence().empty(); }));
  server.Signal(SIGTERM);
  EXPECT_EQ(server.WaitExit(), 0) << server.Log();
  EXPECT_EQ(manager.Sequence(), (Strings{"ready", "terminating", "terminated"}));
}

TEST(CorvantisServer, AMatchOnTheEmbeddedBackendAndSigintWithTheMatchmaker) {
  Matchmaker matchmaker;
  const int port = testing::FreeLoopbackPort(testing::PortKind::Udp);
  ServerProcess server({{"KESTROM_ENABLED", "false"},
                        {"MATCHMAKER_URL", matchmaker.Url()},
                        {"SERVER_ID", "srv-1"},
                        {"SERVER_PORT", std::to_string(port)}});
  // The operation arrives once the server offers its room, so it also serves as the sign that the
  // device can connect.
  ASSERT_TRUE(matchmaker.WaitOp("resyncRoom")) << server.Log();
  ServerDevice device;
  // The match id is simply the player's name, so the match consists of alice alone and starts as
  // soon as she is ready.
  ASSERT_TRUE(device.Join(port, "alice", "alice")) << server.Log();
  ASSERT_TRUE(matchmaker.WaitOp("startMatch"));
  // A match is under way: the first signal lets it go on...
  server.Signal(SIGINT);
  // No exit code within 300 ms means that the process is still running.
  EXPECT_FALSE(server.WaitExit(300ms).has_value());
  // ...and ends the process when its last player leaves.
  device.client.Disconnect();
  // The condition stays false on purpose: the client is updated for 50 ms so that its disconnect
  // can go out to the server.
  device.PollUntil([] { return false; }, 50ms);
  EXPECT_EQ(server.WaitExit(), 0) << server.Log();
  // Compared as a whole list, so a repeated or additional operation fails the test as well as a
  // missing one.
  EXPECT_EQ(matchmaker.Ops(), (Strings{"resyncRoom", "startMatch", "deregisterRoom"}));
  // The matchmaker's HTTP server is still running, so direct access to bodies takes the same lock
  // as its handler.
  std::lock_guard lock(matchmaker.mutex);
  EXPECT_NE(matchmaker.bodies[0].find("\"host\":\"localhost:" + std::to_string(port) + "\""), std::string::npos);
}

TEST(CorvantisServer, APortInUseEndsTheProcessWithoutOfferingTheRoom) {
  // Hold the port the server is told to use.
  int holder = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  // The address has port 0, so the kernel picks a free one, and getsockname below reveals which.
  // Keeping the socket bound is what makes the port unavailable to the server.
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  socklen_t length = sizeof(addr);
  getsockname(holder, reinterpret_cast<sockaddr*>(&addr), &length);
  const int port = ntohs(addr.sin_port);
  Matchmaker matchmaker;
  ServerProcess server({{"KESTROM_ENABLED", "false"},
                        {"MATCHMAKER_URL", matchmaker.Url()},
                        {"SERVER_PORT", std::to_string(port)}});
  // The holder is closed only after this wait, so the port stays taken for the server's whole
  // life.
  EXPECT_EQ(server.WaitExit(), 1) << server.Log();
  close(holder);
  EXPECT_NE(server.Log().find("[MatchServer] Cannot listen on UDP port " + std::to_string(port)), std::string::npos)
      << server.Log();
  EXPECT_NE(server.Log().find("[Server] Cannot listen"), std::string::npos) << server.Log();
  // The operator is told why.
  EXPECT_NE(server.Log().find("Address already in use"), std::string::npos) << server.Log();
  auto ops = matchmaker.Ops();
  // A room offered here would send players to a server that cannot receive them.
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "resyncRoom"), 0);
}

// Before, a port that did not parse silently became 8080.
TEST(CorvantisServer, SettingsItCannotUseStopItWithExitCode2) {
  // Covers text that is not a number, a port above 65535, a negative port and a negative
  // tolerance. Each one gets a process of its own.
  const std::pair<const char*, const char*> cases[] = {
      {"SERVER_PORT", "abc"},
      {"SERVER_PORT", "70000"},
      {"SERVER_PORT", "-1"},
      {"READY_TOLERANCE_SECONDS", "-2"},
  };
  for (const auto& [name, value] : cases) {
    ServerProcess server({{"KESTROM_ENABLED", "false"}, {"MATCHMAKER_URL", "127.0.0.1:9"}, {name, value}});
    // Code 2 stands for unusable settings and is distinct from the 1 given for a port in use.
    EXPECT_EQ(server.WaitExit(), 2) << name << "=" << value << "\n" << server.Log();
    // The message must quote the setting as it was given, for example SERVER_PORT "70000", so that
    // the operator can find it.
    EXPECT_NE(server.Log().find(std::string("[MatchServer] ") + name + " \"" + value + "\""), std::string::npos)
        << server.Log();
  }
}

// Text in place of the tolerance is milder than a negative number: "soon" falls back to 5 seconds
// and the server runs, whereas -2 in the test above ends it with code 2.
TEST(CorvantisServer, AToleranceThatIsNotANumberIsAWarningWithTheValueUsed) {
  Matchmaker matchmaker;
  ServerProcess server({{"KESTROM_ENABLED", "false"},
                        {"MATCHMAKER_URL", matchmaker.Url()},
                        {"SERVER_PORT", "0"},
                        {"READY_TOLERANCE_SECONDS", "soon"}});
  ASSERT_TRUE(server.WaitLog("Listening on UDP port")) << server.Log();
  EXPECT_NE(server.Log().find("READY_TOLERANCE_SECONDS \"soon\" is not a number of seconds: using 5 s"),
            std::string::npos)
      << server.Log();
  server.Signal(SIGTERM);
  EXPECT_EQ(server.WaitExit(), 0) << server.Log();
}

// With SERVER_PORT=0 the matchmaker used to be told ":0".
TEST(CorvantisServer, TheMatchmakerIsToldThePortActuallyBound) {
  Matchmaker matchmaker;
  ServerProcess server({{"KESTROM_ENABLED", "false"}, {"MATCHMAKER_URL", matchmaker.Url()}, {"SERVER_PORT", "0"}});
  ASSERT_TRUE(matchmaker.WaitOp("resyncRoom")) << server.Log();
  std::smatch found;
  // The match result holds iterators into this string, so it has to be a variable that lives as
  // long as found.
  const std::string log = server.Log();
  ASSERT_TRUE(std::regex_search(log, found, std::regex("Listening on UDP port ([0-9]+)"))) << log;
  // The log must show the port the kernel chose, not the 0 from the settings.
  EXPECT_NE(found[1], "0");
  {
    // The block ends the lock before the signal is sent. Held any longer, it would block the
    // matchmaker's handler when the server reports the end of its room.
    std::lock_guard lock(matchmaker.mutex);
    EXPECT_NE(matchmaker.bodies[0].find("\"host\":\"localhost:" + found[1].str() + "\""), std::string::npos)
        << matchmaker.bodies[0];
  }
  server.Signal(SIGTERM);
  EXPECT_EQ(server.WaitExit(), 0) << server.Log();
}

// Runs the same sequence as the SIGTERM test, with the same wait for the first report before the
// signal.
TEST(CorvantisServer, SighupEndsTheRoomLikeSigterm) {
  testing::TestRoomManager manager;
  manager.Start();
  ServerProcess server({{"KESTROM_URL", manager.ApiUrl()}, {"SERVER_PORT", "0"}});
  ASSERT_TRUE(server.WaitLog("Listening on UDP port")) << server.Log();
  ASSERT_TRUE(manager.WaitUntil([](const testing::TestRoomManager& m) { return !m.Sequence().empty(); }));
  server.Signal(SIGHUP);
  EXPECT_EQ(server.WaitExit(), 0) << server.Log();
  EXPECT_EQ(manager.Sequence(), (Strings{"ready", "terminating", "terminated"}));
}

// A room manager that takes requests and never answers them.
class SilentRoomManager {
 public:
  // Binds port 0 on loopback and reads back the kernel's choice. The socket already listens when
  // the constructor returns, so a connect to ApiUrl succeeds and only the answer is missing.
  SilentRoomManager() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    listen(fd_, 64);  // the kernel completes the connections; nobody reads them
    socklen_t length = sizeof(addr);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length);
    port_ = ntohs(addr.sin_port);
  }
  ~SilentRoomManager() { close(fd_); }
  std::string ApiUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// There is no report to wait for here, so the log line alone marks the start. The manager is
// declared before the server and outlives it, which keeps the requests hanging instead of being
// refused.
TEST(CorvantisServer, WithARoomManagerThatNeverAnswersASignalEndsItWithinThreeSeconds) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SilentRoomManager manager;
    ServerProcess server({{"KESTROM_URL", manager.ApiUrl()}, {"SERVER_PORT", "0"}});
    ASSERT_TRUE(server.WaitLog("Listening on UDP port")) << server.Log();
    server.Signal(signal);
    // The shorter limit is the point of the test: requests without an answer may not hold up the
    // exit beyond it.
    EXPECT_EQ(server.WaitExit(3s), 0) << "signal " << signal << "\n" << server.Log();
  }
}

// 2,000 names once held the main thread for a minute and made SIGTERM useless.
TEST(CorvantisServer, AMatchIdNamingMorePlayersThanCanConnectIsRefused) {
  Matchmaker matchmaker;
  const int port = testing::FreeLoopbackPort(testing::PortKind::Udp);
  ServerProcess server({{"KESTROM_ENABLED", "false"},
                        {"MATCHMAKER_URL", matchmaker.Url()},
                        {"SERVER_PORT", std::to_string(port)}});
  std::string matchId;
  // The comma goes before every name but the first, giving p0,p1 and so on up to p1999.
  for (int i = 0; i < 2000; ++i) matchId += (i ? "," : "") + ("p" + std::to_string(i));
  ServerDevice device;
  // Uses Connect and not Join, since no start event is expected and Join would wait for one until
  // its timeout.
  ASSERT_TRUE(device.Connect(port)) << server.Log();
  device.router.SendEvent("ready", ReadyArgs{"p0", matchId});
  // Refusal is seen from the device's side as a lost connection.
  EXPECT_TRUE(device.PollUntil([&] { return device.lost; }, 10s)) << server.Log();
  EXPECT_TRUE(server.WaitLog("the match id names 2000 players; at most 10 can connect")) << server.Log();
  server.Signal(SIGTERM);
  // The refused match leaves nothing to finish, so one signal has to end the process, and soon
  // enough to show that its main thread is not busy with the names.
  EXPECT_EQ(server.WaitExit(3s), 0) << server.Log();
}

// It used to give up at once and then refuse every device.
TEST(CorvantisServer, AServerThatCannotJoinItsClusterRetriesAndOffersTheRoomOnlyOnceJoined) {
  cluster_testing::ClusterServers cluster;
  std::string error;
  ASSERT_TRUE(cluster.Start(&error)) << error;
  // Nothing listens on this port yet. The same number is given to nats-server further down, so the
  // server's address becomes valid while it is running.
  const int natsPort = cluster_testing::FreeLoopbackPorts(1)[0];
  Matchmaker matchmaker;
  ServerProcess server({{"KESTROM_ENABLED", "false"},
                        {"MATCHMAKER_URL", matchmaker.Url()},
                        {"NATS_URL", "nats://127.0.0.1:" + std::to_string(natsPort)},
                        {"ETCD_URL", cluster.etcd.Url()},
                        {"SERVER_ID", "match-late"},
                        {"SERVER_PORT", "0"}});
  ASSERT_TRUE(server.WaitLog("Could not join the cluster")) << server.Log();
  // Absence cannot be waited for, so the test allows some time after the first failure and then
  // checks that no operation has arrived.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(matchmaker.Ops().empty());

  testing::TempFolder folder;
  cluster_testing::ChildProcess nats;
  ASSERT_TRUE(nats.Start({"nats-server", "-a", "127.0.0.1", "-p", std::to_string(natsPort)},
                         (folder / "nats.log").string(), &error))
      << error;
  // The longer limit leaves room for the pause between attempts, as the server may have just begun
  // one when NATS comes up.
  EXPECT_TRUE(matchmaker.WaitOp("resyncRoom", 20s)) << server.Log();
  EXPECT_TRUE(server.WaitLog("Joined the cluster after")) << server.Log();
  server.Signal(SIGTERM);
  EXPECT_EQ(server.WaitExit(), 0) << server.Log();
}

TEST(CorvantisServer, ASecondSignalEndsTheProcessDuringAMatch) {
  Matchmaker matchmaker;
  const int port = testing::FreeLoopbackPort(testing::PortKind::Udp);
  ServerProcess server({{"KESTROM_ENABLED", "false"},
                        {"MATCHMAKER_URL", matchmaker.Url()},
                        {"SERVER_PORT", std::to_string(port)}});
  ServerDevice device;
  ASSERT_TRUE(device.Join(port, "alice", "alice")) << server.Log();
  server.Signal(SIGTERM);
  // Signals of one kind do not queue: the second goes once the first is seen.
  ASSERT_TRUE(server.WaitLog("ending the room")) << server.Log();
  // One signal lets the match go on, and alice is still connected, so the process must be alive
  // here.
  EXPECT_FALSE(server.WaitExit(200ms).has_value());
  server.Signal(SIGTERM);
  // The device has not disconnected, so it is the second signal that ends the process.
  EXPECT_EQ(server.WaitExit(), 0) << server.Log();
  // Even this quicker end has to withdraw the room from the matchmaker.
  EXPECT_TRUE(matchmaker.WaitOp("deregisterRoom", 2s));
}

// Holds no state of its own; the parameter selects the transport between the cluster's members.
class CorvantisServerCluster : public ::testing::TestWithParam<cluster_testing::ClusterTransport> {};

TEST_P(CorvantisServerCluster, UsesTheRealClusterWhenItsAddressesAreSet) {
  cluster_testing::ClusterServers cluster;
  std::string error;
  ASSERT_TRUE(cluster.Start(GetParam(), &error)) << error;
  cluster_testing::MetagameResponder responder(cluster.Responder("metagame-1"));
  // Names dana only for match m-7. Had the server asked for another match, the answer would name
  // nobody and dana would not belong to it.
  testing::AnswerGetMatchInfo(responder, [](const protos::GetMatchInfoArgs& args) {
    protos::GetMatchInfoResponse r;
    r.mutable_matchinfo()->add_players()->set_id(args.matchid() == "m-7" ? "dana" : "nobody");
    r.set_config("{}");
    return r;
  });
  // The responder runs before the server is started, so there is somebody to answer when the
  // device's ready arrives.
  responder.Start();
  Matchmaker matchmaker;
  const int port = testing::FreeLoopbackPort(testing::PortKind::Udp);
  std::map<std::string, std::string> env = {{"KESTROM_ENABLED", "false"},
                                            {"MATCHMAKER_URL", matchmaker.Url()},
                                            {"ETCD_URL", cluster.etcd.Url()},
                                            {"SERVER_ID", "match-9"},
                                            {"SERVER_PORT", std::to_string(port)}};
  // The settings for one transport exclude those of the other: NATS_URL is left out for gRPC.
  // GRPC_PORT 0 avoids a clash with ports already in use.
  if (GetParam() == cluster_testing::ClusterTransport::Grpc) {
    env.insert({{"GRPC_ENABLED", "true"}, {"GRPC_HOST", "127.0.0.1"}, {"GRPC_PORT", "0"}});
  } else {
    env["NATS_URL"] = cluster.nats.Url();
  }
  ServerProcess server(env);
  ServerDevice device;
  ASSERT_TRUE(device.Join(port, "dana", "m-7")) << server.Log();
  // Exactly one request shows that the match came from the cluster and was not fetched again.
  EXPECT_EQ(responder.Calls(testing::kGetMatchInfoRoute), 1);
  // The order is deliberate: the signal finds a match under way, and the disconnect then ends it,
  // so a single signal is enough.
  server.Signal(SIGTERM);
  device.client.Disconnect();
  device.PollUntil([] { return false; }, 50ms);
  EXPECT_EQ(server.WaitExit(), 0) << server.Log();
}

INSTANTIATE_TEST_SUITE_P(Transports, CorvantisServerCluster,
                         ::testing::Values(cluster_testing::ClusterTransport::Nats,
                                           cluster_testing::ClusterTransport::Grpc),
                         [](const ::testing::TestParamInfo<cluster_testing::ClusterTransport>& info) {
                           // The suffix makes each case readable in the test's name; the framework
                           // requires these to be unique and free of special characters.
                           return cluster_testing::TransportName(info.param);
                         });

}  // namespace
}  // namespace cv
