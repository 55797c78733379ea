// Load on corvantis-backend from a client of our own (TLS, framing, login),
// printed as figures:
//
//   logins/s       fresh connection + TLS + HELLO + "authenticate", 1, 4 and 16 client threads
//   creation       the median and p99 of "createAccount" with 1 000 and 100 000 accounts stored
//   endMatch       the p99 of booking a match's results (the backend's transaction, no cluster)
//
// Goals on the project's machine: 5 000 logins/s at 16 threads, creation at
// most 1 ms median at 100 000 accounts.
//
//   backend_bench [--seconds S]   (3 per login figure by default)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "create_account.pb.h"
#include "end_match.pb.h"
#include "find_match.pb.h"
#include "match_found.pb.h"
#include "metagame/client/backend_routes.h"
#include "platform/backend/frame.h"
#include "platform/core/console.h"
#include "platform/core/secret.h"
#include "platform/files/atomic_file.h"
#include "platform/net/server_certificates.h"
#include "platform/net/tcp_client.h"
#include "protos/authenticate_args.pb.h"
#include "protos/create_account_args.pb.h"
#include "protos/create_account_response.pb.h"
#include "tools/backend/game_backend.h"
#include "tools/backend/records_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// One request-and-answer session over TLS at the byte level.
class LoadClient {
 public:
  // Connects with TLS against the given CA file, starts receiving, then sends HELLO and waits for
  // its answer. A false from any step means the session cannot be used. Receiving starts before
  // HELLO goes out, so the answer has somewhere to arrive.
  bool Open(int port, const std::string& ca) {
    cv::TcpConnectOptions options;
    options.host = "127.0.0.1";
    options.port = static_cast<std::uint16_t>(port);
    options.tls = true;
    options.caFile = ca;
    if (!client_.Connect(options)) return false;
    if (!client_.StartReceiving(
            [this](std::string_view data) {
              // The lock covers the reader, the frames and the closed flag, which the callbacks
              // share with Take. A block of data may end inside a frame or hold several, so the
              // reader is kept between calls.
              std::lock_guard lock(mutex_);
              std::string error;
              reader_.Feed(data, frames_, error);
              changed_.notify_all();
            },
            [this](const std::string&) {
              std::lock_guard lock(mutex_);
              closed_ = true;
              changed_.notify_all();
            }))
      return false;
    return client_.Send(cv::EncodeFrame(cv::FrameType::Hello, "{}")) && Take(cv::FrameType::HelloOk).type == cv::FrameType::HelloOk;
  }

  // The answer's body; empty with ok false on an error or a close.
  std::string Call(std::uint32_t id, const std::string& route, const std::string& body, bool& ok) {
    // Cleared first, so each early return below reports a failure. The answer is matched by frame
    // type and not by id, so a session must have one request open at a time.
    ok = false;
    if (!client_.Send(cv::EncodeFrame(cv::FrameType::Request, cv::EncodeRequest(id, route, body)))) return {};
    const cv::Frame frame = Take(cv::FrameType::Response);
    cv::ResponseFrame response;
    if (frame.type != cv::FrameType::Response || !cv::DecodeResponse(frame.payload, response)) return {};
    ok = !response.isError;
    return response.body;
  }
  void Close() { client_.Close(); }

