/*
 * Exercises the settings store against real files in a temporary folder. Most tests write a file,
 * through Save or by hand, then open a store on the same path and check what it loaded. Log output
 * is checked through a console capture that must exist before the call expected to log. One test
 * forks a writer and kills it to check that saves are atomic.
 */
#include "platform/prefs/settings_store.h"

#include <cmath>
#include <fstream>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/console.h"
#include "platform/files/atomic_file.h"
#include "platform/files/files.h"
#include "platform/testing/temp_folder.h"

namespace cv {
namespace {

// Each test gets a new fixture object and so its own folder_; stores within a test share state
// only through File().
class SettingsStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return folder_ / "settings.json"; }
  cv::testing::TempFolder folder_;
};

TEST_F(SettingsStoreTest, TypedValuesDefaultsAndPersistence) {
  {
    SettingsStore store(File());
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetInt("a", 7), 7);
    store.SetInt("a", -5);
    store.SetFloat("f", 0.1f);
    // NaN has no JSON number form, so this covers the string encoding. The check after loading
    // uses isnan because NaN never equals itself.
    store.SetFloat("nan", NAN);
    // Covers both a two-byte UTF-8 character and quotes that JSON must escape.
    store.SetString("s", "Pilot \xC3\xA9 \"quoted\"");
    EXPECT_EQ(store.GetInt("a"), -5);
    // A key read as another kind gives the default.
    EXPECT_EQ(store.GetString("a", "x"), "x");
    EXPECT_EQ(store.GetFloat("s", 2.0f), 2.0f);
    EXPECT_FALSE(std::filesystem::exists(File()));  // nothing on disk until Save
    ASSERT_TRUE(store.Save());
  }
  // A second object on the same path can know the values only from the file.
  SettingsStore again(File());
  EXPECT_EQ(again.GetInt("a"), -5);
  EXPECT_EQ(again.GetFloat("f"), 0.1f);  // exact float round trip
  EXPECT_TRUE(std::isnan(again.GetFloat("nan")));
  EXPECT_EQ(again.GetString("s"), "Pilot \xC3\xA9 \"quoted\"");
  again.SetInt("s", 3);  // a new kind replaces the old value
  EXPECT_EQ(again.GetString("s", "none"), "none");
  again.DeleteKey("a");
  EXPECT_FALSE(again.HasKey("a"));
  ASSERT_TRUE(again.Save());
  SettingsStore third(File());
  EXPECT_FALSE(third.HasKey("a"));
  EXPECT_EQ(third.GetInt("s"), 3);
  // Clearing a non-empty store marks it changed, so the Save below writes an empty set of values
  // over the old one.
  third.DeleteAll();
  third.Save();
  EXPECT_FALSE(SettingsStore(File()).HasKey("f"));
}

TEST_F(SettingsStoreTest, ReloadDropsUnsavedChanges) {
  SettingsStore store(File());
  store.SetInt("kept", 1);
  store.Save();
  store.SetInt("lost", 2);
  EXPECT_TRUE(store.HasUnsavedChanges());
  // Reload must also lower the unsaved flag along with dropping "lost"; "kept" survives because it
  // was saved first.
  store.Reload();
  EXPECT_TRUE(store.HasKey("kept"));
  EXPECT_FALSE(store.HasKey("lost"));
}

TEST_F(SettingsStoreTest, UnparsableFileIsLoggedAndKeptAside) {
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // store opens it. The last two closing braces are absent, which makes the parse fail.
  std::ofstream(File()) << "{\"format\":1,\"values\":{\"a\":{\"int\":1}";  // torn
  ScopedConsoleCapture capture;
  SettingsStore store(File());
  EXPECT_FALSE(store.HasKey("a"));
  EXPECT_TRUE(capture.Contains("[Settings] Settings file"));
  auto aside = File();
  aside += ".corrupt";
  EXPECT_TRUE(std::filesystem::exists(aside));
  EXPECT_FALSE(std::filesystem::exists(File()));
  store.SetInt("b", 2);
  ASSERT_TRUE(store.Save());
  // Save's indented output has a line break after the first brace, so this ten-character prefix
  // matches the hand-written file and not a newly saved one.
  EXPECT_EQ(ReadWholeFile(aside)->substr(0, 10), "{\"format\":");  // the bad file is untouched
}

