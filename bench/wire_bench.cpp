// The per-message costs of the match wire: a jet snapshot through the scheme
// encoding, a 4-message datagram through the router, and a timeline of 29
// points under the add/interpolate/prune of every tick. "allocs" counts heap
// allocations per iteration: in the steady state it should be 0.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "match/net/router.h"
#include "match/schema/scheme.h"
#include "match/timeline/timeline.h"

namespace {
// A running total for the whole process, raised by the replaced operator new below and never
// reset; AllocationCounter works with differences of it.
std::atomic<std::uint64_t> allocations{0};
}  // namespace

// Counting replacements of the global allocation functions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be taken for exhausted memory here, so an empty request
  // asks for one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// The memory came from malloc in the operator new above, so it has to go back through free; the
// two replacements belong together.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace cv {
namespace {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
};

// The fields of a jet snapshot ("jet#{0}/sync"), in wire order.
struct JetSnapshot {
  Quat rotation;
  Vec3 position;
  Vec3 velocity;
  Vec3 targetPosition;
  bool shooting = false;
  // One method serves both directions: given a SchemeWriter it encodes the fields, given a
  // SchemeReader it fills them. The order of the Set calls is therefore the wire layout, and
  // changing it changes both sides at once.
  void OnSerialize(Scheme& s) {
    s.Set(rotation);
    s.Set(position);
    s.Set(velocity);
    s.Set(targetPosition);
    s.Set(shooting);
  }
};

JetSnapshot SampleSnapshot() {
  JetSnapshot j;
  EulerToQuaternion({12.5f, 200.0f, 33.0f}, j.rotation.x, j.rotation.y, j.rotation.z, j.rotation.w);
  j.position = {1520.5f, 340.25f, -870.75f};
  j.velocity = {80.0f, -3.5f, 120.0f};
  j.targetPosition = {1700.0f, 350.0f, -600.0f};
  j.shooting = true;
  return j;
}

// Reports the allocations made between its construction and the end of its scope, divided by the
// iterations: 2000 allocations in 1000 iterations show as 2. Declare it after the warm-up, or the
// first growth of the buffers is counted too.
class AllocationCounter {
 public:
  explicit AllocationCounter(benchmark::State& state) : state_(state), start_(allocations.load()) {}
  ~AllocationCounter() {
    state_.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations.load() - start_),
                                                   benchmark::Counter::kAvgIterations);
  }

 private:
  benchmark::State& state_;
  std::uint64_t start_;
};

void BM_JetSnapshotEncodeDecode(benchmark::State& state) {
  JetSnapshot in = SampleSnapshot();
  SchemeWriter writer;
  writer.Write(in);  // warm: the buffer keeps its capacity
  AllocationCounter count(state);
  for (auto _ : state) {
    writer.Clear();
    in.OnSerialize(writer);
    // Each pass decodes the bytes it has just encoded, into a fresh snapshot, so no field keeps a
    // value from the pass before.
    SchemeReader reader(writer.Data());
    JetSnapshot out;
    out.OnSerialize(reader);
    benchmark::DoNotOptimize(out);
  }
  // The writer is cleared on each pass, so this is the size of one snapshot, not a sum.
  state.counters["bytes"] = static_cast<double>(writer.Size());
}
BENCHMARK(BM_JetSnapshotEncodeDecode);

void BM_JetSnapshotEncode(benchmark::State& state) {
  JetSnapshot in = SampleSnapshot();
  SchemeWriter writer;
  writer.Write(in);
  AllocationCounter count(state);
  for (auto _ : state) {
    writer.Clear();
    in.OnSerialize(writer);
    benchmark::DoNotOptimize(writer.Data().data());
  }
}
BENCHMARK(BM_JetSnapshotEncode);

