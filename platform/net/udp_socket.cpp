/*
 * Sends datagrams on the caller's thread and receives them on a background thread that polls the
 * socket together with wakeup_. Bind fixes the address family that later sends resolve to, and
 * must come before SendTo and StartReceiving. Close stops the receiver before it releases the
 * descriptor, after which Bind may be called again.
 */
#include "platform/net/udp_socket.h"

#include <cerrno>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cv {

using namespace net_detail;

UdpSocket::~UdpSocket() { Close(); }

bool UdpSocket::Bind(std::string_view host, std::uint16_t port, std::string* error) {
  std::string err;
  if (fd_ >= 0) {
    if (error) *error = "already bound";
    return false;
  }
  ResolvedAddress a;
  if (!Resolve(host, port, SOCK_DGRAM, 0, a, err)) {
    if (error) *error = err;
    return false;
  }
  int fd = ::socket(a.family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = ErrnoText("socket");
    return false;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a.address), a.length) != 0) {
    if (error) *error = ErrnoText("bind");
    ::close(fd);
    return false;
  }
  // Stored only after bind has succeeded, so a failed Bind leaves the object unbound and can be
  // repeated.
  fd_ = fd;
  family_ = a.family;
  closing_ = false;
  wakeup_.Drain();
  return true;
}

std::uint16_t UdpSocket::LocalPort() const {
  if (fd_ < 0) return 0;
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  // Asks the kernel, so after binding to port 0 this yields the port it picked.
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return AddressPort(a);
}

bool UdpSocket::SendTo(std::string_view host, std::uint16_t port, std::string_view datagram, std::string* error) {
  if (fd_ < 0) {
    if (error) *error = "socket is closed";
    return false;
  }
  std::string err;
  ResolvedAddress a;
  if (!Resolve(host, port, SOCK_DGRAM, family_, a, err)) {
    if (error) *error = err;
    return false;
  }
  ssize_t n = ::sendto(fd_, datagram.data(), datagram.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a.address),
                       a.length);
  if (n < 0 || static_cast<std::size_t>(n) != datagram.size()) {
    if (error) *error = ErrnoText("sendto");
    return false;
  }
  return true;
}

bool UdpSocket::StartReceiving(ReceiveHandler onReceive, ErrorHandler onError) {
  if (fd_ < 0 || receiver_.joinable()) return false;
  onReceive_ = std::move(onReceive);
  onError_ = std::move(onError);
  receiver_ = std::thread([this] { ReceiveLoop(); });
  return true;
}

void UdpSocket::ReceiveLoop() {
  // Larger than any UDP payload over IPv4 (65535 - 20 - 8 = 65507 bytes), so datagrams are not cut
  // short.
  std::vector<char> buffer(65536);
  while (!closing_) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeup_.Fd(), POLLIN, 0}};
    int rc = ::poll(fds, 2, -1);
    if (closing_) break;
    if (rc < 0) {
      if (errno == EINTR) continue;
      if (onError_) onError_(ErrnoText("poll"));
      break;
    }
    if (!(fds[0].revents & POLLIN)) continue;
    sockaddr_storage from{};
    socklen_t len = sizeof from;
    // The socket itself is blocking, and poll may report a datagram that the kernel then drops.
    // Without MSG_DONTWAIT the thread could hang here, where wakeup_ cannot reach it.
    ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) {
      // ICMP errors of earlier sends surface here; they do not end the socket.
      if (errno == EAGAIN || errno == EINTR || errno == ECONNREFUSED) continue;
      if (onError_) onError_(ErrnoText("recvfrom"));
      continue;
    }
    // An empty datagram is delivered too. The view points into buffer, which the next receive
    // overwrites, so a handler must copy what it keeps.
    if (onReceive_) onReceive_(std::string_view(buffer.data(), static_cast<std::size_t>(n)), {AddressHost(from), AddressPort(from)});
  }
}

// The descriptor is closed after the join; closed earlier, its number could be reused while the
// loop still polls it.
void UdpSocket::Close() {
  if (fd_ < 0) return;
  closing_ = true;
  wakeup_.Signal();
  if (receiver_.joinable()) {
    if (receiver_.get_id() == std::this_thread::get_id()) {
      // Closed from the handler: the loop ends when the handler returns.
      receiver_.detach();
    } else {
      receiver_.join();
    }
  }
  ::close(fd_);
  fd_ = -1;
}

}  // namespace cv
