/*
 * Sends test messages through the chat client currently held, and offers both sends as console
 * commands. Every text ends in a new identifier, so repeated sends can be told apart.
 */
#include "devtools/chat_cheats.h"

#include <cinttypes>
#include <cstdio>
#include <random>

#include "app/model/chat_client.h"

namespace cv {

std::string NewIdentifier() {
  // Seeded once per process; later calls continue the same sequence.
  static std::mt19937_64 random{std::random_device{}()};
  // a fills the first three groups and b the last two. The third starts with a fixed 4; in the
  // fourth, 14 random bits under 0x8000 make the first digit 8, 9, a or b.
  const std::uint64_t a = random(), b = random();
  char text[37];
  // Version 4, variant 1.
  std::snprintf(text, sizeof text, "%08" PRIx32 "-%04" PRIx32 "-4%03" PRIx32 "-%04" PRIx32 "-%012llx",
                static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>((a >> 16) & 0xffff),
                static_cast<std::uint32_t>(a & 0x0fff), static_cast<std::uint32_t>(((b >> 48) & 0x3fff) | 0x8000),
                static_cast<unsigned long long>(b & 0xffffffffffffULL));
  return text;
}

ChatCheats& ChatCheats::Instance() {
  static ChatCheats instance;
  return instance;
}

void ChatCheats::SendMessageGlobal() {
  if (auto client = ChatClient())
    client->SendMessage("Global-" + NewIdentifier(), ChatTopic::Global, ChatMessageType::UserMessage, {}, {});
}

void ChatCheats::SendMessageRegional() {
  if (auto client = ChatClient())
    client->SendMessage("Regional-" + NewIdentifier(), ChatTopic::Regional, ChatMessageType::UserMessage, {}, {});
}

std::shared_ptr<DevOptionSet> ChatCheats::OptionSet() {
  // The instance is a function-local static, so the commands may keep a bare pointer to it.
  ChatCheats* c = &Instance();
  auto set = std::make_shared<DevOptionSet>("Chat");
  set->AddCommand("SendMessageGlobal", [c] { c->SendMessageGlobal(); })
      .AddCommand("SendMessageRegional", [c] { c->SendMessageRegional(); });
  return set;
}

}  // namespace cv
