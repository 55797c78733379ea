/*
 * Tests the message JSON, the history reader, the topic names and the sorted message list, using
 * literal JSON and exact expected values. The format tests go through ChatMessageJson and
 * ChatHistory, and acceptance is judged by Read followed by IsValid, since Read alone lets
 * incomplete messages through. The list tests build bare messages with At and check order and
 * identity. The topic test sets a language source that ChatUtils holds statically, and takes it
 * away again before it ends.
 */
#include "chat/service/chat_message_json.h"

#include <gtest/gtest.h>

#include "app/environment/environment.h"
#include "chat/service/chat_message_list.h"

namespace cv {
namespace {

// {"type":T, ...extra} as a received payload.
std::string Payload(int type, const std::string& extra) {
  // The comma is added only when there is something to follow it, because a trailing comma would
  // make the payload invalid JSON and the case would fail for the wrong reason.
  return "{\"blocked\":false,\"id\":\"m1\",\"timestamp\":100,\"type\":" + std::to_string(type) +
         (extra.empty() ? "" : "," + extra) + "}";
}

// The keys clanId, clanTag and roleKey are left out on purpose of the shape: a user with only
// these four keys is enough for a message to be taken.
const std::string kUser = "{\"publicID\":\"p\",\"name\":\"n\",\"countryCode\":\"de\",\"xp\":5}";

// `what` labels a failing row in the output; `taken` is the combined verdict of Read and IsValid.
struct ReceiveCase {
  const char* what;
  std::string payload;
  bool taken;
};

// The rows cover two ways to be refused. Broken JSON, an array and a player that is a string make
// Read return nullopt; a missing actor, target, player or text, a blocked message and the types 2,
// 4 and 1000 do read, and are turned down by IsValid.
TEST(ChatMessageFormat, WhatAReceivedMessageMustCarryToBeTaken) {
  const std::string player = "\"player\":" + kUser;
  const std::string actor = "\"actor\":" + kUser;
  const std::string target = "\"target\":" + kUser;
  const std::vector<ReceiveCase> cases = {
      {"user message without player", Payload(1, "\"message\":\"hi\""), false},
      {"user message with player and empty text", Payload(1, player + ",\"message\":\"\""), true},
      {"joined with actor", Payload(100, actor), true},
      {"left without actor", Payload(101, ""), false},
      {"kicked without target", Payload(102, actor), false},
      {"promoted without target", Payload(103, actor), false},
      {"demoted without target", Payload(104, actor), false},
      {"approved without target", Payload(106, actor), false},
      {"kicked with actor and target", Payload(102, actor + "," + target), true},
      {"ranked up with actor", Payload(105, actor), true},
      {"clan promoted with empty text", Payload(107, "\"message\":\"\""), false},
      {"clan demoted with text", Payload(108, "\"message\":\"gold\""), true},
      {"system message", Payload(4, player), false},
      {"empty message", Payload(1000, player), false},
      {"type 2", Payload(2, player), false},
      {"blocked user message",
       "{\"blocked\":true,\"id\":\"m\",\"timestamp\":1,\"type\":1," + player + "}", false},
      {"blocked joined", "{\"blocked\":true,\"type\":100," + actor + "}", false},
      {"unknown keys are ignored", Payload(1, player + ",\"colour\":\"red\""), true},
      {"not JSON", "{\"type\":1,", false},
      {"not an object", "[1,2]", false},
      {"wrong type of a known key", Payload(1, "\"player\":\"someone\""), false},
  };
  for (const auto& c : cases) {
    auto message = ChatMessageJson::Read(c.payload);
    // The && stops at an empty optional, so IsValid is called only on a message that was read.
    EXPECT_EQ(message && message->IsValid(), c.taken) << c.what;
  }
}

TEST(ChatMessageFormat, MissingKeysReadAsFalseNullOrZero) {
  // Only the type and an actor with one key are given, so the defaults are checked both at the top
  // level and inside a user.
  auto message = ChatMessageJson::Read("{\"type\":105,\"actor\":{\"publicID\":\"a\"}}");
  ASSERT_TRUE(message);
  EXPECT_FALSE(message->blocked);
  EXPECT_FALSE(message->id);
  EXPECT_EQ(message->timestamp, 0);
  EXPECT_FALSE(message->player);
  EXPECT_FALSE(message->message);
  ASSERT_TRUE(message->actor);
  EXPECT_EQ(message->actor->publicID, "a");
  EXPECT_FALSE(message->actor->clanId);
  EXPECT_EQ(message->actor->xp, 0);
}

// The comparison is on the exact text, so a reordered key, an added space or an omitted null fails
// it.
TEST(ChatMessageFormat, WritesEveryKeyInOrderWithNullsAndNoWhiteSpace) {
  ChatMessage message;
  message.id = "0b6a4c1e-8f0d-4b7a-9c3e-2d1f0a9b8c7d";
  message.timestamp = 1767225600;
  message.type = ChatMessageType::UserMessage;
  // The quotes in the name check the escaping, and an xp of 9000000000 is beyond 32 bits, so a
  // narrower integer on the way out or back would show.
  message.player = ChatMessage::UserInfo{"p-1", std::nullopt, std::nullopt, "Ace \"One\"", "fr", std::nullopt,
                                         9000000000LL};
  message.message = "hello";
  message.gameID = "corvantis";
  EXPECT_EQ(ChatMessageJson::Write(message),
            "{\"blocked\":false,\"id\":\"0b6a4c1e-8f0d-4b7a-9c3e-2d1f0a9b8c7d\",\"timestamp\":1767225600,\"type\":1,"
            "\"player\":{\"publicID\":\"p-1\",\"clanId\":null,\"clanTag\":null,\"name\":\"Ace \\\"One\\\"\","
            "\"countryCode\":\"fr\",\"roleKey\":null,\"xp\":9000000000},"
            "\"actor\":null,\"target\":null,\"message\":\"hello\",\"gameID\":\"corvantis\"}");
  // And back: what is written reads as the same message.
  EXPECT_EQ(ChatMessageJson::Read(ChatMessageJson::Write(message)), message);
}

TEST(ChatHistoryFormat, EntriesReadFromTheLastWithTheServiceTimeInUtc) {
  // A payload is JSON inside a JSON string, so its quotes are escaped twice: once for C++ and once
  // for the outer document. Parsing the body takes off the outer layer, and parsing the payload
  // reads what is left.
  const std::string user = "\\\"player\\\":{\\\"publicID\\\":\\\"p\\\"}";
  // The payload's own timestamp is 5 in each entry, so a result of 5 would mean that the service's
  // time had not replaced it.
  auto entry = [&](const std::string& id, const std::string& time) {
    return "{\"payload\":\"{\\\"id\\\":\\\"" + id + "\\\",\\\"timestamp\\\":5,\\\"type\\\":1," + user +
           "}\",\"topic\":\"t\",\"timestamp\":\"" + time + "\"}";
  };
  // The array holds a, a broken payload, b and c. Read from the end that gives c, b, a, with one
  // reason in `skipped`.
  const std::string body = "[" + entry("a", "2020-01-01T00:00:00") + "," +
                           "{\"payload\":\"{broken\",\"topic\":\"t\",\"timestamp\":\"2020-01-01T00:00:00\"}," +
                           entry("b", "2020-01-01T01:00:00.900+01:00") + "," + entry("c", "2021-06-01 10:00:00Z") + "]";
  std::vector<std::string> skipped;
  const auto messages = ChatHistory::Parse(body).ValidMessages(&skipped);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].id, "c");
  EXPECT_EQ(messages[1].id, "b");
  EXPECT_EQ(messages[2].id, "a");
  // Midnight without a zone is UTC midnight, whatever the payload said;
  // one o'clock at +01:00 is that same midnight, the fraction dropped.
  EXPECT_EQ(messages[2].timestamp, 1577836800);
  EXPECT_EQ(messages[1].timestamp, 1577836800);
  // Midnight of 1 June 2021 UTC is 1622505600, and ten hours add 36000.
  EXPECT_EQ(messages[0].timestamp, 1622541600);
  EXPECT_EQ(skipped.size(), 1u);
}

