// corvantis-backend itself on loopback, as an outsider and as its operator
// meet it: hostile connections, a kill in the middle of a burst of writes,
// a second backend on the same records.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include "authenticate.pb.h"
#include "create_account.pb.h"
#include "end_match.pb.h"
#include "find_match.pb.h"
#include "intermediate.pb.h"
#include "match_found.pb.h"
#include "metagame/client/backend_routes.h"
#include "platform/backend/frame.h"
#include "platform/backend/framework_client.h"
#include "platform/files/atomic_file.h"
#include "platform/net/tcp_client.h"
#include "platform/cluster/velmora_cluster.h"
#include "platform/testing/cluster_process.h"
#include "platform/testing/cluster_servers.h"
#include "platform/testing/temp_folder.h"
#include "protos/authenticate_args.pb.h"
#include "protos/authenticate_response.pb.h"
#include "protos/create_account_args.pb.h"
#include "protos/create_account_response.pb.h"
#include "protos/get_configs_args.pb.h"

namespace cv {
namespace {

// AddressSanitizer keeps freed blocks aside (its quarantine, 256 MiB) before
// reusing them: under it the backend's resident size holds that much more.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::int64_t kFreedKeptKilobytes = 256 * 1024;
#else
// Added to the 160 * 1024 kB growth limit in the 16 MiB bodies case: a plain build is held to 163
// 840 kB, a sanitized one to 425 984 kB.
constexpr std::int64_t kFreedKeptKilobytes = 0;
#endif


namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One device over the framework client, with blocking requests bounded by `timeout`.
class Device {
 public:
  explicit Device(const std::string& caFile, std::chrono::milliseconds timeout = 5s) : timeout_(timeout) {
    FrameworkClientOptions options;
    options.caFile = caFile;
    options.connectionTimeout = timeout;
    options.requestTimeout = timeout;
    // The callbacks, in order: an answer is stored under its id with code 0, an error under its id
    // with its own code, a push is queued, a connection event is appended. They write under mutex_
    // and notify changed_, which the blocking methods wait on.
    client_ = std::make_unique<FrameworkClient>(
        options, FrameworkClientHandlers{
                     [this](std::uint32_t id, std::string body) { Put(id, {0, std::move(body)}); },
                     [this](std::uint32_t id, int code, std::string payload) { Put(id, {code, std::move(payload)}); },
                     [this](std::string route, std::string body) {
                       std::lock_guard lock(mutex_);
                       pushes_.emplace_back(std::move(route), std::move(body));
                       changed_.notify_all();
                     },
                     [this](int event, std::string, std::string) {
                       std::lock_guard lock(mutex_);
                       events_.push_back(event);
                       changed_.notify_all();
                     }});
  }

  // For one use per Device: events_ is never cleared, so a second call would judge the first
  // connection's event. A first event other than Connected gives false at once, without waiting
  // out the timeout.
  bool Connect(int port) {
    if (client_->Connect("127.0.0.1", port, "{}") != 0) return false;
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout_, [&] { return !events_.empty(); }) &&
           events_.front() == framework_event::Connected;
  }

  // Returns the code and the body, 0 being success. Two codes are made here: -100 when the client
  // did not take the request, -101 when nothing came back in time. nextId_ is not under the mutex,
  // so one thread at a time may call this.
  std::pair<int, std::string> Request(const std::string& route, const std::string& body) {
    const std::uint32_t id = ++nextId_;
    if (client_->Request(route, body, id, static_cast<int>(timeout_.count())) != 0) return {-100, ""};
    std::unique_lock lock(mutex_);
    // The extra second lets an error the client reports at its own timeout arrive before this wait
    // gives up. An answer that came before the wait began is found too, since the predicate looks
    // in the map first.
    if (!changed_.wait_for(lock, timeout_ + 1s, [&] { return answers_.count(id) > 0; })) return {-101, ""};
    return answers_[id];
  }

  // The account it made: id and token; empty when the creation failed.
  std::pair<std::string, std::string> CreateAccount() {
    auto [code, body] = Request(BackendRoutes::AuthenticationCreateAccount, protos::auth::CreateAccountArgs().SerializeAsString());
    protos::auth::CreateAccountResponse response;
    // A refused request and a body that does not parse both end as two empty strings, so callers
    // need only test the id.
    if (code != 0 || !response.ParseFromString(body)) return {};
    return {response.id(), response.security_token()};
  }

