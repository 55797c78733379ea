#pragma once
// A real nats-server on a free loopback port, for the duration of a test.
#include <memory>
#include <string>

#include "platform/testing/cluster_process.h"

namespace cv::cluster_testing {

class NatsFixture {
 public:
  NatsFixture();
  ~NatsFixture();

  // Starts the server and waits (bounded) until it greets a client; tries
  // fresh ports when it does not come up.
  bool Start(std::string* error);
  // Starting and waiting apart, so several servers can come up together.
  bool Launch(std::string* error);
  bool WaitReady(std::string* error);
  void Stop();

  int Port() const { return port_; }
  std::string Url() const { return "nats://127.0.0.1:" + std::to_string(port_); }
  ChildProcess& Process() { return process_; }

 private:
  std::unique_ptr<TempFolder> folder_;
  ChildProcess process_;
  int port_ = 0;
};

}  // namespace cv::cluster_testing
