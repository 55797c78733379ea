// The game client. `--headless` runs the boot with no window and prints what
// it did.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/core/frame_thread_dispatcher.h"
#include "app/log/logger.h"
#include "app/settings/settings.h"
#include "platform/core/console.h"
#include "platform/scene/engine.h"
#include "platform/text/format.h"

namespace {

// Stands in for the boot component until the application shell exists: it
// persists across loads, counts frames and asks to quit after a few.
class BootProbe : public cv::Component {
 public:
  explicit BootProbe(int framesToRun) : framesToRun_(framesToRun) {}

 protected:
  void Awake() override {
    cv::DontDestroyOnLoad(gameObject());
    cv::Console::Log("corvantis: boot scene built, boot component awake");
    cv::Settings::Load();
    cv::Console::Log("corvantis: player settings loaded: " + cv::Settings::Describe());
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
};

}  // namespace

int main(int argc, char** argv) {
  bool headless = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--headless") == 0) headless = true;
  if (!headless) {
    std::fprintf(stderr, "corvantis: only --headless is available on this build\n");
    return 2;
  }
  cv::Console::Log("corvantis: headless boot");

  cv::Runtime runtime(cv::Runtime::ClockKind::Real);
  cv::Application::SetBatchMode(true);
  runtime.SetTargetFrameRate(60);
  cv::SceneManager::RegisterScene("Boot", [](cv::Scene& scene) {
    scene.CreateGameObject("AppDelegate")->AddComponent<BootProbe>(10);
  });
  cv::FrameThreadDispatcher::Initialize();
  cv::SceneManager::LoadScene("Boot");
  cv::Console::Log(cv::Format("corvantis: scene \"{0}\" loaded, running at {1} frames per second",
                              cv::SceneManager::GetActiveScene()->name(), runtime.targetFrameRate()));
  return runtime.Run();
}