  int LogIn(const std::string& id, const std::string& token) {
    protos::auth::AuthenticateArgs args;
    args.set_id(id);
    args.set_security_token(token);
    return Request(BackendRoutes::AuthenticationAuthenticate, args.SerializeAsString()).first;
  }

  // The xp the login shows; -1 when the login failed.
  std::int64_t XpAtLogIn(const std::string& id, const std::string& token) {
    protos::auth::AuthenticateArgs args;
    args.set_id(id);
    args.set_security_token(token);
    auto [code, body] = Request(BackendRoutes::AuthenticationAuthenticate, args.SerializeAsString());
    protos::auth::AuthenticateResponse response;
    protos::Intermediate envelope;
    protos::AuthenticateResponse snapshot;
    // The snapshot is wrapped twice: the auth response's additional_payload is an Intermediate,
    // whose single value is a serialized protos::AuthenticateResponse, a different type from the
    // protos::auth one. The order of the tests matters, as each parse feeds the next.
    if (code != 0 || !response.ParseFromString(body) || !envelope.ParseFromString(response.additional_payload()) ||
        envelope.values_size() != 1 || !snapshot.ParseFromString(envelope.values(0)))
      return -1;
    return snapshot.playerxp();
  }

  // Code 0 says only that the request was answered. The match itself comes later as a push, which
  // WaitMatchFound reads.
  int FindMatch() {
    protos::FindMatchArgs args;
    args.set_regionname("na");
    args.add_missiles("missile_fast");
    return Request(BackendRoutes::MatchmakingFindMatch, args.SerializeAsString()).first;
  }

  std::optional<std::string> WaitMatchFound(std::chrono::milliseconds timeout) {
    // Reads the oldest push, whatever its route, and leaves it queued: a second call gives the
    // same match again. Both a timeout and a push that does not parse give nullopt.
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [&] { return !pushes_.empty(); })) return std::nullopt;
    protos::MatchFoundPush push;
    if (!push.ParseFromString(pushes_.front().second)) return std::nullopt;
    return push.matchid();
  }

 private:
  void Put(std::uint32_t id, std::pair<int, std::string> answer) {
    std::lock_guard lock(mutex_);
    answers_[id] = std::move(answer);
    changed_.notify_all();
  }

  std::chrono::milliseconds timeout_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::uint32_t, std::pair<int, std::string>> answers_;
  std::vector<std::pair<std::string, std::string>> pushes_;
  std::vector<int> events_;
  std::uint32_t nextId_ = 0;
  // Declared last so that it is destroyed first: its callbacks use the mutex, the condition
  // variable and the containers above, which must outlive it.
  std::unique_ptr<FrameworkClient> client_;
};

// Finds the line that starts with the key and a colon. For "VmRSS:   5120 kB" the text after the
// colon goes to stoll, which skips the blanks and stops at the unit: 5120. Gives -1 when the
// process is gone or has no such line.
std::int64_t StatusKilobytes(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key + ":", 0) == 0) return std::stoll(line.substr(key.size() + 1));
  return -1;
}

// Counts the entries of the process's fd folder. The error_code overloads keep a process that
// exits meanwhile from throwing: the count so far is returned, 0 if the folder could not be
// opened.
int Descriptors(pid_t pid) {
  int n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    ++n;
  return n;
}

// The program with its records in a folder of the test.
class BackendProgram {
 public:
  BackendProgram(const fs::path& folder, std::vector<std::string> extra = {}) : folder_(folder), extra_(std::move(extra)) {}

  // Starts the program and waits up to 20 seconds for the log line that names its port. It may be
  // called again after Kill: the records and CA paths stay the same, so the new process finds what
  // the last one wrote, while the port is read anew and must be fetched again with Port().
  bool Start() {
    // The number gives a restart a log of its own (backend-1.log, then backend-2.log), so the
    // search below cannot pick up the port of the run before.
    const std::string log = (folder_ / ("backend-" + std::to_string(++starts_) + ".log")).string();
    std::vector<std::string> argv = {CORVANTIS_BACKEND_BINARY, "--records", Records().string(), "--ca-out",
                                     Ca(),                     "--match-port", "4242"};
    argv.insert(argv.end(), extra_.begin(), extra_.end());
    std::string error;
    if (!process_.Start(argv, log, &error)) return false;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    const std::regex listening("listening 127\\.0\\.0\\.1:([0-9]+)");
    while (std::chrono::steady_clock::now() < deadline) {
      std::smatch match;
      const std::string text = process_.Log();
      if (std::regex_search(text, match, listening)) {
        port_ = std::stoi(match[1]);
        return true;
      }
      // A program that exits during startup ends the wait here instead of using up the whole 20
      // seconds.
      if (!process_.Running()) return false;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  void Kill() { process_.Kill(); }
  void Stop() { process_.Stop(); }
  bool Running() { return process_.Running(); }
  pid_t Pid() const { return process_.Pid(); }
  int Port() const { return port_; }
  std::string Log() const { return process_.Log(); }
  fs::path Records() const { return folder_ / "records.db"; }
  std::string Ca() const { return (folder_ / "ca.pem").string(); }

 private:
  fs::path folder_;
  std::vector<std::string> extra_;
  cluster_testing::ChildProcess process_;
  int port_ = 0;
  int starts_ = 0;
};

class BackendProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(backend.Start()) << backend.Log(); }

