#pragma once
// The JSON text of a chat message (PUBLISH payloads and history entries)
// and the history service's answer.
//
//   {"blocked":false,"id":"…","timestamp":1700000000,"type":1,
//    "player":{"publicID":"…","clanId":null,"clanTag":null,"name":"…",
//              "countryCode":"…","roleKey":null,"xp":0},
//    "actor":null,"target":null,"message":"…","gameID":"corvantis"}
//
// Every key is written, in this order, with no white space; a missing
// object or string is null. Reading ignores unknown keys; a missing key
// leaves false, null or 0.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/chat_client.h"

namespace cv {

struct ChatMessageJson {
  static std::string Write(const ChatMessage& message);
  // None when the text is no JSON object of a message.
  static std::optional<ChatMessage> Read(std::string_view text);
};

// One entry of the history answer: a message's JSON text, its topic (not
// used) and the time the service stored it.
struct ChatHistoryMessage {
  std::string payload;
  std::string topic;
  std::string timestamp;
};

struct ChatHistory {
  std::vector<ChatHistoryMessage> history;

  // The answer's body is a JSON array of entries; it is read wrapped as
  // {"history": body}. Throws std::runtime_error when that does not parse.
  static ChatHistory Parse(std::string_view body);
  // The messages to take into a room, from the last entry to the first: the
  // entry's time (no zone: UTC) replaces the payload's timestamp, in whole
  // seconds; an entry that does not parse, is blocked or lacks what its type
  // needs is skipped. `skipped` gets the reason of each one left out.
  std::vector<ChatMessage> ValidMessages(std::vector<std::string>* skipped = nullptr) const;
};

}  // namespace cv
