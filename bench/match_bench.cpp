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

constexpr double kFrame = 0.025;
constexpr int kFrames = 5 * 60 * 40;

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

// What a player takes into a match with the default loadouts: the three
// default missile kinds and the flares, each at its per-match maximum.
void GiveDefaultLoadout(protos::MatchPlayer& player) {
  const MissileConfig missiles;
  for (const Missile* kind : {&missiles.Fast, &missiles.Strong, &missiles.Tracking}) {
    protos::Consumable* c = player.add_missiles();
    c->set_itemid(kind->Id);
    c->set_amount(missiles.MaxPerMatch);
  }
  const FlareConfig flares;
  protos::Consumable* c = player.add_countermeasures();
  c->set_itemid(flares.ConsumableId);
  c->set_amount(flares.MaxPerMatch);
}

// Every death, by what caused it: a crash (the sea, another jet) is credited
// to the jet itself without a weapon.
struct Deaths {
  int missile = 0, gun = 0, crash = 0;
};

// Returns the CPU seconds per jet per tick.
double RunMatch(int jets) {
  double perJetTick = 0;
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
    for (int i = 0; i < jets; ++i) {
      protos::MatchPlayer* p = context.matchInfo.add_players();
      p->set_attacker(i % 2 == 0);
      p->set_aircraftid("aircraft_a");
      GiveDefaultLoadout(*p);
    }
    ServerMatchSceneOptions options;
    options.jetCount = jets;
    options.convoyEta = 400.0f;  // still sailing when the run ends
    options.lives = 1000;        // nobody runs out: the match lasts the whole run
    RandomSource random(5);
    options.random = &random;
    options.context = context;
    MatchControllerServer* controller = nullptr;
    SceneManager::RegisterScene("BenchMatch", [&](Scene& scene) { controller = BuildServerMatchScene(scene, options); });
    SceneManager::LoadScene("BenchMatch");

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
    watched.clear();

    std::sort(work.begin(), work.end());
    const double simulated = kFrames * kFrame;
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
    std::printf("  bytes per second to each device: %.0f\n", static_cast<double>(transport.bytes) / simulated);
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
      }
    }
    std::fflush(stdout);
  }
  router.OnDisable();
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
