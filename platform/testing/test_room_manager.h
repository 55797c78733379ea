#pragma once
// A room manager on loopback for tests, speaking the wire of
// platform/rooms/room_manager_client.h. It records every call in arrival
// order and can ask rooms to terminate.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/testing/test_http_server.h"

namespace cv::testing {

class TestRoomManager {
 public:
  struct Call {
    std::string kind;   // "register", "status", "ping"
    std::string room;   // the room id in the path ("" for register)
    std::string value;  // the status name, the ping's metadata, or the register body
  };

  // Rooms that register without an id get this one.
  explicit TestRoomManager(std::string assignedId = "room-1");
  void Start() { http_.Start(); }
  void Stop() { http_.Stop(); }
  // The API URL to give the client: "http://127.0.0.1:PORT/api".
  std::string ApiUrl() const { return http_.BaseUrl() + "/api"; }

  // From now on every answer says "terminate": true.
  void RequestTermination();
  // Registration answers fail with this HTTP status (0: succeed).
  void FailRegistration(int status);

  std::vector<Call> Calls() const;
  // The statuses and pings in order: "ready", "ping", "occupied", ...
  std::vector<std::string> Sequence() const;
  int TerminationPolls() const;
  bool WaitUntil(const std::function<bool(const TestRoomManager&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  void Record(Call call);

  std::string assignedId_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Call> calls_;
  bool terminate_ = false;
  int failRegistration_ = 0;
  int terminationPolls_ = 0;
  // Last, so that it stops before the state its handlers write goes.
  TestHttpServer http_;
};

}  // namespace cv::testing
