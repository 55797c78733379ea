/*
 * Sends one echo request per ping and times the matching reply on a thread of its own. StartPing
 * parses the address and creates an IcmpPing, whose worker opens a socket, sends, waits in Echo
 * and publishes the result through two atomics for the caller to poll. Destroying the ping signals
 * cancel_, which ends the wait, and then joins the worker. Failures on the worker come out as a
 * time of -1, while an address that does not parse throws in StartPing.
 */
#include "platform/net/icmp_ping.h"

// Echo request and reply, ICMP (RFC 792) and ICMPv6 (RFC 4443) alike:
//
//   0      1      2             4             6             8
//   +------+------+-------------+-------------+-------------+----------+
//   | type | code |  checksum   | identifier  |  sequence   | payload  |
//   +------+------+-------------+-------------+-------------+----------+
//   type: 8 request / 0 reply (v4), 128 request / 129 reply (v6)
//
// The payload is 8 random bytes that the reply must echo, so a stray reply
// to another process's ping (a raw socket sees them all) is never taken for
// ours. A raw IPv4 socket reads the IP header in front; the datagram socket
// and both IPv6 sockets do not. The kernel fills the checksum of every
// socket but raw IPv4, and the identifier of the datagram socket.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include "platform/core/console.h"
#include "platform/net/socket_util.h"

namespace cv {
namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kPayloadSize = 8;

struct Target {
  sockaddr_storage address{};
  socklen_t length = 0;
  bool ipv4 = true;
};

// Takes numeric text only, IPv4 first, so no name lookup can block the caller. The port stays 0,
// as ICMP has none.
bool ParseTarget(const std::string& text, Target& out) {
  auto* v4 = reinterpret_cast<sockaddr_in*>(&out.address);
  if (::inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    out.length = sizeof(sockaddr_in);
    out.ipv4 = true;
    return true;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.address);
  if (::inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    out.length = sizeof(sockaddr_in6);
    out.ipv4 = false;
    return true;
  }
  return false;
}

struct IcmpSocket {
  int fd = -1;
  bool raw = false;
};

// The caller closes the descriptor; -1 means both kinds were refused. The raw flag decides later
// whether an IP header has to be skipped, a checksum computed and the identifier compared.
IcmpSocket OpenSocket(bool ipv4) {
  const int family = ipv4 ? AF_INET : AF_INET6;
  const int protocol = ipv4 ? static_cast<int>(IPPROTO_ICMP) : static_cast<int>(IPPROTO_ICMPV6);
  IcmpSocket s;
  s.fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, protocol);
  if (s.fd >= 0) return s;
  s.fd = ::socket(family, SOCK_RAW | SOCK_CLOEXEC, protocol);
  s.raw = s.fd >= 0;
  return s;
}

void LogRefusedOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    Console::LogWarning(
        "[IcmpPing] The system allows neither an unprivileged ICMP socket nor a raw one; every ping fails");
  });
}

// The ones' complement of the sum of big-endian 16-bit words, with carries folded back in. Words
// 0xffff and 0x0002 add up to 0x10001, fold to 0x0002 and give 0xfffd. The checksum field itself
// must be zero while summing.
std::uint16_t Checksum(const unsigned char* data, std::size_t size) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2) sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
  // An odd last byte counts as the high half of a word.
  if (size % 2) sum += static_cast<std::uint32_t>(data[size - 1] << 8);
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

// Compares the address bytes alone; port and IPv6 scope play no part.
bool SameHost(const sockaddr_storage& a, const Target& target) {
  if (a.ss_family != target.address.ss_family) return false;
  if (target.ipv4) {
    return std::memcmp(&reinterpret_cast<const sockaddr_in&>(a).sin_addr,
                       &reinterpret_cast<const sockaddr_in&>(target.address).sin_addr, sizeof(in_addr)) == 0;
  }
  return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                     &reinterpret_cast<const sockaddr_in6&>(target.address).sin6_addr, sizeof(in6_addr)) == 0;
}

class IcmpPing final : public IPing {
 public:
  IcmpPing(Target target, std::chrono::milliseconds timeLimit) {
    std::random_device entropy;
    for (unsigned char& b : token_) b = static_cast<unsigned char>(entropy());
    // Started last, once the token is filled, so the worker reads it without a lock. The target is
    // captured by value because the parameter is gone when the constructor returns.
    worker_ = std::thread([this, target, timeLimit] { Finish(Measure(target, timeLimit)); });
  }
  ~IcmpPing() override {
    // The signal has to come before the join, which would otherwise last until a reply or the time
    // limit.
    cancel_.Signal();
    worker_.join();
  }

