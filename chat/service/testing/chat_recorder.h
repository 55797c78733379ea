/*
 * Records the chat's callbacks as short texts such as "Unread(Clan,3)", so that a test can compare
 * what happened and in which order. Each callback goes through Note, and AddMessage also keeps the
 * whole message. One mutex guards both vectors, and the readers return copies, so a test may look
 * while another thread is still reporting.
 */
#pragma once
// An observer of the chat that writes down every call it gets, in order.
#include <mutex>
#include <string>
#include <vector>

#include "app/model/chat_client.h"

namespace cv::chat_testing {

class ChatRecorder final : public IChatObserver {
 public:
  void ChatConnected() override { Note("Connected"); }
  void ChatDisconnected() override { Note("Disconnected"); }
  void UpdatedChatMessageList(ChatTopic topic) override { Note("Updated(" + Name(topic) + ")"); }
  void ChangedTopic(ChatTopic topic) override { Note("Changed(" + Name(topic) + ")"); }
  void UnreadCountChanged(ChatTopic topic, std::int32_t count) override {
    Note("Unread(" + Name(topic) + "," + std::to_string(count) + ")");
  }
  void AddMessage(ChatTopic topic, const ChatMessage& msg) override {
    // Note must finish before the lock below is taken, because it locks the same mutex and
    // std::mutex cannot be locked twice by one thread. A missing text is written like an empty
    // one; messages_ keeps the difference.
    Note("Message(" + Name(topic) + "," + msg.message.value_or("") + ")");
    std::lock_guard lock(mutex_);
    messages_.push_back(msg);
  }

  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<ChatMessage> Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::size_t Count(const std::string& call) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    // The whole text must match, topic and arguments included; each match adds 1.
    for (const auto& c : calls_) n += c == call;
    return n;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
    messages_.clear();
  }
  static std::string Name(ChatTopic topic) {
    switch (topic) {
      case ChatTopic::Global: return "Global";
      case ChatTopic::Regional: return "Regional";
      case ChatTopic::Clan: return "Clan";
    }
    return "?";
  }

 private:
  void Note(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<ChatMessage> messages_;
};

}  // namespace cv::chat_testing
