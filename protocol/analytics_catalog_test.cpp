// The analytics module reads catalogue events by reflection: the event id is
// the full name and the parameters are the set fields in field-number order
// under their schema names.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/currency/currency_variation.pb.h"
#include "catalog/missions/mission_claimed.pb.h"
#include "catalog/missions/mission_received.pb.h"

namespace cv {
namespace {

// ListFields gives only the fields that count as set, sorted by field number: repeated fields and
// maps when not empty, fields with presence when present, and other scalars when not zero. The
// names keep that order, so the tests can compare them as a sequence.
std::vector<std::string> ParameterNames(const google::protobuf::Message& message) {
  std::vector<const google::protobuf::FieldDescriptor*> fields;
  message.GetReflection()->ListFields(message, &fields);
  std::vector<std::string> names;
  for (const auto* field : fields) names.push_back(field->name());
  return names;
}

// Moving a message to another package or renaming it changes its event id, even if its fields stay
// the same. The literals here make such a change visible.
TEST(ProtocolBCatalog, EventIdsAreTheFullNames) {
  EXPECT_EQ(catalog::currency::CurrencyVariation::descriptor()->full_name(), "catalog.currency.CurrencyVariation");
  EXPECT_EQ(catalog::currency::CurrencyVariationDetails::descriptor()->full_name(),
            "catalog.currency.CurrencyVariationDetails");
  EXPECT_EQ(catalog::missions::MissionClaimed::descriptor()->full_name(), "catalog.missions.MissionClaimed");
  EXPECT_EQ(catalog::missions::MissionReceived::descriptor()->full_name(), "catalog.missions.MissionReceived");
}

TEST(ProtocolBCatalog, HardSpendingListsPlayerReasonAndHardInThatOrder) {
  catalog::currency::CurrencyVariation event;
  // Set out of order: reflection must still list by field number.
  event.mutable_hard()->set_balance(120);
  event.mutable_hard()->set_variation(-50);
  event.set_reason("genericHardChange");
  event.set_player_id("p1");
  // A proto3 scalar without presence that is set to empty text looks the same as one never set, so
  // location must not be listed. Declaring it optional in the schema would make it appear.
  event.set_location("");

  EXPECT_EQ(ParameterNames(event), (std::vector<std::string>{"player_id", "reason", "hard"}));
  EXPECT_EQ(ParameterNames(event.hard()), (std::vector<std::string>{"variation", "balance"}));
  EXPECT_EQ(event.hard().variation(), -50);
  EXPECT_EQ(event.hard().balance(), 120);
}

TEST(ProtocolBCatalog, SoftEventWithZeroVariationKeepsOnlyTheBalance) {
  catalog::currency::CurrencyVariation event;
  event.set_player_id("p1");
  event.set_reason("genericSoftChange");
  // Zero is dropped from the nested list, but the call also creates soft, and that alone makes
  // soft present in the event.
  event.mutable_soft()->set_variation(0);
  event.mutable_soft()->set_balance(30);
  EXPECT_EQ(ParameterNames(event), (std::vector<std::string>{"player_id", "reason", "soft"}));
  EXPECT_EQ(ParameterNames(event.soft()), (std::vector<std::string>{"balance"}));

  // Present but empty still counts as a parameter.
  event.mutable_soft()->set_balance(0);
  EXPECT_EQ(ParameterNames(event), (std::vector<std::string>{"player_id", "reason", "soft"}));
  EXPECT_TRUE(ParameterNames(event.soft()).empty());
}

// A map counts as one parameter however many entries it has, and as none while it is empty.
TEST(ProtocolBCatalog, MissionClaimedListsRewardsOnlyWhenNotEmpty) {
  catalog::missions::MissionClaimed event;
  event.set_player_id("p1");
  event.set_mission_id("q1");
  EXPECT_EQ(ParameterNames(event), (std::vector<std::string>{"player_id", "mission_id"}));

  (*event.mutable_rewards())["flare"] = 2;
  (*event.mutable_rewards())["SoftCurrency"] = 100;
  EXPECT_EQ(ParameterNames(event), (std::vector<std::string>{"player_id", "mission_id", "rewards"}));

  // The round trip through the binary form shows that map entries survive being written and
  // parsed.
  catalog::missions::MissionClaimed read;
  ASSERT_TRUE(read.ParseFromString(event.SerializeAsString()));
  EXPECT_DOUBLE_EQ(read.rewards().at("SoftCurrency"), 100.0);
}

// First zero and empty values, which are not listed, then the same fields with real values, which
// are.
TEST(ProtocolBCatalog, MissionReceivedSkipsDefaultsAndKeepsAnUnknownFieldThree) {
  catalog::missions::MissionReceived event;
  event.set_player_id("p1");
  event.set_mission_id("q1");
  event.set_score_needed(0);
  event.set_difficulty("");
  EXPECT_EQ(ParameterNames(event), (std::vector<std::string>{"player_id", "mission_id"}));

  event.set_score_needed(5);
  event.set_difficulty("Easy");
  EXPECT_EQ(ParameterNames(event), (std::vector<std::string>{"player_id", "mission_id", "score_needed", "difficulty"}));

  // A field 3 from elsewhere is kept and written back after the known fields.
  std::string wire = event.SerializeAsString();
  // The added bytes are one wire-format field: the tag 0x1A is 3 * 8 + 2, field 3 with a
  // length-delimited value, followed by the length 1 and the byte x.
  wire += std::string("\x1A\x01x", 3);
  catalog::missions::MissionReceived read;
  ASSERT_TRUE(read.ParseFromString(wire));
  // ListFields works from the schema, so the unknown field is held by the message but not listed.
  EXPECT_EQ(ParameterNames(read), (std::vector<std::string>{"player_id", "mission_id", "score_needed", "difficulty"}));
  // The comparison is byte for byte. It holds because the field was appended after fields 4 and 5,
  // which is where unknown fields are written back; placed between fields 2 and 4 on the way in,
  // it would come out in a different position.
  EXPECT_EQ(read.SerializeAsString(), wire);
}

// Covers both a nested message and a message held in a map. The originals are changed after the
// copy is taken, so shared storage would show up as 2 and 4 instead of 1 and 3.
TEST(ProtocolBCatalog, CopiesAreDeep) {
  catalog::currency::CurrencyVariation event;
  event.mutable_hard()->set_balance(1);
  (*event.mutable_additional_currency_variation())["gems"].set_variation(3);
  catalog::currency::CurrencyVariation copy = event;
  event.mutable_hard()->set_balance(2);
  (*event.mutable_additional_currency_variation())["gems"].set_variation(4);
  EXPECT_EQ(copy.hard().balance(), 1);
  EXPECT_EQ(copy.additional_currency_variation().at("gems").variation(), 3);
}

}  // namespace
}  // namespace cv
