// corvantis-sync as real processes on loopback: one server, clients that
// join, spawn, call and die, a server that lets everyone go, a wrong key;
// and the panel drawn offscreen.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/free_port.h"
#include "platform/testing/temp_folder.h"

extern char** environ;

namespace cv {
namespace {

using namespace std::chrono_literals;

// One corvantis-sync process: commands on its standard input, its output
// in a file the test reads.
class SyncProcess {
 public:
  // Starts the binary with a pipe as its input and the log file as its output. When the pipe or
  // the spawn fails, pid_ stays or becomes -1, which Started() reports and Kill() skips.
  SyncProcess(const std::filesystem::path& folder, const std::string& name, std::vector<std::string> args)
      : log_(folder / (name + ".log")) {
    int in[2];
    if (pipe(in) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    // The child must not hold the write end of its own input, or closing it here would never reach
    // it as end of input.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Comes after the open, so that standard error follows standard output into the log and the
    // tests can search both together.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    args.insert(args.begin(), CORVANTIS_SYNC_BINARY);
    std::vector<char*> argv;
    // These pointers reach into the strings of args, so args must not change from here until the
    // spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Each its own data folder, so that no settings file is shared.
    std::vector<std::string> env{"XDG_DATA_HOME=" + (folder / name).string(), "HOME=" + (folder / name).string()};
    // This is the child's whole environment. A CORVANTIS_SYNC_KEY set for the test run does not
    // get through, which NoKeyNoStart depends on.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    stdin_ = in[1];
  }
  // Ends a process that a failed assertion left running. After Finish() both members are -1 and
  // nothing happens here.
  ~SyncProcess() {
    if (stdin_ >= 0) close(stdin_);
    Kill(SIGKILL);
  }

  // A failed assertion leaves this helper alone; the calling test goes on with the failure
  // recorded.
  void Say(const std::string& command) {
    const std::string line = command + "\n";
    ASSERT_EQ(write(stdin_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  // Reads the log from its start each time, so text printed long ago is still found.
  std::string Output() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Has(const std::string& text) const { return Output().find(text) != std::string::npos; }
  // Waits until the output holds `text` (at least `count` times).
  bool WaitFor(const std::string& text, int count = 1, std::chrono::milliseconds limit = 20s) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Count(text) >= count) return true;
      std::this_thread::sleep_for(20ms);
    }
    // One last look, for text that came during the final sleep.
    return Count(text) >= count;
  }
  int Count(const std::string& text) const {
    const std::string out = Output();
    int n = 0;
    // Moves on by one character, so overlapping matches count too: "aa" is found twice in "aaa".
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
  }
  void Kill(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    int status = 0;
    // Reaps the child before forgetting its number, so a later call cannot signal a process that
    // got the same number.
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  // Closes standard input ("quit") and returns the exit code.
  int Finish() {
    close(stdin_);
    stdin_ = -1;
    int status = 0;
    // Waits without a time limit, so the process has to end by itself once its input closes.
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // A process ended by a signal has no exit code and gives -1, which no expected code matches.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool Started() const { return pid_ > 0; }

 private:
  std::filesystem::path log_;
  pid_t pid_ = -1;
  int stdin_ = -1;
};

constexpr const char* kKey = "loopback-demo-key";

class CorvantisSyncTest : public ::testing::Test {
 protected:
  std::vector<std::string> Serve() { return {"--headless", "--port", std::to_string(port), "--key", kKey}; }
  std::vector<std::string> Join(const std::string& key = kKey) {
    return {"--headless", "--host", "127.0.0.1", "--port", std::to_string(port), "--key", key};
  }
  testing::TempFolder folder;
  // Picked anew for each test, so a server still closing down from another test is not in the way.
  int port = testing::FreeLoopbackPort(testing::PortKind::Udp);
};

TEST_F(CorvantisSyncTest, TwoClientsShareObjectsAndCallsThroughTheServer) {
  SyncProcess server(folder.Path(), "server", Serve());
  ASSERT_TRUE(server.WaitFor("SERVING " + std::to_string(port))) << server.Output();
  SyncProcess one(folder.Path(), "one", Join());
  // Waiting here before starting the second client fixes the numbers: this one is peer 1, the next
  // is peer 2.
  ASSERT_TRUE(one.WaitFor("PEER 1")) << one.Output();
  SyncProcess two(folder.Path(), "two", Join());
  ASSERT_TRUE(two.WaitFor("PEER 2")) << two.Output();
  EXPECT_TRUE(server.WaitFor("ENTER 2"));

  one.Say("spawn");
  // The two numbers are the owner's peer id and the object's serial: the first object of peer 1.
  ASSERT_TRUE(two.WaitFor("ONLINE 1 0")) << two.Output();
  EXPECT_TRUE(server.WaitFor("ONLINE 1 0"));

  one.Say("call over the wire");
  EXPECT_TRUE(two.WaitFor("DEBUG over the wire")) << two.Output();
  EXPECT_TRUE(server.WaitFor("DEBUG over the wire"));
  EXPECT_TRUE(one.WaitFor("DEBUG over the wire"));  // run where it was made
  // The caller has run the call itself, so it must not run it again when the server passes it on.
  EXPECT_EQ(one.Count("DEBUG over the wire"), 1);

  // A killed client's objects go from the others once the server notices.
  one.Kill(SIGKILL);
  EXPECT_TRUE(two.WaitFor("GONE 1 0", 1, 30s)) << two.Output();
  EXPECT_TRUE(server.WaitFor("LEAVE 1", 1, 30s));

  // The server lets everyone go and numbers from 1 again.
  server.Say("disconnect");
  // This client was peer 2 until now, so PEER 1 in its log can only come from a new connection.
  EXPECT_TRUE(two.WaitFor("PEER 1", 1, 20s)) << two.Output();
  // The client goes first: it was started later and inherited the write end of the server's input,
  // so the server sees the end of its input only after the client has exited.
  EXPECT_EQ(two.Finish(), 0);
  EXPECT_EQ(server.Finish(), 0);
}

// Asks for "where" until the answer holds `text`.
bool WhereShows(SyncProcess& process, const std::string& text, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    process.Say("where");
    // Searches the whole log, so an earlier answer with the text counts as well. At 200 ms an
    // attempt, the default limit allows about 100 questions.
    if (process.WaitFor(text, 1, 200ms)) return true;
  }
  return false;
}

TEST_F(CorvantisSyncTest, ABodyMovedOnTheServerReachesBothClientsAndTheirModelsGlide) {
  SyncProcess server(folder.Path(), "server", Serve());
  ASSERT_TRUE(server.WaitFor("SERVING " + std::to_string(port))) << server.Output();
  SyncProcess one(folder.Path(), "one", Join());
  SyncProcess two(folder.Path(), "two", Join());
  // No number is expected here, since the two clients start together and either may be first.
  ASSERT_TRUE(one.WaitFor("PEER")) << one.Output();
  ASSERT_TRUE(two.WaitFor("PEER")) << two.Output();
  ASSERT_TRUE(server.WaitFor("ENTER 2"));

  one.Say("move 1 0 0");  // only its owner moves it
  EXPECT_TRUE(one.WaitFor("NOT OWNER"));
  server.Say("move 2 0 0");
  // At arrival the model is still drawn where the body was.
  for (SyncProcess* client : {&one, &two}) {
    EXPECT_TRUE(client->WaitFor("STATE 2.00 0.00 0.00 MODEL 0.00 0.00 0.00")) << client->Output();
    EXPECT_TRUE(WhereShows(*client, "BODY 2.00 0.00 0.00 MODEL 2.00 0.00 0.00")) << client->Output();
  }
  // The mover goes round on the clients too.
  EXPECT_TRUE(WhereShows(two, "MOVER ")) << two.Output();
  const std::string out = two.Output();
  // The newest MOVER line without its line break, kept as the position to compare with.
  const std::string first = out.substr(out.rfind("MOVER "), out.find('\n', out.rfind("MOVER ")) - out.rfind("MOVER "));
  bool moved = false;
  for (int i = 0; i < 100 && !moved; ++i) {
    two.Say("where");
    std::this_thread::sleep_for(100ms);
    const std::string now = two.Output();
    // True when a MOVER line follows the last copy of the first one and the newest differs from
    // it. The mover covers about half a unit in the 100 ms between questions, enough to show in
    // two decimals.
    moved = now.find("MOVER ", now.rfind(first) + 1) != std::string::npos &&
            now.substr(now.rfind("MOVER "), first.size()) != first;
  }
  EXPECT_TRUE(moved) << two.Output();
}

TEST_F(CorvantisSyncTest, AWrongKeyIsRefused) {
  SyncProcess server(folder.Path(), "server", Serve());
  ASSERT_TRUE(server.WaitFor("SERVING " + std::to_string(port))) << server.Output();
  SyncProcess intruder(folder.Path(), "intruder", Join("not-the-key"));
  // The refusal must be in the log before the member starts, or its number would say nothing about
  // the intruder.
  ASSERT_TRUE(server.WaitFor("[ReliableUdp] Refused a connection from 127.0.0.1")) << server.Output();
  SyncProcess member(folder.Path(), "member", Join());
  ASSERT_TRUE(member.WaitFor("PEER 1")) << member.Output();  // the intruder took no number
  EXPECT_FALSE(intruder.Has("PEER"));
  EXPECT_FALSE(server.Has("ENTER 2"));
  // Neither the wrong key nor the right one may show up in the server's output.
  EXPECT_FALSE(server.Has("not-the-key"));
  EXPECT_FALSE(server.Has(kKey));
}

TEST_F(CorvantisSyncTest, NoKeyNoStart) {
  SyncProcess bare(folder.Path(), "bare", {"--headless"});
  // 2 is the code for wrong usage, returned before any scene is loaded.
  EXPECT_EQ(bare.Finish(), 2);
  EXPECT_TRUE(bare.Has("a connection key is needed"));
}

TEST_F(CorvantisSyncTest, ThePanelIsDrawnWithItsButtons) {
  std::filesystem::create_directories(CORVANTIS_SCREENSHOT_DIR);
  const std::string picture = std::string(CORVANTIS_SCREENSHOT_DIR) + "/sync_panel.png";
  // A picture from an earlier run would let the last check pass without a new one being drawn.
  std::filesystem::remove(picture);
  SyncProcess panel(folder.Path(), "panel",
                    {"--screenshot", picture, "--frames", "3", "--size", "800x600", "--key", kKey});
  EXPECT_EQ(panel.Finish(), 0) << panel.Output();
  EXPECT_TRUE(std::filesystem::exists(picture)) << panel.Output();
}

}  // namespace
}  // namespace cv
