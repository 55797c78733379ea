// corvantis-sync: the object-sync demo. Headless it serves; with --host it
// connects as a client; otherwise a window (or, with --screenshot, an
// offscreen picture) shows the start-up panel.
//
//   corvantis-sync --headless [--port P] --key K             serve on UDP P (7777)
//   corvantis-sync --headless --host H [--port P] --key K    connect to H:P
//   corvantis-sync [--screenshot FILE.png] [--size WxH] --key K
//
// The key may come from CORVANTIS_SYNC_KEY instead; it is never printed.
// Standard input takes the demo's commands (tools/sync/sync_demo.h).
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "match/objectsync/sync_manager.h"
#include "platform/core/console.h"
#include "platform/core/main_thread_queue.h"
#include "platform/core/process_signals.h"
#include "platform/draw/draw_loop.h"
#include "platform/draw/immediate_gui_draw.h"
#include "platform/physics/physics.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"
#include "tools/sync/sync_demo.h"

namespace {

int Usage(const std::string& error) {
  std::fprintf(stderr, "corvantis-sync: %s\n", error.c_str());
  std::fprintf(stderr,
               "usage: corvantis-sync [--headless] [--host H] [--port P] [--nickname N] --key K\n"
               "                      [--screenshot FILE.png [--frames N] [--size WxH]]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace cv;
  const draw::DrawOptions drawing = draw::ParseDrawOptions(argc, argv);
  syncdemo::DemoOptions options;
  if (const char* key = std::getenv("CORVANTIS_SYNC_KEY")) options.key = key;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--host" && hasValue) options.host = argv[++i];
    else if (arg == "--key" && hasValue) options.key = argv[++i];
    else if (arg == "--nickname" && hasValue) options.nickname = argv[++i];
    else if (arg == "--port" && hasValue) {
      char* end = nullptr;
      const long port = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || port < 1 || port > 65535) return Usage("--port takes a port number");
      options.port = static_cast<int>(port);
    } else if (arg == "--frames" || arg == "--size" || arg == "--screenshot") {
      ++i;  // the drawing options'
    } else if (arg != "--headless") {
      return Usage("unknown option " + arg);
    }
  }
  if (!drawing.error.empty()) return Usage(drawing.error);
  if (options.key.empty()) return Usage("a connection key is needed (--key or CORVANTIS_SYNC_KEY)");

  int code = 0;
  {
    Runtime runtime(Runtime::ClockKind::Real);
    Physics physics;
    // Headless without a host is the server; a client is never batch mode.
    Application::SetBatchMode(drawing.headless && options.host.empty());
    syncdemo::InstallPrinting();
    syncdemo::Register(options);
    const auto quit = [](int) { MainThreadQueue::Instance().Post([] { Application::Quit(0); }); };
    const int sigterm = ProcessSignals::Watch(SIGTERM, quit);
    const int sigint = ProcessSignals::Watch(SIGINT, quit);
    if (!SceneManager::LoadScene(syncdemo::SceneName)) return 1;
    if (Application::isBatchMode()) {
      runtime.Frame();  // the panel starts the server
      if (!SyncManager::IsServer()) {
        code = 1;
      } else {
        std::printf("SERVING %d\n", options.port);
        std::fflush(stdout);
      }
    }
    if (code == 0) {
      if (drawing.headless) {
        code = runtime.Run();
      } else {
        draw::DrawnImmediateGui gui;
        ImmediateGui::Install(&gui);
        code = drawing.screenshot.empty() ? draw::RunWindowed(runtime, drawing, "corvantis-sync")
                                          : draw::RunOffscreen(runtime, drawing);
        ImmediateGui::Install(nullptr);
      }
    }
    SyncManager::Stop();
    ProcessSignals::Unwatch(sigterm);
    ProcessSignals::Unwatch(sigint);
  }
  return code;
}