  bool IsDone() const override { return done_.load(std::memory_order_acquire); }
  double Time() const override { return time_.load(std::memory_order_acquire); }

 private:
  void Finish(double time) {
    // The time is stored before the flag, so a caller that sees IsDone() true also reads the final
    // time.
    time_.store(time, std::memory_order_release);
    done_.store(true, std::memory_order_release);
  }

  // The round trip in milliseconds, or -1.
  double Measure(const Target& target, std::chrono::milliseconds timeLimit) {
    IcmpSocket s = OpenSocket(target.ipv4);
    if (s.fd < 0) {
      LogRefusedOnce();
      return -1.0;
    }
    const double time = Echo(s, target, timeLimit);
    ::close(s.fd);
    return time;
  }

  double Echo(const IcmpSocket& s, const Target& target, std::chrono::milliseconds timeLimit) {
    std::array<unsigned char, kHeaderSize + kPayloadSize> request{};
    request[0] = target.ipv4 ? 8 : 128;
    // Identifier, sequence and payload: random bytes.
    std::memcpy(request.data() + 4, token_.data(), token_.size());
    // The checksum bytes are still zero here, as the sum requires, and the result goes in high
    // byte first.
    if (s.raw && target.ipv4) {
      const std::uint16_t sum = Checksum(request.data(), request.size());
      request[2] = static_cast<unsigned char>(sum >> 8);
      request[3] = static_cast<unsigned char>(sum);
    }

    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + timeLimit;
    if (::sendto(s.fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&target.address),
                 target.length) < 0) {
      return -1.0;
    }
    const unsigned char replyType = target.ipv4 ? 0 : 129;
    std::array<unsigned char, 1500> buffer{};
    while (true) {
      // Recomputed each round, so stray packets cannot stretch the limit. The cast truncates: with
      // 0.9 ms left the count is 0 and the ping fails.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return -1.0;
      pollfd fds[2] = {{s.fd, POLLIN, 0}, {cancel_.Fd(), POLLIN, 0}};
      const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      // Cancelling wins even when a reply is ready in the same round.
      if (ready < 0 || fds[1].revents) return -1.0;
      if (ready == 0) continue;

      sockaddr_storage from{};
      socklen_t fromLength = sizeof from;
      // Poll may report a datagram that the kernel then discards; without MSG_DONTWAIT the call
      // could block past both the deadline and a cancel.
      const ssize_t n = ::recvfrom(s.fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        return -1.0;
      }
      std::size_t offset = 0;
      if (s.raw && target.ipv4) {
        if (n < 1) continue;
        // The low four bits give the IP header's length in 4-byte words: 0x45 means 5 words, so
        // the ICMP header starts at byte 20.
        offset = static_cast<std::size_t>(buffer[0] & 0x0f) * 4;
      }
      // Keeps the comparisons below within the bytes received: behind a 20-byte IP header, at
      // least 36 are needed.
      if (static_cast<std::size_t>(n) < offset + request.size()) continue;
      const unsigned char* reply = buffer.data() + offset;
      // On loopback a raw socket can also see our own request, which the type rules out.
      if (reply[0] != replyType || !SameHost(from, target)) continue;
      if (std::memcmp(reply + 6, request.data() + 6, 2) != 0) continue;
      // The datagram socket's identifier is the kernel's, not ours.
      if (s.raw && std::memcmp(reply + 4, request.data() + 4, 2) != 0) continue;
      if (std::memcmp(reply + kHeaderSize, request.data() + kHeaderSize, kPayloadSize) != 0) continue;
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
  }

  // Copied to byte 4 of the request: 2 bytes of identifier, 2 of sequence, 8 of payload.
  std::array<unsigned char, 4 + kPayloadSize> token_{};
  std::atomic<bool> done_{false};
  std::atomic<double> time_{-1.0};
  net_detail::Wakeup cancel_;
  std::thread worker_;
};

}  // namespace

std::unique_ptr<IPing> IcmpPingService::StartPing(const std::string& address, std::chrono::milliseconds timeLimit) {
  Target target;
  if (!ParseTarget(address, target)) throw std::invalid_argument("not a numeric address: " + address);
  return std::make_unique<IcmpPing>(target, timeLimit);
}

// Tells whether a socket can be opened, not whether a host can be reached; nothing is sent.
bool IcmpPingService::CanPing(bool ipv4) {
  IcmpSocket s = OpenSocket(ipv4);
  if (s.fd < 0) return false;
  ::close(s.fd);
  return true;
}

}  // namespace cv
