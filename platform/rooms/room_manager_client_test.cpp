// The room-manager client against a room manager on loopback.
#include "platform/rooms/room_manager_client.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/testing/test_room_manager.h"

namespace cv::rooms {
namespace {

using namespace std::chrono_literals;
using testing::TestRoomManager;
using Strings = std::vector<std::string>;

// Atomic because the client's thread writes these while the test's thread reads them.
std::atomic<int> g_terminations{0};
std::atomic<std::thread::id> g_terminationThread{};

void CountTermination() {
  // Stored before the count goes up: tests wait for the count and then read the thread.
  g_terminationThread = std::this_thread::get_id();
  ++g_terminations;
}

// Gives each test its own manager and a fresh count. A test that creates a client ends it with
// internal_room_terminated, so its thread is stopped before the manager goes away.
class RoomClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_.Start();
    g_terminations = 0;
    set_on_terminating(CountTermination);
  }

  RoomClientHandle Create(int pingInterval = 0) {
    RoomClientHandle h = internal_create_client_with_ping_interval(manager_.ApiUrl().c_str(), pingInterval);
    // Polls every 20 ms instead of each second, so the termination tests finish quickly.
    internal_set_watch_interval_ms(h, 20);
    return h;
  }

  TestRoomManager manager_;
};

TEST_F(RoomClientTest, ReportsArriveInOrderUnderTheAssignedRoom) {
  RoomClientHandle h = Create();
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(internal_initialize(h));
  EXPECT_TRUE(internal_room_ready(h));
  EXPECT_TRUE(internal_ping_with_metadata(h, "{\"players\":0}"));
  EXPECT_TRUE(internal_room_occupied(h));
  EXPECT_TRUE(internal_room_ready(h));
  EXPECT_TRUE(internal_room_terminating(h));
  // Terminated waits for everything before it: no waiting needed here.
  EXPECT_TRUE(internal_room_terminated(h));
  // Six reports in the order they were made; the registration is not part of this sequence.
  EXPECT_EQ(manager_.Sequence(), (Strings{"ready", "ping", "occupied", "ready", "terminating", "terminated"}));
  auto calls = manager_.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].kind, "register");
  EXPECT_EQ(nlohmann::json::parse(calls[0].value), (nlohmann::json{{"scheduler", ""}, {"id", ""}}));
  // Starts at 1 because call 0 is the registration, made before a room was assigned.
  for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_EQ(calls[i].room, "room-1");
  EXPECT_EQ(calls[2].value, "{\"players\":0}");
  // After terminated the room is gone.
  EXPECT_FALSE(internal_room_ready(h));
}

TEST_F(RoomClientTest, SchedulerAndIdNameTheRoomAndAreEncodedInPaths) {
  RoomClientHandle h = Create();
  // The space in the id makes this depend on the path encoding.
  ASSERT_TRUE(internal_initialize_with_scheduler_and_id(h, "sched-a", "room 7"));
  internal_room_occupied(h);
  internal_room_terminated(h);
  auto calls = manager_.Calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(nlohmann::json::parse(calls[0].value), (nlohmann::json{{"scheduler", "sched-a"}, {"id", "room 7"}}));
  EXPECT_EQ(calls[1].room, "room 7");  // the server decodes the path
}

TEST_F(RoomClientTest, AFailedRegistrationStillSendsTheReports) {
  manager_.FailRegistration(503);
  RoomClientHandle h = Create();
  // Registration returns false, yet the id given here becomes the room for the reports below.
  EXPECT_FALSE(internal_initialize_with_scheduler_and_id(h, "s", "own-id"));
  internal_room_ready(h);
  internal_room_terminated(h);
  EXPECT_EQ(manager_.Sequence(), (Strings{"ready", "terminated"}));
  EXPECT_EQ(manager_.Calls().back().room, "own-id");
}

TEST_F(RoomClientTest, TheManagersRequestRaisesTheCallbackOnceOnTheClientsThread) {
  RoomClientHandle h = Create();
  ASSERT_TRUE(internal_initialize(h));
  // Two polls without a request show that polling alone does not raise the callback.
  ASSERT_TRUE(manager_.WaitUntil([](const TestRoomManager& m) { return m.TerminationPolls() >= 2; }));
  EXPECT_EQ(g_terminations, 0);
  manager_.RequestTermination();
  ASSERT_TRUE(manager_.WaitUntil([](const TestRoomManager&) { return g_terminations.load() > 0; }));
  // The callback must not run on the thread that made the client.
  EXPECT_NE(g_terminationThread.load(), std::this_thread::get_id());
  int polls = manager_.TerminationPolls();
  // Three more polls leave time for a wrong second call to show up before the count is checked.
  ASSERT_TRUE(manager_.WaitUntil([&](const TestRoomManager& m) { return m.TerminationPolls() >= polls + 3; }));
  EXPECT_EQ(g_terminations, 1);
  internal_room_terminated(h);
}

TEST_F(RoomClientTest, SigtermRaisesTheCallback) {
  RoomClientHandle h = Create();
  ASSERT_TRUE(internal_initialize(h));
  // Sent to this very process: SetUp's watch replaces the default action, which would end the test
  // run.
  ASSERT_EQ(kill(getpid(), SIGTERM), 0);
  ASSERT_TRUE(manager_.WaitUntil([](const TestRoomManager&) { return g_terminations.load() > 0; }));
  EXPECT_NE(g_terminationThread.load(), std::this_thread::get_id());
  internal_room_terminated(h);
}

TEST_F(RoomClientTest, TheLibrarysOwnPingsCarryTheLastMetadata) {
  RoomClientHandle h = Create(1);
  ASSERT_TRUE(internal_initialize(h));
  internal_ping_with_metadata(h, "{\"a\":1}");
  // The first ping is the explicit one and the second comes from the library after its 1 s
  // interval, so the limit is well above that.
  ASSERT_TRUE(manager_.WaitUntil([](const TestRoomManager& m) { return m.Sequence().size() >= 2; }, 5s));
  auto calls = manager_.Calls();
  EXPECT_EQ(calls.back().kind, "ping");
  // The automatic ping repeats the metadata of the explicit one, not the initial "{}".
  EXPECT_EQ(calls.back().value, "{\"a\":1}");
  internal_room_terminated(h);
}

TEST(RoomClient, AnEmptyUrlMakesNoClientAndNullHandlesAreRefused) {
  // An empty URL is refused before a thread is started, so there is nothing to stop here.
  EXPECT_EQ(internal_create_client_with_ping_interval("", 0), nullptr);
  EXPECT_FALSE(internal_initialize(nullptr));
  EXPECT_FALSE(internal_room_ready(nullptr));
  EXPECT_FALSE(internal_ping_with_metadata(nullptr, "{}"));
}

}  // namespace
}  // namespace cv::rooms
