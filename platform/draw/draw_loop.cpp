#include "platform/draw/draw_loop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/console.h"
#include "platform/draw/drawer.h"
#include "platform/draw/window.h"
#include "platform/scene/runtime.h"

namespace cv::draw {

DrawOptions ParseDrawOptions(int argc, char** argv) {
  DrawOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--screenshot" && hasValue) {
      o.screenshot = argv[++i];
    } else if (arg == "--frames" && hasValue) {
      o.frames = std::atoi(argv[++i]);
      if (o.frames < 1) o.error = "--frames needs a count of 1 or more";
    } else if (arg == "--size" && hasValue) {
      int w = 0, h = 0;
      if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w < 16 || h < 16 || w > 8192 || h > 8192)
        o.error = "--size needs WIDTHxHEIGHT, 16 to 8192 each";
      else
        o.width = w, o.height = h;
    }
  }
  return o;
}

int RunOffscreen(Runtime& runtime, const DrawOptions& options, const std::function<void()>& ready) {
  auto drawer = OffscreenDrawer::Create(options.width, options.height);
  if (!drawer) return 1;
  if (ready) ready();
  Console::Log("[Draw] Drawing offscreen on " + drawer->rendererName());
  for (int frame = 0; frame < options.frames && !runtime.quitRequested(); ++frame) {
    runtime.Frame();
    drawer->Draw();
  }
  const bool written = drawer->Save(options.screenshot);
  if (written) Console::Log("[Draw] Wrote " + options.screenshot);
  if (!runtime.quitRequested()) runtime.Quit(written ? 0 : 1);
  return written ? runtime.exitCode() : 1;
}

int RunWindowed(Runtime& runtime, const DrawOptions& options, const std::string& title,
                const std::function<void()>& ready) {
  auto window = Window::Create(options.width, options.height, title);
  if (!window) {
    Console::LogError("[Draw] No window to draw in; run with --headless or --screenshot FILE.png");
    return 1;
  }
  if (ready) ready();
  while (!runtime.quitRequested()) {
    window->PumpEvents(runtime);
    if (runtime.quitRequested()) break;
    runtime.Frame();
    window->Draw();
  }
  return runtime.exitCode();
}

}  // namespace cv::draw
