// The canvases drawn offscreen on the software renderer and read back.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/console.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/render/screen_capture.h"
#include "platform/render/sprite.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"

namespace cv::draw {
namespace {

const Color32 kUiBlack{0, 0, 0, 255};
const Color32 kRed{255, 0, 0, 255};
const Color32 kGreen{0, 255, 0, 255};
const Color32 kBlue{0, 0, 255, 255};
const Color32 kWhite{255, 255, 255, 255};

Image* Paint(RectTransform* rt, const Color& c) {
  auto* image = rt->gameObject()->AddComponent<Image>();
  image->SetColor(c);
  return image;
}

using UiDrawTest = DrawTest;

TEST_F(UiDrawTest, ImagePaintsItsRectAndNothingOutside) {
  Canvas* canvas = MakeCanvas();
  // 100 x 60 centred on the screen: x 110..210, y 90..150.
  Paint(Node("Red", canvas->transform(), {0, 0}, {100, 60}), Color::red());
  Picture p = Frame();
  EXPECT_TRUE(Near(At(p, 160, 120), kRed));
  EXPECT_TRUE(Near(At(p, 111, 91), kRed));
  EXPECT_TRUE(Near(At(p, 209, 149), kRed));
  EXPECT_EQ(CountDiffering(p, 110, 90, 210, 150, kUiBlack, false), 0);
  EXPECT_EQ(CountDiffering(p, 110, 90, 210, 150, kRed, true), 0);
}

TEST_F(UiDrawTest, SortOrderAndHierarchyDecideWhatIsOnTop) {
  // The canvas made first sorts above; inside a canvas, later siblings and
  // children cover what comes before them.
  Canvas* top = MakeCanvas("Top");
  top->SetSortingOrder(5);
  Paint(Node("Blue", top->transform(), {-40, 0}, {40, 40}), Color::blue());
  Canvas* below = MakeCanvas("Below");
  RectTransform* parent = Node("Red", below->transform(), {0, 0}, {200, 100});
  Paint(parent, Color::red());
  Paint(Node("Green", parent->transform(), {40, 0}, {40, 40}), Color::green());
  Picture p = Frame();
  EXPECT_TRUE(Near(At(p, 120, 120), kBlue));
  EXPECT_TRUE(Near(At(p, 200, 120), kGreen));
  EXPECT_TRUE(Near(At(p, 160, 160), kRed));
}

TEST_F(UiDrawTest, ScrollViewContentIsClippedByItsViewport) {
  Canvas* canvas = MakeCanvas();
  RectTransform* view = Node("Scroll View", canvas->transform(), {0, 0}, {120, 80});
  auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
  RectTransform* viewport = Node("Viewport", view->transform(), {0, 0}, {0, 0});
  viewport->SetAnchors({0, 0}, {1, 1});
  viewport->gameObject()->AddComponent<RectMask2D>();
  // Content three times the viewport's height, scrolled part way down.
  RectTransform* content = Node("Content", viewport->transform(), {0, 40}, {120, 240});
  Paint(content, Color::green());
  scroll->viewport = viewport;
  scroll->content = content;
  Picture p = Frame();
  // The viewport spans x 100..220, y 80..160.
  EXPECT_TRUE(Near(At(p, 160, 120), kGreen));
  EXPECT_EQ(CountDiffering(p, 100, 80, 220, 160, kUiBlack, false), 0);
  EXPECT_EQ(CountDiffering(p, 100, 80, 220, 160, kGreen, true), 0);
}

TEST_F(UiDrawTest, CanvasGroupAtHalfBlendsOverWhatIsBelow) {
  Canvas* canvas = MakeCanvas();
  RectTransform* back = Node("White", canvas->transform(), {0, 0}, {200, 200});
  Paint(back, Color::white());
  RectTransform* panel = Node("Panel", canvas->transform(), {0, 0}, {100, 100});
  Paint(panel, Color::red());
  auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
  group->SetAlpha(0.5f);
  // A nested group multiplies.
  RectTransform* inner = Node("Inner", panel->transform(), {30, 30}, {20, 20});
  Paint(inner, Color::blue());
  inner->gameObject()->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  Picture p = Frame();
  EXPECT_TRUE(Near(At(p, 150, 110), Color32{255, 128, 128, 255}, 3));
  // Blue at 0.25 over the half-red-on-white.
  const Color32 c = At(p, 190, 150);
  EXPECT_NEAR(c.b, 0.25 * 255 + 0.75 * 128, 4);
  EXPECT_NEAR(c.r, 0.75 * 255, 4);
  group->SetAlpha(0.0f);
  p = Frame();
  EXPECT_TRUE(Near(At(p, 150, 110), kWhite));
}

TEST_F(UiDrawTest, CanvasScalerScalesTheWholeScreen) {
  Canvas* canvas = MakeCanvas();
  auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {640, 480};
  scaler->Refresh();
  // 100 reference units are 50 pixels on a 320 x 240 screen.
  Paint(Node("Red", canvas->transform(), {0, 0}, {100, 100}), Color::red());
  Picture p = Frame();
  EXPECT_TRUE(Near(At(p, 160, 120), kRed));
  EXPECT_EQ(CountDiffering(p, 135, 95, 185, 145, kUiBlack, false), 0);
  EXPECT_TRUE(Near(At(p, 136, 96), kRed));
}

TEST_F(UiDrawTest, SlicedImageKeepsItsBordersWhenStretched) {
  // An 8 x 8 sprite: a 2-texel blue frame round a white middle.
  auto texture = std::make_shared<Texture2D>(8, 8, true);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) texture->SetPixel(x, y, x < 2 || y < 2 || x >= 6 || y >= 6 ? Color::blue() : Color::white());
  texture->filterMode = FilterMode::Point;
  auto sprite = Sprite::Create(texture, Rect(0, 0, 8, 8));
  for (float& b : sprite->border) b = 2;
  Canvas* canvas = MakeCanvas();
  Image* image = Paint(Node("Panel", canvas->transform(), {0, 0}, {100, 100}), Color::white());
  image->SetSprite(sprite);
  image->type = Image::Type::Sliced;
  Picture p = Frame();
  // x 110..210: the frame stays 2 pixels wide.
  EXPECT_TRUE(Near(At(p, 110, 120), kBlue));
  EXPECT_TRUE(Near(At(p, 111, 120), kBlue));
  EXPECT_TRUE(Near(At(p, 113, 120), kWhite));
  EXPECT_TRUE(Near(At(p, 160, 120), kWhite));
  EXPECT_TRUE(Near(At(p, 208, 120), kBlue));
  EXPECT_TRUE(Near(At(p, 160, 169), kBlue));
}

TEST_F(UiDrawTest, FilledImageShowsItsAmount) {
  Canvas* canvas = MakeCanvas();
  Image* bar = Paint(Node("Bar", canvas->transform(), {0, 0}, {100, 20}), Color::green());
  bar->type = Image::Type::Filled;
  bar->fillMethod = Image::FillMethod::Horizontal;
  bar->SetFillAmount(0.25f);
  Image* dial = Paint(Node("Dial", canvas->transform(), {0, 60}, {40, 40}), Color::red());
  dial->type = Image::Type::Filled;
  dial->SetFillAmount(0.25f);  // radial, from the top, clockwise: the upper right quarter
  Picture p = Frame();
  EXPECT_TRUE(Near(At(p, 120, 120), kGreen));
  EXPECT_TRUE(Near(At(p, 140, 120), kUiBlack));
  EXPECT_TRUE(Near(At(p, 170, 190), kRed));
  EXPECT_TRUE(Near(At(p, 150, 190), kUiBlack));
  EXPECT_TRUE(Near(At(p, 170, 170), kUiBlack));
}

TEST_F(UiDrawTest, MissingSpriteDrawsThePlaceholderAndLogsOnce) {
  std::vector<std::string> lines;
  auto previous = Console::SetSink([&](ConsoleChannel, std::string_view line) { lines.emplace_back(line); });
  Canvas* canvas = MakeCanvas();
  Image* image = Paint(Node("Icon", canvas->transform(), {0, 0}, {64, 64}), Color::white());
  // A stand-in sprite: a size but no pixels, and no file of its name (a new
  // name each run: the drawer lives as long as the test program).
  static int run = 0;
  const std::string name = "icon_that_was_never_drawn_" + std::to_string(run++);
  image->SetSprite(Sprite::Create(name, 16, 16));
  Picture p = Frame();
  Frame();
  Console::SetSink(previous);
  const Color32 c = At(p, 160, 120);
  EXPECT_TRUE(Near(c, Color32{255, 0, 255, 255}) || Near(c, kUiBlack)) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  int magenta = 0;
  for (int y = 88; y < 152; ++y)
    for (int x = 128; x < 192; ++x) magenta += Near(At(p, x, y), Color32{255, 0, 255, 255}) ? 1 : 0;
  EXPECT_NEAR(magenta, 64 * 64 / 2, 64);
  int mentions = 0;
  for (const auto& l : lines) mentions += l.find(name) != std::string::npos ? 1 : 0;
  EXPECT_EQ(mentions, 1);
  EXPECT_EQ(drawer->drawer().missingArt().count(name), 1u);
}

TEST_F(UiDrawTest, AScreenCaptureGetsTheNextFrameRightWayUp) {
  Canvas* canvas = MakeCanvas();
  // Red in the upper left quarter only.
  RectTransform* rt = Node("Corner", canvas->transform(), {0, 0}, {0, 0});
  rt->SetAnchors({0, 0.5f}, {0.5f, 1});
  Paint(rt, Color::red());
  std::shared_ptr<Texture2D> frame;
  ScreenCapture::CaptureScreenshotAsTexture([&](std::shared_ptr<Texture2D> f) { frame = std::move(f); });
  EXPECT_EQ(frame, nullptr);  // not before the frame is drawn
  Picture p = Frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width(), 320);
  EXPECT_EQ(frame->height(), 240);
  // Texture rows count from the bottom, like the screen's.
  EXPECT_TRUE(Near(Color32(frame->GetPixel(40, 200)), kRed));
  EXPECT_TRUE(Near(Color32(frame->GetPixel(40, 40)), kUiBlack));
  EXPECT_TRUE(Near(Color32(frame->GetPixel(280, 200)), kUiBlack));
  EXPECT_FALSE(EncodeJpeg(p, 80).empty());
}

