/*
 * Runs nats-server on a loopback port and takes it as ready once its greeting arrives. Start
 * repeats Launch and WaitReady up to three times; a caller using the two directly must call Launch
 * first, since WaitReady probes the port and process that Launch set. The temporary folder holds
 * the server's log.
 */
#include "platform/testing/nats_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/testing/cluster_ports.h"

namespace cv::cluster_testing {
namespace {

constexpr auto kNatsReadyTimeout = std::chrono::seconds(10);
constexpr int kNatsAttempts = 3;

// True when a server on the port sends its "INFO" greeting.
bool Greets(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    pollfd p{fd, POLLIN, 0};
    char buffer[5] = {};
    // A NATS server speaks first, so nothing is sent. The fifth byte of the buffer stays zero and
    // ends the string; 500 ms of silence or fewer than four bytes count as not ready.
    if (poll(&p, 1, 500) == 1 && recv(fd, buffer, 4, 0) == 4) ok = std::string(buffer) == "INFO";
  }
  close(fd);
  return ok;
}

}  // namespace

NatsFixture::NatsFixture() = default;
NatsFixture::~NatsFixture() { Stop(); }

bool NatsFixture::Launch(std::string* error) {
  // Ends any earlier run, so a retry does not leave the previous server behind.
  Stop();
  folder_ = std::make_unique<TempFolder>("corvantis-nats");
  port_ = FreeLoopbackPorts(1)[0];
  return process_.Start({"nats-server", "-a", "127.0.0.1", "-p", std::to_string(port_)},
                        folder_->Path() + "/nats.log", error);
}

bool NatsFixture::WaitReady(std::string* error) {
  auto deadline = std::chrono::steady_clock::now() + kNatsReadyTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!process_.Running()) {
      *error = "nats-server exited: " + process_.Log();
      return false;
    }
    if (Greets(port_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  *error = "nats-server did not answer on port " + std::to_string(port_) + ": " + process_.Log();
  process_.Stop();
  return false;
}

bool NatsFixture::Start(std::string* error) {
  for (int attempt = 0; attempt < kNatsAttempts; ++attempt) {
    if (Launch(error) && WaitReady(error)) return true;
  }
  return false;
}

void NatsFixture::Stop() {
  process_.Stop();
  folder_.reset();
}

}  // namespace cv::cluster_testing