TEST_F(SettingsStoreTest, MalformedEntriesAreSkippedOthersKept) {
  // "bad" has a string under "int" and "big" is beyond the int range; the valid entries sit on
  // both sides of them, so loading must go on after a failure.
  std::ofstream(File()) << R"({"format":1,"values":{"good":{"int":4},"bad":{"int":"x"},"big":{"int":99999999999},"s":{"string":"t"}}})";
  ScopedConsoleCapture capture;
  SettingsStore store(File());
  EXPECT_EQ(store.GetInt("good"), 4);
  EXPECT_EQ(store.GetString("s"), "t");
  EXPECT_FALSE(store.HasKey("bad"));
  EXPECT_FALSE(store.HasKey("big"));
  EXPECT_TRUE(capture.Contains("[Settings] Skipped malformed setting \"bad\""));
}

TEST_F(SettingsStoreTest, SaveFailureIsReported) {
  std::filesystem::create_directory(File());  // a folder where the file should be
  SettingsStore store(folder_ / "settings.json");
  // Without a change Save would return true at once and never try to write.
  store.SetInt("a", 1);
  ScopedConsoleCapture capture;
  EXPECT_FALSE(store.Save());
  EXPECT_TRUE(store.HasUnsavedChanges());
  EXPECT_TRUE(capture.Contains("[Settings] Could not save settings"));
}

// A writer killed at any moment leaves the old or the new store, never a torn one.
TEST_F(SettingsStoreTest, SurvivesAKillDuringSaves) {
  constexpr std::size_t kPayload = 256 * 1024;
  for (int round = 0; round < 4; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SettingsStore store(File());
      for (int gen = 0;; ++gen) {
        store.SetInt("gen", gen);
        // The letter is derived from gen, so the two values can be checked against each other: gen
        // 27 goes with a payload of all 'b'. A mix of two saves would break the match.
        store.SetString("payload", std::string(kPayload, static_cast<char>('a' + gen % 26)));
        // The loop has no exit, so the child never returns into the test runner and ends only by
        // the signal.
        store.Save();
      }
    }
    // Let the child get some saves done, then kill it wherever it is.
    while (!std::filesystem::exists(File())) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The delays are 5, 12, 19 and 26 ms, so that the kills land at different points of a save.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Confirms that the child was ended by a signal and did not exit by itself.
    ASSERT_TRUE(WIFSIGNALED(status));

    ScopedConsoleCapture capture;
    SettingsStore store(File());
    ASSERT_TRUE(store.HasKey("gen")) << "round " << round;
    int gen = store.GetInt("gen");
    EXPECT_EQ(store.GetString("payload"), std::string(kPayload, static_cast<char>('a' + gen % 26)));
    // Neither the corrupt-file error nor a skipped-entry warning may appear, as both start with
    // this prefix.
    EXPECT_FALSE(capture.Contains("[Settings]"));
    // The dead writer's temporary is cleaned up on load.
    for (auto& e : std::filesystem::directory_iterator(folder_.Path())) {
      EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    }
  }
}

TEST_F(SettingsStoreTest, ProcessInstanceLivesInAppData) {
  Files::SetAppDataPath(folder_.Path());
  // Comes after the path change, because a store opened earlier would keep its old path.
  SettingsStore::ResetInstance();
  SettingsStore::Instance().SetString("k", "v");
  ASSERT_TRUE(SettingsStore::Instance().Save());
  EXPECT_TRUE(std::filesystem::exists(folder_ / "settings.json"));
  SettingsStore::ResetInstance();
  EXPECT_EQ(SettingsStore::Instance().GetString("k"), "v");
  // Leaves no process store bound to this test's folder for tests that run later.
  SettingsStore::ResetInstance();
}

}  // namespace
}  // namespace cv
