/*
 * Turns chat messages into JSON text and back, and reads the history service's answer into
 * messages. ReadMessage is the one reader behind both ChatMessageJson::Read and
 * ChatHistory::ValidMessages. It and its helpers report bad input by throwing, and the caller
 * decides what that costs: Read answers nullopt, ValidMessages leaves out that entry and goes on.
 * History is read in two steps, first Parse for the outer array, then ValidMessages for the JSON
 * text held as a string in each payload.
 */
#include "chat/service/chat_message_json.h"

#include <stdexcept>

#include "platform/files/json.h"
#include "platform/text/date_time.h"

namespace cv {

namespace {

OrderedJson OptionalText(const std::optional<std::string>& text) {
  return text ? OrderedJson(*text) : OrderedJson(nullptr);
}

OrderedJson WriteUser(const std::optional<ChatMessage::UserInfo>& user) {
  if (!user) return nullptr;
  // Keys come out in the order they are assigned, so moving a line here changes the text that is
  // sent.
  OrderedJson j = OrderedJson::object();
  j["publicID"] = user->publicID;
  j["clanId"] = OptionalText(user->clanId);
  j["clanTag"] = OptionalText(user->clanTag);
  j["name"] = user->name;
  j["countryCode"] = user->countryCode;
  j["roleKey"] = OptionalText(user->roleKey);
  j["xp"] = user->xp;
  return j;
}

// A wrong type of a known key fails the whole message, as the model's
// reader would.
void ReadText(const Json& j, const char* key, std::string& out) {
  // Missing and null are treated alike: `out` keeps the value it had before the call.
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  out = it->get<std::string>();
}

void ReadOptionalText(const Json& j, const char* key, std::optional<std::string>& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  out = it->get<std::string>();
}

std::optional<ChatMessage::UserInfo> ReadUser(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::nullopt;
  // find on a JSON string or array just finds nothing, so without this check "player":"someone"
  // would read as a user with empty fields instead of failing.
  if (!it->is_object()) throw std::runtime_error(std::string(key) + " is no object");
  ChatMessage::UserInfo user;
  ReadText(*it, "publicID", user.publicID);
  ReadOptionalText(*it, "clanId", user.clanId);
  ReadOptionalText(*it, "clanTag", user.clanTag);
  ReadText(*it, "name", user.name);
  ReadText(*it, "countryCode", user.countryCode);
  ReadOptionalText(*it, "roleKey", user.roleKey);
  if (auto xp = it->find("xp"); xp != it->end() && !xp->is_null()) user.xp = xp->get<std::int64_t>();
  return user;
}

ChatMessage ReadMessage(const Json& j) {
  if (!j.is_object()) throw std::runtime_error("a message is a JSON object");
  ChatMessage message;
  if (auto it = j.find("blocked"); it != j.end() && !it->is_null()) message.blocked = it->get<bool>();
  ReadOptionalText(j, "id", message.id);
  if (auto it = j.find("timestamp"); it != j.end() && !it->is_null()) message.timestamp = it->get<std::int64_t>();
  // Any int passes here, a known type or not. Whether the message can be used is up to IsValid,
  // which ValidMessages calls and Read leaves to its caller.
  if (auto it = j.find("type"); it != j.end() && !it->is_null())
    message.type = static_cast<ChatMessageType>(it->get<int>());
  message.player = ReadUser(j, "player");
  message.actor = ReadUser(j, "actor");
  message.target = ReadUser(j, "target");
  ReadOptionalText(j, "message", message.message);
  ReadOptionalText(j, "gameID", message.gameID);
  return message;
}

// Whole Unix seconds of the service's time: no zone is UTC, a zone is
// turned into UTC.
std::int64_t HistorySeconds(const std::string& text) {
  auto parsed = DateTime::Parse(text, "");
  if (!parsed) throw std::runtime_error("timestamp \"" + text + "\" is no date and time");
  DateTime utc = *parsed;
  switch (parsed->Kind()) {
    // SpecifyKind relabels the time as UTC and leaves the clock reading alone; ToUniversalTime
    // shifts the reading by the zone's offset.
    case DateTimeKind::Unspecified: utc = DateTime::SpecifyKind(*parsed, DateTimeKind::Utc); break;
    case DateTimeKind::Local: utc = parsed->ToUniversalTime(); break;
    case DateTimeKind::Utc: break;
  }
  const std::int64_t ticks = utc.Ticks() - DateTime::UnixEpochTicks;
  // Integer division cuts towards zero, which before 1970 would round up. Hence the second branch
  // below: -1 tick gives -((1 + 9999999) / 10000000) = -1 rather than 0, and exactly -10000000
  // ticks also stays at -1.
  constexpr std::int64_t ticksPerSecond = 10'000'000;
  // Fractions dropped towards the past, also before 1970.
  return ticks >= 0 ? ticks / ticksPerSecond : -((-ticks + ticksPerSecond - 1) / ticksPerSecond);
}

}  // namespace

std::string ChatMessageJson::Write(const ChatMessage& message) {
  OrderedJson j = OrderedJson::object();
  j["blocked"] = message.blocked;
  j["id"] = OptionalText(message.id);
  j["timestamp"] = message.timestamp;
  j["type"] = static_cast<int>(message.type);
  j["player"] = WriteUser(message.player);
  j["actor"] = WriteUser(message.actor);
  j["target"] = WriteUser(message.target);
  j["message"] = OptionalText(message.message);
  j["gameID"] = OptionalText(message.gameID);
  return j.dump();
}

std::optional<ChatMessage> ChatMessageJson::Read(std::string_view text) {
  // Broken JSON and a known key of the wrong type both arrive here as exceptions and end in the
  // same nullopt.
  try {
    return ReadMessage(Json::parse(text));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

ChatHistory ChatHistory::Parse(std::string_view body) {
  // An empty body becomes {"history":}, which is no JSON, so it throws below instead of passing
  // for an empty history.
  const std::string wrapped = "{\"history\":" + std::string(body) + "}";
  Json j;
  try {
    j = Json::parse(wrapped);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("chat history does not parse: ") + e.what());
  }
  const Json& entries = j["history"];
  if (!entries.is_array()) throw std::runtime_error("chat history is no array");
  ChatHistory history;
  for (const Json& entry : entries) {
    ChatHistoryMessage item;
    // An entry that is no object still yields an item with empty strings. Its empty payload then
    // fails to parse in ValidMessages, so one odd entry does not cost the whole answer.
    if (entry.is_object()) {
      if (auto it = entry.find("payload"); it != entry.end() && it->is_string()) item.payload = *it;
      if (auto it = entry.find("topic"); it != entry.end() && it->is_string()) item.topic = *it;
      if (auto it = entry.find("timestamp"); it != entry.end() && it->is_string()) item.timestamp = *it;
    }
    history.history.push_back(std::move(item));
  }
  return history;
}

std::vector<ChatMessage> ChatHistory::ValidMessages(std::vector<std::string>* skipped) const {
  std::vector<ChatMessage> messages;
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    // The try sits inside the loop so that a bad entry costs only itself. `skipped` collects the
    // texts of the exceptions caught here.
    try {
      ChatMessage message = ReadMessage(Json::parse(it->payload));
      // A time that cannot be read throws, so the entry is left out even when its payload was
      // fine.
      message.timestamp = HistorySeconds(it->timestamp);
      if (message.IsValid()) messages.push_back(std::move(message));
    } catch (const std::exception& e) {
      if (skipped) skipped->push_back(e.what());
    }
  }
  return messages;
}

}  // namespace cv