  // The first frame of that type that came (others stay); a KICK frame on a close or after 10 s.
  cv::Frame Take(cv::FrameType type) {
    std::unique_lock lock(mutex_);
    auto found = frames_.end();
    // The condition leaves its find in `found`, and the lock is held from that search to the
    // erase, so the iterator stays valid. The frames are searched before the closed flag is looked
    // at: an answer that came just ahead of a close is still returned.
    changed_.wait_for(lock, 10s, [&] {
      found = std::find_if(frames_.begin(), frames_.end(), [&](const cv::Frame& f) { return f.type == type; });
      return found != frames_.end() || closed_;
    });
    if (found == frames_.end()) return {cv::FrameType::Kick, ""};
    cv::Frame frame = std::move(*found);
    frames_.erase(found);
    return frame;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  cv::FrameReader reader_;
  std::vector<cv::Frame> frames_;
  bool closed_ = false;
  // Declared last and therefore destroyed first, while the lock, reader and frames its callbacks
  // use still exist.
  cv::TcpClient client_;
};

// A pid of -1 means no process to stop, and a port of 0 means the backend never reported that it
// was listening. Callers test the port to see whether the start worked.
struct Program {
  pid_t pid = -1;
  int port = 0;
};

Program StartProgram(const fs::path& folder) {
  const fs::path log = folder / "backend.log";
  Program program;
  program.pid = fork();
  if (program.pid == 0) {
    const std::string out = log.string();
    // Both outputs go to the log, because the parent learns the port by reading it there.
    std::freopen(out.c_str(), "w", stdout);
    std::freopen(out.c_str(), "a", stderr);
    const std::string records = (folder / "records.db").string(), ca = (folder / "ca.pem").string();
    execl(CORVANTIS_BACKEND_BINARY, CORVANTIS_BACKEND_BINARY, "--records", records.c_str(), "--ca-out", ca.c_str(),
          "--match-port", "4242", static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit leaves the child at once, without running the exit
    // handlers or flushing the buffers it copied from the parent.
    _exit(127);
  }
  const std::regex listening("listening 127\\.0\\.0\\.1:([0-9]+)");
  for (int i = 0; i < 1000 && program.port == 0; ++i) {
    std::this_thread::sleep_for(20ms);
    std::smatch match;
    // In the first rounds the child may not have made the log yet; that reads as empty text and
    // the loop goes on.
    const std::string text = cv::ReadWholeFile(log).value_or("");
    if (std::regex_search(text, match, listening)) program.port = std::stoi(match[1]);
  }
  return program;
}

void StopProgram(Program& program) {
  // Needed for more than tidiness: kill with -1 would signal every process the user may signal,
  // and with 0 the bench's own group.
  if (program.pid <= 0) return;
  kill(program.pid, SIGTERM);
  // Waits for the real end of the process, so that it no longer uses its folder or the CPU when
  // the next measurement begins.
  waitpid(program.pid, nullptr, 0);
  program.pid = -1;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

// Uses a session of its own and closes it. A failure anywhere gives two empty strings.
std::pair<std::string, std::string> CreateAccount(int port, const std::string& ca) {
  LoadClient client;
  if (!client.Open(port, ca)) return {};
  bool ok = false;
  protos::auth::CreateAccountResponse response;
  const std::string body =
      client.Call(1, cv::BackendRoutes::AuthenticationCreateAccount, protos::auth::CreateAccountArgs().SerializeAsString(), ok);
  client.Close();
  if (!ok || !response.ParseFromString(body)) return {};
  return {response.id(), response.security_token()};
}

// CPU seconds the process has used (user and system).
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The second field is the program's name in brackets and may itself hold spaces or brackets, so
  // counting starts after the last ')'. Skipping that and the space leads to field 3.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  // Fields 14 and 15 are the user and system time in clock ticks. With 100 ticks a second, 150 and
  // 50 add up to 2 seconds.
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::stod(field);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void LoginsPerSecond(pid_t pid, int port, const std::string& ca, double seconds) {
  // All threads log in to this one account, and its creation stays outside the timed part.
  const auto [id, token] = CreateAccount(port, ca);
  protos::auth::AuthenticateArgs args;
  args.set_id(id);
  args.set_security_token(token);
  const std::string body = args.SerializeAsString();
  for (int threads : {1, 4, 16}) {
    std::atomic<long> done{0}, failed{0};
    // One deadline for all the workers, fixed before they start.
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
      workers.emplace_back([&] {
        while (Clock::now() < end) {
          LoadClient client;
          bool ok = false;
          // If the session does not open, ok stays false and the attempt is counted as failed.
          if (client.Open(port, ca)) client.Call(1, cv::BackendRoutes::AuthenticationAuthenticate, body, ok);
          client.Close();
          (ok ? done : failed)++;
        }
      });
    const auto start = Clock::now();
    const double cpuBefore = CpuSeconds(pid);
    for (auto& w : workers) w.join();
    // Measured to the last join and not taken as `seconds`, since a login begun just before the
    // deadline finishes after it and is counted too.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = CpuSeconds(pid) - cpuBefore;
    // The CPU is the backend's alone, without the client threads: 2 s over 10 000 logins would
    // print as 200 us. With no login done the figure is 0, which avoids a division by zero.
    std::printf("logins/s with %2d threads: %8.0f  (%ld logins, %ld failed, fresh TLS connection each; "
                "the backend's CPU %.0f us a login)\n",
                threads, static_cast<double>(done) / elapsed, done.load(), failed.load(),
                done > 0 ? cpu * 1e6 / static_cast<double>(done) : 0.0);
    std::fflush(stdout);
  }
}

// Fills the records with `count` accounts in one transaction, as a long-lived backend would hold them.
void FillRecords(const fs::path& file, int count) {
  // Local to the function, so the store is gone before the backend is started on the same file.
  cv::RecordsStore store;
  cv::RecordsStore::OpenStatus status;
  std::string error;
  if (!store.Open(file, status, &error)) {
    std::fprintf(stderr, "backend_bench: %s\n", error.c_str());
    std::exit(1);
  }
  store.Write([&](cv::RecordsStore::Records& r) {
    for (int i = 0; i < count; ++i) {
      cv::PlayerRecord record;
      // Ids come from the store's own counter and not from i.
      record.id = "p" + std::to_string(r.Take("player"));
      record.name = "Pilot";
      // The bench never logs in to these accounts, so the hash need not belong to a token that
      // anyone holds.
      record.tokenSha256 = cv::Sha256Hex(record.id);
      record.aircraftId = "aircraft_a";
      record.consumables = {{"flare", 5}, {"missile_fast", 3}};
      r.PutPlayer(record);
    }
    return true;
  });
}

void CreationTimes(const fs::path& root) {
  for (int stored : {1000, 100000}) {
    // Each size has its own folder and its own backend, so the large run does not include the
    // accounts of the small one.
    const fs::path folder = root / ("creation-" + std::to_string(stored));
    fs::create_directories(folder);
    FillRecords(folder / "records.db", stored);
    Program program = StartProgram(folder);
    LoadClient client;
    if (program.port == 0 || !client.Open(program.port, (folder / "ca.pem").string())) {
      std::fprintf(stderr, "backend_bench: the backend did not start\n");
      std::exit(1);
    }
    std::vector<double> ms;
    const std::string body = protos::auth::CreateAccountArgs().SerializeAsString();
    // The requests share one open session, which keeps the TLS handshake out of the figure. They
    // also add accounts: the run that starts at 1 000 ends near 1 500.
    for (std::uint32_t i = 1; i <= 500; ++i) {
      const auto start = Clock::now();
      bool ok = false;
      client.Call(i, cv::BackendRoutes::AuthenticationCreateAccount, body, ok);
      // A failed request is left out of the times; the number of requests printed shows how many
      // counted.
      if (ok) ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    client.Close();
    StopProgram(program);
    std::printf("createAccount with %6d accounts stored: median %.3f ms, p99 %.3f ms (%zu requests, round trip)\n",
                stored, Percentile(ms, 0.5), Percentile(ms, 0.99), ms.size());
    std::fflush(stdout);
  }
}

// Matches formed by two devices over the protocol, then booked by calling the
// backend's "endMatch" as the cluster would.
void EndMatchTimes(const fs::path& root) {
  const fs::path folder = root / "endmatch";
  fs::create_directories(folder);
  // This backend runs inside the bench, so its certificates are made here. Only the CA certificate
  // goes to a file, because the clients read it from a path.
  const auto certificates = cv::ServerCertificates::Generate({"127.0.0.1"}, "Bench CA");
  cv::WriteFileAtomic(folder / "ca.pem", certificates.caCertPem);
  cv::GameBackendOptions options;
  options.recordsFile = folder / "records.db";
  options.document =
      R"({"Scores": {"AttackerScorePerKill": 100, "MatchFinishedSoftCurrencyReward": 100}, "Lootbox": {"InventoryLimit": 4}})";
  options.matchPort = 4242;
  options.matchmaking = {2, std::chrono::hours(1)};
  cv::GameBackend backend(options, {certificates.serverCertPem, certificates.serverKeyPem});
  std::string error;
  if (!backend.Start(&error)) {
    std::fprintf(stderr, "backend_bench: %s\n", error.c_str());
    std::exit(1);
  }
  const std::string ca = (folder / "ca.pem").string();
  LoadClient first, second;
  bool ok = false;
  std::string ids[2];
  // Pointers, since a client holds a mutex and cannot be copied. The order matters: ids[i] is the
  // account made on clients[i].
  LoadClient* clients[2] = {&first, &second};
  for (int i = 0; i < 2; ++i) {
    clients[i]->Open(backend.Port(), ca);
    protos::auth::CreateAccountResponse response;
    response.ParseFromString(clients[i]->Call(1, cv::BackendRoutes::AuthenticationCreateAccount,
                                              protos::auth::CreateAccountArgs().SerializeAsString(), ok));
    ids[i] = response.id();
  }
  protos::FindMatchArgs find;
  find.set_regionname("na");
  const std::string findBody = find.SerializeAsString();
  std::vector<double> ms;
  // The round also gives the request ids, 100 to 399, clear of the id 1 used for creating the
  // accounts.
  for (std::uint32_t round = 0; round < 300; ++round) {
    // Both queue, and the match is formed once both have its push.
    for (LoadClient* c : clients) c->Call(100 + round, cv::BackendRoutes::MatchmakingFindMatch, findBody, ok);
    // Take removes the push it returns, so every round uses up its own; one left behind would let
    // the next round go on before its match was formed.
    for (LoadClient* c : clients) c->Take(cv::FrameType::Push);
    protos::EndMatchArgs args;
    for (int i = 0; i < 2; ++i) {
      auto* result = args.add_players();
      result->set_id(ids[i]);
      result->set_haswon(i == 0);
      result->set_xpgain(100);
      result->set_softcurrencygain(100);
    }
    const std::string bytes = args.SerializeAsString();
    // Starts after queueing, pushes and serializing, so the time covers the booking alone.
    // EndMatch is called directly, with no network between.
    const auto start = Clock::now();
    // The span only points into `bytes`, which is why the string has a name and outlives the call.
    const cv::velmora::RemoteReply reply =
        backend.EndMatch(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (reply.ok) ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::printf("endMatch booking: median %.3f ms, p99 %.3f ms (%zu matches)\n", Percentile(ms, 0.5),
              Percentile(ms, 0.99), ms.size());
  for (LoadClient* c : clients) c->Close();
  backend.Stop();
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 3;
  // Stops one short of the end, so a "--seconds" without a value is passed over and the default
  // holds.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--seconds") seconds = std::atof(argv[i + 1]);
  // Writing to a connection the other side has closed would otherwise end the whole bench;
  // ignored, it becomes a failed send.
  std::signal(SIGPIPE, SIG_IGN);
  // The backend of the endMatch part shares this process, and an empty sink keeps its console
  // lines out of the figures.
  cv::Console::SetSink([](cv::ConsoleChannel, std::string_view) {});
  // A writable array and not a literal, because mkdtemp replaces the X's in place.
  char pattern[] = "/tmp/backend-bench-XXXXXX";
  const fs::path root = mkdtemp(pattern);

  Program program = StartProgram(root);
  if (program.port == 0) {
    std::fprintf(stderr, "backend_bench: the backend did not start\n");
    return 1;
  }
  LoginsPerSecond(program.pid, program.port, (root / "ca.pem").string(), seconds);
  // Stopped before the next part, so an idle backend takes no CPU from the creation times.
  StopProgram(program);
  CreationTimes(root);
  EndMatchTimes(root);
  fs::remove_all(root);
  return 0;
}
