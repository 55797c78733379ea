// The CPU a headless client spends in a practice match: `corvantis
// --legacy-practice --headless --screen` (the match screen and its HUD laid
// out every frame, eight computer-flown seats, 60 frames a second) runs for a
// fixed wall time, and its CPU over that time is printed as the share of a
// core and the CPU per frame. Goal: under 1 % of a core.
//
//   client_frame_bench [SECONDS]   (20 by default)
//
// CORVANTIS_CLIENT=PATH measures another build of the client (a before and
// an after, run in turn under the same load).
//
// A plain program: the client is a process of its own, measured by the
// kernel's account of it (the first seconds, spent loading, are left out).
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

#include "process_clock.h"

extern char** environ;

using cv::bench::ProcessCpu;
using cv::bench::WallSeconds;

namespace {

void Wait(double seconds) {
  const double until = WallSeconds() + seconds;
  while (WallSeconds() < until) usleep(50000);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
  if (argc > 2 || !(seconds > 0)) {
    std::fprintf(stderr, "usage: client_frame_bench [SECONDS]\n");
    return 2;
  }
  const char* other = std::getenv("CORVANTIS_CLIENT");
  std::string binary = other && *other ? other : CORVANTIS_CLIENT_BINARY;
  std::string a1 = "--legacy-practice", a2 = "--headless", a3 = "--screen", a4 = "--eta", a5 = "3000";
  char* args[] = {binary.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "client_frame_bench: cannot start %s\n", binary.c_str());
    return 1;
  }
  constexpr double kWarmUp = 5.0;
  Wait(kWarmUp);
  const double cpu0 = ProcessCpu(pid), wall0 = WallSeconds();
  Wait(seconds);
  const double cpu1 = ProcessCpu(pid), wall1 = WallSeconds();
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  if (cpu0 < 0 || cpu1 < 0) {
    std::fprintf(stderr, "client_frame_bench: the client ended early\n");
    return 1;
  }
  const double cpu = cpu1 - cpu0, wall = wall1 - wall0;
  constexpr double kFramesPerSecond = 60.0;
  std::printf("client_frame_bench: headless client in a practice match, %.0f s measured\n", wall);
  std::printf("  share of a core: %.2f %%\n", 100.0 * cpu / wall);
  std::printf("  CPU per frame: %.0f us (at %.0f frames per second)\n", 1e6 * cpu / (wall * kFramesPerSecond),
              kFramesPerSecond);
  return 0;
}
