// corvantis-intruder: what an outsider throws at a match server, so that a
// whole-match test can show the server shrugs it off. Loopback only: it
// refuses any other host.
//
//   corvantis-intruder --host 127.0.0.1 --port P --seconds S [--junk-rate N] [--idle N] [--until-closed 1]
//       sends N empty UDP datagrams a second (default 400) and holds N
//       connections that never say "ready" (default 10), for S seconds;
//       connections the server closes are not made again. With
//       --until-closed it ends as soon as every idle connection has been
//       closed or refused (S then only bounds the wait).
//   corvantis-intruder --host 127.0.0.1 --port P --seconds S --half-open N [--resend R]
//       replays a real client's connect request from N sockets that never
//       complete the handshake, again every R seconds (default 30), for S
//       seconds: each takes one of the server's slots until it gives up on it.
//   corvantis-intruder --host 127.0.0.1 --port P --ready PLAYER --match ID
//       connects, says "ready" as PLAYER for the match and waits (at most
//       15 s) for the server to close the connection: exit 0 when it did.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "match/net/client.h"
#include "match/net/match_routes.h"
#include "match/net/models.h"
#include "match/net/router.h"
#include "platform/net/udp_socket.h"

namespace {

using namespace cv;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::map<std::string, std::string> ParseArgs(int argc, char** argv) {
  std::map<std::string, std::string> args;
  for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
  return args;
}

struct Connection {
  Client client;
  bool connected = false;
  bool refused = false;  // the connect failed or timed out
  bool lost = false;
  bool Over() const { return refused || lost; }
  Connection() {
    client.OnEnable();
    client.OnPeerDisconnected.Add([this](const UdpConnection&) { lost = true; });
  }
  void Poll() {
    client.Update();
    client.LateUpdate();
  }
};

int Harass(const std::string& host, int port, double seconds, int junkRate, int idle, bool untilClosed) {
  UdpSocket junk;
  std::string error;
  if (!junk.Bind("127.0.0.1", 0, &error)) {
    std::fprintf(stderr, "cannot open a UDP socket: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::unique_ptr<Connection>> silent;
  for (int i = 0; i < idle; ++i) {
    auto c = std::make_unique<Connection>();
    Connection* raw = c.get();
    c->client.Connect(host, port, [raw](const ConnectResult& r) {
      raw->connected = r.Succeeded();
      raw->refused = !r.Succeeded();
    });
    silent.push_back(std::move(c));
  }
  std::printf("INTRUDER %d empty datagrams a second and %d idle connections for %g s\n", junkRate, idle, seconds);
  std::fflush(stdout);
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  long sent = 0;
  while (Clock::now() < end) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    while (sent < static_cast<long>(elapsed * junkRate)) {
      junk.SendTo(host, static_cast<std::uint16_t>(port), std::string_view());
      ++sent;
    }
    for (auto& c : silent) c->Poll();
    if (untilClosed && std::all_of(silent.begin(), silent.end(), [](const auto& c) { return c->Over(); })) break;
    std::this_thread::sleep_for(2ms);
  }
  int connected = 0, closed = 0;
  for (auto& c : silent) {
    connected += c->connected ? 1 : 0;
    closed += c->lost ? 1 : 0;
  }
  std::printf("INTRUDER junk=%ld idle=%d connected=%d closed=%d\n", sent, idle, connected, closed);
  return 0;
}

// A real client's first datagram, its connect request, caught by a socket of
// our own so that nobody answers it.
std::string CaptureConnectRequest() {
  UdpSocket sink;
  std::string error;
  if (!sink.Bind("127.0.0.1", 0, &error)) return {};
  std::mutex mutex;
  std::string request;
  sink.StartReceiving([&](std::string_view datagram, const Endpoint&) {
    std::lock_guard<std::mutex> lock(mutex);
    if (request.empty()) request.assign(datagram);
  });
  Connection c;
  c.client.Connect("127.0.0.1", sink.LocalPort(), [](const ConnectResult&) {});
  const auto deadline = Clock::now() + 2s;
  while (Clock::now() < deadline) {
    c.Poll();
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (!request.empty()) break;
    }
    std::this_thread::sleep_for(2ms);
  }
  sink.Close();
  std::lock_guard<std::mutex> lock(mutex);
  return request;
}

int HoldHalfOpen(const std::string& host, int port, double seconds, int count, double resend) {
  const std::string request = CaptureConnectRequest();
  if (request.empty()) {
    std::fprintf(stderr, "cannot capture a connect request\n");
    return 1;
  }
  std::vector<std::unique_ptr<UdpSocket>> forgers;
  std::atomic<int> answers{0};
  for (int i = 0; i < count; ++i) {
    auto socket = std::make_unique<UdpSocket>();
    std::string error;
    if (!socket->Bind("127.0.0.1", 0, &error)) {
      std::fprintf(stderr, "cannot open a UDP socket: %s\n", error.c_str());
      return 1;
    }
    socket->StartReceiving([&answers](std::string_view, const Endpoint&) { ++answers; });
    forgers.push_back(std::move(socket));
  }
  std::printf("INTRUDER %d half-open handshakes, again every %g s, for %g s\n", count, resend, seconds);
  std::fflush(stdout);
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  const auto every = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(resend));
  int rounds = 0;
  for (auto next = start; Clock::now() < end; std::this_thread::sleep_for(10ms)) {
    if (Clock::now() < next) continue;
    for (auto& f : forgers) f->SendTo(host, static_cast<std::uint16_t>(port), request);
    ++rounds;
    next += every;
  }
  for (auto& f : forgers) f->Close();
  std::printf("INTRUDER half-open=%d rounds=%d answers=%d\n", count, rounds, answers.load());
  return 0;
}

