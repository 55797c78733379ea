#pragma once
// The local game backend's match queue: players queue with their loadouts;
// a match forms at once when the queue fills every human seat, and
// otherwise once the longest-waiting player has waited `wait`, with the
// players queued then (the rest of the seats go to computer pilots). A
// player queues once: queuing again keeps the first place and takes the new
// loadout. The clock is the caller's.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cv {

struct MatchmakerSettings {
  // Seats of a match: the humans queued, then computer seats.
  std::size_t seats = 6;
  std::chrono::milliseconds wait{5000};
};

struct QueuedPlayer {
  std::uint64_t connection = 0;
  std::string playerId;
  std::vector<std::string> missiles;
  std::vector<std::string> countermeasures;
  std::vector<std::string> enhancements;
  std::chrono::steady_clock::time_point queuedAt;
};

class Matchmaker {
 public:
  explicit Matchmaker(MatchmakerSettings settings) : settings_(settings) {}

  void Queue(QueuedPlayer player);
  // Leaves the queue: the player's connection asked, or it is gone. True when it was queued.
  bool Leave(std::uint64_t connection);
  // The players queued, in queue order.
  const std::vector<QueuedPlayer>& Waiting() const { return queue_; }
  // The groups ready now, oldest first, each of at most `seats` players in queue order.
  std::vector<std::vector<QueuedPlayer>> Form(std::chrono::steady_clock::time_point now);

  std::size_t Queued() const { return queue_.size(); }
  const MatchmakerSettings& Settings() const { return settings_; }

 private:
  MatchmakerSettings settings_;
  std::vector<QueuedPlayer> queue_;
};

}  // namespace cv
