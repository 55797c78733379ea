#pragma once
// The chat as the rest of the game sees it: the rooms, one chat line, the
// observers and the client facade (connect, rooms, unread counts, sending).
// The chat client itself lives above app/ (chat/service).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cv {

enum class ChatTopic { Global = 0, Regional = 1, Clan = 2 };

// What a message reports; a received message must carry what its type needs
// (ChatMessage::IsTypeValid) to enter a room.
enum class ChatMessageType {
  UserMessage = 1,
  SystemMessage = 4,
  MemberJoinedMessage = 100,
  MemberLeftMessage = 101,
  MemberKickedMessage = 102,
  MemberPromotedMessage = 103,
  MemberDemotedMessage = 104,
  MemberRankedUpMessage = 105,
  MemberApprovedMessage = 106,
  ClanPromotedMessage = 107,
  ClanDemotedMessage = 108,
  EmptyMessage = 1000,
};

struct ChatMessageTypeExtensions {
  // One of the twelve values above.
  static bool IsValidType(ChatMessageType type);
};

// One chat line. Missing strings of the wire form read as empty here; a
// missing person is an empty optional.
struct ChatMessage {
  struct UserInfo {
    std::string publicID;
    std::optional<std::string> clanId;
    std::optional<std::string> clanTag;
    std::string name;
    std::string countryCode;
    std::optional<std::string> roleKey;  // the backend's; the client leaves it empty
    std::int64_t xp = 0;
    bool operator==(const UserInfo&) const = default;
  };

  bool blocked = false;
  std::optional<std::string> id;
  std::int64_t timestamp = 0;  // Unix seconds, UTC
  ChatMessageType type{};
  std::optional<UserInfo> player;
  std::optional<UserInfo> actor;
  std::optional<UserInfo> target;
  std::optional<std::string> message;
  std::optional<std::string> gameID;

  // Whether the message carries what its type needs to be shown.
  bool IsTypeValid() const;
  bool IsValid() const { return !blocked && IsTypeValid(); }
  bool Expired() const { return false; }
  bool operator==(const ChatMessage&) const = default;
};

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
  // The current room.
  virtual ChatTopic Topic() const = 0;
  virtual bool IsConnected() const = 0;
  // Starts connecting to the chat broker, unless connected; returns at once.
  virtual void Connect() = 0;
  virtual void Disconnect() = 0;
  // Join or leave a room by its topic (ChatUtils::ParseTopicToString).
  virtual void SubscribeToTopic(const std::string& topic) = 0;
  virtual void UnsubscribeToTopic(const std::string& topic) = 0;
  // Sends a message to the topic's room; either callback may be empty.
  virtual void SendMessage(const std::string& msg, ChatTopic topic, ChatMessageType msgType,
                           std::function<void()> onSendSuccess, std::function<void()> onSendFailure) = 0;
  // Observers are not owned; remove one before it goes away.
  virtual void AddObserver(IChatObserver* observer) = 0;
  virtual void RemoveObserver(IChatObserver* observer) = 0;
  virtual bool CanConnect() const = 0;
  virtual void MarkMessagesAsRead(ChatTopic topic) = 0;
  virtual void ChangeCurrentTopic(ChatTopic topic) = 0;
  // Disconnects from the chat broker on pause, connects again on resume.
  virtual void OnApplicationPause(bool paused) = 0;
  // The room's messages, oldest first.
  virtual std::vector<ChatMessage> GetMessages(ChatTopic topic) const = 0;
  // Run by Connect once it started connecting; may be empty.
  virtual const std::function<void()>& Connected() const = 0;
  virtual void SetConnected(std::function<void()> connected) = 0;
  // Over all rooms.
  virtual std::int32_t GetUnreadMessagesCount() const = 0;
  virtual std::int32_t GetUnreadMessagesCountByTopic(ChatTopic topic) const = 0;
  // Disconnects and drops every observer.
  virtual void Dispose() = 0;
};

struct ChatUtils {
  // The room's MQTT topic: "chat/" + the environment's chat prefix +
  // "/room/general" (Global), "/room/general/" + the selected language
  // (Regional), "/room/clan/" + clanId (Clan); empty for any other value.
  static std::string ParseTopicToString(ChatTopic topic, const std::string& clanId);
  // "/clan/" anywhere: Clan; else ending in "/general": Global; else Regional.
  static ChatTopic GetTopicFromString(const std::string& topic);
  // Where the Regional room reads the player's language (the localisation
  // sits above app/; the program hands it over). "en-US" until then.
  static void SetSelectedLanguageSource(std::function<std::string()> source);
  static std::string SelectedLanguage();
};

}  // namespace cv
