#pragma once
// A real single-member etcd on free loopback ports with its own data folder,
// for the duration of a test. Elections are quick so that it is ready fast
// and that short lease TTLs are honoured.
#include <memory>
#include <string>

#include "platform/testing/cluster_process.h"

namespace cv::cluster_testing {

class EtcdFixture {
 public:
  EtcdFixture();
  ~EtcdFixture();

  // Starts etcd and waits (bounded) until /health answers healthy; tries
  // fresh ports when it does not come up.
  bool Start(std::string* error);
  bool Launch(std::string* error);
  bool WaitReady(std::string* error);
  void Stop();

  int ClientPort() const { return clientPort_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(clientPort_); }
  ChildProcess& Process() { return process_; }

 private:
  std::unique_ptr<TempFolder> folder_;
  ChildProcess process_;
  int clientPort_ = 0;
  int peerPort_ = 0;
};

}  // namespace cv::cluster_testing
