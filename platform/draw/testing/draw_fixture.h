#pragma once
// One offscreen drawer for a whole test program (a GL context per test
// would only cost time), a fresh runtime per test, and pixel probes in the
// UI's coordinates: x from the left, y from the bottom.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/draw/drawer.h"
#include "platform/math/color.h"
#include "platform/math/vector2.h"
#include "platform/scene/engine.h"

namespace cv {
class RectTransform;
class Canvas;
}  // namespace cv

namespace cv::draw {

class DrawTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  // Runs a frame and draws it.
  Picture Frame();
  // The pixel at x from the left, y from the bottom.
  Color32 At(const Picture& p, int x, int y) const { return p.At(x, p.height - 1 - y); }
  // Pixels inside (or outside) a pixel rectangle whose colour differs from `background`.
  static int CountDiffering(const Picture& p, int x0, int y0, int x1, int y1, const Color32& background, bool inside);

  Canvas* MakeCanvas(const std::string& name = "Canvas");
  static RectTransform* Node(const std::string& name, Transform* parent, Vector2 position, Vector2 size);

  static std::unique_ptr<OffscreenDrawer> drawer;
  Runtime runtime;
  FrameStats stats;
};

// A fixture of picture tests over `Base`: one offscreen drawer of Width x
// Height for the whole suite, made before its first test and dropped after
// its last. Null when no offscreen GL context can be made.
//   class HubPictureTest : public draw::WithSuiteDrawer<HubTest> { ... drawer->Draw(); ... };
template <class Base, int Width = 1280, int Height = 720>
class WithSuiteDrawer : public Base {
 protected:
  static void SetUpTestSuite() {
    Base::SetUpTestSuite();
    drawer = OffscreenDrawer::Create(Width, Height);
  }
  static void TearDownTestSuite() {
    drawer.reset();
    Base::TearDownTestSuite();
  }
  static inline std::unique_ptr<OffscreenDrawer> drawer;
};

bool Near(const Color32& a, const Color32& b, int tolerance = 3);
// Writes a picture to build/screenshots (for people to look at), in the
// folders `name` gives; returns its path.
std::string SaveUnderBuild(const Picture& p, const std::string& name);

}  // namespace cv::draw
