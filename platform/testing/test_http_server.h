#pragma once
// A cpp-httplib server on a free loopback port, run on a background thread:
// register routes on Routes(), then Start(). With certificates it speaks
// HTTPS; clients trust it through the test CA file.
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

#include "platform/testing/test_certificates.h"

namespace cv::testing {

class TestHttpServer {
 public:
  TestHttpServer();                                              // plain HTTP
  explicit TestHttpServer(const TestCertificates& certificates);  // HTTPS
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  httplib::Server& Routes() { return *server_; }
  // Binds 127.0.0.1 on a port of the kernel's choice and returns once the server answers.
  void Start();
  void Stop();
  // Listens again on the port it had before Stop: a service coming back at
  // the address its clients know.
  void Restart();

  std::uint16_t Port() const { return port_; }
  // "http://127.0.0.1:PORT" or "https://localhost:PORT" (the name the certificate carries).
  std::string BaseUrl() const;
  bool IsTls() const { return tls_; }

 private:
  void Listen();
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::uint16_t port_ = 0;
  bool tls_ = false;
};

}  // namespace cv::testing
