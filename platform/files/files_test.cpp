/*
 * Runs the file layer against real temporary folders: name checks, app-data files, atomic
 * replacement, assets and JSON. The fixture points the process-wide folder settings at its own two
 * folders before each test, so a test that resolves names through Files has to use it. Callbacks
 * of background reads arrive through the main-thread queue, which the asynchronous test drains
 * itself in a loop with a limit. Refusals and parse errors are also checked by their console text.
 */
#include "platform/files/files.h"

#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/core/console.h"
#include "platform/core/main_thread_queue.h"
#include "platform/files/atomic_file.h"
#include "platform/files/file_names.h"
#include "platform/testing/temp_folder.h"

namespace cv {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  // The data folder is a subfolder that does not exist yet, so the first write has to create it,
  // and a name that climbs out with ".." would land inside data_, where a test can look for it.
  void SetUp() override {
    Files::SetAppDataPath(data_ / "data");
    Files::SetAssetsPath(assets_.Path());
  }
  cv::testing::TempFolder data_;
  cv::testing::TempFolder assets_;
};

TEST(FileNames, OutsideNamesAreChecked) {
  for (const char* bad : {"", ".", "..", "a/b", "/etc", "..\\x", "a\\b", "x\n", "../settings.json"}) {
    EXPECT_FALSE(IsSafeFileName(bad)) << bad;
  }
  // Two dots are refused only as a whole name, so "a..b" passes, as do a leading dot and bytes
  // above ASCII.
  for (const char* good : {"settings.json", "a..b", ".hidden", "caf\xC3\xA9.txt"}) EXPECT_TRUE(IsSafeFileName(good)) << good;
  // 256 bytes is one more than the 255 that common file systems allow in a name.
  EXPECT_FALSE(IsSafeFileName(std::string(256, 'a')));
  EXPECT_TRUE(IsSafeRelativePath("Localization/en-US.json"));
  // A relative path is judged piece by piece: "a//b" and "a/" each contain an empty piece, and "."
  // or ".." is refused in any position.
  for (const char* bad : {"/abs", "a//b", "a/../b", "../a", "a/", "a/./b", ""}) EXPECT_FALSE(IsSafeRelativePath(bad)) << bad;
}

TEST_F(FilesTest, AppDataRefusesUnsafeNamesWithALog) {
  ScopedConsoleCapture capture;
  EXPECT_FALSE(Files::WriteAppData("../escape.txt", "x"));
  EXPECT_FALSE(Files::ReadAppData("a/b").has_value());
  EXPECT_FALSE(std::filesystem::exists(data_ / "escape.txt"));
  EXPECT_TRUE(capture.Contains("[Files] Refused unsafe file name \"../escape.txt\""));
  EXPECT_FALSE(Files::ReadAsset("../secret").has_value());
}

TEST_F(FilesTest, AppDataWriteReadDelete) {
  EXPECT_FALSE(Files::AppDataExists("cache.bin"));
  // The length is given because the literal would otherwise end at its zero byte; the read must
  // return all three bytes.
  ASSERT_TRUE(Files::WriteAppData("cache.bin", std::string("a\0b", 3)));  // creates the folder
  EXPECT_EQ(*Files::ReadAppData("cache.bin"), std::string("a\0b", 3));
  ASSERT_TRUE(Files::WriteAppData("cache.bin", "second"));
  EXPECT_EQ(*Files::ReadAppData("cache.bin"), "second");
  // No temporary file is left next to it.
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(Files::AppDataPath())) ++entries;
  EXPECT_EQ(entries, 1);
  EXPECT_TRUE(Files::DeleteAppData("cache.bin"));
  EXPECT_FALSE(Files::ReadAppData("cache.bin").has_value());
}

TEST_F(FilesTest, FailedAtomicWriteKeepsTheOldFile) {
  auto file = data_ / "keep.txt";
  ASSERT_TRUE(WriteFileAtomic(file, "old"));
  std::filesystem::create_directory(data_ / "dir");
  std::string error;
  // Renaming a file over a folder fails; the error is reported and nothing changes.
  EXPECT_FALSE(WriteFileAtomic(data_ / "dir", "new", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(*ReadWholeFile(file), "old");
}

TEST_F(FilesTest, AssetsSyncAndAsyncOnTheMainThread) {
  std::filesystem::create_directories(assets_ / "Localization");
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // the read.
  std::ofstream(assets_ / "Localization" / "en-US.json") << R"({"hello":"Hello"})";
  EXPECT_EQ(*Files::ReadAsset("Localization/en-US.json"), R"({"hello":"Hello"})");

  std::optional<std::string> got;
  bool missingDone = false;
  // Starts with a value, so that finding it empty later proves the callback delivered nothing.
  std::optional<std::string> missing = "unset";
  Files::ReadAssetAsync("Localization/en-US.json", [&](std::optional<std::string> text) {
    EXPECT_TRUE(MainThreadQueue::Instance().IsMainThread());
    got = std::move(text);
  });
  Files::ReadAssetAsync("Localization/none.json", [&](std::optional<std::string> text) {
    missing = std::move(text);
    missingDone = true;
  });
  // Allows 5000 rounds of at least 1 ms, so about five seconds or more before giving up. The
  // missing file needs its own flag because its result is empty even when it has arrived.
  for (int i = 0; i < 5000 && (!got || !missingDone); ++i) {
    MainThreadQueue::Instance().Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, R"({"hello":"Hello"})");
  EXPECT_TRUE(missingDone);
  EXPECT_FALSE(missing.has_value());

  // Any path, with the system's reason when it cannot be read.
  std::optional<std::string> byPath;
  std::string reason = "unset";
  int calls = 0;
  // Serves both reads in whichever order they finish; the count ends the loop, since one of them
  // never supplies text.
  const auto onRead = [&](std::optional<std::string> text, std::string error) {
    EXPECT_TRUE(MainThreadQueue::Instance().IsMainThread());
    ++calls;
    if (text) byPath = std::move(text);
    else reason = std::move(error);
  };
  Files::ReadFileAsync(assets_ / "Localization" / "en-US.json", onRead);
  Files::ReadFileAsync(data_ / "none.json", onRead);
  for (int i = 0; i < 5000 && calls < 2; ++i) {
    MainThreadQueue::Instance().Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(byPath, R"({"hello":"Hello"})");
  // Only the file name is looked for, as the system's wording varies.
  EXPECT_NE(reason.find("none.json"), std::string::npos) << reason;
}

TEST_F(FilesTest, JsonRoundTripAndParseErrors) {
  nlohmann::json doc = {{"name", "Pilot \xC3\xA9"}, {"scores", {1, 2, 3}}};
  auto file = data_ / "doc.json";
  ASSERT_TRUE(Files::WriteJson(file, doc));
  EXPECT_EQ(*Files::ReadJson(file), doc);

  std::ofstream(data_ / "bad.json") << "{\"name\": ";
  ScopedConsoleCapture capture;
  EXPECT_FALSE(Files::ReadJson(data_ / "bad.json").has_value());
  EXPECT_TRUE(capture.Contains("[Files] Invalid JSON in"));
  EXPECT_FALSE(Files::ParseJson("\"\xFF\"", "test").has_value());  // invalid UTF-8
  // Invalid UTF-8 in a value is replaced when written, not thrown halfway.
  EXPECT_TRUE(Files::WriteJson(data_ / "w.json", nlohmann::json{{"k", std::string("\xFF")}}));
}

}  // namespace
}  // namespace cv
