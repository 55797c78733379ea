#pragma once
// The drawing back end's front door. A Drawer walks the loaded scenes once
// per frame, after LateUpdate, and draws them into the current GL target:
// the cameras and what they see, then the canvases. An OffscreenDrawer owns
// its own context and framebuffer, for tests, screenshots and benchmarks;
// the window (window.h) owns the on-screen one.
//
// Game code never includes this: programs under tools/ compose it.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/draw/draw_stats.h"
#include "platform/draw/drawn_label.h"
#include "platform/draw/picture.h"

namespace cv::draw {

class Drawer {
 public:
  // Needs a current GL ES 3 context.
  Drawer();
  ~Drawer();
  Drawer(const Drawer&) = delete;
  Drawer& operator=(const Drawer&) = delete;

  // Draws one frame of `width` x `height` pixels into the bound framebuffer.
  // The screen takes that size, so canvases lay out for it.
  FrameStats Draw(int width, int height);
  // Art that drew the placeholder (each name logged once).
  const std::set<std::string>& missingArt() const;
  // With recording on, every label and opaque picture the last frame drew,
  // in drawing order.
  void RecordLabels(bool on);
  const std::vector<DrawnLabel>& drawnLabels() const;
  const std::vector<DrawnPanel>& drawnPanels() const;

 private:
  // Makes the text measure use this drawer's font.
  void MeasureWithThisFont();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class OffscreenDrawer {
 public:
  // Null when no offscreen GL context can be made (logged).
  static std::unique_ptr<OffscreenDrawer> Create(int width, int height);
  ~OffscreenDrawer();

  int width() const { return width_; }
  int height() const { return height_; }
  void Resize(int width, int height);
  FrameStats Draw();
  Picture Capture() const;
  // PNG, or JPG for a .jpg/.jpeg name.
  bool Save(const std::string& path) const;
  Drawer& drawer() { return *drawer_; }
  std::string rendererName() const;

 private:
  OffscreenDrawer() = default;
  std::unique_ptr<class OffscreenContext> context_;
  std::unique_ptr<class FrameBuffer> target_;
  std::unique_ptr<Drawer> drawer_;
  int width_ = 0, height_ = 0;
};

}  // namespace cv::draw
