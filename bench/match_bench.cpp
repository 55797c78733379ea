// Server matches of computer-flown jets, every one firing its guns, missiles
// and flares, the convoy sailing, stepped on an unthrottled fixed-step clock
// (one 0.025 s frame per tick) for 5 simulated minutes.
//
//   match_bench          one match each of 2, 4, 8, 16 and 32 jets
//   match_bench JETS     one match of JETS jets
//
// For each match it prints the simulated seconds per CPU second (how many
// 40 Hz matches one core could hold), the CPU cost per jet per tick (flat
// across sizes when the cost grows with the jets, not their square), the p50 and p99 CPU work per frame, the
// resident memory over the match (flat memory means no growth per tick), the
// bytes per second every device would receive (the server's broadcasts reach
// every device), and the kills and the deaths by cause.
//
// A plain program rather than a Google Benchmark: one long run is the
// measurement, and its figures are ratios within that run.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "combat/health/health_component.h"
#include "combat/jets/flight_systems.h"
#include "combat/jets/jet_system.h"
#include "combat/data/jet_tuning_data.h"
#include "combat/match/match_controller_server.h"
#include "combat/match/score_component.h"
#include "combat/testing/server_match.h"
#include "match/net/net_time.h"
#include "platform/scene/engine.h"

namespace {

using namespace cv;

constexpr int kFrames = 5 * 60 * 40;

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Every death, by what caused it: a crash (the sea, another jet) is credited
// to the jet itself without a weapon.
struct Deaths {
  int missile = 0, gun = 0, crash = 0;
};

// Returns the CPU seconds per jet per tick.
double RunMatch(int jets) {
  double perJetTick = 0;
  {
    cv::testing::ServerMatch match({.jets = jets, .seed = 5, .defaultLoadouts = true});
    MatchControllerServer* controller = match.controller();

    Deaths deaths;
    std::vector<EventSubscription<const DamageSource&>> watched;
    for (int i = 0; i < jets; ++i) {
      HealthComponent* health = controller->GetJet(i)->GetComponent<HealthComponent>();
      if (!health) continue;
      watched.emplace_back(health->OnDestroyed, [&deaths](const DamageSource& source) {
        switch (source.damageType) {
          case DamageType::Missile: ++deaths.missile; break;
          case DamageType::MachineGun: ++deaths.gun; break;
          case DamageType::None: ++deaths.crash; break;
        }
      });
    }

    std::vector<double> work;
    work.reserve(kFrames);
    std::vector<long> rss;
    // One clock read per frame: the process CPU clock is a system call, and
    // two per frame were some 4% of what they measured.
    const double start = CpuSeconds();
    double t0 = start;
    for (int f = 0; f < kFrames; ++f) {
      match.Step();
      const double t1 = CpuSeconds();
      work.push_back(t1 - t0);
      if (f % (kFrames / 5) == 0) {
        rss.push_back(ResidentKb());
        t0 = CpuSeconds();  // the memory reading is not the frame's work
      } else {
        t0 = t1;
      }
    }
    const double cpu = CpuSeconds() - start;
    rss.push_back(ResidentKb());
    watched.clear();

    std::sort(work.begin(), work.end());
    const double simulated = kFrames * cv::testing::ServerMatch::kFrame;
    std::printf("match_bench: %d jets, %.0f simulated s, status %d\n", jets, simulated,
                static_cast<int>(controller->Status()));
    std::printf("  simulated seconds per CPU second: %.1f\n", simulated / cpu);
    perJetTick = cpu / (static_cast<double>(kFrames) * jets);
    std::printf("  cost per jet per tick: %.2f us\n", perJetTick * 1e6);
    std::printf("  work per frame (tick): p50 %.1f us, p99 %.1f us\n", work[work.size() / 2] * 1e6,
                work[work.size() * 99 / 100] * 1e6);
    std::printf("  resident over the match:");
    for (long kb : rss) std::printf(" %ld", kb);
    std::printf(" kB\n");
    std::printf("  bytes per second to each device: %.0f\n", static_cast<double>(match.SentBytes()) / simulated);
    std::printf("  kills %d; deaths %d: missile %d, gun %d, crash %d\n", controller->KillCount(),
                deaths.missile + deaths.gun + deaths.crash, deaths.missile, deaths.gun, deaths.crash);
    // MATCH_BENCH_DEBUG=1 also prints where every jet ended and how it flew.
    if (std::getenv("MATCH_BENCH_DEBUG")) {
      std::printf("  tick %d\n", NetTime::tick);
      for (int i = 0; i < jets; ++i) {
        JetSystemsController* jet = controller->GetJet(i);
        const Vector3 p = jet->transform()->position();
        const auto* in = jet->GetComponent<InputComponent>();
        const auto* ph = jet->GetComponent<PhysicsComponent>();
        const InputComponent::Snapshot stick = in->buffer.Clamped();  // as the flight model gets it
        std::printf("  jet %d at %.0f %.0f %.0f, stick %.2f %.2f, throttle %.2f, speed %.1f, air support %.2f, top speed %.1f, deaths %d\n",
                    i, p.x, p.y, p.z, stick.steerDirection.x, stick.steerDirection.y, stick.propulsion,
                    ph->velocity.magnitude(), ph->airSupport, ph->maxSpeed, Match::ScoreOf(jet)->Deaths());
        // The same state to the last bit: a change meant to leave the match
        // alone must leave these alone.
        const Quaternion q = jet->transform()->rotation();
        const Vector3 v = ph->velocity;
        std::printf("  jet %d exact %a %a %a, %a %a %a %a, %a %a %a\n", i, p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x,
                    v.y, v.z);
      }
    }
    std::fflush(stdout);
  }
  return perJetTick;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && std::atoi(argv[1]) <= 0)) {
    std::fprintf(stderr, "usage: match_bench [JETS]\n");
    return 2;
  }
  if (argc == 2) {
    RunMatch(std::atoi(argv[1]));
    return 0;
  }
  double at8 = 0, at32 = 0;
  for (int jets : {2, 4, 8, 16, 32}) {
    const double cost = RunMatch(jets);
    if (jets == 8) at8 = cost;
    if (jets == 32) at32 = cost;
  }
  std::printf("cost per jet per tick, 32 jets over 8: %.2f\n", at32 / at8);
  return 0;
}
