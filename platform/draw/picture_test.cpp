// Pictures read back from disk, and files that are not pictures.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/core/console.h"
#include "platform/draw/picture.h"

namespace cv::draw {
namespace {

// The checksum that ends a PNG chunk, worked out bit by bit. The inner subtraction gives all ones
// when the low bit is set and zero otherwise, so the polynomial is applied without a branch.
std::uint32_t Crc(const std::uint8_t* data, std::size_t size) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    c ^= data[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// PNG stores integers with the highest byte first: 30000 goes out as 00 00 75 30.
void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A PNG signature, a well-formed header for a picture of that size and no
// pixel data.
std::vector<std::uint8_t> HeaderOnly(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> chunk = {'I', 'H', 'D', 'R'};
  PutBigEndian(chunk, width);
  PutBigEndian(chunk, height);
  for (std::uint8_t b : {8, 6, 0, 0, 0}) chunk.push_back(b);  // 8-bit RGBA, not interlaced
  // The length counts the data alone, 4 + 4 + 5 bytes, while the checksum also covers the chunk's
  // type. That is why the type is in the chunk buffer but not in the 13.
  PutBigEndian(out, 13);
  out.insert(out.end(), chunk.begin(), chunk.end());
  PutBigEndian(out, Crc(chunk.data(), chunk.size()));
  // An empty data chunk, so that reading gets past the header.
  const std::uint8_t idat[] = {'I', 'D', 'A', 'T'};
  PutBigEndian(out, 0);
  out.insert(out.end(), idat, idat + 4);
  PutBigEndian(out, Crc(idat, 4));
  return out;
}

// Gives each test a temporary folder and collects the console's lines, so that tests can check
// what was logged about a file.
class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    folder = std::filesystem::temp_directory_path() / ("corvantis_picture_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    previous = Console::SetSink([this](ConsoleChannel, std::string_view line) { lines.emplace_back(line); });
  }
  void TearDown() override {
    // The sink captures this fixture, so the old one must be back before the fixture is destroyed.
    Console::SetSink(previous);
    std::filesystem::remove_all(folder);
  }
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // Counts the lines that name the path, not the occurrences, so one message counts once.
  int Mentions(const std::string& path) const {
    int n = 0;
    for (const auto& l : lines) n += l.find(path) != std::string::npos ? 1 : 0;
    return n;
  }

  std::filesystem::path folder;
  std::vector<std::string> lines;
  // Takes its type from SetSink's return value, which TearDown hands back unchanged.
  decltype(Console::SetSink(nullptr)) previous;
};

TEST_F(PictureTest, AWrittenPictureReadsBackTheSame) {
  Picture p;
  p.width = 3;
  p.height = 2;
  // Six pixels, the last three with alphas of 4, 8 and 12: low alpha must come back exactly, with
  // the colours not scaled by it.
  p.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const std::string path = (folder / "small.png").string();
  ASSERT_TRUE(WritePng(path, p));
  Picture back;
  ASSERT_TRUE(ReadPng(path, back));
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.rgba, p.rgba);
}

TEST_F(PictureTest, BrokenFilesAreRefusedWithALoggedErrorAndAMissingOneQuietly) {
  Picture good;
  good.width = good.height = 16;
  good.rgba.assign(16 * 16 * 4, 200);
  const std::string whole = (folder / "whole.png").string();
  ASSERT_TRUE(WritePng(whole, good));
  std::ifstream in(whole, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The cut_short case keeps half of these bytes, at least 30, so it still has the 8-byte
  // signature and fails later than the files that are no PNG at all.
  ASSERT_GT(bytes.size(), 60u);

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // The cases fail at different stages: the first two have no signature, cut_short breaks off
  // partway, and the last two have well-formed headers that exceed the size limit. The widest is
  // one pixel over, which pins the boundary.
  const std::vector<Case> cases = {
      {"not_a_png.png", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}},
      {"empty.png", {}},
      {"cut_short.png", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2))},
      // Claims 30000 x 30000 pixels (3.6 GB): refused before any memory is set aside.
      {"huge_header.png", HeaderOnly(30000, 30000)},
      {"wide_header.png", HeaderOnly(kMaxPictureSide + 1, 1)},
  };
  for (const auto& c : cases) {
    const std::string path = Write(c.name, c.bytes);
    Picture p;
    EXPECT_FALSE(ReadPng(path, p)) << c.name;
    // A refused file must leave the picture untouched, so a fresh one stays empty.
    EXPECT_TRUE(p.empty()) << c.name;
    // Exactly one line: the failure is logged, and not repeated by another layer.
    EXPECT_EQ(Mentions(path), 1) << c.name;
  }

  // A path with no file also returns false but must log nothing, as reporting it is left to the
  // caller.
  const std::string missing = (folder / "no_such_file.png").string();
  Picture p;
  EXPECT_FALSE(ReadPng(missing, p));
  EXPECT_EQ(Mentions(missing), 0);
}

}  // namespace
}  // namespace cv::draw
