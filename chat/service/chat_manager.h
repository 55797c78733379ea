#pragma once
// The chat's connection to the broker and its memory: one MQTT client at a
// time, the three rooms (sorted, capped), the unread counts, the room
// histories and the player's messages. Observers hear of it on the main
// thread.
//
//   made ──ConnectToEmqServer──▶ connecting ──CONNACK accepted──▶ connected
//              ▲                    │  ▲ failed, refused: pause     │
//              │                    └──┘ 1 s × 2^min(n,5)           │ lost
//              │                         ◀── release, pause 1 s ────┘
//   Dispose from any state ──▶ disposed (no further attempt)
//
// Threads: the connection loop is one worker of the manager's own. It makes
// each client, runs its attempt, waits while it is connected and releases it
// again after a failure, refusal or loss; the client's reading thread only
// hands those over, so a client is never released on its own thread.
// Dispose ends and joins the loop.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/model/chat_client.h"
#include "chat/mqtt/mqtt_client.h"
#include "chat/service/chat_message_list.h"

namespace cv {

class HttpClient;

struct ChatConfiguration {
  std::string ChatServerHost;
  int ChatServerPort = 0;
  std::string ChatHistoryServerHost;  // base URL, scheme included
  std::vector<std::string> ChatTopics;
  std::string ConnString;
  std::string PlayerPublicId;
  std::string ClientId;
  std::string ChatId;    // MQTT user name, also the history's user id
  std::string Password;  // never logged
  bool UseSsl = true;
  int RetryInitialTimeoutInMs = 1000;
  int MessageMaxStorageCount = 100;
  std::string BrokerCaFile;   // empty: the system store
  std::string HistoryCaFile;  // empty: the HTTP client's default
};

class IChatManager {
 public:
  virtual ~IChatManager() = default;
  virtual void ConnectToEmqServer() = 0;
  virtual void MarkAllAsRead(ChatTopic topic) = 0;
  virtual void TopicChanged(ChatTopic topic) = 0;
  virtual void PublishMessage(const ChatMessage& msg, const std::string& topic, std::function<void()> onPublishSuccess,
                              std::function<void()> onPublishFailure) = 0;
  virtual std::vector<ChatMessage> GetMessages(ChatTopic topic) const = 0;
  virtual bool IsConnected() const = 0;
  virtual std::int32_t GetUnreadMessagesCountByTopic(ChatTopic topic) const = 0;
  virtual std::int32_t GetUnreadMessagesCount() const = 0;
  virtual void SubscribeToTopic(const std::string& topic) = 0;
  virtual void UnsubscribeToTopic(const std::string& topic) = 0;
  virtual void Dispose() = 0;
};

class NullChatManager final : public IChatManager {
 public:
  void ConnectToEmqServer() override {}
  void MarkAllAsRead(ChatTopic) override {}
  void TopicChanged(ChatTopic) override {}
  void PublishMessage(const ChatMessage&, const std::string&, std::function<void()>, std::function<void()>) override {}
  std::vector<ChatMessage> GetMessages(ChatTopic) const override { return {}; }
  bool IsConnected() const override { return false; }
  std::int32_t GetUnreadMessagesCountByTopic(ChatTopic) const override { return 0; }
  std::int32_t GetUnreadMessagesCount() const override { return 0; }
  void SubscribeToTopic(const std::string&) override {}
  void UnsubscribeToTopic(const std::string&) override {}
  void Dispose() override {}
};

struct ChatManagerOptions {
  mqtt::MqttClientOptions mqtt;
  HttpClient* http = nullptr;           // null: the shared client
  std::function<void(int ms)> onPause;  // told of each pause before it starts (tests)
  std::function<void()> onAttempt;      // told before each connection attempt (tests)
  // Makes each connection's client; null: MqttClientFactory (tests stand in failures).
  std::function<std::unique_ptr<mqtt::IMqtt>(const ChatConfiguration&, const mqtt::MqttClientOptions&)> makeClient;
};

class ChatManager final : public IChatManager, public std::enable_shared_from_this<ChatManager> {
 public:
  using ObserverGetter = std::function<std::vector<IChatObserver*>()>;
  using Options = ChatManagerOptions;

