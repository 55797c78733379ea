#pragma once
// ICMP echo ("ping") to one address, measured in the background and polled
// from the main thread once per frame.
//
// Which socket carries the echo, tried in this order:
//   1. Linux's unprivileged ICMP datagram socket (SOCK_DGRAM, IPPROTO_ICMP or
//      IPPROTO_ICMPV6), open to the groups in net.ipv4.ping_group_range; the
//      kernel picks the identifier and hands back only our own replies;
//   2. a raw ICMP socket, where the process may open one (CAP_NET_RAW); it
//      sees every ICMP packet of the host, so replies are matched by source,
//      identifier, sequence and payload.
// Where neither is allowed every ping fails (a negative time), and that is
// logged once per process, not once per ping.
#include <chrono>
#include <memory>
#include <string>

namespace cv {

// One echo request in flight. Done once the reply came, its time limit
// passed, or it could not be sent.
class IPing {
 public:
  virtual ~IPing() = default;
  virtual bool IsDone() const = 0;
  // Round trip in milliseconds once done; negative for a failed ping.
  virtual double Time() const = 0;
};

class IPingService {
 public:
  virtual ~IPingService() = default;
  // The service's own limit, for callers that set none of their own.
  static constexpr std::chrono::milliseconds DefaultTimeLimit{2000};

  // `address` is a numeric IPv4 or IPv6 address; anything else throws
  // std::invalid_argument. A ping unanswered after `timeLimit` fails.
  virtual std::unique_ptr<IPing> StartPing(const std::string& address, std::chrono::milliseconds timeLimit) = 0;
};

class IcmpPingService final : public IPingService {
 public:
  std::unique_ptr<IPing> StartPing(const std::string& address, std::chrono::milliseconds timeLimit) override;

  // Whether this process may open either kind of ICMP socket for IPv4 (true)
  // or IPv6 (false).
  static bool CanPing(bool ipv4 = true);
};

}  // namespace cv
