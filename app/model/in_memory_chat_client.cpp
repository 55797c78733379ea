/*
 * Keeps chat state in the object itself: unread counts per topic, a list of observers, and logs of
 * what was asked of it. SetUnreadCount changes a count and then calls the observers directly,
 * before it returns; the two getters read the same array. Connecting and the topic subscriptions
 * go through Record, which can throw, while SendMessage fills its own log and does not consult
 * failWith.
 */
#include "app/model/in_memory_chat_client.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace cv {

namespace {
std::size_t Slot(ChatTopic topic) { return static_cast<std::size_t>(topic); }
}  // namespace

void InMemoryChatClient::AddObserver(IChatObserver* observer) {
  if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
}

void InMemoryChatClient::RemoveObserver(IChatObserver* observer) { std::erase(observers_, observer); }

std::int32_t InMemoryChatClient::GetUnreadMessagesCount() const {
  return std::accumulate(unread_.begin(), unread_.end(), std::int32_t{0});
}

std::int32_t InMemoryChatClient::GetUnreadMessagesCountByTopic(ChatTopic topic) const {
  return Slot(topic) < unread_.size() ? unread_[Slot(topic)] : 0;
}

void InMemoryChatClient::SetUnreadCount(ChatTopic topic, std::int32_t count) {
  if (Slot(topic) >= unread_.size() || unread_[Slot(topic)] == count) return;
  unread_[Slot(topic)] = count;
  // An observer may remove itself while being told.
  auto observers = observers_;
  // The loop walks the copy, but each observer is looked up in the live list first, so one removed
  // earlier in the loop is skipped. One added meanwhile first hears the next change.
  for (IChatObserver* observer : observers)
    if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
      observer->UnreadCountChanged(topic, count);
}

void InMemoryChatClient::Connect() { Record("Connect"); }
void InMemoryChatClient::SubscribeToTopic(const std::string& topic) { Record("Subscribe(" + topic + ")"); }
void InMemoryChatClient::UnsubscribeToTopic(const std::string& topic) { Record("Unsubscribe(" + topic + ")"); }

void InMemoryChatClient::Record(std::string call) {
  calls.push_back(std::move(call));
  // failWith stays set after the throw, so later recorded calls fail too until it is reset.
  if (failWith) throw std::runtime_error(*failWith);
}

}  // namespace cv

namespace cv {

void InMemoryChatClient::SendMessage(const std::string& msg, ChatTopic topic, ChatMessageType msgType,
                                     std::function<void()> onSendSuccess, std::function<void()> /*onSendFailure*/) {
  sent.push_back({msg, topic, msgType});
  if (onSendSuccess) onSendSuccess();
}

}  // namespace cv
