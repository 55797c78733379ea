/*
 * Checks that a loaded enhancement list answers lookups with the first of two equal ids, and that
 * a list with an unknown kind is refused whole.
 */
#include "combat/data/enhancement_data.h"

#include <utility>

#include <gtest/gtest.h>

namespace cv {
namespace {

TEST(EnhancementDataTest, EnhancementsKeepTheFirstOfAnIdAndRejectAnUnknownKind) {
  EnhancementData enhancements;
  ASSERT_TRUE(enhancements.LoadFrom(OrderedJson::parse(R"({"Enhancements": [
      {"ConsumableId": "heal_small", "Type": "heal", "Modifier": 0.25},
      {"ConsumableId": "heal_small", "Type": "Defense", "Modifier": 0.5}]})")));
  ASSERT_NE(enhancements.GetEnhancementById("heal_small"), nullptr);
  // The second record has 0.5, so 0.25 shows which one was found.
  EXPECT_FLOAT_EQ(enhancements.GetEnhancementById("heal_small")->Modifier, 0.25f);
  EXPECT_EQ(enhancements.GetEnhancementById("heal_small")->EnhancementType(), EnhancementType::Heal);
  EXPECT_EQ(enhancements.GetEnhancementById("missile"), nullptr);

  EXPECT_FALSE(enhancements.LoadFrom(OrderedJson::parse(R"({"Enhancements": [{"ConsumableId": "x", "Type": "speed"}]})")));
  // Both duplicates are stored; only the lookup prefers the first.
  EXPECT_EQ(enhancements.EnhancementsList().size(), 2u);  // the previous record stays
  for (auto [text, parsed] : {std::pair{"attack", true}, {"Defense", true}, {"HEAL", false}, {"", false}})
    EXPECT_EQ(ParseEnhancementType(text).has_value(), parsed) << text;
}

}  // namespace
}  // namespace cv
