// Frame pacing of the match server: the server scene run by the real clock
// for five seconds, as corvantis-server runs it (40 fps, vertical sync off).
// Counters: fps (target 40), off_target_pct, and the longest frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "match/server/environment.h"
#include "match/server/match_server.h"
#include "match/server/server_scenes.h"
#include "platform/scene/engine.h"

namespace {

// Runs the server scene on the real clock for about five seconds and reports how closely its
// frames keep to the target rate. The forwarder given to the scene does nothing and never asks it
// to terminate, so the run ends by the clock alone. One frame is run before timing starts, because
// it sets the frame rate that the loop then depends on.
class QuietForwarder final : public cv::IForwarder {
 public:
  bool Terminate() const override { return false; }
  void Initialize() override {}
  void Ping() override {}
  void SetOccupied() override {}
  void SetReady() override {}
  void SetTerminated() override {}
};

void BM_ServerFramePacing(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    cv::Runtime runtime(cv::Runtime::ClockKind::Real);
    cv::ServerSceneOptions options;
    options.network.port = 0;
    options.network.bindAddress = "127.0.0.1";
    options.forwarder = [] { return std::make_unique<QuietForwarder>(); };
    cv::SceneManager::RegisterScene("BenchServer", [options](cv::Scene& s) { cv::BuildServerScene(s, options); });
    cv::SceneManager::LoadScene("BenchServer");
    runtime.Frame();  // Start sets 40 fps with vertical sync off
    const auto begin = Clock::now();
    auto last = begin;
    int frames = 0;
    double longest = 0.0;
    while (Clock::now() - begin < std::chrono::seconds(5)) {
      runtime.Frame();
      auto now = Clock::now();
      // Measured from the end of one frame to the end of the next, so the pacing wait is included:
      // at 40 fps an ordinary frame reads about 25 ms.
      longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
      ++frames;
    }
    // The clock is read again because the last frame may end after the five-second mark.
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    const double fps = frames / seconds;
    state.counters["fps"] = fps;
    // Too fast counts like too slow: 39.8 fps and 40.2 fps both give 0.5.
    state.counters["off_target_pct"] = 100.0 * std::abs(fps - cv::MatchServer::kFrameRate) / cv::MatchServer::kFrameRate;
    state.counters["longest_frame_ms"] = longest;
    state.counters["target_fps"] = cv::Application::targetFrameRate();
    state.counters["vsync"] = cv::Application::vSyncCount();
    cv::SceneManager::UnregisterAll();
  }
}
// One iteration is already a full five-second run. Real time is reported because a paced server
// spends much of it waiting, which CPU time would not show.
BENCHMARK(BM_ServerFramePacing)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
