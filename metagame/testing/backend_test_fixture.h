#pragma once
// Tests of the backend connection run against the real test backend on
// loopback, with a runtime whose frames carry the framework client's
// callbacks to the test's thread.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/model/metagame_client.h"
#include "metagame/client/main_queue_dispatcher.h"
#include "metagame/client/metagame_client.h"
#include "metagame/client/velmora_client.h"
#include "platform/scene/runtime.h"
#include "platform/testing/test_backend_server.h"

namespace cv::testing {

// Every status callback as a line ("Connected", "FailedToConnect: <error>").
class RecordingStatusHandler final : public IMetagameClientStatusHandler {
 public:
  void OnConnected(IMetagameClient&) override { calls.push_back("Connected"); }
  void OnFailedToConnect(IMetagameClient&, const NetworkError& e) override {
    calls.push_back("FailedToConnect: " + e.Error);
  }
  void OnReconnected(IMetagameClient&) override { calls.push_back("Reconnected"); }
  void OnDisconnected(IMetagameClient&, const NetworkError& e) override {
    calls.push_back(e.Error.empty() ? "Disconnected" : "Disconnected: " + e.Error);
  }
  void OnKicked(IMetagameClient&) override { calls.push_back("Kicked"); }
  int Count(const std::string& prefix) const;
  std::vector<std::string> calls;
};

class BackendTestFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TestBackendServer& StartServer(TestBackendOptions options = {});
  // A plain-TCP framework client on the frame queue of this fixture.
  std::shared_ptr<VelmoraClient> MakeVelmora(int connectionTimeoutSeconds = 2,
                                             std::chrono::milliseconds requestTimeout = std::chrono::seconds(5),
                                             const std::string& certificateName = "", const std::string& caFile = "");
  // A backend client for the server, with a recording status handler.
  MetagameClient& MakeClient(int connectionRetries = 0, std::shared_ptr<IVelmoraClient> velmora = nullptr,
                             int port = 0);
  // Connects and waits for OnConnected.
  void ConnectClient();
  // The frame dispatcher as the default one and a protobuf test backend
  // (the account services' setting).
  void StartProtobufServer();
  // The same with a client connected to it.
  void StartProtobufSession();

  // Runs frames until the condition holds; false on time-out.
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  void PumpFor(std::chrono::milliseconds duration);

  Runtime runtime;
  MainQueueDispatcher* dispatcher = nullptr;
  std::unique_ptr<TestBackendServer> server;
  std::shared_ptr<VelmoraClient> velmora;
  std::unique_ptr<MetagameClient> client;
  std::shared_ptr<RecordingStatusHandler> status = std::make_shared<RecordingStatusHandler>();
  metagame::DeviceInfo device;
};

}  // namespace cv::testing
