/*
 * Name resolution, address formatting and two small scope-bound helpers for sockets. Hosts may
 * come as bracketed IPv6 literals, and the brackets are stripped before the system calls see them.
 * A Wakeup is polled next to a socket so that another thread can end the wait, and a
 * ScopedSigpipeBlock surrounds a call whose write could raise SIGPIPE on the calling thread.
 */
#include "platform/net/socket_util.h"

#include <cerrno>
#include <ctime>
#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <pthread.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace cv::net_detail {

bool Resolve(std::string_view host, std::uint16_t port, int socketType, int family, ResolvedAddress& out,
             std::string& error) {
  std::string h(host);
  if (h.size() > 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = socketType;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* result = nullptr;
  std::string service = std::to_string(port);
  // An empty host becomes a null node, which without AI_PASSIVE resolves to the loopback address,
  // not the wildcard.
  int rc = ::getaddrinfo(h.empty() ? nullptr : h.c_str(), service.c_str(), &hints, &result);
  if (rc != 0 || !result) {
    error = "cannot resolve " + h + ": " + gai_strerror(rc);
    return false;
  }
  // Only the resolver's first result is used; sockaddr_storage has room for an address of either
  // IP family.
  std::memcpy(&out.address, result->ai_addr, result->ai_addrlen);
  out.length = static_cast<socklen_t>(result->ai_addrlen);
  out.family = result->ai_family;
  ::freeaddrinfo(result);
  return true;
}

std::string AddressHost(const sockaddr_storage& a) {
  char buf[INET6_ADDRSTRLEN] = {0};
  if (a.ss_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, buf, sizeof buf);
  } else if (a.ss_family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, buf, sizeof buf);
  }
  return buf;
}

std::uint16_t AddressPort(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return 0;
}

std::string ErrnoText(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

bool IsIpLiteral(std::string_view host) {
  std::string h(host);
  if (h.size() > 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  unsigned char buf[sizeof(in6_addr)];
  return ::inet_pton(AF_INET, h.c_str(), buf) == 1 || ::inet_pton(AF_INET6, h.c_str(), buf) == 1;
}

Wakeup::Wakeup() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
Wakeup::~Wakeup() {
  if (fd_ >= 0) ::close(fd_);
}
void Wakeup::Drain() {
  std::uint64_t value = 0;
  // One read takes the whole eventfd counter and resets it; the next fails with EAGAIN, as the
  // descriptor is non-blocking, and ends the loop.
  while (::read(fd_, &value, sizeof value) > 0) {
  }
}

void Wakeup::Signal() {
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(fd_, &one, sizeof one);
}

ScopedSigpipeBlock::ScopedSigpipeBlock() {
  sigemptyset(&pipe_);
  sigaddset(&pipe_, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  // Remembered so the destructor does not swallow a SIGPIPE that was pending before this scope.
  wasPending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  blocked_ = pthread_sigmask(SIG_BLOCK, &pipe_, &previous_) == 0;
}

ScopedSigpipeBlock::~ScopedSigpipeBlock() {
  if (!blocked_) return;
  if (!wasPending_) {
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
      // A zero timeout makes this a poll. It has to run before the old mask returns, or the
      // pending signal would be delivered then.
      const timespec none{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &none) < 0 && errno == EINTR) {
      }
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace cv::net_detail
