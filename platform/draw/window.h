#pragma once
// The on-screen back end: an SDL2 window with a GL ES 3 context, drawn into
// by a Drawer, and SDL's events turned into the platform's state: the input
// state (touches, mouse, keys, the gamepad, the accelerometer or, without
// one, a tilt from the arrow keys), the event system's pointers (press,
// release, click, drag, scroll, several fingers, text), the screen size, and
// pause and focus for OnApplicationPause/OnApplicationFocus.
#include <map>
#include <memory>
#include <string>

#include "platform/draw/draw_stats.h"

namespace cv {
class Runtime;
}

namespace cv::draw {

class Drawer;

class Window {
 public:
  // Null (logged) when there is no display to open a window on.
  static std::unique_ptr<Window> Create(int width, int height, const std::string& title);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Starts the input frame and handles every pending event; a close asks
  // the runtime to quit.
  void PumpEvents(Runtime& runtime);
  // Draws the loaded scenes and shows them.
  FrameStats Draw();
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  Window() = default;
  void HandleEvent(const void* event, Runtime& runtime);
  void* window_ = nullptr;
  void* context_ = nullptr;
  void* gamepad_ = nullptr;
  void* accelerometer_ = nullptr;
  std::unique_ptr<Drawer> drawer_;
  int width_ = 0, height_ = 0;
  std::map<long long, int> fingers_;  // SDL finger ids to small pointer ids
};

}  // namespace cv::draw