int ForgeReady(const std::string& host, int port, const std::string& player, const std::string& match) {
  Connection c;
  Router router(&c.client);
  router.OnEnable();
  bool started = false;
  router.RegisterRoute<Models::Long>(routes::Start, [&](const Peer&, std::int32_t, Models::Long) { started = true; });
  bool done = false;
  c.client.Connect(host, port, [&](const ConnectResult& r) {
    c.connected = r.Succeeded();
    done = true;
  });
  const auto deadline = Clock::now() + 15s;
  bool said = false;
  while (Clock::now() < deadline && !c.lost && !(done && !c.connected)) {
    if (c.connected && !said) {
      router.SendEvent(routes::Ready, ReadyArgs{player, match});
      said = true;
    }
    c.Poll();
    std::this_thread::sleep_for(2ms);
  }
  std::printf("INTRUDER ready=%s connected=%d refused=%d started=%d\n", player.c_str(), c.connected ? 1 : 0,
              c.lost ? 1 : 0, started ? 1 : 0);
  return c.lost && !started ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  auto args = ParseArgs(argc, argv);
  const std::string host = args.count("--host") ? args["--host"] : "127.0.0.1";
  if (host != "127.0.0.1" && host != "localhost") {
    std::fprintf(stderr, "corvantis-intruder only aims at this machine (127.0.0.1)\n");
    return 2;
  }
  const int port = args.count("--port") ? std::atoi(args["--port"].c_str()) : 0;
  if (port <= 0 || port > 65535) {
    std::fprintf(stderr, "--port is required\n");
    return 2;
  }
  if (args.count("--ready")) return ForgeReady(host, port, args["--ready"], args["--match"]);
  const double seconds = args.count("--seconds") ? std::atof(args["--seconds"].c_str()) : 10.0;
  const int junkRate = args.count("--junk-rate") ? std::atoi(args["--junk-rate"].c_str()) : 400;
  if (args.count("--half-open")) {
    const double resend = args.count("--resend") ? std::atof(args["--resend"].c_str()) : 30.0;
    return HoldHalfOpen(host, port, std::min(seconds, 600.0), std::atoi(args["--half-open"].c_str()),
                        std::max(resend, 0.1));
  }
  const int idle = args.count("--idle") ? std::atoi(args["--idle"].c_str()) : 10;
  return Harass(host, port, std::min(seconds, 600.0), junkRate, idle, args.count("--until-closed") > 0);
}
