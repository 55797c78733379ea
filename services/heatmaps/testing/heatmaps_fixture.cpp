/*
 * Builds the world around each heatmaps test: screen, scenes, clock, a loopback HTTPS service, the
 * remote record and the consent bridge, and takes it down again. The service's handlers run on
 * server threads and append to one request list under a mutex, while the test thread reads copies
 * of it. Time moves only when Pump or Frames steps the runtime, so every wait for the network goes
 * through Pump.
 */
#include "services/heatmaps/testing/heatmaps_fixture.h"

#include <chrono>
#include <thread>

#include "services/modules/remote_config/remote_config_data.h"
#include "app/startup/platform_modules.h"
#include "platform/device/desktop_bridges.h"
#include "platform/input/input.h"
#include "platform/net/http_client.h"
#include "platform/render/screen.h"
#include "platform/render/screen_capture.h"
#include "platform/scene/data_asset.h"
#include "platform/scene/scene.h"
#include "services/heatmaps/heatmaps.h"
#include "services/net/secure_networking.h"

namespace cv {

void HeatmapsTest::SetUp() {
  console = std::make_unique<ScopedConsoleCapture>();
  Screen::SetResolution(1280, 720);
  Input::Reset();
  SceneManager::RegisterScene("SceneA", [](Scene& scene) { scene.CreateGameObject("RootA"); });
  SceneManager::RegisterScene("SceneB", [](Scene& scene) { scene.CreateGameObject("RootB"); });
  SceneManager::LoadScene("SceneA");
  clock = std::make_unique<FixedTrustedClock>(DateTime(2026, 3, 1, 12, 0, 0, 0, DateTimeKind::Utc));

  // The client must trust the generated test authority before its first request, or the HTTPS
  // handshake with the loopback server fails.
  certificates.WriteTo(folder.Path());
  SecureNetworking::SetCaFile(certificates.CaFile(folder.Path()).string());
  server = std::make_unique<testing::TestHttpServer>(certificates);
  auto& routes = server->Routes();
  // Each connection closes after one answer, so no idle connection keeps a server thread busy when
  // the server stops.
  routes.set_keep_alive_max_count(1);
  // Runs on server threads, hence the lock. The routes copy this lambda because the local one is
  // gone once SetUp returns.
  auto record = [this](const httplib::Request& req) {
    std::string query;
    // The query is cut from the raw target to keep it as sent: "/a?x=1" gives "x=1", and a target
    // without "?" gives an empty query.
    const std::size_t mark = req.target.find('?');
    if (mark != std::string::npos) query = req.target.substr(mark + 1);
    std::lock_guard lock(mutex_);
    requests_.push_back({req.method, req.path, query, req.body, req.get_header_value("Authorization")});
  };
  routes.Post("/client/game-sessions", [record](const httplib::Request& req, httplib::Response& res) {
    record(req);
    res.status = 201;
    res.set_content("{}", "application/json");
  });
  routes.Post("/client/captures", [record](const httplib::Request& req, httplib::Response& res) {
    record(req);
    res.status = 201;
    res.set_content("{}", "application/json");
  });
  routes.Get("/client/screenshots/presigned-url", [this, record](const httplib::Request& req, httplib::Response& res) {
    record(req);
    // The answer is a JSON string, so the quotes belong to the body.
    res.set_content("\"" + server->BaseUrl() + "/upload/shot.jpg?signature=abc\"", "application/json");
  });
  routes.Put("/upload/shot.jpg", [this, record](const httplib::Request& req, httplib::Response& res) {
    record(req);
    // Read when the request arrives, so a test can change uploadStatus after SetUp; it has to hold
    // a number.
    res.status = std::stoi(uploadStatus);
  });
  server->Start();

  DataAssets::Register<HeatmapsData>("HeatmapsData", [this](HeatmapsData& data) {
    data.Access.ProductionUrl = server->BaseUrl();
    data.Access.ProductionUserName = "heat-user";
    data.Access.ProductionPassword = "heat-secret";
  });
  SetRemoteRecord(std::nullopt);
  // The reset comes before the test's own consent bridge is put in, since it would replace that
  // bridge, and ConsentHelper starts only when the bridge is in place.
  NativeBridges::ResetToDesktop();
  consent = std::make_shared<DesktopConsentBridge>();
  // No answer yet: consent stays open until a test calls ResolveConsent.
  consent->answer = std::nullopt;
  NativeBridges::Instance().consent = consent;
  ConsentHelper::Reset();
  ConsentHelper::Initialize();
}

void HeatmapsTest::TearDown() {
  Heatmaps::Reset();
  RemoteConfig::SetDocumentSource({});
  ScreenCapture::SetDrawing(false);
  // Requests in flight are finished while the server can still answer them. The result is ignored,
  // so a stuck request delays the teardown by ten seconds at most.
  Pump([] { return HttpClient::Shared().InFlight() == 0; });
  server->Stop();
  SecureNetworking::SetCaFile("");
  ConsentHelper::Reset();
  NativeBridges::ResetToDesktop();
  clock.reset();
  Input::Reset();
  console.reset();
}

void HeatmapsTest::SetRemoteRecord(std::optional<std::string> record) {
  // The record {"Enable":false} becomes {"VoskHeatmaps":{"Enable":false}}; without one the
  // document is valid but lacks that member.
  const std::string document = record ? "{\"VoskHeatmaps\":" + *record + "}" : "{\"Other\":{}}";
  RemoteConfig::SetDocumentSource([document] { return document; });
}

bool HeatmapsTest::Pump(const std::function<bool()>& done) {
  // The limit is ten seconds of real time, while each step moves the runtime by 1/60 s. The
  // condition is tested before the first step, so one that already holds costs no frame, and the
  // short sleep gives the network threads time to work.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    runtime.Step(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void HeatmapsTest::Frames(int count) {
  for (int i = 0; i < count; ++i) runtime.Step(1.0 / 60);
}

std::vector<ServiceRequest> HeatmapsTest::Requests(const std::string& path) {
  std::lock_guard lock(mutex_);
  std::vector<ServiceRequest> found;
  for (const ServiceRequest& r : requests_)
    if (r.path == path) found.push_back(r);
  return found;
}

bool HeatmapsTest::AwaitRequests(const std::string& path, std::size_t count) {
  // More requests than asked for also pass, so a test that needs an exact number checks the size
  // afterwards.
  return Pump([&] { return Requests(path).size() >= count; });
}

void HeatmapsTest::ResolveConsent(ConsentStatus status) {
  consent->ResolveConsent(status);
  Frames(1);
}

bool HeatmapsTest::Settled() {
  // Returns at once, without a frame, when nothing is in flight; work that starts on a later frame
  // needs Frames or Pump first.
  return Pump([] { return HttpClient::Shared().InFlight() == 0; });
}

}  // namespace cv
