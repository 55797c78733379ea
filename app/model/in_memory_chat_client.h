#pragma once
// A chat client without a broker: its unread counts are set from code, and
// each change tells the observers. It records the connects and the room
// changes asked of it, and can be told to raise an error on them.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/model/chat_client.h"

namespace cv {

class InMemoryChatClient final : public IChatClient {
 public:
  ChatTopic Topic() const override { return topic_; }
  bool IsConnected() const override { return false; }
  void Disconnect() override { Record("Disconnect"); }
  bool CanConnect() const override { return true; }
  void MarkMessagesAsRead(ChatTopic topic) override { SetUnreadCount(topic, 0); }
  void ChangeCurrentTopic(ChatTopic topic) override { topic_ = topic; }
  std::vector<ChatMessage> GetMessages(ChatTopic) const override { return {}; }
  const std::function<void()>& Connected() const override { return connected_; }
  void SetConnected(std::function<void()> connected) override { connected_ = std::move(connected); }
  void AddObserver(IChatObserver* observer) override;
  void RemoveObserver(IChatObserver* observer) override;
  std::int32_t GetUnreadMessagesCount() const override;
  std::int32_t GetUnreadMessagesCountByTopic(ChatTopic topic) const override;
  void Dispose() override { observers_.clear(); }
  void OnApplicationPause(bool paused) override { paused_ = paused; }
  // Kept in `sent`; the success callback runs at once.
  void SendMessage(const std::string& msg, ChatTopic topic, ChatMessageType msgType,
                   std::function<void()> onSendSuccess, std::function<void()> onSendFailure) override;

  struct SentMessage {
    std::string msg;
    ChatTopic topic;
    ChatMessageType msgType;
  };
  std::vector<SentMessage> sent;
  void Connect() override;
  void SubscribeToTopic(const std::string& topic) override;
  void UnsubscribeToTopic(const std::string& topic) override;

  // Calls UnreadCountChanged(topic, count) on every observer when the count changes.
  void SetUnreadCount(ChatTopic topic, std::int32_t count);
  bool Paused() const { return paused_; }
  std::size_t ObserverCount() const { return observers_.size(); }

  // "Connect", "Disconnect", "Subscribe(<topic>)", "Unsubscribe(<topic>)", in order.
  std::vector<std::string> calls;
  // Set: the next calls throw std::runtime_error with this text (recorded first).
  std::optional<std::string> failWith;

 private:
  void Record(std::string call);

  std::array<std::int32_t, 3> unread_{};
  ChatTopic topic_ = ChatTopic::Global;
  std::function<void()> connected_;
  std::vector<IChatObserver*> observers_;
  bool paused_ = false;
};

}  // namespace cv
