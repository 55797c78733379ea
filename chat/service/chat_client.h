#pragma once
// The chat of a session: one ChatManager per connection it opens, over the
// player's and the clan's caches; a NullChatManager while none is open.
// Called on the main thread; observers hear of changes there.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/model/chat_client.h"
#include "app/model/metagame_caches.h"
#include "chat/service/chat_manager.h"

namespace cv {

class ChatClient final : public IChatClient {
 public:
  // The chat prefix plus ":" in front of the player id gives the MQTT user name.
  explicit ChatClient(MetagameCacheCollection caches, ChatManager::Options managerOptions = {});
  ~ChatClient() override;

  ChatTopic Topic() const override { return currentTopic_; }
  bool IsConnected() const override { return chatManager_->IsConnected(); }
  void Connect() override;
  void Disconnect() override;
  void SubscribeToTopic(const std::string& topic) override { chatManager_->SubscribeToTopic(topic); }
  void UnsubscribeToTopic(const std::string& topic) override { chatManager_->UnsubscribeToTopic(topic); }
  void SendMessage(const std::string& msg, ChatTopic topic, ChatMessageType msgType,
                   std::function<void()> onSendSuccess, std::function<void()> onSendFailure) override;
  void AddObserver(IChatObserver* observer) override;
  void RemoveObserver(IChatObserver* observer) override;
  bool CanConnect() const override { return true; }
  void MarkMessagesAsRead(ChatTopic topic) override { chatManager_->MarkAllAsRead(topic); }
  void ChangeCurrentTopic(ChatTopic topic) override;
  void OnApplicationPause(bool paused) override;
  std::vector<ChatMessage> GetMessages(ChatTopic topic) const override { return chatManager_->GetMessages(topic); }
  const std::function<void()>& Connected() const override { return connected_; }
  void SetConnected(std::function<void()> connected) override { connected_ = std::move(connected); }
  std::int32_t GetUnreadMessagesCount() const override { return chatManager_->GetUnreadMessagesCount(); }
  std::int32_t GetUnreadMessagesCountByTopic(ChatTopic topic) const override {
    return chatManager_->GetUnreadMessagesCountByTopic(topic);
  }
  void Dispose() override;

  // The configuration of the next connection, from the environment and the caches.
  ChatConfiguration BuildConfiguration() const;
  const ChatConfiguration& LastConfiguration() const { return chatConfig_; }

 private:
  // The observer set is shared with the managers' threads through the getter.
  struct Observers {
    std::mutex lock;
    std::vector<IChatObserver*> set;
  };

  std::shared_ptr<IChatManager> chatManager_;
  ChatConfiguration chatConfig_;
  MetagameCacheCollection cacheCollection_;
  ChatTopic currentTopic_ = ChatTopic::Global;
  std::shared_ptr<Observers> chatObservers_ = std::make_shared<Observers>();
  std::function<void()> connected_;
  ChatManager::Options managerOptions_;
};

// A new GUID: 36 lower-case hexadecimal characters with hyphens (version 4).
std::string NewChatMessageId();

}  // namespace cv
