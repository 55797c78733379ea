#pragma once
// The chat facade of a session as the app shell sees it: unread counts for
// the badges and the top bar, observers, and the pause handling. The chat
// client itself lives above app/.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace cv {

enum class ChatTopic { Global = 0, Regional = 1, Clan = 2 };
enum class ChatMessageType { UserMessage = 1 };

// One chat line; defined with the chat client, only passed through here.
struct ChatMessage;

// Calls come on the main thread.
class IChatObserver {
 public:
  virtual ~IChatObserver() = default;
  virtual void ChatConnected() {}
  virtual void ChatDisconnected() {}
  virtual void UpdatedChatMessageList(ChatTopic) {}
  virtual void ChangedTopic(ChatTopic) {}
  virtual void UnreadCountChanged(ChatTopic, std::int32_t) {}
  virtual void AddMessage(ChatTopic, const ChatMessage&) {}
};

class IChatClient {
 public:
  virtual ~IChatClient() = default;
  // Observers are not owned; remove one before it goes away.
  virtual void AddObserver(IChatObserver* observer) = 0;
  virtual void RemoveObserver(IChatObserver* observer) = 0;
  // Over all rooms.
  virtual std::int32_t GetUnreadMessagesCount() const = 0;
  virtual std::int32_t GetUnreadMessagesCountByTopic(ChatTopic topic) const = 0;
  // Disconnects and drops every observer.
  virtual void Dispose() = 0;
  // Disconnects from the chat broker on pause, connects again on resume.
  virtual void OnApplicationPause(bool paused) = 0;
  // Sends a message to the topic's room; either callback may be empty.
  virtual void SendMessage(const std::string& msg, ChatTopic topic, ChatMessageType msgType,
                           std::function<void()> onSendSuccess, std::function<void()> onSendFailure) = 0;
  // Starts connecting to the chat broker; returns at once.
  virtual void Connect() = 0;
  // Join or leave a room by its topic (ChatUtils::ParseTopicToString).
  virtual void SubscribeToTopic(const std::string& topic) = 0;
  virtual void UnsubscribeToTopic(const std::string& topic) = 0;
};

struct ChatUtils {
  // The clan room of `clanId`: "chat/" + the environment's chat prefix +
  // "/room/clan/" + clanId. The other rooms are the chat client's own to
  // name; they give the empty text here.
  static std::string ParseTopicToString(ChatTopic topic, const std::string& clanId);
};

}  // namespace cv
