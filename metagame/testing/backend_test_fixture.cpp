/*
 * Sets up and tears down the pieces of a backend test: a test server, a framework client, a
 * metagame client over it and a handler that records status callbacks. A test starts the server
 * first, then makes the client, which takes its port from the server, and then connects. Waiting
 * is done by Pump(), which runs frames on the test's own thread until a condition holds or real
 * time runs out.
 */
#include "metagame/testing/backend_test_fixture.h"

#include <algorithm>
#include <thread>

#include "shell/core/frame_thread_dispatcher.h"
#include "platform/scene/scene.h"

namespace cv::testing {

// Matches only at the start of a line: "Connected" does not count "Reconnected", while
// "Disconnected" also counts the lines that carry an error.
int RecordingStatusHandler::Count(const std::string& prefix) const {
  return static_cast<int>(
      std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

void BackendTestFixture::SetUp() {
  dispatcher = MainQueueDispatcher::Create(true);
  SceneManager::RegisterScene("Boot", [](Scene&) {});
  SceneManager::LoadScene("Boot");
  device.fiu = "fiu-1";
  device.bundleId = "com.corvantis.game";
  device.deviceType = "Pixel 7";
  device.osVersion = "Android 14";
  device.region = "DE";
  device.language = "de-DE";
  device.adId = "ad-secret";
}

// Takes things down from the user to the used: the metagame client, then the framework client,
// then the server. The client is null in a test that never made one.
void BackendTestFixture::TearDown() {
  if (client) client->Destroy();
  client.reset();
  velmora.reset();
  server.reset();
  SceneManager::UnregisterAll();
}

TestBackendServer& BackendTestFixture::StartServer(TestBackendOptions options) {
  server = std::make_unique<TestBackendServer>(std::move(options));
  server->Start();
  return *server;
}

std::shared_ptr<VelmoraClient> BackendTestFixture::MakeVelmora(int connectionTimeoutSeconds,
                                                               std::chrono::milliseconds requestTimeout,
                                                               const std::string& certificateName,
                                                               const std::string& caFile) {
  auto binding = std::make_shared<VelmoraBinding>();
  binding->SetDefaultRequestTimeout(requestTimeout);
  return std::make_shared<VelmoraClient>(false, certificateName, connectionTimeoutSeconds, dispatcher, binding, caFile);
}

// Without a framework the fixture's own is used, made on first need and kept for later clients;
// one passed in is not stored in the fixture. Port 0 stands for the running server's port. Each
// call replaces the previous client, so earlier references to it become invalid.
MetagameClient& BackendTestFixture::MakeClient(int connectionRetries, std::shared_ptr<IVelmoraClient> framework,
                                               int port) {
  if (!framework) framework = velmora ? velmora : (velmora = MakeVelmora());
  if (port == 0 && server) port = server->Port();
  client = std::make_unique<MetagameClient>("127.0.0.1", port, framework, device, Logger::Get(), connectionRetries);
  client->SetStatusHandler(status);
  return *client;
}

void BackendTestFixture::ConnectClient() {
  // Counted beforehand, so a second connect in the same test waits for a new callback and is not
  // satisfied by the old one.
  int before = status->Count("Connected");
  client->Connect();
  // A failed ASSERT leaves only this helper; the calling test goes on unless it checks for the
  // failure.
  ASSERT_TRUE(Pump([&] { return status->Count("Connected") > before; }));
}

void BackendTestFixture::StartProtobufServer() {
  // The default dispatcher is reset first, so that the frame dispatcher is set up in its place
  // before the server starts.
  ThreadDispatcher::ResetDefaultDispatcher();
  FrameThreadDispatcher::Initialize();
  TestBackendOptions options;
  options.serializer = FrameworkSerializer::Protobuf;
  StartServer(options);
}

// The server has to be running before MakeClient(), which reads its port.
void BackendTestFixture::StartProtobufSession() {
  StartProtobufServer();
  MakeClient();
  ConnectClient();
}

// Runs at least one frame before looking at the condition, and looks at it before the deadline, so
// a condition met by the last frame still counts. The timeout is real time, while each frame
// advances the runtime by 0.016 whatever has really passed.
bool BackendTestFixture::Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    runtime.Step(0.016);
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void BackendTestFixture::PumpFor(std::chrono::milliseconds duration) {
  // A condition that never holds makes Pump() run for the full duration; its false result is
  // expected and dropped.
  Pump([] { return false; }, duration);
}

}  // namespace cv::testing
