/*
 * Runs an httplib server on a background thread, with binding kept apart from listening so that
 * the port is known before the thread starts. Start takes a free port, Restart takes the same one
 * again, and both end in Listen.
 */
#include "platform/testing/test_http_server.h"

#include <chrono>
#include <stdexcept>

#include <openssl/pem.h>

namespace cv::testing {

TestHttpServer::TestHttpServer() : server_(std::make_unique<httplib::Server>()) {}

TestHttpServer::TestHttpServer(const TestCertificates& c) : tls_(true) {
  auto [cert, key] = c.ParseServerCredentials();
  auto server = std::make_unique<httplib::SSLServer>(cert, key);
  // The server context holds its own references.
  X509_free(cert);
  EVP_PKEY_free(key);
  // Checked only after both credentials are freed, so the throw leaks neither.
  if (!server->is_valid()) throw std::runtime_error("test server: TLS setup failed");
  server_ = std::move(server);
}

TestHttpServer::~TestHttpServer() { Stop(); }

void TestHttpServer::Start() {
  int port = server_->bind_to_any_port("127.0.0.1");
  if (port <= 0) throw std::runtime_error("test server: bind failed");
  port_ = static_cast<std::uint16_t>(port);
  Listen();
}

void TestHttpServer::Restart() {
  if (port_ == 0) return Start();
  // The old listener must be gone before its port is bound again, and Listen assigns thread_,
  // which would terminate the process if it were still joinable.
  Stop();
  if (!server_->bind_to_port("127.0.0.1", port_)) throw std::runtime_error("test server: cannot bind its port again");
  Listen();
}

void TestHttpServer::Listen() {
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!server_->is_running()) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("test server: did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void TestHttpServer::Stop() {
  // A stopped or never started server has no joinable thread, so repeated calls and the destructor
  // do nothing.
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

std::string TestHttpServer::BaseUrl() const {
  return (tls_ ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(port_);
}

}  // namespace cv::testing
