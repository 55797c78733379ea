#pragma once
// How a client program runs its frames: headless (the runtime alone), into
// a window (window.h), or offscreen for a screenshot. The options come from
// the command line:
//   --headless                 no drawing at all
//   --screenshot FILE.png      draw offscreen; write the picture and quit
//   --frames N                 ... N frames from the first settled one
//                              (default 1: that frame)
//   --size WxH                 the picture's (or window's) size, 1280x720 by default
#include <functional>
#include <string>

namespace cv {
class Runtime;
}

namespace cv::draw {

struct DrawOptions {
  bool headless = false;
  std::string screenshot;
  int frames = 1;
  int width = 1280;
  int height = 720;
  // Empty when the options read well.
  std::string error;

  bool drawsToWindow() const { return !headless && screenshot.empty(); }
};

DrawOptions ParseDrawOptions(int argc, char** argv);

// Runs frames, drawing each after LateUpdate, until `frames` have run from
// the first settled frame (a program's first frames show nothing yet or its
// first screen fading in: settled is not of one colour, its brightness held
// for kSettleFrames frames) or the program quits; then writes the
// screenshot. Returns the exit code (1 when nothing could be drawn or
// written, or nothing settled in kMaxUnsettledFrames frames).
constexpr int kSettleFrames = 10;
constexpr int kMaxUnsettledFrames = 3600;
int RunOffscreen(Runtime& runtime, const DrawOptions& options, const std::function<void()>& ready = {});

// Opens a resizable window of the options' size and runs frames into it
// until the window closes or the program quits. Returns the exit code (1
// when no window can be opened).
int RunWindowed(Runtime& runtime, const DrawOptions& options, const std::string& title,
                const std::function<void()>& ready = {});

}  // namespace cv::draw
