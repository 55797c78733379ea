// The real match server as a process on loopback: `corvantis-server` with its
// embedded backend, one device of our own joining as the only human of a
// six-seat match (five computer seats; the device sends no input, so its
// jet's inputs are replayed like any remote player's), and the server's CPU
// over 60 seconds of the match at its own 40 ticks a second. It prints the
// CPU per simulated second, to be set beside `match_bench 6` (the same
// simulation without sockets, clocks or sleeps).
//
// Then, in this process, the simulation of a six-jet match alone (as
// `match_bench 6` builds it) twice: unpaced, tick after tick, as
// match_bench steps it, and paced like the server, asleep until each tick
// is due. A tick that follows a sleep finds the caches cold (on a loaded
// machine many times as dear as one straight after another), so the server
// is set beside both: what it spends beyond the paced simulation is what its
// sockets, clock and room cost.
//
//   server_live_bench [SECONDS]   (60 by default)
//
// CORVANTIS_SERVER=PATH measures another build of the server (a before and
// an after, run in turn under the same load).
//
// A plain program: the server is a process of its own, measured by the
// kernel's account of it from the match's start (the boot is left out).
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "process_clock.h"
#include "combat/testing/server_match.h"
#include "match/flow/match_events.h"
#include "match/net/client.h"
#include "match/net/match_routes.h"
#include "match/net/models.h"
#include "match/net/net_time.h"
#include "match/net/router.h"
#include "platform/scene/engine.h"

extern char** environ;

using cv::bench::ProcessCpu;
using cv::bench::WallSeconds;

namespace {

using namespace cv;

// A port the kernel just handed out and took back (free a moment ago).
int FreePort(int type) {
  const int fd = socket(AF_INET, type, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

// One device over the real transport, polled about every 2 ms.
struct Device {
  Device() {
    client.OnEnable();
    router.OnEnable();
    router.RegisterRoute<Models::Long>(routes::Start, [this](const Peer&, std::int32_t, Models::Long) { started = true; });
    router.RegisterRoute<MatchEndedArgs>(routes::MatchEnded,
                                         [this](const Peer&, std::int32_t, MatchEndedArgs) { ended = true; });
    client.OnPeerDisconnected.Add([this](const UdpConnection&) { lost = true; });
  }
  bool PollUntil(const std::function<bool()>& done, double seconds) {
    const double until = WallSeconds() + seconds;
    while (WallSeconds() < until) {
      client.Update();
      client.LateUpdate();
      if (done()) return true;
      usleep(2000);
    }
    return false;
  }
  bool Connect(int port) {
    // The server may still be binding: retry until it answers.
    for (int attempt = 0; attempt < 5 && !connected; ++attempt) {
      bool done = false;
      client.Connect("127.0.0.1", port, [&](const ConnectResult& r) {
        connected = r.Succeeded();
        done = true;
      });
      PollUntil([&] { return done; }, 5.0);
    }
    return connected;
  }

  Client client;
  Router router{&client};
  bool connected = false, started = false, ended = false, lost = false;
};

// CPU seconds of `ticks` ticks of a six-jet match of computer pilots on a
// manual clock; paced, each tick waits until it is due, 25 ms after the last.
double SimulationCpu(int ticks, bool paced) {
  testing::ServerMatchSetup setup;
  setup.jets = 6;
  setup.seed = 5;
  setup.defaultLoadouts = true;
  testing::ServerMatch match(setup);
  timespec due{};
  clock_gettime(CLOCK_MONOTONIC, &due);
  const double start = cv::bench::ProcessCpuNow();
  for (int t = 0; t < ticks; ++t) {
    if (paced) {
      due.tv_nsec += static_cast<long>(testing::ServerMatch::kFrame * 1e9);
      if (due.tv_nsec >= 1000000000L) {
        due.tv_nsec -= 1000000000L;
        ++due.tv_sec;
      }
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
    }
    match.Step();
  }
  return cv::bench::ProcessCpuNow() - start;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  if (argc > 2 || !(seconds > 0)) {
    std::fprintf(stderr, "usage: server_live_bench [SECONDS]\n");
    return 2;
  }
  char folder[] = "/tmp/server_live_bench.XXXXXX";
  if (!mkdtemp(folder)) {
    std::fprintf(stderr, "server_live_bench: cannot make a folder in /tmp\n");
    return 1;
  }
  const std::string log = std::string(folder) + "/server.log";
  const int port = FreePort(SOCK_DGRAM);
  // Nobody listens on the matchmaker's port: its calls fail at once.
  std::vector<std::string> env = {"HOME=" + std::string(folder), "KESTROM_ENABLED=false",
                                  "MATCHMAKER_URL=127.0.0.1:" + std::to_string(FreePort(SOCK_STREAM)),
                                  "SERVER_PORT=" + std::to_string(port)};
  if (const char* path = std::getenv("PATH")) env.push_back("PATH=" + std::string(path));
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const char* other = std::getenv("CORVANTIS_SERVER");
  std::string binary = other && *other ? other : CORVANTIS_SERVER_BINARY;
  char* args[] = {binary.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, args, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "server_live_bench: cannot start %s\n", binary.c_str());
    return 1;
  }
  auto stop = [&](const char* why) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::fprintf(stderr, "server_live_bench: %s (the server's log: %s)\n", why, log.c_str());
    return 1;
  };

  Device device;
  if (!device.Connect(port)) return stop("cannot connect to the server");
  // The match id names the one human: it takes seat 0 of six.
  device.router.SendEvent(routes::Ready, ReadyArgs{"bench", "bench"});
  if (!device.PollUntil([&] { return device.started || device.lost; }, 30.0) || device.lost)
    return stop("the match did not start");

  const double cpu0 = ProcessCpu(pid), wall0 = WallSeconds();
  device.PollUntil([&] { return device.ended || device.lost; }, seconds);
  const double cpu1 = ProcessCpu(pid), wall1 = WallSeconds();
  if (cpu0 < 0 || cpu1 < 0) return stop("the server ended early");
  const bool ended = device.ended, lost = device.lost;
  device.client.Disconnect();
  device.PollUntil([] { return false; }, 0.1);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);

  // The server runs in real time: a wall second is a simulated second.
  const double cpu = cpu1 - cpu0, simulated = wall1 - wall0;
  std::printf("server_live_bench: corvantis-server, 6 seats (5 computer-flown, 1 device), %.1f simulated s%s\n",
              simulated, ended ? " (the match ended)" : lost ? " (the device lost the server)" : "");
  std::printf("  CPU per simulated second: %.2f ms (%.0f us per tick)\n", 1e3 * cpu / simulated,
              1e6 * cpu / (simulated * 40.0));
  std::printf("  simulated seconds per CPU second: %.1f\n", cpu > 0 ? simulated / cpu : 0.0);
  std::printf("  share of a core: %.2f %%\n", 100.0 * cpu / simulated);
  std::fflush(stdout);

  // The simulation alone, for as many ticks as the server ran.
  const int ticks = static_cast<int>(simulated * 40.0);
  if (ticks > 0) {
    const double unpaced = SimulationCpu(ticks, false) / simulated;
    const double paced = SimulationCpu(ticks, true) / simulated;
    std::printf("the simulation alone, 6 computer-flown jets, in this process:\n");
    std::printf("  unpaced (as match_bench): %.2f ms per simulated s; the server is %.1fx that\n", 1e3 * unpaced,
                cpu / simulated / unpaced);
    std::printf("  paced at 40 ticks a second: %.2f ms per simulated s; the server is %.2fx that\n", 1e3 * paced,
                cpu / simulated / paced);
  }
  // The server's app-data folder landed in HOME as well.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
