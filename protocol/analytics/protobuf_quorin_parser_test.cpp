// Catalogue messages flattened into the analytics SDK's event form.
#include "protocol/analytics/protobuf_quorin_parser.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "catalog/currency/currency_variation.pb.h"
#include "catalog/missions/mission_claimed.pb.h"
#include "analytics/flattening_sample.pb.h"

namespace cv {
namespace {

using Parameters = std::map<std::string, std::string>;
using flattening::sample::Sample;

// One row of the table. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores. The expected map is compared whole, so a surplus parameter
// fails the row just as a missing one does.
struct FlatteningCase {
  const char* name;
  std::function<void(Sample&)> fill;
  Parameters expected;
};

class FlatteningTable : public ::testing::TestWithParam<FlatteningCase> {};

// Each row starts from a fresh Sample, so nothing set by one fill function reaches another.
TEST_P(FlatteningTable, WritesEachSetFieldAsOneParameter) {
  Sample sample;
  GetParam().fill(sample);
  EXPECT_EQ(ProtobufQuorinParser::ToStringMap(&sample), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    ProtobufQuorinParser, FlatteningTable,
    ::testing::Values(
        FlatteningCase{"AllDefaults", [](Sample&) {}, {}},
        FlatteningCase{"DefaultsSetExplicitlyAreLeftOut",
                       [](Sample& s) {
                         // Writing a zero value must give the same result as never touching the
                         // field: QuorinIsDefault filters out each of these five kinds.
                         s.set_text("");
                         s.set_small(0);
                         s.set_amount(0.0);
                         s.set_enabled(false);
                         s.set_side(flattening::sample::SIDE_NONE);
                       },
                       {}},
        FlatteningCase{"DefaultNestedMessageIsBraces", [](Sample& s) { s.mutable_inner(); }, {{"inner", "{}"}}},
        FlatteningCase{"ThreeTextsAreAQuotedList",
                       [](Sample& s) {
                         s.add_names("a");
                         s.add_names("b");
                         s.add_names("c");
                       },
                       {{"names", R"(["a","b","c"])"}}},
        FlatteningCase{"NumbersInShortestForm",
                       [](Sample& s) {
                         // A whole number in a floating-point field is written without a decimal
                         // point or trailing zero, so the expected text is "100", not "100.0".
                         s.set_amount(100);
                         s.set_share(0.5f);
                         // Too large in magnitude for 32 bits, so this row would fail if the value
                         // were narrowed on its way to text.
                         s.set_large(-9000000000);
                         s.set_unsigned_small(7);
                       },
                       {{"amount", "100"}, {"share", "0.5"}, {"large", "-9000000000"}, {"unsigned_small", "7"}}},
        FlatteningCase{"ZeroKeptInsideListsAndMaps",
                       [](Sample& s) {
                         // The zero is an element, not a field, and the default check works on
                         // fields only. It has to stay, or the later elements would shift
                         // position.
                         s.add_amounts(0);
                         s.add_amounts(2.5);
                         (*s.mutable_totals())["none"] = 0;
                         // The contrast to the list and the map: count is a field of a nested
                         // message, so its zero is dropped, while inner itself is set and remains
                         // as "{}".
                         s.mutable_inner()->set_count(0);
                       },
                       {{"amounts", "[0,2.5]"}, {"totals", R"({"none":0})"}, {"inner", "{}"}}},
        FlatteningCase{"TruthValuesLowerCase",
                       [](Sample& s) {
                         s.set_enabled(true);
                         // Truth values stay unquoted inside braces too, because only texts, bytes
                         // and enumeration names are marked as quotable.
                         s.mutable_inner()->set_flag(true);
                       },
                       {{"enabled", "true"}, {"inner", R"({"flag":true})"}}},
        FlatteningCase{"EnumerationsByNameQuotedOnlyInside",
                       [](Sample& s) {
                         s.set_side(flattening::sample::ATTACKER);
                         // The same kind of value as the top-level side, but reached through
                         // QuorinMessageText, which asks for quoting. The name therefore gets
                         // quotes here and none above.
                         s.mutable_inner()->set_side(flattening::sample::DEFENDER);
                         s.add_sides(flattening::sample::ATTACKER);
                         s.add_sides(flattening::sample::DEFENDER);
                       },
                       {{"side", "ATTACKER"}, {"inner", R"({"side":"DEFENDER"})"}, {"sides", "[,]"}}},
        FlatteningCase{"MapOfMessagesKeepsInnerBracesUnquoted",
                       [](Sample& s) {
                         auto& inners = *s.mutable_inners();
                         // Inserted before "a" on purpose: the expected text has "a" first, which
                         // holds only because QuorinMapText sorts the entries by key.
                         inners["b"].set_count(2);
                         inners["a"].set_label("x");
                         inners["a"].set_ratio(0.25);
                       },
                       {{"inners", R"({"a":{"label":"x","ratio":0.25},"b":{"count":2}})"}}},
        FlatteningCase{"TopLevelTextAsItIsNestedTextsEscaped",
                       [](Sample& s) {
                         // Quotes and a comma at the top level come through untouched, since the
                         // whole parameter is this one text.
                         s.set_text(R"(say "hi", then go)");
                         // A raw literal, so the label holds plain quotes and a single backslash.
                         // Nested, each quote gains a backslash and the backslash is doubled: c\d
                         // becomes c\\d.
                         s.mutable_inner()->set_label(R"(a "b",c\d)");
                         // List elements and map keys take different paths to the escaping,
                         // through QuorinValueText and QuorinMapText, so the row covers both.
                         s.add_names("x,\"y\"");
                         (*s.mutable_inners())["k\"ey"];
                       },
                       {{"text", R"(say "hi", then go)"},
                        {"inner", R"({"label":"a \"b\",c\\d"})"},
                        {"names", R"(["x,\"y\""])"},
                        {"inners", R"({"k\"ey":{}})"}}},
        FlatteningCase{"BytesInBase64", [](Sample& s) { s.set_blob("hey!"); }, {{"blob", "aGV5IQ=="}}},
        FlatteningCase{"StructAsJsonTimestampAsTimeText",
                       [](Sample& s) {
                         (*s.mutable_extra()->mutable_fields())["mode"].set_string_value("3v3");
                         // 1700000000 seconds after the Unix epoch is 2023-11-14T22:13:20Z. With
                         // no nanoseconds set, the text carries no fraction, and the expected
                         // value has no quotes around it.
                         s.mutable_at()->set_seconds(1700000000);
                       },
                       {{"extra", R"({"mode":"3v3"})"}, {"at", "2023-11-14T22:13:20Z"}}},
        FlatteningCase{"ListOfMessages",
                       [](Sample& s) {
                         s.add_list_of_inner()->set_count(1);
                         // Adds an element without setting anything in it. It must still appear,
                         // as {}, so that the list keeps its length.
                         s.add_list_of_inner();
                       },
                       {{"list_of_inner", R"([{"count":1},{}])"}}}),
    [](const ::testing::TestParamInfo<FlatteningCase>& info) { return std::string(info.param.name); });

// Runs real catalogue messages through both entry points, so a renamed field, message or package
// shows up here as a changed parameter name or event id.
TEST(ProtobufQuorinParser, CatalogueMessagesGiveTheirFullNameAndFields) {
  catalog::currency::CurrencyVariation variation;
  variation.set_player_id("p");
  variation.set_reason("r");
  variation.mutable_soft()->set_variation(-100);
  variation.mutable_soft()->set_balance(900);
  EXPECT_EQ(ProtobufQuorinParser::GetProtoName(&variation), "catalog.currency.CurrencyVariation");
  EXPECT_EQ(ProtobufQuorinParser::ToStringMap(&variation),
            (Parameters{{"player_id", "p"}, {"reason", "r"}, {"soft", R"({"variation":-100,"balance":900})"}}));

  // A change of nothing still tells the balance.
  variation.mutable_soft()->set_variation(0);
  // Using at() makes the test fail with an exception if soft is missing altogether, where
  // operator[] on a copy would quietly give an empty text.
  EXPECT_EQ(ProtobufQuorinParser::ToStringMap(&variation).at("soft"), R"({"balance":900})");

  catalog::missions::MissionClaimed claimed;
  (*claimed.mutable_rewards())["SoftCurrency"] = 100;
  // No other field of the message is set, so the whole result is the one parameter for the map.
  EXPECT_EQ(ProtobufQuorinParser::ToStringMap(&claimed), (Parameters{{"rewards", R"({"SoftCurrency":100})"}}));
}

// The null check has to come before the descriptor is asked for, as both calls would otherwise go
// through the null pointer.
TEST(ProtobufQuorinParser, NoMessageGivesNoNameAndNoParameters) {
  EXPECT_EQ(ProtobufQuorinParser::GetProtoName(nullptr), "");
  EXPECT_TRUE(ProtobufQuorinParser::ToStringMap(nullptr).empty());
}

}  // namespace
}  // namespace cv
