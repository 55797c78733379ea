// The wire behaviour every generated message shares, as one table: bytes in,
// whether they parse, the bytes written back and what the decoded message holds.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base.pb.h"
#include "clan.pb.h"
#include "decal.pb.h"
#include "league.pb.h"
#include "lootbox.pb.h"
#include "rewards.pb.h"
#include "authenticate.pb.h"
#include "protocol/testing/wire_bytes.h"
#include "protocol/wire/message_io.h"

namespace cv {
namespace {

using google::protobuf::Message;
using wire_bytes::Bytes;
using wire_bytes::Hex;

struct WireCase {
  const char* name;
  // A factory, not a shared instance, so each case parses into a message of its own and nothing
  // carries over between cases.
  std::function<std::unique_ptr<Message>()> make;
  // Hex text, turned into raw bytes by Bytes before parsing. A tag byte is field number * 8 + wire
  // type: 0A is field 1 with a length, 10 is field 2 as a varint.
  const char* in;
  bool parses;
  std::optional<const char*> out;  // bytes written back; nullopt: not compared
  // May be null, and runs only after a successful parse.
  std::function<void(const Message&)> check;
};

template <typename T>
std::function<std::unique_ptr<Message>()> Make() {
  return [] { return std::make_unique<T>(); };
}

// Adapts a check written against the concrete type T to the table's common signature. f is
// captured by value because the returned function outlives the call. The T here must match the T
// given to Make in the same row: the cast is to a reference, so a mismatch throws std::bad_cast.
template <typename T>
std::function<void(const Message&)> Check(std::function<void(const T&)> f) {
  return [f](const Message& m) { f(dynamic_cast<const T&>(m)); };
}

// Counts the unknown fields of this message itself; those inside its sub-messages are not
// included.
int UnknownCount(const Message& m) { return m.GetReflection()->GetUnknownFields(m).field_count(); }

// Order of a row: name, factory, input, whether it parses, expected output, check. An output of ""
// is still compared and demands zero bytes, while nullopt skips the comparison.
const std::vector<WireCase> kCases = {
    {"empty message writes nothing and reads back from nothing", Make<protos::Response>(), "", true, "", nullptr},
    {"default fields and absent sub-messages write nothing", Make<protos::AuthenticateResponse>(), "", true, "",
     Check<protos::AuthenticateResponse>([](const auto& m) {
       EXPECT_FALSE(m.has_playerenergy());
       EXPECT_FALSE(m.has_clan());
       EXPECT_FALSE(m.has_leagueprogressresult());
       EXPECT_EQ(m.playerhardcurrency(), 0);
       EXPECT_TRUE(m.playeronboarding().empty());
     })},
    {"set but empty sub-message is its tag and length 0", Make<protos::LeaguePromotionRewards>(), "0A 00", true,
     "0A 00", Check<protos::LeaguePromotionRewards>([](const auto& m) {
       EXPECT_TRUE(m.has_rewards());
       EXPECT_FALSE(m.has_lootbox());
     })},
    {"absent sub-message stays absent", Make<protos::LeagueProgressResult>(), "08 02 10 01", true, "08 02 10 01",
     Check<protos::LeagueProgressResult>([](const auto& m) {
       EXPECT_FALSE(m.has_rewards());
       // 08 02 is field 1 with value 2, and 10 01 is field 2 with value 1.
       EXPECT_EQ(m.currentleagueindex(), 2);
       EXPECT_EQ(m.previousleagueindex(), 1);
     })},
    {"records in any order are written back in field order", Make<protos::Decal>(), "30 05 0A 01 64", true,
     "0A 01 64 30 05", nullptr},
    {"later record of a singular field replaces the earlier", Make<protos::Lootbox>(), "0A 01 61 0A 01 62", true,
     "0A 01 62", nullptr},
    {"records of one sub-message merge", Make<protos::LeaguePromotionRewards>(), "0A 02 08 05 0A 02 10 07", true,
     "0A 04 08 05 10 07", Check<protos::LeaguePromotionRewards>([](const auto& m) {
       // Each input record carries one inner field in two bytes. Merged, they come back as a
       // single record of length 4 holding 08 05 and 10 07.
       EXPECT_EQ(m.rewards().soft(), 5);
       EXPECT_EQ(m.rewards().hard(), 7);
     })},
    {"duplicate map key keeps the last value", Make<protos::Rewards>(),
     "1A 09 0A 05 66 6C 61 72 65 10 02 1A 09 0A 05 66 6C 61 72 65 10 05", true, "1A 09 0A 05 66 6C 61 72 65 10 05",
     Check<protos::Rewards>([](const auto& m) {
       // The size is asserted first because at() throws on a missing key. A failed ASSERT leaves
       // only this lambda, which is why the lambda must return void.
       ASSERT_EQ(m.consumables().size(), 1u);
       EXPECT_EQ(m.consumables().at("flare"), 5);
     })},
    {"map entry without key or value takes the defaults", Make<protos::Rewards>(), "1A 00", true, std::nullopt,
     Check<protos::Rewards>([](const auto& m) {
       ASSERT_EQ(m.consumables().size(), 1u);
       // The entry has length 0, yet it still adds an element, under the empty key.
       EXPECT_EQ(m.consumables().at(""), 0);
     })},
    {"unknown field survives and is written after the declared ones", Make<protos::ClanMemberApplication>(),
     "0A 01 70 1A 01 78 22 02 44 45", true, "0A 01 70 22 02 44 45 1A 01 78",
     Check<protos::ClanMemberApplication>([](const auto& m) {
       EXPECT_EQ(m.playerid(), "p");
       EXPECT_EQ(m.flagid(), "DE");
       // 1A 01 78 is field 3, which this message does not declare. It stands between fields 1 and
       // 4 in the input and moves behind both in the output.
       EXPECT_EQ(UnknownCount(m), 1);
     })},
    {"bytes read into the empty message become unknown fields", Make<protos::Response>(), "08 01", true, "08 01",
     Check<protos::Response>([](const auto& m) { EXPECT_EQ(UnknownCount(m), 1); })},
    {"record whose wire type does not match goes to the unknown fields", Make<protos::Lootbox>(), "08 01 12 01 67",
     true, "12 01 67 08 01", Check<protos::Lootbox>([](const auto& m) {
       // 08 announces field 1 as a varint, but the declared field is a string, so the value is
       // kept aside and the string stays at its default.
       EXPECT_EQ(m.lootboxid(), "");
       EXPECT_EQ(m.quality(), "g");
       EXPECT_EQ(UnknownCount(m), 1);
     })},
    {"truncated record fails", Make<protos::Lootbox>(), "0A 01 61 12 05 47 6F", false, std::nullopt, nullptr},
    {"length past the end of a nested message fails", Make<protos::Rewards>(), "08 03 1A 09 0A 05 66", false,
     std::nullopt, nullptr},
    {"truncated varint fails", Make<protos::Decal>(), "0A 01 61 10 FF", false, std::nullopt, nullptr},
};

TEST(ProtocolConventions, WireBehaviourOfGeneratedMessages) {
  for (const WireCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Message> message = c.make();
    // An ASSERT here ends the whole test, so the rows after a failing one are not run; the trace
    // names the row.
    ASSERT_EQ(TryParse(*message, Bytes(c.in)), c.parses);
    if (!c.parses) {
      // Nothing half filled: the message is as new, known and unknown fields alike.
      EXPECT_EQ(message->ByteSizeLong(), 0u);
      // In "0A 01 61 12 05 47 6F" the first record is complete and the second promises five bytes
      // but has two. The first value must be gone as well, which the runtime's parse alone does
      // not promise.
      EXPECT_EQ(UnknownCount(*message), 0);
      continue;
    }
    if (c.out) {
      // Both sides go through Hex so that a mismatch prints readable bytes and the spacing in the
      // table does not matter.
      EXPECT_EQ(Hex(SerializeDeterministic(*message)), Hex(Bytes(*c.out)));
    }
    if (c.check) c.check(*message);
  }
}

TEST(ProtocolConventions, UnknownFieldsTakePartInEquality) {
  protos::ClanMemberApplication plain;
  ASSERT_TRUE(TryParse(plain, Bytes("0A 01 70 22 02 44 45")));
  protos::ClanMemberApplication withUnknown;
  ASSERT_TRUE(TryParse(withUnknown, Bytes("0A 01 70 1A 01 78 22 02 44 45")));
  // The two inputs differ only by the record 1A 01 78, so the undeclared field alone makes them
  // unequal.
  EXPECT_FALSE(MessagesEqual(plain, withUnknown));

  protos::ClanMemberApplication copy = withUnknown;
  // Copying a message carries its unknown fields along, both for comparison and in the written
  // bytes.
  EXPECT_TRUE(MessagesEqual(copy, withUnknown));
  EXPECT_EQ(copy.SerializeAsString(), withUnknown.SerializeAsString());
}

TEST(ProtocolConventions, MapsCompareByContentNotByOrder) {
  protos::Rewards a;
  protos::Rewards b;
  // Field 3 is the consumables map; the same two entries arrive in opposite order in a and b.
  ASSERT_TRUE(TryParse(a, wire_bytes::IntEntry(3, "flare", 1) + wire_bytes::IntEntry(3, "heal_small", 2)));
  ASSERT_TRUE(TryParse(b, wire_bytes::IntEntry(3, "heal_small", 2) + wire_bytes::IntEntry(3, "flare", 1)));
  EXPECT_TRUE(MessagesEqual(a, b));
}

TEST(ProtocolConventions, TextFormIsJsonWithDefaultsLeftOut) {
  protos::Rewards rewards;
  // Setting a plain proto3 field to its default is the same as not setting it, so hard does not
  // show up in the text.
  rewards.set_hard(0);
  rewards.set_soft(25);
  // The quotes around 25 are expected: proto3 JSON writes 64-bit integers as strings.
  EXPECT_EQ(ToText(rewards), R"({"soft":"25"})");
  EXPECT_EQ(ToText(protos::Response()), "{}");

  protos::LeaguePromotionRewards promotion;
  // Calling the mutable accessor is enough to make the sub-message present, even though nothing is
  // set in it.
  promotion.mutable_rewards();
  EXPECT_EQ(ToText(promotion), R"({"rewards":{}})");
}

}  // namespace
}  // namespace cv
