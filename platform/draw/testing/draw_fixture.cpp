/*
 * Prepares picture tests and turns a running scene into pixels they can check. SetUp puts the
 * shared drawer and the screen back to 320 x 240, a test builds nodes under a canvas, and Frame
 * steps, lays out, draws and captures, in that order, for the probes to read.
 */
#include "platform/draw/testing/draw_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "platform/render/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace cv::draw {

std::unique_ptr<OffscreenDrawer> DrawTest::drawer;

void DrawTest::SetUpTestSuite() {
  // Runs before each suite: the first one makes the drawer and later ones reuse it.
  if (!drawer) drawer = OffscreenDrawer::Create(320, 240);
}

void DrawTest::TearDownTestSuite() {}

void DrawTest::SetUp() {
  // A failed ASSERT ends SetUp and gtest skips the test body, so neither goes on with a null
  // drawer.
  ASSERT_NE(drawer, nullptr) << "no offscreen GL context";
  drawer->Resize(320, 240);
  Screen::SetResolution(320, 240);
}

Picture DrawTest::Frame() {
  runtime.Step(1.0 / 60.0);
  Canvas::ForceUpdateCanvases();
  stats = drawer->Draw();
  return drawer->Capture();
}

int DrawTest::CountDiffering(const Picture& p, int x0, int y0, int x1, int y1, const Color32& background, bool inside) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
      if (in != inside) continue;
      // Picture rows count from the top, so y = 0 reads row 239 of 240. Differences of up to 8 in
      // a colour channel count as equal.
      if (!Near(p.At(x, p.height - 1 - y), background, 8)) ++n;
    }
  return n;
}

std::string SaveUnderBuild(const Picture& p, const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(CORVANTIS_SCREENSHOT_DIR) / name;
  // A name may hold folders of its own ("screens/800x480/Hub.png").
  std::filesystem::create_directories(path.parent_path());
  WritePng(path.string(), p);
  return path.string();
}

Canvas* DrawTest::MakeCanvas(const std::string& name) {
  GameObject* go = GameObject::Create(name);
  go->AddComponent<RectTransform>();
  return go->AddComponent<Canvas>();
}

RectTransform* DrawTest::Node(const std::string& name, Transform* parent, Vector2 position, Vector2 size) {
  GameObject* go = GameObject::Create(name, parent);
  auto* rt = go->AddComponent<RectTransform>();
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(position);
  return rt;
}

bool Near(const Color32& a, const Color32& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

}  // namespace cv::draw
