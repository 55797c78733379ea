/*
 * Plays a room manager over HTTP. The handlers run on the server's threads while the test reads
 * from its own, so the recorded calls, the scripted flags and the poll count share one mutex.
 * Registrations, status changes and pings are recorded before they are answered; termination polls
 * are only counted. Both wake WaitUntil.
 */
#include "platform/testing/test_room_manager.h"

#include <nlohmann/json.hpp>

namespace cv::testing {

TestRoomManager::TestRoomManager(std::string assignedId) : assignedId_(std::move(assignedId)) {
  auto& routes = http_.Routes();
  // Locks mutex_ itself, so a handler must not hold that lock when it calls this. The handlers
  // capture it by copy because this local is gone once the constructor returns.
  auto answer = [this](httplib::Response& res, nlohmann::json body) {
    std::lock_guard lock(mutex_);
    if (terminate_) body["terminate"] = true;
    res.set_content(body.dump(), "application/json");
  };
  routes.Post("/api/rooms", [this, answer](const httplib::Request& req, httplib::Response& res) {
    int fail;
    {
      // Copied in a scope of its own because Record locks the same non-recursive mutex. The call
      // is recorded even when it is then refused, so failed attempts show up in Calls.
      std::lock_guard lock(mutex_);
      fail = failRegistration_;
    }
    Record({"register", "", req.body});
    if (fail != 0) {
      res.status = fail;
      return;
    }
    // Parsing does not throw here: malformed JSON gives a discarded value that is not an object,
    // and the room gets assignedId_. So {"id":"a"} is answered with "a", and {} with "room-1" by
    // default.
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    std::string id = body.is_object() && body.value("id", "") != "" ? body.value("id", "") : assignedId_;
    answer(res, {{"id", id}});
  });
  routes.Put(R"(/api/rooms/([^/]+)/status)", [this, answer](const httplib::Request& req, httplib::Response& res) {
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    // A body without a string status is kept as "?" and its raw text, so {"status":3} is recorded
    // as ?{"status":3}.
    std::string status = body.is_object() && body.contains("status") && body["status"].is_string()
                             ? body["status"].get<std::string>()
                             : "?" + req.body;
    Record({"status", req.matches[1], status});
    answer(res, nlohmann::json::object());
  });
  routes.Put(R"(/api/rooms/([^/]+)/ping)", [this, answer](const httplib::Request& req, httplib::Response& res) {
    Record({"ping", req.matches[1], req.body});
    answer(res, nlohmann::json::object());
  });
  routes.Get(R"(/api/rooms/([^/]+)/termination)", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    ++terminationPolls_;
    res.set_content(nlohmann::json{{"terminate", terminate_}}.dump(), "application/json");
    changed_.notify_all();
  });
}

void TestRoomManager::RequestTermination() {
  std::lock_guard lock(mutex_);
  terminate_ = true;
}

void TestRoomManager::FailRegistration(int status) {
  std::lock_guard lock(mutex_);
  failRegistration_ = status;
}

void TestRoomManager::Record(Call call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
  changed_.notify_all();
}

std::vector<TestRoomManager::Call> TestRoomManager::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> TestRoomManager::Sequence() const {
  std::vector<std::string> out;
  // Calls returns a copy made under the lock, so the loop runs unlocked; registrations are left
  // out.
  for (const Call& c : Calls()) {
    if (c.kind == "status") out.push_back(c.value);
    if (c.kind == "ping") out.push_back("ping");
  }
  return out;
}

int TestRoomManager::TerminationPolls() const {
  std::lock_guard lock(mutex_);
  return terminationPolls_;
}

bool TestRoomManager::WaitUntil(const std::function<bool(const TestRoomManager&)>& done,
                                std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Runs without the lock, since the condition will call accessors that take it. A change can
    // therefore land between this check and the wait and its notification be missed; the 20 ms cap
    // bounds that delay. With a 50 ms timeout and no wake-ups the waits are about 20, 20 and 10
    // ms, then one last check.
    if (done(*this)) return true;
    std::unique_lock lock(mutex_);
    if (changed_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(20))) ==
            std::cv_status::timeout &&
        std::chrono::steady_clock::now() >= deadline) {
      lock.unlock();
      return done(*this);
    }
  }
}

}  // namespace cv::testing