void BM_JetSnapshotDecode(benchmark::State& state) {
  JetSnapshot in = SampleSnapshot();
  SchemeWriter writer;
  writer.Write(in);
  // Encoding is finished before the count starts; the loop reads the same bytes again and again.
  AllocationCounter count(state);
  for (auto _ : state) {
    SchemeReader reader(writer.Data());
    JetSnapshot out;
    out.OnSerialize(reader);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_JetSnapshotDecode);

// Sends nothing and only adds up the sizes, so a benchmark measures the router and no socket.
class CountingTransport final : public Transport {
 public:
  void Send(std::span<const std::uint8_t> data, DeliveryMode) override { bytes += data.size(); }
  std::size_t bytes = 0;
};

std::vector<std::uint8_t> FourSnapshotDatagram() {
  SchemeWriter payload;
  JetSnapshot j = SampleSnapshot();
  payload.Write(j);
  SchemeWriter out;
  out.Write("jet#3/sync");
  out.Write(std::int32_t{4});
  // The ticks are 100, 102, 104 and 106: four messages, which must agree with the count of 4
  // written before them. All four carry the same payload.
  for (std::int32_t tick = 100; tick < 108; tick += 2) {
    out.Write(tick);
    out.Write(payload.Data());
  }
  return out.ToBinary();
}

void BM_RouterDispatch4(benchmark::State& state) {
  Router router;
  float sink = 0;
  // The name must equal the one FourSnapshotDatagram writes. The sum into sink gives the handler a
  // result that DoNotOptimize can keep alive.
  router.RegisterRoute<JetSnapshot>("jet#3/sync", [&](const Peer&, std::int32_t tick, JetSnapshot s) {
    sink += s.position.x + static_cast<float>(tick);
  });
  const auto datagram = FourSnapshotDatagram();
  const UdpConnection connection;  // the handlers send nothing back
  router.Receive(connection, datagram);  // warm the message pool
  AllocationCounter count(state);
  for (auto _ : state) router.Receive(connection, datagram);
  benchmark::DoNotOptimize(sink);
  // Four messages per datagram, so the items rate is per message while the time is per datagram.
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_RouterDispatch4);

// The same datagram through the transport's event, as the real poll delivers it.
void BM_RouterDispatch4ThroughTransport(benchmark::State& state) {
  CountingTransport transport;
  Router router(&transport);
  router.OnEnable();
  float sink = 0;
  router.RegisterRoute<JetSnapshot>("jet#3/sync",
                                    [&](const Peer&, std::int32_t, JetSnapshot s) { sink += s.position.x; });
  const auto datagram = FourSnapshotDatagram();
  const UdpConnection connection;  // the handlers send nothing back
  transport.OnReceived.Raise(connection, datagram);
  AllocationCounter count(state);
  for (auto _ : state) transport.OnReceived.Raise(connection, datagram);
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_RouterDispatch4ThroughTransport);

void BM_RouterSendSnapshot(benchmark::State& state) {
  CountingTransport transport;
  Router router(&transport);
  const JetSnapshot j = SampleSnapshot();
  // One send before the count starts, so that first-time allocations stay out of it.
  router.SendSnapshot("jet#3/sync", j);
  AllocationCounter count(state);
  for (auto _ : state) router.SendSnapshot("jet#3/sync", j);
  benchmark::DoNotOptimize(transport.bytes);
}
BENCHMARK(BM_RouterSendSnapshot);

// Every tick: one snapshot in, one interpolation 28 ticks back, one prune;
// the timeline holds 29 points throughout.
void BM_TimelineAddLerpPrune29(benchmark::State& state) {
  Timeline<JetSnapshot> timeline;
  const JetSnapshot j = SampleSnapshot();
  std::int32_t tick = 0;
  // Fills ticks 0 to 28, which leaves tick at 29 for the first timed Add.
  for (; tick < 29; ++tick) timeline.Add(tick, j);
  float sink = 0;
  AllocationCounter count(state);
  for (auto _ : state) {
    timeline.Add(tick, j);
    // On the first pass tick is 29: the time asked for is 2.5, halfway between points 2 and 3, and
    // the prune then gets 2. Pruning comes after the interpolation because tick - 27 is its lower
    // neighbour.
    timeline.Lerp(static_cast<float>(tick - 27) + 0.5f,
                  [&](const auto& a, const auto& b, float f) { sink += a.data.position.x * (1 - f) + b.data.position.x * f; });
    timeline.Prune(tick - 27);
    ++tick;
  }
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_TimelineAddLerpPrune29);

}  // namespace
}  // namespace cv

BENCHMARK_MAIN();
