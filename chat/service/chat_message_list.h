#pragma once
// A room's messages, kept sorted from the oldest to the newest.
//
// Order: timestamp, then id; messages without an id come before those with
// one of the same second, in the order they arrived. A message with the
// timestamp and id of one already held is the same message and is not
// added again; two id-less messages are never the same.
#include <cstdint>
#include <vector>

#include "app/model/chat_client.h"

namespace cv {

class ChatMessageList {
 public:
  // False (and nothing changes) when the list already holds the message.
  bool Add(const ChatMessage& message);
  bool Contains(const ChatMessage& message) const;
  bool Remove(const ChatMessage& message);
  void RemoveAt(std::size_t index);
  void Clear() { entries_.clear(); }
  // -1 when not held.
  long IndexOf(const ChatMessage& message) const;
  std::size_t Count() const { return entries_.size(); }
  const ChatMessage& operator[](std::size_t index) const { return entries_[index].message; }
  std::vector<ChatMessage> ToVector() const;

 private:
  struct Entry {
    ChatMessage message;
    std::uint64_t arrival = 0;
  };
  // The first entry not before (timestamp, id, arrival); `found` when it is
  // the same message.
  std::size_t LowerBound(const ChatMessage& message, std::uint64_t arrival, bool* found) const;

  std::vector<Entry> entries_;
  std::uint64_t nextArrival_ = 0;
};

struct ChatMessageComparer {
  // Negative, zero or positive; zero only for two messages with the same
  // timestamp and the same id. Id-less messages tie-break on their arrival.
  static int Compare(const ChatMessage& x, std::uint64_t xArrival, const ChatMessage& y, std::uint64_t yArrival);
};

}  // namespace cv