  // A fresh account and its login, each answered within a second.
  void ExpectServing(const char* after) {
    // The ASSERTs below return from this helper only; a caller goes on after a failure.
    SCOPED_TRACE(after);
    ASSERT_TRUE(backend.Running()) << backend.Log();
    Device device(backend.Ca(), 1s);
    ASSERT_TRUE(device.Connect(backend.Port()));
    const auto [id, token] = device.CreateAccount();
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(device.LogIn(id, token), 0);
  }

  // Options for a bare TcpClient, used where a case writes its own frames or leaves part way. The
  // port is read at the call, so they fit the current start of the backend.
  TcpConnectOptions Tls() const {
    TcpConnectOptions options;
    options.host = "127.0.0.1";
    options.port = static_cast<std::uint16_t>(backend.Port());
    options.tls = true;
    options.caFile = backend.Ca();
    options.connectTimeout = 5s;
    return options;
  }

  testing::TempFolder folder;
  // Must stay below folder, whose path its initializer uses. Three seats let the stalled reader
  // and the two devices of its case fill one match.
  BackendProgram backend{folder.Path(), {"--seats", "3", "--match-wait", "600"}};
};

// What an outsider throws at the backend; after each it still serves a
// login within a second. (Before, one TLS close ended the process, each
// request was kept for ever and a closed connection kept its descriptor.)
TEST_F(BackendProgramTest, HostileClientsLeaveItServing) {
  struct Case {
    const char* name;
    std::function<void()> attack;
  };
  const std::string bigRoute = "no.such.route";
  // The cases run in this order against one process, so what an earlier one leaves behind is still
  // there for the later ones. Cases that measure memory or descriptors therefore take their own
  // baseline first.
  const Case cases[] = {
      {"TLS connect and close, 50 times",
       [&] {
         for (int i = 0; i < 50; ++i) {
           TcpClient c;
           ASSERT_TRUE(c.Connect(Tls()));
           c.Close();
         }
       }},
      {"a 4 GB length",
       [&] {
         TcpClient c;
         ASSERT_TRUE(c.Connect(Tls()));
         // A valid Hello, then a bare frame header whose four length bytes are all 0xff, which
         // announces 4 294 967 295 bytes. No payload follows; the pause after it keeps the
         // connection open while the backend reads the header.
         ASSERT_TRUE(c.Send(EncodeFrame(FrameType::Hello, "{}") + std::string("\x04\xff\xff\xff\xff", 5)));
         std::this_thread::sleep_for(50ms);
       }},
      {"16 MiB bodies to an unknown route, 60 of them, without a login",
       [&] {
         const std::int64_t before = StatusKilobytes(backend.Pid(), "VmRSS");
         // Takes off the 13 characters of the route and 6 more bytes, so that the body with its
         // request header still fits in kMaxFramePayload.
         const std::string body(kMaxFramePayload - 6 - bigRoute.size(), 'z');
         const std::string frame = EncodeFrame(FrameType::Request, EncodeRequest(1, bigRoute, body));
         TcpClient c;
         ASSERT_TRUE(c.Connect(Tls()));
         std::atomic<int> answers{0};
         // Kept outside the callback because a response may be split over several chunks: the
         // reader holds the unfinished part until the next Feed.
         FrameReader reader;
         ASSERT_TRUE(c.StartReceiving(
             [&](std::string_view data) {
               std::vector<Frame> frames;
               std::string error;
               reader.Feed(data, frames, error);
               for (const Frame& f : frames) answers += f.type == FrameType::Response;
             },
             [](const std::string&) {}));
         ASSERT_TRUE(c.Send(EncodeFrame(FrameType::Hello, "{}")));
         for (int i = 0; i < 60; ++i) ASSERT_TRUE(c.Send(frame));
         const auto deadline = std::chrono::steady_clock::now() + 60s;
         while (answers < 60 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
         EXPECT_EQ(answers.load(), 60);
         // A gigabyte went through; what stays is at most a few frames' worth.
         const std::int64_t after = StatusKilobytes(backend.Pid(), "VmRSS");
         // The 160 MiB allowed is ten bodies' worth, against about 960 MiB sent: a backend that
         // kept the requests would go far past it.
         EXPECT_LT(after - before, 160 * 1024 + kFreedKeptKilobytes) << before << " kB before, " << after << " kB after";
         // Closed by hand because answers and reader, declared after c, are destroyed before it,
         // and the receive callback writes to both.
         c.Close();
       }},
      {"5 000 connect and close cycles",
       [&] {
         const int before = Descriptors(backend.Pid());
         std::vector<std::thread> threads;
         std::atomic<int> failed{0};
         // 8 threads of 625 rounds make the 5 000. Adding t to i puts odd and even threads out of
         // step, so both kinds of connection overlap; t is captured by value because the loop goes
         // on changing it.
         for (int t = 0; t < 8; ++t)
           threads.emplace_back([&, t] {
             for (int i = 0; i < 625; ++i) {
               TcpConnectOptions options = Tls();
               // Half finish the TLS handshake, half leave at the plain connection.
               options.tls = (i + t) % 2 == 0;
               TcpClient c;
               if (!c.Connect(options)) ++failed;
               c.Close();
             }
           });
         for (auto& t : threads) t.join();
         EXPECT_EQ(failed.load(), 0);
         const auto deadline = std::chrono::steady_clock::now() + 10s;
         // The backend may notice a close after the client has returned from it, so the count is
         // polled until it is within 16 of the baseline, for at most 10 seconds.
         while (Descriptors(backend.Pid()) > before + 16 && std::chrono::steady_clock::now() < deadline)
           std::this_thread::sleep_for(20ms);
         EXPECT_LE(Descriptors(backend.Pid()), before + 16);
       }},
      {"a stalled reader queued while two others are matched",
       [&] {
         // It asks for the document again and again and reads nothing: the answers back up to it.
         TcpClient stalled;
         ASSERT_TRUE(stalled.Connect(Tls()));
         // Account and match request go out in one write, with no wait for an answer, since this
         // client never starts receiving. The account comes first because the match request needs
         // a player on the connection.
         std::string burst = EncodeFrame(FrameType::Hello, "{}") +
                             EncodeFrame(FrameType::Request,
                                         EncodeRequest(1, BackendRoutes::AuthenticationCreateAccount,
                                                       protos::auth::CreateAccountArgs().SerializeAsString()));
         protos::FindMatchArgs find;
         find.set_regionname("na");
         burst += EncodeFrame(FrameType::Request, EncodeRequest(2, BackendRoutes::MatchmakingFindMatch, find.SerializeAsString()));
         ASSERT_TRUE(stalled.Send(burst));
         // Time for the stalled client to be queued before the two devices, so that it holds one
         // of the three seats when they ask.
         std::this_thread::sleep_for(200ms);
         Device a(backend.Ca()), b(backend.Ca());
         for (Device* d : {&a, &b}) {
           ASSERT_TRUE(d->Connect(backend.Port()));
           ASSERT_FALSE(d->CreateAccount().first.empty());
         }
         ASSERT_EQ(a.FindMatch(), 0);
         ASSERT_EQ(b.FindMatch(), 0);
         EXPECT_TRUE(a.WaitMatchFound(10s));
         EXPECT_TRUE(b.WaitMatchFound(10s));
         stalled.Close();
       }},
      {"500 idle TLS connections",
       [&] {
         std::vector<std::unique_ptr<TcpClient>> idle;
         for (int i = 0; i < 500; ++i) {
           idle.push_back(std::make_unique<TcpClient>());
           ASSERT_TRUE(idle.back()->Connect(Tls())) << i;
           ASSERT_TRUE(idle.back()->Send(EncodeFrame(FrameType::Hello, "{}")));
         }
         // Called inside the case because the connections close when the vector goes out of scope;
         // the check after the case would meet none of them.
         ExpectServing("while 500 connections idle");
       }},
      {"a slowloris half frame",
       [&] {
         TcpClient slow;
         ASSERT_TRUE(slow.Connect(Tls()));
         // The explicit length 5 is needed, as a plain C string would end at the first zero byte.
         // "abc" stays a separate literal because its letters are hex digits and would be read as
         // part of the last escape. The header announces far more than these three bytes.
         ASSERT_TRUE(slow.Send(EncodeFrame(FrameType::Hello, "{}") + std::string("\x04\x00\x01\x00\x00", 5) + "abc"));
         ExpectServing("while a half frame is held");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A failed ASSERT returns from the case's lambda only, so the serving check and the later
    // cases still run.
    c.attack();
    ExpectServing(c.name);
  }
}

// Every change the backend acknowledged is there after a kill -9 in the
// middle of a burst of them.
TEST_F(BackendProgramTest, AcknowledgedAccountsSurviveAKillInTheMiddleOfABurst) {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> acknowledged;
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&] {
      Device device(backend.Ca());
      if (!device.Connect(backend.Port())) return;
      while (!stop) {
        auto account = device.CreateAccount();
        if (account.first.empty()) return;  // the backend is gone
        // Locked only after the answer is in, so the four writers keep their requests overlapping.
        // An account whose answer never came is not recorded, and the test claims nothing about
        // it.
        std::lock_guard lock(mutex);
        acknowledged.push_back(std::move(account));
      }
    });
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard lock(mutex);
      if (acknowledged.size() >= 300) break;
    }
    std::this_thread::sleep_for(5ms);
  }
  // The kill comes before the stop flag: the other way round the writers could finish first, and
  // the kill would hit an idle backend.
  backend.Kill();
  stop = true;
  for (auto& t : writers) t.join();
  ASSERT_GE(acknowledged.size(), 300u);

  ASSERT_TRUE(backend.Start()) << backend.Log();
  Device device(backend.Ca());
  ASSERT_TRUE(device.Connect(backend.Port()));
  int lost = 0;
  // Counts the logins that fail instead of stopping at the first, so the message shows how many
  // were lost out of how many.
  for (const auto& [id, token] : acknowledged) lost += device.LogIn(id, token) != 0;
  EXPECT_EQ(lost, 0) << "of " << acknowledged.size();
  // No id is issued twice after the kill.
  const auto fresh = device.CreateAccount().first;
  for (const auto& [id, token] : acknowledged) EXPECT_NE(id, fresh);
}

