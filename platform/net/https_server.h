#pragma once
// A small HTTPS server for GET routes (cpp-httplib behind it), on a
// thread pool of its own: for services on this machine whose clients are
// handed the CA that signed the certificate (the local backend's chat
// history). Handlers run on the server's threads, several at once.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace cv {

struct HttpsServerRequest {
  std::string path;  // percent-decoded
  std::multimap<std::string, std::string> query;
  std::string remoteAddress;

  // The first value of a query parameter, or empty.
  std::string Query(const std::string& name) const;
};

struct HttpsServerResponse {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
};

class HttpsServer {
 public:
  using Handler = std::function<HttpsServerResponse(const HttpsServerRequest&)>;

  // PEM text of the certificate (its chain after it) and its key. Throws
  // std::runtime_error when either does not parse.
  HttpsServer(const std::string& certificatePem, const std::string& keyPem);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  // Every GET whose path starts with `prefix` (before Start); others get 404.
  void Get(const std::string& prefix, Handler handler);
  // Listens on host:port (0: one of the kernel's choice) and returns once it accepts.
  bool Start(const std::string& host, std::uint16_t port, std::string* error);
  void Stop();
  std::uint16_t Port() const { return port_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::thread thread_;
  std::uint16_t port_ = 0;
};

}  // namespace cv
