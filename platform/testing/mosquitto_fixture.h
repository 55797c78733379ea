#pragma once
// A real mosquitto broker on a free loopback port, TLS only, with a CA and a
// server certificate made at test time and one user with a password, for the
// duration of a test (suite).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/cluster_process.h"
#include "platform/testing/test_certificates.h"

namespace cv::testing {

class MosquittoFixture {
 public:
  struct Options {
    std::string user = "pilot";
    std::string password = "secret";
    // Further users (name, password) the broker accepts.
    std::vector<std::pair<std::string, std::string>> moreUsers;
    // Takes any user name and password: for clients whose user names hold a
    // ':', which a mosquitto password file cannot.
    bool anyUser = false;
    // The names the server certificate carries.
    std::vector<std::string> certificateHosts = {"127.0.0.1"};
  };

  MosquittoFixture();
  explicit MosquittoFixture(Options options);
  ~MosquittoFixture();

  // Starts the broker and waits (bounded) until it accepts connections;
  // tries fresh ports when it does not come up.
  bool Start(std::string* error);
  void Stop();
  // Stops the broker only, keeping its port, certificates and users, and
  // starts it again on them: a broker that went away and came back.
  void Pause();
  bool Resume(std::string* error);

  int Port() const { return port_; }
  // The CA that signed the broker's certificate.
  std::string CaFile() const { return folder_ ? folder_->Path() + "/ca.pem" : std::string(); }
  // A CA that did not sign it.
  std::string OtherCaFile() const { return folder_ ? folder_->Path() + "/other-ca.pem" : std::string(); }
  const Options& Settings() const { return options_; }
  std::string Log() { return process_.Log(); }

 private:
  bool Launch(std::string* error);
  bool WaitReady(std::string* error);

  Options options_;
  std::unique_ptr<cluster_testing::TempFolder> folder_;
  cluster_testing::ChildProcess process_;
  int port_ = 0;
};

}  // namespace cv::testing