// The backend as the cluster's metagame server, with a match server's side
// that books results through nats-server and etcd.
class BackendClusterProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(servers.Start(&error)) << error;
    // Built here and not as a plain member because its arguments need the URLs of servers that are
    // already running.
    backend = std::make_unique<BackendProgram>(
        folder.Path(), std::vector<std::string>{"--seats", "2", "--match-wait", "600", "--nats", servers.nats.Url(),
                                                "--etcd", servers.etcd.Url()});
    ASSERT_TRUE(backend->Start()) << backend->Log();
    velmora::NatsConfig nats;
    nats.endpoint = servers.nats.Url();
    velmora::SDConfig sd;
    sd.endpoints = servers.etcd.Url();
    matchServer.Initialize(nats, sd, {"match-1", "game", "{}", "localhost", 0}, velmora::NativeLogLevel::Warn, nullptr);
  }
  // Runs before the members are destroyed, so the match server leaves while nats-server and etcd
  // are still up.
  void TearDown() override { matchServer.Terminate(); }

  // Sends one match's result to the server metagame-1 and blocks until it is answered or fails;
  // the ok flag of the result is what the test counts as acknowledged.
  velmora::RpcResult EndMatch(const protos::EndMatchArgs& args) {
    const std::string payload = args.SerializeAsString();
    return matchServer.RpcBlocking("metagame-1", {"metagame", "matchRemote", "endMatch"},
                                   velmora::Bytes(payload.begin(), payload.end()));
  }

  cluster_testing::ClusterServers servers;
  testing::TempFolder folder;
  std::unique_ptr<BackendProgram> backend;
  velmora::VelmoraCluster matchServer;
};

