/*
 * Keeps the waiting players in one vector in order of arrival and cuts groups off its front. Queue
 * replaces an existing entry in place, so the front stays the longest-waiting player as long as
 * callers queue with times that do not go backwards.
 */
#include "tools/backend/matchmaker.h"

#include <algorithm>

namespace cv {

void Matchmaker::Queue(QueuedPlayer player) {
  for (QueuedPlayer& queued : queue_) {
    if (queued.playerId == player.playerId || queued.connection == player.connection) {
      player.queuedAt = queued.queuedAt;
      queued = std::move(player);
      return;
    }
  }
  queue_.push_back(std::move(player));
}

bool Matchmaker::Leave(std::uint64_t connection) {
  return std::erase_if(queue_, [&](const QueuedPlayer& p) { return p.connection == connection; }) > 0;
}

std::vector<std::vector<QueuedPlayer>> Matchmaker::Form(std::chrono::steady_clock::time_point now) {
  std::vector<std::vector<QueuedPlayer>> groups;
  // At least one seat: with zero the loop would take nobody and never shrink the queue.
  const std::size_t seats = std::max<std::size_t>(settings_.seats, 1);
  while (!queue_.empty() && (queue_.size() >= seats || now - queue_.front().queuedAt >= settings_.wait)) {
    const std::size_t take = std::min(seats, queue_.size());
    groups.emplace_back(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.begin() + take));
    queue_.erase(queue_.begin(), queue_.begin() + take);
  }
  return groups;
}

}  // namespace cv
