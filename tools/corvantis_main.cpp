// The game client. It draws its boot into a window; `--headless` runs the
// boot with no window and prints what it did; `--screenshot FILE.png
// [--frames N] [--size WxH]` draws offscreen and writes the picture.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/core/frame_thread_dispatcher.h"
#include "app/log/logger.h"
#include "app/settings/settings.h"
#include "platform/core/console.h"
#include "platform/draw/draw_loop.h"
#include "platform/scene/engine.h"
#include "platform/text/format.h"
#include "tools/client_configs.h"

namespace {

// Stands in for the boot component until the application shell exists: it
// persists across loads, holds the configuration collection the session
// hands on, counts frames and asks to quit after a few.
class BootProbe : public cv::Component {
 public:
  explicit BootProbe(int framesToRun) : framesToRun_(framesToRun) {}

 protected:
  void Awake() override {
    cv::DontDestroyOnLoad(gameObject());
    cv::Console::Log("corvantis: boot scene built, boot component awake");
    cv::Settings::Load();
    cv::Console::Log("corvantis: player settings loaded: " + cv::Settings::Describe());
    cv::Console::Log(cv::Format("corvantis: configuration collection of {0} catalogues",
                                static_cast<std::int32_t>(configs_.collection.RemoteConfigurables().size())));
  }
  void Start() override {
    StartRoutine(Heartbeat());
  }
  void Update() override {
    if (cv::Time::frameCount() >= framesToRun_) cv::Application::Quit(0);
  }
  void OnApplicationQuit() override {
    cv::Console::Log(cv::Format("corvantis: quitting after {0} frames, {1:F3} s of real time, {2} routine ticks",
                                cv::Time::frameCount(), cv::Time::realtimeSinceStartup(), ticks_));
  }

 private:
  cv::Routine Heartbeat() {
    for (;;) {
      ++ticks_;
      co_await cv::NextFrame();
    }
  }
  int framesToRun_;
  int ticks_ = 0;
  // Filled by the configuration documents once a session logs in.
  cv::ClientConfigs configs_;
};

}  // namespace

int main(int argc, char** argv) {
  const auto drawing = cv::draw::ParseDrawOptions(argc, argv);
  if (!drawing.error.empty()) {
    std::fprintf(stderr, "corvantis: %s\n", drawing.error.c_str());
    return 2;
  }
  cv::Console::Log(drawing.headless ? "corvantis: headless boot" : "corvantis: boot");

  cv::Runtime runtime(cv::Runtime::ClockKind::Real);
  cv::Application::SetBatchMode(drawing.headless);
  runtime.SetTargetFrameRate(60);
  // Headless the boot ends by itself; drawn, it runs until the window closes
  // (or the screenshot is taken).
  const int frames = drawing.headless ? 10 : drawing.drawsToWindow() ? 1 << 30 : drawing.frames + 1;
  cv::SceneManager::RegisterScene("Boot", [frames](cv::Scene& scene) {
    scene.CreateGameObject("AppDelegate")->AddComponent<BootProbe>(frames);
  });
  cv::FrameThreadDispatcher::Initialize();
  cv::SceneManager::LoadScene("Boot");
  cv::Console::Log(cv::Format("corvantis: scene \"{0}\" loaded, running at {1} frames per second",
                              cv::SceneManager::GetActiveScene()->name(), runtime.targetFrameRate()));
  if (drawing.headless) return runtime.Run();
  if (drawing.drawsToWindow()) return cv::draw::RunWindowed(runtime, drawing, "Corvantis");
  return cv::draw::RunOffscreen(runtime, drawing);
}
