#pragma once
// What the server does with the datagrams its router drops (undecodable, or
// a handler failed on them). One connection could otherwise fill the log as
// fast as it can send: each connection may log a few lines, then one line a
// second that counts what was left out; a connection that keeps sending
// them is closed.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "match/net/peer.h"

namespace cv {

class DatagramGuard {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr int kBurst = 3;                 // lines a connection may log at once
  static constexpr auto kRefill = std::chrono::seconds(1);   // one more line per this
  static constexpr int kCloseAfter = 20;           // dropped datagrams within kWindow
  static constexpr auto kWindow = std::chrono::seconds(10);

  explicit DatagramGuard(std::function<Clock::time_point()> now = &Clock::now) : now_(std::move(now)) {}

  void OnDropped(const Peer& peer, std::string_view route, std::string_view error);
  // The connection is gone: its counts go with it.
  void Forget(const UdpConnection& connection) { connections_.erase(connection.Id()); }

 private:
  struct Counts {
    Clock::time_point windowStart;
    int inWindow = 0;
    double lines = kBurst;  // lines it may still log
    Clock::time_point lastRefill;
    int leftOut = 0;        // drops not logged since its last line
    bool closed = false;
  };

  std::function<Clock::time_point()> now_;
  std::unordered_map<std::int32_t, Counts> connections_;  // by connection id
};

}  // namespace cv
