// Frame time on the software renderer (Mesa's llvmpipe, offscreen) at
// 1280x720: a match frame as the client draws it (four jets, two ships, sea,
// sky, clouds, trails, seen from the chase camera, under the match screen's
// HUD), the same scene without the HUD, and a screen of 200 UI nodes (100
// buttons, each an image with a label). Counters: draw calls per frame, the
// meshes drawn, for the screen its node count (batching shows as draw calls
// far below nodes), and the CPU of the whole process per frame, the
// rasteriser's threads included.
//
// With DRAW_BENCH_SHOTS=DIR each case saves its first frame as DIR/NAME.png.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdlib>
#include <memory>
#include <string>

#include "process_clock.h"
#include "shell/log/logger.h"
#include "shell/text/localization.h"
#include "combat/match/device_match_scene.h"
#include "match/net/net_time.h"
#include "platform/draw/drawer.h"
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"
#include "platform/scene/templates.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "tools/match_screen_session.h"
#include "tools/match_view.h"

namespace cv {
namespace {

struct QuietViews final : IMatchClientViews {
  void AppendKillLog(const DeathLogPlayer&, const DeathLogPlayer&, DamageType) override {}
  void SetPlayerQuitMatch(std::int32_t) override {}
};

std::unique_ptr<draw::OffscreenDrawer> MakeDrawer(benchmark::State& state) {
  auto drawer = draw::OffscreenDrawer::Create(1280, 720);
  if (!drawer) state.SkipWithError("no offscreen GL context");
  return drawer;
}

void SaveShot(const draw::OffscreenDrawer& drawer, const char* name) {
  if (const char* dir = std::getenv("DRAW_BENCH_SHOTS")) drawer.Save(std::string(dir) + "/" + name + ".png");
}

// The timed loop: a frame of the runtime, then its drawing.
draw::FrameStats TimeFrames(benchmark::State& state, Runtime& runtime, draw::OffscreenDrawer& drawer, const char* name) {
  // The picture of the frame before the timed ones: the same in every run.
  draw::FrameStats stats = drawer.Draw();
  SaveShot(drawer, name);
  const double cpu0 = cv::bench::ProcessCpuNow();
  for (auto _ : state) {
    runtime.Step(1.0 / 60.0);
    stats = drawer.Draw();
  }
  const double cpu = cv::bench::ProcessCpuNow() - cpu0;
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["process_cpu_ms"] = state.iterations() ? cpu * 1e3 / static_cast<double>(state.iterations()) : 0.0;
  return stats;
}

protos::MatchInfo Roster() {
  protos::MatchInfo info;
  for (int i = 0; i < 4; ++i) {
    auto* p = info.add_players();
    p->set_id("p" + std::to_string(i));
    p->set_name("pilot-" + std::to_string(i));
    p->set_aircraftid(i % 2 ? "aircraft_b" : "aircraft_a");
    p->set_attacker(i % 2 == 0);
  }
  return info;
}

// The match scene alone, as the game builds and dresses it.
void BM_MatchScene(benchmark::State& state) {
  auto drawer = MakeDrawer(state);
  if (!drawer) return;
  NetTime::Reset();
  NetTime::SetUnixTimeSource([] { return std::int64_t{1'000'000}; });
  {
    Runtime runtime;
    Physics physics;
    MatchData matchData;
    matchData.matchType = MatchType::Offline;
    matchData.matchInfo = Roster();
    MatchControllerClient* controller = nullptr;
    DeviceMatchSceneOptions options;
    SceneManager::RegisterScene("BenchMatch", [&](Scene& scene) { controller = BuildDeviceMatchScene(scene, matchData, "p0", options); });
    SceneManager::LoadScene("BenchMatch");
    QuietViews views;
    controller->matchOfflineStartDelay = 0;
    controller->Initialize(&views, {"p0", "PT"});
    MatchView::Dress(*controller, matchData.matchInfo);
    for (int i = 0; i < 10; ++i) runtime.Step(1.0 / 60.0);
    state.counters["meshes"] = TimeFrames(state, runtime, *drawer, "match_scene").meshes;
  }
  NetTime::SetUnixTimeSource(nullptr);
  NetTime::Reset();
}
BENCHMARK(BM_MatchScene)->Unit(benchmark::kMillisecond);

// The match as the client draws it: the dressed scene under the match
// screen's HUD, the match under way.
void BM_MatchFrame(benchmark::State& state) {
  auto drawer = MakeDrawer(state);
  if (!drawer) return;
  std::int64_t now = 1'000'000;
  NetTime::Reset();
  NetTime::SetUnixTimeSource([&now] { return now; });
  {
    Runtime runtime;
    Physics physics;
    MatchData matchData;
    matchData.matchType = MatchType::Offline;
    matchData.matchInfo = Roster();
    matchData.teamSize = 2;
    MatchScreenSession session(matchData, {"p0"});
    session.Prepare();
    MatchControllerClient* controller = nullptr;
    SceneManager::RegisterScene("BenchHudMatch", [&](Scene& scene) {
      controller = BuildDeviceMatchScene(scene, matchData, "p0", DeviceMatchSceneOptions{});
    });
    SceneManager::LoadScene("BenchHudMatch", LoadSceneMode::Additive);
    if (!controller) {
      state.SkipWithError("no match scene");
    } else {
      MatchView::Dress(*controller, matchData.matchInfo);
      if (!session.Present()) state.SkipWithError("no match screen");
      for (int i = 0; i < 300 && !session.StringsLoaded(); ++i) runtime.Step(1.0 / 60.0);
      // Past the countdown: the HUD is up.
      now += 4000;
      for (int i = 0; i < 30; ++i) runtime.Step(1.0 / 60.0);
      const draw::FrameStats stats = TimeFrames(state, runtime, *drawer, "match_frame");
      state.counters["meshes"] = stats.meshes;
      state.counters["graphics"] = stats.graphics;
    }
  }
  Templates::UnregisterAll();
  LocalizationService::Install(nullptr);
  NetTime::SetUnixTimeSource(nullptr);
  NetTime::Reset();
}
BENCHMARK(BM_MatchFrame)->Unit(benchmark::kMillisecond);

void BM_UiScreen200Nodes(benchmark::State& state) {
  auto drawer = MakeDrawer(state);
  if (!drawer) return;
  Runtime runtime;
  GameObject* canvasGo = GameObject::Create("Canvas");
  canvasGo->AddComponent<RectTransform>();
  canvasGo->AddComponent<Canvas>();
  for (int i = 0; i < 100; ++i) {
    GameObject* button = GameObject::Create("Button" + std::to_string(i), canvasGo->transform());
    auto* rt = button->AddComponent<RectTransform>();
    rt->SetSizeDelta({110, 56});
    rt->SetAnchoredPosition({-570.0f + static_cast<float>(i % 10) * 126.0f, -310.0f + static_cast<float>(i / 10) * 68.0f});
    button->AddComponent<Image>()->SetColor(Color(0.2f, 0.3f, 0.55f));
    GameObject* label = GameObject::Create("Label", button->transform());
    auto* lrt = label->AddComponent<RectTransform>();
    lrt->SetAnchors({0, 0}, {1, 1});
    lrt->SetSizeDelta({0, 0});
    auto* text = label->AddComponent<Text>();
    text->SetText("Item " + std::to_string(i));
    text->SetFontSize(18);
    text->alignment = TextAnchor::MiddleCenter;
  }
  runtime.Step(1.0 / 60.0);
  state.counters["nodes"] = TimeFrames(state, runtime, *drawer, "ui_200_nodes").graphics;
}
BENCHMARK(BM_UiScreen200Nodes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cv

BENCHMARK_MAIN();