  static std::shared_ptr<ChatManager> Create(ChatConfiguration configuration, ObserverGetter observers,
                                             Options options = {});
  ~ChatManager() override;
  ChatManager(const ChatManager&) = delete;
  ChatManager& operator=(const ChatManager&) = delete;

  void ConnectToEmqServer() override;
  void MarkAllAsRead(ChatTopic topic) override;
  void TopicChanged(ChatTopic topic) override;
  void PublishMessage(const ChatMessage& msg, const std::string& topic, std::function<void()> onPublishSuccess,
                      std::function<void()> onPublishFailure) override;
  std::vector<ChatMessage> GetMessages(ChatTopic topic) const override;
  bool IsConnected() const override;
  std::int32_t GetUnreadMessagesCountByTopic(ChatTopic topic) const override;
  std::int32_t GetUnreadMessagesCount() const override;
  void SubscribeToTopic(const std::string& topic) override;
  void UnsubscribeToTopic(const std::string& topic) override;
  void Dispose() override;

  // Adds a message to a room (any thread): nothing for a missing type or a
  // message the room already holds; else a sorted insert, the oldest
  // trimmed past the cap, and (next frame) one more unread when it is newer
  // than the last time the player looked. `notify`: the count and the new
  // message 0.5 s later.
  void AddMessage(ChatTopic room, const ChatMessage& msg, bool notify);
  // Empties a room and zeroes its count (main thread).
  void ClearMessages(ChatTopic room);
  // The history URL of a topic: every level and the user id percent-encoded.
  std::string HistoryUrl(const std::string& topic) const;
  // Downloads a room's last 40 messages (main thread).
  void GetChatHistory(const std::string& topic);

  static constexpr int HistoryLimit = 40;
  static constexpr float NoticeDelaySeconds = 0.5f;

 private:
  ChatManager(ChatConfiguration configuration, ObserverGetter observers, Options options);

  void Loop();
  // The pause after failed attempt n (counted on); false when told to stop meanwhile.
  bool PauseBeforeRetry(int& nReconnectionAttempts);
  void Attach(mqtt::IMqtt& client);
  void OnClientConnected(mqtt::IMqtt& client);
  void OnClientConnectionLost();
  void OnClientSubscribed(int messageId);
  void OnClientUnsubscribed(int messageId);
  bool OnMessageReceived(const mqtt::PublishArrivedArgs& e);
  bool RegisterSubscription(mqtt::IMqtt& client, const std::string& topic);
  void EmptyRooms();
  void StopLoop();

  void NotifyUnreadCount(ChatTopic room);
  void NotifyNewMessage(ChatTopic room, const ChatMessage& msg);
  void NotifyNow(std::function<void(IChatObserver&)> call);

  const ChatConfiguration chatConfiguration_;
  const ObserverGetter chatObservers_;
  const Options options_;

  mutable std::array<std::mutex, 3> roomLocks_;
  std::array<ChatMessageList, 3> messages_;
  // Bumped by each release: work queued for a connection that has gone
  // (an unread increment, a history answer) finds the rooms of another.
  std::atomic<std::uint64_t> session_{0};
  mutable std::mutex countsLock_;
  std::array<std::int32_t, 3> unreadCounts_{};
  std::mutex idsLock_;
  std::map<int, std::string> topicMessageIds_;

  // The loop's state: what the attempt reported, whether the connection was
  // accepted or has gone, and the request to stop.
  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::optional<mqtt::NetWorkState> attemptState_;
  std::uint64_t attemptGeneration_ = 0;
  bool accepted_ = false;
  bool lost_ = false;
  bool stop_ = false;
  bool disposed_ = false;
  std::thread loop_;

  // The client as the main thread uses it; the loop clears it before it
  // releases the client, so that the release stays on the loop.
  mutable std::mutex clientLock_;
  mqtt::IMqtt* client_ = nullptr;
};

// True for "localhost", 127.0.0.0/8 and ::1.
bool IsLoopbackHost(const std::string& host);

}  // namespace cv
