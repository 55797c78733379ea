/*
 * Weighs each dropped datagram against two limits kept per connection: a count within a time
 * window that ends in disconnection, and an allowance of log lines that refills with time. The
 * count comes first, so drops left out of the log still move a connection towards closing.
 */
#include "match/server/datagram_guard.h"

#include <algorithm>

#include "shell/log/logger.h"

namespace cv {

void DatagramGuard::OnDropped(const Peer& peer, std::string_view route, std::string_view error) {
  const Clock::time_point now = now_();
  auto [it, fresh] = connections_.try_emplace(peer.Id());
  Counts& c = it->second;
  if (fresh) c.windowStart = c.lastRefill = now;
  if (c.closed) return;  // its closing is under way

  if (now - c.windowStart > kWindow) {
    c.windowStart = now;
    c.inWindow = 0;
  }
  if (++c.inWindow > kCloseAfter) {
    c.closed = true;
    Logger::Error("[MatchServer] Connection {0} sent {1} malformed datagrams within {2} s: disconnected", peer.Id(),
                  c.inWindow, std::chrono::duration_cast<std::chrono::seconds>(kWindow).count());
    // c is not used after this call, in case the disconnect leads to Forget, which erases it.
    peer.Disconnect();
    return;
  }

  const double refill = std::chrono::duration<double>(now - c.lastRefill) / kRefill;
  // Fractions carry over: with 0.4 left, a drop 0.5 s later finds 0.9 and is only counted; another
  // 0.2 s on finds 1.1 and is logged.
  c.lines = std::min<double>(kBurst, c.lines + refill);
  c.lastRefill = now;
  if (c.lines < 1.0) {
    ++c.leftOut;
    return;
  }
  c.lines -= 1.0;
  if (c.leftOut == 0) {
    Logger::Error("[Router] Dropped the rest of a datagram on route {0} from connection {1}: {2}", QuotedForLog(route),
                  peer.Id(), error);
  } else {
    Logger::Error("[Router] Dropped the rest of a datagram on route {0} from connection {1}: {2} ({3} more left out)",
                  QuotedForLog(route), peer.Id(), error, c.leftOut);
    c.leftOut = 0;
  }
}

}  // namespace cv
