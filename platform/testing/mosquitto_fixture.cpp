/*
 * Runs a mosquitto process out of a temporary folder that holds its certificates, password file
 * and configuration. Start tries Launch and then WaitReady up to three times, and each Launch
 * first stops the old broker and sets up a new folder, certificates and port. Pause ends the
 * process alone, so Resume can start it again from the same configuration file, while Stop also
 * drops the folder, after which the CA file paths come back empty.
 */
#include "platform/testing/mosquitto_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/testing/free_port.h"

namespace cv::testing {
namespace {

constexpr auto kReadyTimeout = std::chrono::seconds(10);
constexpr int kAttempts = 3;

// A completed TCP connect is enough; no TLS handshake is tried, so this shows only that something
// listens on the port.
bool Accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// Runs a helper program to its end (bounded).
bool RunToEnd(const std::vector<std::string>& argv, const std::string& logPath, std::string* error) {
  cluster_testing::ChildProcess child;
  if (!child.Start(argv, logPath, error)) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (child.Running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      *error = argv[0] + " did not finish";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
  ::chmod(path.c_str(), 0644);  // the broker drops to its own user when started as root
}

}  // namespace

MosquittoFixture::MosquittoFixture() : MosquittoFixture(Options{}) {}
MosquittoFixture::MosquittoFixture(Options options) : options_(std::move(options)) {}
MosquittoFixture::~MosquittoFixture() { Stop(); }

bool MosquittoFixture::Launch(std::string* error) {
  Stop();
  folder_ = std::make_unique<cluster_testing::TempFolder>("corvantis-mosquitto");
  const std::string dir = folder_->Path();
  ::chmod(dir.c_str(), 0755);
  auto certificates = TestCertificates::Generate(options_.certificateHosts);
  WriteFile(dir + "/ca.pem", certificates.caCertPem);
  WriteFile(dir + "/server.pem", certificates.serverCertPem);
  WriteFile(dir + "/server-key.pem", certificates.serverKeyPem);
  // Only the CA certificate of this second set is written; the broker keeps serving the first set.
  WriteFile(dir + "/other-ca.pem", TestCertificates::Generate(options_.certificateHosts, "Other CA").caCertPem);
  const std::string passwords = dir + "/passwords";
  // Without its create option mosquitto_passwd edits an existing file, so an empty one has to be
  // there first.
  WriteFile(passwords, "");
  if (!RunToEnd({"mosquitto_passwd", "-b", passwords, options_.user, options_.password}, dir + "/passwd.log", error)) {
    return false;
  }
  for (const auto& [user, password] : options_.moreUsers)
    if (!RunToEnd({"mosquitto_passwd", "-b", passwords, user, password}, dir + "/passwd.log", error)) return false;
  ::chmod(passwords.c_str(), 0644);
  // Picked once per launch and written into the configuration, which is how Resume comes back on
  // the same port.
  port_ = FreeLoopbackPort();
  // With anyUser set, the configuration names no password file, and the users added above play no
  // part.
  WriteFile(dir + "/mosquitto.conf",
            "per_listener_settings true\n"
            "persistence false\n"
            "log_dest stderr\n"
            "listener " + std::to_string(port_) + " 127.0.0.1\n"
            "certfile " + dir + "/server.pem\n"
            "keyfile " + dir + "/server-key.pem\n" +
            (options_.anyUser ? std::string("allow_anonymous true\n")
                              : "allow_anonymous false\npassword_file " + passwords + "\n"));
  return process_.Start({"mosquitto", "-c", dir + "/mosquitto.conf"}, dir + "/mosquitto.log", error);
}

bool MosquittoFixture::WaitReady(std::string* error) {
  auto deadline = std::chrono::steady_clock::now() + kReadyTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // Checked before the probe, since another program on the port could accept the connection
    // after this broker had exited.
    if (!process_.Running()) {
      *error = "mosquitto exited: " + process_.Log();
      return false;
    }
    if (Accepts(port_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  *error = "mosquitto did not listen on port " + std::to_string(port_) + ": " + process_.Log();
  process_.Stop();
  return false;
}

bool MosquittoFixture::Start(std::string* error) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (Launch(error) && WaitReady(error)) return true;
  }
  return false;
}

void MosquittoFixture::Pause() { process_.Stop(); }

bool MosquittoFixture::Resume(std::string* error) {
  // There is no folder before the first launch or after Stop; after Pause it is still there.
  if (!folder_) {
    *error = "mosquitto was never started";
    return false;
  }
  const std::string dir = folder_->Path();
  // The resumed run logs to a second file, which leaves the first run's log in the folder.
  return process_.Start({"mosquitto", "-c", dir + "/mosquitto.conf"}, dir + "/mosquitto-resumed.log", error) &&
         WaitReady(error);
}

void MosquittoFixture::Stop() {
  // The process goes first, because its configuration, certificates and log live in the folder.
  process_.Stop();
  folder_.reset();
}

}  // namespace cv::testing
