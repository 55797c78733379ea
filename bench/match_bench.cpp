// One server match of 8 computer-flown jets, every one firing, the convoy
// sailing, stepped on an unthrottled fixed-step clock (one 0.025 s frame per
// tick) for 5 simulated minutes. Prints the simulated seconds per CPU
// second (how many 40 Hz matches one core could hold), the p50 and p99 CPU
// work per frame, the peak resident memory with samples over the match (flat
// memory means no growth per tick), and the bytes per second every device
// would receive (the server's broadcasts reach every device).
//
// A plain program rather than a Google Benchmark: one long run is the
// measurement, and its figures are ratios within that run.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "combat/jets/flight_systems.h"
#include "combat/jets/jet_system.h"
#include "combat/match/match_controller_server.h"
#include "combat/match/score_component.h"
#include "combat/match/server_match_scene.h"
#include "match/net/net_time.h"
#include "match/net/router.h"
#include "match/net/transport.h"
#include "match/server/match_context.h"
#include "match/server/velmora_server.h"
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"

namespace {

using namespace cv;

// Counts what would go on the wire; keeps nothing.
class CountingTransport final : public Transport {
 public:
  void Send(std::span<const std::uint8_t> data, DeliveryMode) override { bytes += data.size(); }
  std::uint64_t bytes = 0;
};

class QuietBackend final : public IVelmoraServer {
 public:
  Task<std::string> RpcBytes(const std::string&, const std::string&, std::string) override {
    return Task<std::string>::FromResult(protos::EndMatchResponse().SerializeAsString());
  }
};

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

}  // namespace

int main() {
  constexpr int kJets = 8;
  constexpr double kFrame = 0.025;
  constexpr int kFrames = 5 * 60 * 40;

  CountingTransport transport;
  Router router;
  router.SetTransport(&transport);
  router.OnEnable();
  QuietBackend backend;
  {
    NetTime::Reset();
    Runtime runtime(Runtime::ClockKind::Manual);
    Physics physics;
    MatchContext context;
    context.router = &router;
    context.velmoraServer = &backend;
    context.matchStartTimestamp = 0;
    for (int i = 0; i < kJets; ++i) {
      protos::MatchPlayer* p = context.matchInfo.add_players();
      p->set_attacker(i % 2 == 0);
      p->set_aircraftid("aircraft_a");
    }
    ServerMatchSceneOptions options;
    options.jetCount = kJets;
    options.convoyEta = 400.0f;  // still sailing when the run ends
    options.lives = 1000;        // nobody runs out: the match lasts the whole run
    RandomSource random(5);
    options.random = &random;
    options.context = context;
    MatchControllerServer* controller = nullptr;
    SceneManager::RegisterScene("BenchMatch", [&](Scene& scene) { controller = BuildServerMatchScene(scene, options); });
    SceneManager::LoadScene("BenchMatch");

    std::vector<double> work;
    work.reserve(kFrames);
    std::vector<long> rss;
    const double start = CpuSeconds();
    for (int f = 0; f < kFrames; ++f) {
      const double t0 = CpuSeconds();
      runtime.Step(kFrame);
      physics.Simulate();
      work.push_back(CpuSeconds() - t0);
      if (f % (kFrames / 5) == 0) rss.push_back(ResidentKb());
    }
    const double cpu = CpuSeconds() - start;
    rss.push_back(ResidentKb());

    std::sort(work.begin(), work.end());
    const double simulated = kFrames * kFrame;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Every death that is not a kill is a crash (sea, another jet).
    int deaths = 0;
    for (int i = 0; i < kJets; ++i) deaths += Match::ScoreOf(controller->GetJet(i))->Deaths();
    std::printf("match_bench: %d jets, %.0f simulated s, status %d, kills %d, deaths %d\n", kJets, simulated,
                static_cast<int>(controller->Status()), controller->KillCount(), deaths);
    // MATCH_BENCH_DEBUG=1 also prints where every jet ended and how it flew.
    if (std::getenv("MATCH_BENCH_DEBUG")) {
      std::printf("tick %d\n", NetTime::tick);
      for (int i = 0; i < kJets; ++i) {
        JetSystemsController* jet = controller->GetJet(i);
        const Vector3 p = jet->transform()->position();
        const auto* in = jet->GetComponent<InputComponent>();
        const auto* ph = jet->GetComponent<PhysicsComponent>();
        const InputComponent::Snapshot stick = in->buffer.Clamped();  // as the flight model gets it
        std::printf("jet %d at %.0f %.0f %.0f, stick %.2f %.2f, throttle %.2f, speed %.1f, air support %.2f, top speed %.1f, deaths %d\n",
                    i, p.x, p.y, p.z, stick.steerDirection.x, stick.steerDirection.y, stick.propulsion,
                    ph->velocity.magnitude(), ph->airSupport, ph->maxSpeed, Match::ScoreOf(jet)->Deaths());
      }
    }
    std::printf("simulated seconds per CPU second: %.1f\n", simulated / cpu);
    std::printf("work per frame (tick): p50 %.1f us, p99 %.1f us\n", work[work.size() / 2] * 1e6,
                work[work.size() * 99 / 100] * 1e6);
    std::printf("peak resident memory: %ld kB; resident over the match:", usage.ru_maxrss);
    for (long kb : rss) std::printf(" %ld", kb);
    std::printf(" kB\n");
    std::printf("bytes per second to each device: %.0f\n", static_cast<double>(transport.bytes) / simulated);
  }
  router.OnDisable();
  return 0;
}
