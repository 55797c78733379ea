// The art a sprite with no pixels names: the build's picture of its SVG
// file, found in the game's assets folder and only inside it; and the
// offscreen screenshot that waits for the first settled frame (not the
// blank ones before a screen, nor its fade).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/draw/draw_loop.h"
#include "platform/draw/art_assets.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/files/files.h"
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

// A 4 x 4 picture of one colour at `file`.
void WriteSolid(const std::filesystem::path& file, const Color32& colour) {
  std::filesystem::create_directories(file.parent_path());
  Picture solid;
  solid.width = solid.height = 4;
  for (int i = 0; i < 16; ++i) solid.rgba.insert(solid.rgba.end(), {colour.r, colour.g, colour.b, colour.a});
  ASSERT_TRUE(WritePng(file.string(), solid));
}

// An installed or moved game finds its art where it finds its other assets
// (beside the program, or where they are set), and nowhere else.
TEST_F(ArtDrawTest, ArtIsReadFromTheGamesAssetsFolder) {
  ScratchFolder assets;
  const std::filesystem::path previousAssets = Files::AssetsPath(), previousArt = ArtAssetsPath();
  SetArtAssetsPath({});
  Files::SetAssetsPath(assets.path);
  // New names each run: the drawer keeps what it has read for the whole program.
  static int run = 0;
  const std::string suffix = std::to_string(run++);
  const std::string drawn = "Probe/green_" + suffix, flat = "probe_flat_" + suffix, missing = "Probe/absent_" + suffix;
  WriteSolid(assets / ("art/" + drawn + ".png"), Color32{0, 255, 0, 255});
  WriteSolid(assets / ("sprites/" + flat + ".png"), Color32{0, 0, 255, 255});
  // Outside the art folder: a name from data must not reach it.
  WriteSolid(assets / "outside.png", Color32{255, 255, 0, 255});

  Canvas* canvas = MakeCanvas();
  const std::string names[] = {drawn, flat, missing, "../outside"};
  for (int i = 0; i < 4; ++i)
    Node("Art" + std::to_string(i), canvas->transform(), {-120.0f + 80.0f * i, 0}, {40, 40})
        ->gameObject()->AddComponent<Image>()->SetSprite(Sprite::Create(names[i], 16, 16));
  Picture p = Frame();
  Files::SetAssetsPath(previousAssets);
  SetArtAssetsPath(previousArt);

  const auto isMagentaOrBlack = [](const Color32& c) { return (c.r > 200 && c.g < 60 && c.b > 200) || c.r + c.g + c.b < 60; };
  EXPECT_GT(At(p, 40, 120).g, 200);
  EXPECT_GT(At(p, 120, 120).b, 200);
  EXPECT_TRUE(isMagentaOrBlack(At(p, 200, 120)));
  EXPECT_TRUE(isMagentaOrBlack(At(p, 280, 120))) << "no yellow from outside the art folder";
  const std::set<std::string>& missingArt = drawer->drawer().missingArt();
  EXPECT_EQ(missingArt.count(drawn) + missingArt.count(flat), 0u);
  EXPECT_EQ(missingArt.count(missing), 1u);
  EXPECT_EQ(missingArt.count("../outside"), 1u);

  Picture read;
  for (const char* unsafe : {"", "/etc/passwd", "../outside", "Flags/../../outside", "a\\b"})
    EXPECT_FALSE(ReadArt(unsafe, read)) << unsafe;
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
