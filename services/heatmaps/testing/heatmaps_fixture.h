#pragma once
// The heatmaps module against a scripted heatmaps service: a loopback HTTPS
// server with the test CA that records every request, answers the
// presigned-URL request with an upload address on itself, and takes PUTs
// there. A manual-clock runtime with scenes "SceneA" and "SceneB", a fixed
// trusted clock and a 1280 x 720 screen.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/fixed_trusted_clock.h"
#include "platform/core/console.h"
#include "platform/device/native_bridges.h"
#include "platform/scene/runtime.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_http_server.h"

namespace cv {

struct ServiceRequest {
  std::string method;
  std::string path;
  std::string query;  // as sent, after "?"
  std::string body;
  std::string authorization;
};

class HeatmapsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The remote document's "VoskHeatmaps" record (JSON object text); none: absent.
  void SetRemoteRecord(std::optional<std::string> record);
  // Frames until `done` holds (false after a generous bound).
  bool Pump(const std::function<bool()>& done);
  void Frames(int count);
  std::vector<ServiceRequest> Requests(const std::string& path);
  // Waits until `count` requests reached `path`.
  bool AwaitRequests(const std::string& path, std::size_t count);
  // Requests the module has sent and the service has not answered (the client's count).
  bool Settled();
  // The player's consent as the device's library reports it.
  void ResolveConsent(ConsentStatus status);

  std::string uploadStatus = "200";
  testing::TempFolder folder;
  testing::TestCertificates certificates = testing::TestCertificates::Generate();
  std::unique_ptr<testing::TestHttpServer> server;
  std::unique_ptr<ScopedConsoleCapture> console;
  Runtime runtime;
  std::unique_ptr<FixedTrustedClock> clock;
  std::shared_ptr<class DesktopConsentBridge> consent;

 private:
  std::mutex mutex_;
  std::vector<ServiceRequest> requests_;
};

}  // namespace cv
