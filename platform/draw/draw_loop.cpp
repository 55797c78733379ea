/*
 * Reads the drawing options from the command line and runs the program's frames, either offscreen
 * until one picture can be saved or in a window until it quits. Both loops create their drawing
 * surface first, then call ready, then advance the runtime before drawing each frame. They return
 * an exit code: 1 when there is nothing to draw on or no picture was written, otherwise the
 * runtime's own.
 */
#include "platform/draw/draw_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/console.h"
#include "platform/draw/drawer.h"
#include "platform/draw/window.h"
#include "platform/scene/runtime.h"

namespace cv::draw {

namespace {

// Mean of the red, green and blue channels, 0..255.
double MeanBrightness(const Picture& picture) {
  // Also keeps the division below from being by zero.
  if (picture.rgba.empty()) return 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i + 3 < picture.rgba.size(); i += 4)
    sum += picture.rgba[i] + picture.rgba[i + 1] + picture.rgba[i + 2];
  return sum / (3.0 * static_cast<double>(picture.rgba.size() / 4));
}

// Compares each pixel's colour with the first one's and ignores alpha. An empty or one-pixel
// picture counts as a single colour.
bool SingleColour(const Picture& picture) {
  for (std::size_t i = 4; i + 3 < picture.rgba.size(); i += 4)
    if (!std::equal(&picture.rgba[i], &picture.rgba[i] + 3, &picture.rgba[0])) return false;
  return true;
}

}  // namespace

// Unknown arguments are passed over, as is an option whose value is missing at the end. A bad
// value sets error and parsing goes on, so the caller has to check error before using the rest.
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
      // Text that is not a number reads as 0 and so fails the check below.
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
  // A program's first frames show nothing yet, or its first screen fading
  // in: counting starts at the first settled frame, one that is not of a
  // single colour and whose brightness has held for kSettleFrames frames.
  std::deque<double> brightness;
  int shown = 0, waited = 0;
  while (shown < options.frames && !runtime.quitRequested()) {
    runtime.Frame();
    drawer->Draw();
    // Once settled, frames are only counted, which saves reading each one back. The settled frame
    // is the first, so a count of 3 draws two more.
    if (shown > 0) {
      ++shown;
      continue;
    }
    const Picture picture = drawer->Capture();
    brightness.push_back(MeanBrightness(picture));
    // Oldest and newest are compared, not neighbours, so a slow fade whose single steps are small
    // still shows as a change across the window.
    if (brightness.size() > static_cast<std::size_t>(kSettleFrames)) brightness.pop_front();
    const bool steady = brightness.size() == static_cast<std::size_t>(kSettleFrames) &&
                        std::abs(brightness.back() - brightness.front()) < 0.5;
    if (steady && !SingleColour(picture)) {
      // A steady picture of one colour also uses up the waiting limit, so a program that stays
      // blank ends in an error.
      ++shown;
    } else if (++waited >= kMaxUnsettledFrames) {
      Console::LogError("[Draw] The picture did not settle in " + std::to_string(waited) +
                        " frames; no picture is written");
      // A quit the program asked for itself keeps its own exit code.
      if (!runtime.quitRequested()) runtime.Quit(1);
      return 1;
    }
  }
  const bool written = drawer->Save(options.screenshot);
  if (written) Console::Log("[Draw] Wrote " + options.screenshot);
  if (!runtime.quitRequested()) runtime.Quit(written ? 0 : 1);
  // A failed write gives 1 even when the program had quit with 0.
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
    // The events may have asked to quit, and then no further frame is run.
    if (runtime.quitRequested()) break;
    runtime.Frame();
    window->Draw();
  }
  return runtime.exitCode();
}

}  // namespace cv::draw
