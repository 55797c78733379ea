#pragma once
// A game backend for tests: speaks the framework's framed protocol
// (platform/backend/frame.h) on a loopback port, plain or TLS with a test
// CA. Routes are scripted: answer, fail with the framework's Error payload,
// hold the answer until the test releases it, or never answer. The server
// can push, kick, drop, stall the handshake and send rogue bytes, and it
// records every handshake and request that arrived.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/framework_client.h"
#include "platform/testing/test_certificates.h"

namespace cv::testing {

struct BackendReply {
  enum class Kind { Answer, Error, Hold, Silence };
  Kind kind = Kind::Answer;
  std::string body;
  std::string code;
  std::string msg;
  // Absent: a JSON error without the "metadata" key (protobuf: no entries).
  std::optional<std::map<std::string, std::string>> metadata;

  static BackendReply Answer(std::string body) { return {Kind::Answer, std::move(body), {}, {}, {}}; }
  static BackendReply Error(std::string code, std::string msg,
                            std::optional<std::map<std::string, std::string>> metadata = std::nullopt) {
    return {Kind::Error, {}, std::move(code), std::move(msg), std::move(metadata)};
  }
  // Answered when the test calls Release with the request's id.
  static BackendReply Hold() { return {Kind::Hold, {}, {}, {}, {}}; }
  static BackendReply Silence() { return {Kind::Silence, {}, {}, {}, {}}; }
};

struct ArrivedRequest {
  std::uint32_t id = 0;
  std::string route;
  std::string body;
  int connection = 0;  // 1 for the first accepted connection
};

struct TestBackendOptions {
  std::optional<TestCertificates> certificates;  // TLS when set
  FrameworkSerializer serializer = FrameworkSerializer::Json;
  std::uint32_t heartbeatMs = 0;
  bool stallHandshake = false;
  bool answerHeartbeats = true;  // false: a server that has gone quiet
};

class TestBackendServer {
 public:
  using Handler = std::function<BackendReply(const ArrivedRequest&)>;

  explicit TestBackendServer(TestBackendOptions options = {});
  ~TestBackendServer();
  TestBackendServer(const TestBackendServer&) = delete;
  TestBackendServer& operator=(const TestBackendServer&) = delete;

  // Binds 127.0.0.1 on a port of the kernel's choice and starts accepting.
  void Start();
  void Stop();
  std::uint16_t Port() const { return port_; }

  // Routes without a handler fail with "404" "no such route".
  void On(const std::string& route, Handler handler);
  void On(const std::string& route, BackendReply reply);
  void SetStallHandshake(bool stall);

  // Answers a held request; false when no request with that id is held.
  bool Release(std::uint32_t id, BackendReply reply);
  void Push(const std::string& route, const std::string& body);
  // To one connection (ArrivedRequest::connection); false when it is not open.
  bool Push(int connection, const std::string& route, const std::string& body);
  void Kick(const std::string& reason = "");
  // Closes every connection without a word.
  void Drop();
  // Raw bytes to every connection that finished its handshake.
  void SendRaw(const std::string& bytes);

  // The framework's Error payload in the server's serializer.
  std::string EncodeError(const BackendReply& error) const;

  std::vector<ArrivedRequest> Arrived() const;
  std::vector<std::string> Handshakes() const;
  std::vector<std::uint32_t> Held() const;
  int Accepted() const { return accepted_.load(); }
  int OpenSessions() const;  // connections that finished the handshake and are still open
  bool IsOpen(int connection) const;  // that connection (ArrivedRequest::connection) is one of them

  // Polls until the condition holds; false on time-out.
  static bool WaitFor(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5));

 private:
  struct Connection;
  void AcceptLoop();
  void Serve(std::shared_ptr<Connection> connection);
  void HandleFrame(const std::shared_ptr<Connection>& connection, int type, const std::string& payload);
  void Reply(const std::shared_ptr<Connection>& connection, std::uint32_t id, const BackendReply& reply);
  std::vector<std::shared_ptr<Connection>> Sessions() const;

  TestBackendOptions options_;
  void* sslContext_ = nullptr;  // SSL_CTX
  int listenFd_ = -1;
  int wakeFd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::thread acceptThread_;

  mutable std::mutex mutex_;
  std::map<std::string, Handler> handlers_;
  std::vector<ArrivedRequest> arrived_;
  std::vector<std::string> handshakes_;
  std::map<std::uint32_t, std::weak_ptr<Connection>> held_;
  std::vector<std::shared_ptr<Connection>> connections_;
};

}  // namespace cv::testing
