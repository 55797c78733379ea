/*
 * Keeps a room's messages in a sorted vector and finds places in it by binary search.
 * ChatMessageComparer::Compare defines both the order and what counts as the same message, and
 * LowerBound relies on the entries already being in that order, so Add must insert exactly where
 * LowerBound points. Each Add draws a new arrival number, which orders id-less messages within one
 * second.
 */
#include "chat/service/chat_message_list.h"

#include <stdexcept>

namespace cv {

int ChatMessageComparer::Compare(const ChatMessage& x, std::uint64_t xArrival, const ChatMessage& y,
                                 std::uint64_t yArrival) {
  if (x.timestamp != y.timestamp) return x.timestamp < y.timestamp ? -1 : 1;
  if (x.id && y.id) {
    const int byId = x.id->compare(*y.id);
    return byId < 0 ? -1 : (byId > 0 ? 1 : 0);
  }
  if (x.id) return 1;   // id-less first
  if (y.id) return -1;
  if (xArrival == yArrival) return 0;
  return xArrival < yArrival ? -1 : 1;
}

std::size_t ChatMessageList::LowerBound(const ChatMessage& message, std::uint64_t arrival, bool* found) const {
  std::size_t low = 0, high = entries_.size();
  while (low < high) {
    // With 10/z and 20/b held, looking for 20/a tests b first (not before, high = 1), then z
    // (before, low = 1), and answers 1.
    const std::size_t mid = (low + high) / 2;
    if (ChatMessageComparer::Compare(entries_[mid].message, entries_[mid].arrival, message, arrival) < 0)
      low = mid + 1;
    else
      high = mid;
  }
  if (found)
    *found = low < entries_.size() &&
             ChatMessageComparer::Compare(entries_[low].message, entries_[low].arrival, message, arrival) == 0;
  return low;
}

bool ChatMessageList::Add(const ChatMessage& message) {
  // The number is used up even when the message is refused; gaps do no harm, as only the order of
  // the numbers counts.
  const std::uint64_t arrival = nextArrival_++;
  bool found = false;
  const std::size_t at = LowerBound(message, arrival, &found);
  if (found) return false;
  entries_.insert(entries_.begin() + static_cast<long>(at), Entry{message, arrival});
  return true;
}

long ChatMessageList::IndexOf(const ChatMessage& message) const {
  // An id-less message is only ever itself: look for an equal one.
  if (!message.id) {
    // The arrival number of a held message is unknown to the caller, so binary search cannot find
    // it; the first equal entry is taken.
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].message == message) return static_cast<long>(i);
    return -1;
  }
  bool found = false;
  // The 0 has no effect: arrival is compared only when both messages lack an id.
  const std::size_t at = LowerBound(message, 0, &found);
  return found ? static_cast<long>(at) : -1;
}

bool ChatMessageList::Contains(const ChatMessage& message) const { return IndexOf(message) >= 0; }

bool ChatMessageList::Remove(const ChatMessage& message) {
  const long at = IndexOf(message);
  if (at < 0) return false;
  entries_.erase(entries_.begin() + at);
  return true;
}

void ChatMessageList::RemoveAt(std::size_t index) {
  if (index >= entries_.size()) throw std::out_of_range("ChatMessageList::RemoveAt");
  entries_.erase(entries_.begin() + static_cast<long>(index));
}

std::vector<ChatMessage> ChatMessageList::ToVector() const {
  std::vector<ChatMessage> out;
  out.reserve(entries_.size());
  for (const Entry& entry : entries_) out.push_back(entry.message);
  return out;
}

}  // namespace cv
