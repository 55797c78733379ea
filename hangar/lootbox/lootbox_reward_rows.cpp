/*
 * Fills the labels of the rows that describe a chest's contents; each Setup formats its values
 * into one string and does nothing when its label is not set.
 */
#include "hangar/lootbox/lootbox_reward_rows.h"

#include "shell/text/format_utils.h"

namespace cv {

void ChanceRewards::Setup(const std::vector<std::string>& prizeTypes) {
  if (prizesText) prizesText->SetText(FormatUtils::FormatInline(prizeTypes));
}

// Equal bounds still print as a range, such as "5k - 5k".
void CurrencyReward::Setup(std::int64_t minAmount, std::int64_t maxAmount) {
  if (amountRangeText)
    amountRangeText->SetText(FormatUtils::FormatIntegerShort(minAmount, true) + " - " +
                             FormatUtils::FormatIntegerShort(maxAmount, true));
}

void ItemRewards::Setup(std::int32_t itemsAmount) {
  if (amountText) amountText->SetText("x" + FormatUtils::FormatIntegerShort(itemsAmount, true));
}

}  // namespace cv