// A kill -9 while results are booked and accounts made: every result the
// backend acknowledged is there after the restart, and every match is
// booked for both of its players or for neither.
TEST_F(BackendClusterProgramTest, AcknowledgedResultsSurviveAKillAndNoMatchIsBookedInPart) {
  struct Pair {
    std::pair<std::string, std::string> a, b;
    // Plain bool, written by the booker thread and read by the test only after that thread is
    // joined.
    bool acknowledged = false;
  };
  std::vector<Pair> pairs(24);
  for (Pair& pair : pairs) {
    Device a(backend->Ca()), b(backend->Ca());
    ASSERT_TRUE(a.Connect(backend->Port()) && b.Connect(backend->Port()));
    pair.a = a.CreateAccount();
    pair.b = b.CreateAccount();
    ASSERT_EQ(a.FindMatch(), 0);
    ASSERT_EQ(b.FindMatch(), 0);
    // With two seats the pair fills a match of its own. Waiting for it here keeps a player of this
    // pair from being matched with one of the next.
    ASSERT_TRUE(a.WaitMatchFound(10s));
  }
  std::atomic<int> acknowledged{0};
  std::atomic<bool> stop{false};
  // Makes accounts while results are booked, so the kill falls among writes of both kinds.
  std::thread creator([&] {
    Device device(backend->Ca());
    if (!device.Connect(backend->Port())) return;
    while (!stop && !device.CreateAccount().first.empty()) {
    }
  });
  std::thread booker([&] {
    for (Pair& pair : pairs) {
      protos::EndMatchArgs args;
      for (const auto* player : {&pair.a, &pair.b}) {
        auto* result = args.add_players();
        result->set_id(player->first);
        result->set_haswon(player == &pair.a);
        // The pointer tells which player this is: a wins with 300 xp, b loses with 100. The
        // different amounts would show a swapped booking.
        result->set_xpgain(player == &pair.a ? 300 : 100);
        result->set_softcurrencygain(100);
      }
      // The first failure ends the booking, so at most one pair has an unknown outcome: sent but
      // not acknowledged. Those after it were never sent and must read 0 and 0.
      if (!EndMatch(args).ok) return;
      pair.acknowledged = true;
      ++acknowledged;
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (acknowledged < 12 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  // Killed once 12 of the 24 results are acknowledged, which leaves the booker more to send when
  // the process goes.
  backend->Kill();
  stop = true;
  booker.join();
  creator.join();
  ASSERT_GE(acknowledged.load(), 12);

  ASSERT_TRUE(backend->Start()) << backend->Log();
  Device device(backend->Ca());
  ASSERT_TRUE(device.Connect(backend->Port()));
  for (const Pair& pair : pairs) {
    const std::int64_t a = device.XpAtLogIn(pair.a.first, pair.a.second);
    const std::int64_t b = device.XpAtLogIn(pair.b.first, pair.b.second);
    if (pair.acknowledged) {
      EXPECT_EQ(a, 300) << pair.a.first;
      EXPECT_EQ(b, 100) << pair.b.first;
    } else {
      // A login that fails reads -1, which fits neither alternative, so a lost account fails here
      // as well as a match booked for one player.
      EXPECT_TRUE((a == 300 && b == 100) || (a == 0 && b == 0)) << pair.a.first << " " << a << ", " << b;
    }
  }
}

// Two backends on one records file would both book: the second is refused with code 2, naming the file.
TEST_F(BackendProgramTest, ASecondBackendOnTheRecordsExitsWithCode2) {
  const std::string errors = (fs::path(folder.Path()) / "second.err").string();
  // The second backend gets a CA file of its own: ca.pem must stay that of the first, which the
  // serving check at the end connects with.
  const std::string command = std::string(CORVANTIS_BACKEND_BINARY) + " --records " + backend.Records().string() +
                              " --ca-out " + (fs::path(folder.Path()) / "ca2.pem").string() +
                              " --match-port 4242 > /dev/null 2> " + errors;
  const int status = std::system(command.c_str());
  // system() returns a wait status, not the exit code. WEXITSTATUS has a meaning only once
  // WIFEXITED holds, hence an ASSERT here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(ReadWholeFile(errors).value_or("").find(backend.Records().string()), std::string::npos);
  ExpectServing("the second backend's attempt");
}

// The game itself logs in against the program.
TEST_F(BackendProgramTest, TheGameLogsIn) {
  const std::string out = (fs::path(folder.Path()) / "login.out").string();
  // The data folder is new, so the client has no stored credentials and has to create an account.
  const std::string command = std::string(CORVANTIS_CLIENT_BINARY) + " --login --backend 127.0.0.1:" +
                              std::to_string(backend.Port()) + " --ca " + backend.Ca() + " --data " +
                              (fs::path(folder.Path()) / "device").string() + " > " + out + " 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadWholeFile(out).value_or("");
  // The records are new for this test and nothing has made an account before the game does, so it
  // is given the first id, p1.
  EXPECT_NE(ReadWholeFile(out).value_or("").find("created p1"), std::string::npos) << ReadWholeFile(out).value_or("");
}

}  // namespace
}  // namespace cv
