/*
 * Checks whether a chat message carries the people or text its type calls for, and converts
 * between rooms and MQTT topic strings. GetTopicFromString recovers the room from the shape of the
 * string alone and discards the clan id or language in it. The Regional topic depends on a
 * callback kept in one process-wide slot, which SetSelectedLanguageSource fills and
 * SelectedLanguage reads.
 */
#include "app/model/chat_client.h"

#include <mutex>

#include "app/environment/environment.h"

namespace cv {

namespace {

struct LanguageSourceSlot {
  std::mutex mutex;
  std::function<std::string()> source;
};

// The static is built on the first call, so other static initialisers can use the slot whatever
// order they run in.
LanguageSourceSlot& LanguageSource() {
  static LanguageSourceSlot slot;
  return slot;
}

}  // namespace

bool ChatMessageTypeExtensions::IsValidType(ChatMessageType type) {
  switch (type) {
    case ChatMessageType::UserMessage:
    case ChatMessageType::SystemMessage:
    case ChatMessageType::MemberJoinedMessage:
    case ChatMessageType::MemberLeftMessage:
    case ChatMessageType::MemberKickedMessage:
    case ChatMessageType::MemberPromotedMessage:
    case ChatMessageType::MemberDemotedMessage:
    case ChatMessageType::MemberRankedUpMessage:
    case ChatMessageType::MemberApprovedMessage:
    case ChatMessageType::ClanPromotedMessage:
    case ChatMessageType::ClanDemotedMessage:
    case ChatMessageType::EmptyMessage:
      return true;
  }
  // Reached by a number cast to the enum without a matching enumerator.
  return false;
}

bool ChatMessage::IsTypeValid() const {
  switch (type) {
    case ChatMessageType::UserMessage:
      return player.has_value();
    case ChatMessageType::MemberJoinedMessage:
    case ChatMessageType::MemberLeftMessage:
    case ChatMessageType::MemberRankedUpMessage:
      return actor.has_value();
    case ChatMessageType::MemberKickedMessage:
    case ChatMessageType::MemberPromotedMessage:
    case ChatMessageType::MemberDemotedMessage:
    case ChatMessageType::MemberApprovedMessage:
      return actor.has_value() && target.has_value();
    case ChatMessageType::ClanPromotedMessage:
    case ChatMessageType::ClanDemotedMessage:
      return message.has_value() && !message->empty();
    // SystemMessage and EmptyMessage end here too: IsValidType accepts them, yet they never count
    // as showable.
    default:
      return false;
  }
}

std::string ChatUtils::ParseTopicToString(ChatTopic topic, const std::string& clanId) {
  const std::string room = "chat/" + EnvironmentChooser::ChatPrefix() + "/room/";
  switch (topic) {
    case ChatTopic::Global: return room + "general";
    case ChatTopic::Regional: return room + "general/" + SelectedLanguage();
    case ChatTopic::Clan: return room + "clan/" + clanId;
  }
  return {};
}

ChatTopic ChatUtils::GetTopicFromString(const std::string& topic) {
  if (topic.find("/clan/") != std::string::npos) return ChatTopic::Clan;
  // "chat/x/room/general" ends in this and is Global; "chat/x/room/general/en-US" does not, so it
  // is Regional.
  static constexpr std::string_view general = "/general";
  if (topic.size() >= general.size() && topic.compare(topic.size() - general.size(), general.size(), general) == 0)
    return ChatTopic::Global;
  return ChatTopic::Regional;
}

void ChatUtils::SetSelectedLanguageSource(std::function<std::string()> source) {
  std::lock_guard lock(LanguageSource().mutex);
  LanguageSource().source = std::move(source);
}

std::string ChatUtils::SelectedLanguage() {
  std::function<std::string()> source;
  {
    // The callback is copied under the lock but run after it is released, so a source that calls
    // back into these functions cannot deadlock on the mutex.
    std::lock_guard lock(LanguageSource().mutex);
    source = LanguageSource().source;
  }
  return source ? source() : std::string("en-US");
}

}  // namespace cv
