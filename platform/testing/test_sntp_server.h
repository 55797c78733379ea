#pragma once
// An SNTP responder of our own on a free loopback UDP port, for tests of the
// clients that ask a time server. Each request is answered by the scripted
// replies, in order (none: the request is left unanswered). A reply is a
// server answer (mode 4) that copies the request's transmit timestamp into
// its originate field, unless the script spoils one of those on purpose.
//
// SNTP packet (48 bytes, big-endian):
//   0      LI (2 bits) | VN (3 bits) | mode (3 bits)
//   1      stratum      2  poll      3  precision
//   4-7    root delay   8-11 root dispersion   12-15 reference id
//   16-23  reference timestamp    24-31 originate timestamp
//   32-39  receive timestamp      40-47 transmit timestamp
//   timestamps: seconds since 1900-01-01 (32 bits), then the fraction in 2^-32 s
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/udp_socket.h"

namespace cv::testing {

struct SntpReply {
  std::uint32_t transmitSeconds = 3'900'000'000u;
  std::uint32_t transmitFraction = 0;
  int mode = 4;
  int stratum = 2;
  bool echoOriginate = true;  // false: the originate field holds other bytes
  std::size_t length = 48;    // shorter: the datagram is cut
  bool fromOtherPort = false; // sent from a second socket, as a stray peer would
};

class TestSntpServer {
 public:
  // Binds 127.0.0.1 on a port of the kernel's choice and answers from then on.
  TestSntpServer();
  ~TestSntpServer();
  TestSntpServer(const TestSntpServer&) = delete;
  TestSntpServer& operator=(const TestSntpServer&) = delete;

  std::uint16_t Port() const { return socket_.LocalPort(); }
  // The replies sent to every later request; empty leaves requests unanswered.
  // Held: requests wait until ReleaseHeld, so a test decides when they are answered.
  void Script(std::vector<SntpReply> replies, bool hold = false);
  void ReleaseHeld();
  void Stop();

  // Every request received so far, as it arrived.
  std::vector<std::string> Requests() const;

  // The 48 bytes of one reply to `request`.
  static std::string BuildReply(const SntpReply& reply, std::string_view request);

 private:
  void OnRequest(std::string_view datagram, const Endpoint& from);
  void Answer(const std::vector<SntpReply>& replies, std::string_view request, const Endpoint& to);

  UdpSocket socket_;
  UdpSocket stray_;
  mutable std::mutex mutex_;
  std::vector<SntpReply> replies_;
  std::vector<std::string> requests_;
  bool hold_ = false;
  std::vector<std::pair<std::string, Endpoint>> held_;
};

}  // namespace cv::testing
