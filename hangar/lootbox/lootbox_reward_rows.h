#pragma once
// The small rows that describe what a chest may hold: the prize kinds, a
// currency's amount range, the number of consumables. ItemRewards also
// stands in the store's chest cell.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/ui/text.h"

namespace cv {

class ChanceRewards final : public Component {
 public:
  Ref<Text> prizesText;
  // Joined as a natural-language list ("Patterns, Decals and Fuel").
  void Setup(const std::vector<std::string>& prizeTypes);
};

class CurrencyReward final : public Component {
 public:
  Ref<Text> amountRangeText;
  // "5k - 25k".
  void Setup(std::int64_t minAmount, std::int64_t maxAmount);
};

class ItemRewards final : public Component {
 public:
  Ref<Text> amountText;
  // "x3".
  void Setup(std::int32_t itemsAmount);
};

}  // namespace cv
