#pragma once
// Internal helpers of the socket classes.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <csignal>

#include <sys/socket.h>

namespace cv::net_detail {

struct ResolvedAddress {
  sockaddr_storage address{};
  socklen_t length = 0;
  int family = 0;
};

// Resolves host:port (names or literals) for the socket type; `family` 0 lets the resolver choose.
bool Resolve(std::string_view host, std::uint16_t port, int socketType, int family, ResolvedAddress& out,
             std::string& error);
std::string AddressHost(const sockaddr_storage& address);
std::uint16_t AddressPort(const sockaddr_storage& address);
std::string ErrnoText(std::string_view what);
bool IsIpLiteral(std::string_view host);

// An eventfd that wakes a poll() loop.
class Wakeup {
 public:
  Wakeup();
  ~Wakeup();
  int Fd() const { return fd_; }
  void Signal();
  void Drain();  // clears earlier signals

 private:
  int fd_ = -1;
};

// Holds SIGPIPE back on this thread for one TLS call: OpenSSL writes through
// write(2), and a peer that has gone would otherwise end the process. A
// SIGPIPE the call raised is taken off the thread's pending set.
class ScopedSigpipeBlock {
 public:
  ScopedSigpipeBlock();
  ~ScopedSigpipeBlock();
  ScopedSigpipeBlock(const ScopedSigpipeBlock&) = delete;
  ScopedSigpipeBlock& operator=(const ScopedSigpipeBlock&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t previous_{};
  bool blocked_ = false;
  bool wasPending_ = false;
};

}  // namespace cv::net_detail