TEST_F(UiDrawTest, BatchingKeepsDrawCallsFarBelowTheNodeCount) {
  // Forty buttons, each an image with a label: drawn in hierarchy order that
  // would be eighty draw calls.
  Canvas* canvas = MakeCanvas();
  for (int i = 0; i < 40; ++i) {
    RectTransform* button = Node("Button" + std::to_string(i), canvas->transform(),
                                 {-120.0f + static_cast<float>(i % 8) * 34.0f, -80.0f + static_cast<float>(i / 8) * 40.0f}, {30, 30});
    Paint(button, Color(0.2f, 0.3f, 0.6f));
    RectTransform* label = Node("Label", button->transform(), {0, 0}, {30, 30});
    auto* text = label->gameObject()->AddComponent<Text>();
    text->SetText(std::to_string(i));
    text->alignment = TextAnchor::MiddleCenter;
  }
  SaveUnderBuild(Frame(), "ui_buttons.png");
  EXPECT_EQ(stats.graphics, 80);
  EXPECT_LE(stats.drawCalls, 2);
}

TEST_F(UiDrawTest, DrawersComeAndGoBesideALiveOne) {
  // A text and an image, so that each drawer makes its programs, buffers,
  // glyph atlas and font faces, and frees them again.
  Canvas* canvas = MakeCanvas();
  Paint(Node("Red", canvas->transform(), {0, 0}, {100, 60}), Color::red());
  auto* text = Node("Label", canvas->transform(), {0, 80}, {200, 40})->gameObject()->AddComponent<Text>();
  text->SetText("Again");
  for (int i = 0; i < 5; ++i) {
    auto other = OffscreenDrawer::Create(64 + i * 16, 48);
    ASSERT_NE(other, nullptr) << i;
    runtime.Step(1.0 / 60.0);
    other->Draw();
    EXPECT_TRUE(Near(other->Capture().At(other->width() / 2, 24), kRed)) << i;
  }
  // The test program's own drawer still draws.
  Picture p = Frame();
  EXPECT_TRUE(Near(At(p, 160, 120), kRed));
  EXPECT_GT(CountDiffering(p, 60, 180, 260, 220, kUiBlack, true), 20);
}

}  // namespace
}  // namespace cv::draw