TEST(ChatHistoryFormat, ABodyThatIsNoArrayFails) {
  // This body is good JSON and fails at the array check, while the next one already fails in the
  // parser. Both surface as std::runtime_error.
  EXPECT_THROW(ChatHistory::Parse("{\"a\":1}"), std::runtime_error);
  EXPECT_THROW(ChatHistory::Parse("<html>"), std::runtime_error);
  EXPECT_TRUE(ChatHistory::Parse("[]").ValidMessages().empty());
}

TEST(ChatUtilsTopics, RoomsAndTopicsBothWays) {
  EnvironmentChooser::SetHosts({});
  // Regional takes its last segment from this source and not from the second argument, which is
  // why "x" appears in neither of the first two results. Only Clan uses the argument.
  ChatUtils::SetSelectedLanguageSource([] { return std::string("fr-FR"); });
  EXPECT_EQ(ChatUtils::ParseTopicToString(ChatTopic::Global, "x"), "chat/corvantis/room/general");
  EXPECT_EQ(ChatUtils::ParseTopicToString(ChatTopic::Regional, "x"), "chat/corvantis/room/general/fr-FR");
  EXPECT_EQ(ChatUtils::ParseTopicToString(ChatTopic::Clan, "abc"), "chat/corvantis/room/clan/abc");
  EXPECT_EQ(ChatUtils::ParseTopicToString(static_cast<ChatTopic>(7), "abc"), "");
  // Without a source the regional room falls back to en-US. Clearing it also keeps fr-FR from
  // reaching tests that run later in the same process.
  ChatUtils::SetSelectedLanguageSource(nullptr);
  EXPECT_EQ(ChatUtils::ParseTopicToString(ChatTopic::Regional, ""), "chat/corvantis/room/general/en-US");

  EXPECT_EQ(ChatUtils::GetTopicFromString("chat/corvantis/room/general/fr-FR"), ChatTopic::Regional);
  EXPECT_EQ(ChatUtils::GetTopicFromString("chat/corvantis/room/general"), ChatTopic::Global);
  EXPECT_EQ(ChatUtils::GetTopicFromString("chat/corvantis/room/clan/abc"), ChatTopic::Clan);
}

