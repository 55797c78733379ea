#pragma once
// Backend stand-ins for the match server's tests: a scripted backend whose
// answers the test gives (at once, later, or as failures) and a forwarder
// that records the room's status reports.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/server/status_forwarder.h"
#include "match/server/velmora_server.h"
#include "protocol/wire/message_io.h"

namespace cv::testing {

class FakeVelmoraServer final : public Component, public IVelmoraServer {
 public:
  struct Call {
    std::string remote;
    std::string method;
    std::string payload;
    TaskCompletionSource<std::string> answer;
  };

  Task<std::string> RpcBytes(const std::string& remote, const std::string& method, std::string payload) override;
  bool Joined() const override { return joined; }

  // A cluster member that has not joined yet.
  bool joined = true;
  // Every later call fails at once with this text (empty: calls wait).
  std::optional<std::string> failAtOnce;

  std::vector<Call>& Calls() { return calls_; }
  void Answer(std::size_t call, const google::protobuf::MessageLite& response);
  void Fail(std::size_t call, const std::string& error);

 private:
  std::vector<Call> calls_;
};

class RecordingForwarder final : public IForwarder {
 public:
  explicit RecordingForwarder(std::shared_ptr<std::vector<std::string>> log) : log_(std::move(log)) {}
  bool Terminate() const override { return *terminate; }
  void Initialize() override { log_->push_back("initialize"); }
  void Ping() override { log_->push_back("ping"); }
  void SetOccupied() override { log_->push_back("occupied"); }
  void SetReady() override { log_->push_back("ready"); }
  void SetTerminated() override { log_->push_back("terminated"); }

  std::shared_ptr<bool> terminate = std::make_shared<bool>(false);

 private:
  std::shared_ptr<std::vector<std::string>> log_;
};

}  // namespace cv::testing
