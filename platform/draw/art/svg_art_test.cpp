// The build's drawing of the project's SVG art: librsvg's pictures in
// straight alpha, the tool the build runs per file, and the pictures it
// leaves beside the programs for every file of the source.
#include "platform/draw/art/svg_art.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace cv::draw {
namespace {

namespace fs = std::filesystem;

struct SvgScratch {
  SvgScratch() {
    static int made = 0;
    path = fs::temp_directory_path() / ("corvantis_svg_" + std::to_string(::getpid()) + "_" + std::to_string(made++));
    fs::create_directories(path);
  }
  ~SvgScratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string Write(const std::string& name, const std::string& text) const {
    const fs::path file = path / name;
    std::ofstream(file) << text;
    return file.string();
  }
  fs::path path;
};

const char* kHalfRed = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">)"
                       R"(<rect x="0" y="0" width="10" height="10" fill="#ff0000" fill-opacity="0.5"/></svg>)";

TEST(SvgArtTest, DrawsInStraightAlphaAndRefusesBrokenFiles) {
  SvgScratch folder;
  Picture picture;
  EXPECT_FALSE(RasteriseSvg(folder.Write("broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\""), 32,
                            32, picture));
  EXPECT_FALSE(RasteriseSvg((folder.path / "none.svg").string(), 32, 32, picture));
  EXPECT_TRUE(picture.empty());

  const std::string halfRed = folder.Write("half_red.svg", kHalfRed);
  int width = 0, height = 0;
  ASSERT_TRUE(SvgSize(halfRed, width, height));
  EXPECT_EQ(width, 20);
  EXPECT_EQ(height, 10);
  ASSERT_TRUE(RasteriseSvg(halfRed, 40, 20, picture));
  EXPECT_EQ(picture.width, 40);
  // Straight alpha: half-transparent red stays red, not dark red.
  const Color32 left = picture.At(5, 10);
  EXPECT_NEAR(left.r, 255, 2);
  EXPECT_NEAR(left.a, 128, 2);
  EXPECT_EQ(picture.At(35, 10).a, 0);
  // Its shape kept, the longer side as asked.
  RasterSize(width, height, 512, width, height);
  EXPECT_EQ(width, 512);
  EXPECT_EQ(height, 256);
}

int RunRasteriser(const std::string& arguments) {
  const int status = std::system((std::string("'") + CORVANTIS_RASTERISE_ART + "' " + arguments + " 2>/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SvgArtTest, TheToolWritesThePictureOrFailsTheBuild) {
  SvgScratch folder;
  const std::string halfRed = folder.Write("half_red.svg", kHalfRed);
  const fs::path out = folder.path / "made" / "deeper" / "half_red.png";
  // By default four times the file's own size (at most 512 a side).
  ASSERT_EQ(RunRasteriser("'" + halfRed + "' '" + out.string() + "'"), 0);
  Picture picture;
  ASSERT_TRUE(ReadPng(out.string(), picture));
  EXPECT_EQ(picture.width, 80);
  EXPECT_EQ(picture.height, 40);
  ASSERT_EQ(RunRasteriser("'" + halfRed + "' '" + out.string() + "' 64"), 0);
  ASSERT_TRUE(ReadPng(out.string(), picture));
  EXPECT_EQ(picture.width, 64);
  EXPECT_EQ(picture.height, 32);

  const fs::path brokenOut = folder.path / "broken.png";
  EXPECT_EQ(RunRasteriser("'" + folder.Write("broken.svg", "<svg width=") + "' '" + brokenOut.string() + "'"), 1);
  EXPECT_EQ(RunRasteriser("'" + (folder.path / "none.svg").string() + "' '" + brokenOut.string() + "'"), 1);
  EXPECT_FALSE(fs::exists(brokenOut));
  EXPECT_EQ(RunRasteriser("'" + halfRed + "' '" + brokenOut.string() + "' huge"), 2);
  EXPECT_EQ(RunRasteriser("'" + halfRed + "'"), 2);
}

// What the game reads: a picture for every drawing of the source, as new
// as the drawing and of its shape, and every flat sprite beside them.
TEST(SvgArtTest, TheBuildLeavesAPictureOfEveryDrawingBesideThePrograms) {
  const fs::path source = CORVANTIS_ART_SOURCE, built = CORVANTIS_GAME_ASSETS;
  int drawings = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source / "art")) {
    if (entry.path().extension() != ".svg") continue;
    ++drawings;
    const fs::path relative = fs::relative(entry.path(), source / "art");
    const fs::path png = built / "art" / fs::path(relative).replace_extension(".png");
    Picture picture;
    ASSERT_TRUE(ReadPng(png.string(), picture)) << relative;
    EXPECT_GE(fs::last_write_time(png), fs::last_write_time(entry.path())) << relative << " is older than its drawing";
    int width = 0, height = 0;
    ASSERT_TRUE(SvgSize(entry.path().string(), width, height)) << relative;
    EXPECT_NEAR(static_cast<double>(picture.width) / picture.height, static_cast<double>(width) / height, 0.02)
        << relative;
    EXPECT_GE(std::max(picture.width, picture.height), 2 * std::max(width, height)) << relative;
  }
  EXPECT_GT(drawings, 50);
  for (const fs::directory_entry& entry : fs::directory_iterator(source / "sprites")) {
    if (entry.path().extension() != ".png") continue;
    EXPECT_TRUE(fs::is_regular_file(built / "sprites" / entry.path().filename())) << entry.path().filename();
  }
}

}  // namespace
}  // namespace cv::draw
