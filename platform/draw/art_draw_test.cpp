// The vector art: an SVG file drawn by the name of a sprite with no pixels,
// a broken file refused, and the offscreen screenshot that waits for the
// first settled frame (not the blank ones before a screen, nor its fade).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/draw/draw_loop.h"
#include "platform/draw/svg_art.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/render/screen.h"
#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace cv::draw {
namespace {

// A folder of its own for one test, removed after it.
struct ScratchFolder {
  ScratchFolder() {
    static int made = 0;
    path = std::filesystem::temp_directory_path() /
           ("corvantis_art_" + std::to_string(::getpid()) + "_" + std::to_string(made++));
    std::filesystem::create_directories(path);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path operator/(const std::string& name) const { return path / name; }
  std::filesystem::path path;
};

using ArtDrawTest = DrawTest;

TEST_F(ArtDrawTest, ASpriteWithoutPixelsIsDrawnFromTheArtOfItsName) {
  Canvas* canvas = MakeCanvas();
  // The packaged Japanese flag: a red disc on white, 128 x 88.
  auto* image = Node("Flag", canvas->transform(), {0, 0}, {128, 88})->gameObject()->AddComponent<Image>();
  image->SetSprite(Sprite::Create("Flags/JP", 128, 88));
  Picture p = Frame();
  SaveUnderBuild(p, "art_flag.png");
  const Color32 centre = At(p, 160, 120);
  EXPECT_GT(centre.r, 180);
  EXPECT_LT(centre.g, 60);
  const Color32 field = At(p, 112, 120);
  EXPECT_GT(field.g, 220) << "white around the disc";
  EXPECT_EQ(drawer->drawer().missingArt().count("Flags/JP"), 0u);
}

TEST(SvgArtTest, NamesStayInsideTheArtFolderAndBrokenFilesAreRefused) {
  EXPECT_EQ(ArtFile("Ranks/cdt"), std::string(CORVANTIS_ASSETS_DIR) + "/art/Ranks/cdt.svg");
  for (const char* name : {"", "/etc/passwd", "../sprites/x", "Flags/../../x", "a\\b"})
    EXPECT_EQ(ArtFile(name), "") << name;

  ScratchFolder folder;
  const std::string broken = (folder / "broken.svg").string();
  std::ofstream(broken) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\"";
  Picture picture;
  EXPECT_FALSE(RasteriseSvg(broken, 32, 32, picture));
  EXPECT_FALSE(RasteriseSvg((folder / "none.svg").string(), 32, 32, picture));
  EXPECT_TRUE(picture.empty());

  const std::string square = (folder / "square.svg").string();
  std::ofstream(square) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                        << R"(<rect x="0" y="0" width="5" height="10" fill="#ff0000" fill-opacity="0.5"/></svg>)";
  ASSERT_TRUE(RasteriseSvg(square, 20, 20, picture));
  EXPECT_EQ(picture.width, 20);
  // Straight alpha: half-transparent red stays red, not dark red.
  const Color32 left = picture.At(2, 10);
  EXPECT_NEAR(left.r, 255, 2);
  EXPECT_NEAR(left.a, 128, 2);
  EXPECT_EQ(picture.At(17, 10).a, 0);
}

// Builds a white panel over the left half of the screen on its tenth frame
// and fades it in over twenty, as a program's first screen comes up.
class LateScreen : public Component {
 public:
  void Update() override {
    ++frames;
    if (frames == 10) {
      GameObject* go = GameObject::Create("LateCanvas");
      go->AddComponent<RectTransform>();
      Canvas* canvas = go->AddComponent<Canvas>();
      GameObject* node = GameObject::Create("Panel", canvas->transform());
      auto* rt = node->AddComponent<RectTransform>();
      rt->SetAnchors({0, 0}, {0.5f, 1});
      rt->SetSizeDelta({0, 0});
      panel = node->AddComponent<Image>();
    }
    if (panel) panel->SetColor(Color(1, 1, 1, std::min(1.0f, static_cast<float>(frames - 9) / 20.0f)));
  }
  int frames = 0;
  Image* panel = nullptr;
};

TEST(OffscreenScreenshotTest, WaitsForTheFirstSettledFrame) {
  ScratchFolder folder;
  Runtime runtime(Runtime::ClockKind::FixedStep);
  GameObject::Create("Host")->AddComponent<LateScreen>();
  DrawOptions options;
  options.screenshot = (folder / "late.png").string();
  options.width = 64;
  options.height = 48;
  Screen::SetResolution(64, 48);
  ASSERT_EQ(RunOffscreen(runtime, options), 0);
  Picture picture;
  ASSERT_TRUE(ReadPng(options.screenshot, picture));
  EXPECT_GT(picture.At(16, 24).r, 250) << "the picture is of the screen faded in, not of the frames before";
  EXPECT_LT(picture.At(48, 24).r, 5);
}

}  // namespace
}  // namespace cv::draw