// Builds a user message without a player. IsValid would refuse it, but the list never asks, as it
// looks at the time, the id and, for id-less lookups, equality.
ChatMessage At(std::int64_t timestamp, std::optional<std::string> id, std::string text = {}) {
  ChatMessage m;
  m.timestamp = timestamp;
  m.id = std::move(id);
  m.type = ChatMessageType::UserMessage;
  m.message = std::move(text);
  return m;
}

// Added as 20/b, 10/z, 20/a, the messages must end up as z, a, b: the time decides first, and the
// id only within second 20.
TEST(ChatMessageListOrder, SortedByTimeThenIdAndHeldOnce) {
  ChatMessageList list;
  EXPECT_TRUE(list.Add(At(20, "b")));
  EXPECT_TRUE(list.Add(At(10, "z")));
  EXPECT_TRUE(list.Add(At(20, "a")));
  // Same second and id: the same message, whatever else it says.
  EXPECT_FALSE(list.Add(At(20, "a", "again")));
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list[0].id, "z");
  EXPECT_EQ(list[1].id, "a");
  EXPECT_EQ(list[2].id, "b");
  EXPECT_TRUE(list.Contains(At(20, "b")));
  // Index 2 is the place in sorted order, although this message was the first one added.
  EXPECT_EQ(list.IndexOf(At(20, "b")), 2);
  EXPECT_TRUE(list.Remove(At(10, "z")));
  EXPECT_EQ(list.IndexOf(At(10, "z")), -1);
}

TEST(ChatMessageListOrder, IdlessMessagesOfOneSecondAreAllHeldInArrivalOrder) {
  ChatMessageList list;
  EXPECT_TRUE(list.Add(At(5, std::nullopt, "first")));
  EXPECT_TRUE(list.Add(At(5, "id")));
  EXPECT_TRUE(list.Add(At(5, std::nullopt, "second")));
  EXPECT_TRUE(list.Add(At(5, std::nullopt, "first")));  // an id-less message is never the same as another
  ASSERT_EQ(list.Count(), 4u);
  EXPECT_EQ(list[0].message, "first");
  EXPECT_EQ(list[1].message, "second");
  EXPECT_EQ(list[2].message, "first");
  // It arrived second but stands last, since id-less messages of the same second go before it even
  // when they come later.
  EXPECT_EQ(list[3].id, "id");
}

}  // namespace
}  // namespace cv
