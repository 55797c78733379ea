/*
 * Launches an etcd process in a fresh folder and polls its health address until it answers. Start
 * joins Launch and WaitReady and repeats the pair on failure, while a caller may run the two apart
 * to bring up another server meanwhile. Each Launch first stops the previous process and drops its
 * folder, so an attempt shares neither data nor log with the one before.
 */
#include "platform/testing/etcd_fixture.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/testing/cluster_ports.h"

namespace cv::cluster_testing {
namespace {

constexpr auto kReadyTimeout = std::chrono::seconds(15);
constexpr int kAttempts = 3;

size_t Collect(char* data, size_t size, size_t count, void* user) {
  // curl takes a returned count other than the bytes it offered as an error and aborts the
  // transfer.
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

bool Healthy(const std::string& url) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, (url + "/health").c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  // Keeps one unanswered probe from using up the readiness deadline.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 500L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  bool ok = curl_easy_perform(curl) == CURLE_OK && body.find("\"health\":\"true\"") != std::string::npos;
  curl_easy_cleanup(curl);
  return ok;
}

}  // namespace

EtcdFixture::EtcdFixture() = default;
EtcdFixture::~EtcdFixture() { Stop(); }

bool EtcdFixture::Launch(std::string* error) {
  Stop();
  folder_ = std::make_unique<TempFolder>("corvantis-etcd");
  auto ports = FreeLoopbackPorts(2);
  clientPort_ = ports[0];
  peerPort_ = ports[1];
  const std::string client = "http://127.0.0.1:" + std::to_string(clientPort_);
  const std::string peer = "http://127.0.0.1:" + std::to_string(peerPort_);
  // The --initial-cluster entry has to repeat the member's name and its advertised peer URL, or
  // etcd refuses to start.
  return process_.Start({"etcd", "--name", "test", "--data-dir", folder_->Path() + "/data",
                         "--listen-client-urls", client, "--advertise-client-urls", client,
                         "--listen-peer-urls", peer, "--initial-advertise-peer-urls", peer,
                         "--initial-cluster", "test=" + peer, "--initial-cluster-state", "new",
                         "--heartbeat-interval", "10", "--election-timeout", "100",
                         "--logger", "zap", "--log-level", "warn"},
                        folder_->Path() + "/etcd.log", error);
}

bool EtcdFixture::WaitReady(std::string* error) {
  auto deadline = std::chrono::steady_clock::now() + kReadyTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // An early exit, such as after losing a port to another process, is reported at once with the
    // log instead of after 15 seconds.
    if (!process_.Running()) {
      *error = "etcd exited: " + process_.Log();
      return false;
    }
    if (Healthy(Url())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  *error = "etcd did not become healthy on port " + std::to_string(clientPort_) + ": " + process_.Log();
  process_.Stop();
  return false;
}

bool EtcdFixture::Start(std::string* error) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (Launch(error) && WaitReady(error)) return true;
  }
  return false;
}

void EtcdFixture::Stop() {
  // The process goes first, since it keeps its data and log in the folder.
  process_.Stop();
  folder_.reset();
}

}  // namespace cv::cluster_testing
