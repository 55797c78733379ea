// `corvantis --screenshot FILE` as the README shows it: offscreen (no
// display), on a fresh data folder. The picture must be there and show the
// boot's first screen, not the blank frames before it (one colour all over).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/draw/picture.h"
#include "platform/testing/temp_folder.h"

extern char** environ;

namespace cv {
namespace {

// Runs the program with `args` and this process's environment but the
// display and the data folders, which point into `home`; its exit code, or -1
// when it could not start or did not end within `limit`.
int RunClient(const std::vector<std::string>& args, const std::filesystem::path& home, std::chrono::seconds limit) {
  std::vector<std::string> env;
  const std::vector<std::string> dropped{"DISPLAY=", "WAYLAND_DISPLAY=", "HOME=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME="};
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    if (std::none_of(dropped.begin(), dropped.end(), [&](const std::string& d) { return entry.rfind(d, 0) == 0; }))
      env.push_back(entry);
  }
  env.push_back("HOME=" + home.string());
  env.push_back("XDG_DATA_HOME=" + (home / "data").string());
  env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argvStrings = args;
  std::vector<char*> argv;
  for (std::string& a : argvStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BootScreenshotTest, TheBootsPictureShowsItsFirstScreen) {
  testing::TempFolder home;
  const std::filesystem::path picturePath = std::filesystem::path(CORVANTIS_SCREENSHOT_DIR) / "boot.png";
  std::filesystem::create_directories(picturePath.parent_path());
  std::filesystem::remove(picturePath);

  // A loaded machine draws slowly on the software renderer: the limit only
  // bounds a hang.
  ASSERT_EQ(RunClient({CORVANTIS_CLIENT_BINARY, "--screenshot", picturePath.string()}, home.Path(),
                      std::chrono::seconds(120)),
            0);
  draw::Picture picture;
  ASSERT_TRUE(draw::ReadPng(picturePath.string(), picture)) << "no picture at " << picturePath;
  EXPECT_EQ(picture.width, 1280);
  EXPECT_EQ(picture.height, 720);
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i + 3 < picture.rgba.size() && colours.size() < 2; i += 4) {
    std::uint32_t colour = 0;
    std::memcpy(&colour, &picture.rgba[i], 4);
    colours.insert(colour);
  }
  EXPECT_GT(colours.size(), 1u) << "the picture is of one colour all over";
}

}  // namespace
}  // namespace cv
