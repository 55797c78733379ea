/*
 * Turns server rewards into records, prices the immediate finish of a delivery, and reads the
 * economy records from JSON.
 */
#include "metagame/data/economy_data.h"

#include <cmath>

#include "rewards.pb.h"

namespace cv {

Reward Reward::BuildReward(const protos::Rewards& rewards) {
  Reward out;
  // Set even when both amounts are zero, unlike the JSON reading below, which can leave Currency
  // empty.
  out.Currency = RewardCurrency{rewards.hard(), rewards.soft()};
  for (const auto& [itemId, amount] : rewards.consumables()) out.Consumables.push_back({itemId, amount});
  return out;
}

// Walks the brackets from the highest TimeSec down, charging the time above each start and then
// cutting s to that start. With {3600, 0.5} and {0, 1}, 5400 seconds cost 1800 * 0.5 + 3600 * 1 =
// 4500. Ascending order would charge everything at the first rate.
std::int64_t SkipDeliveryCostData::CalculateCost(float secondsRemaining) const {
  float s = secondsRemaining;
  float sum = 0.0f;
  for (const SkipDeliveryCost& bracket : SkipDeliveryCostsList()) {
    const float from = static_cast<float>(bracket.TimeSec);
    if (s > from) {
      sum += (s - from) * bracket.CostSeconds;
      s = from;
    }
  }
  return static_cast<std::int64_t>(std::ceil(sum));
}

CV_JSON_READ_FIELDS(RewardCurrency, Hard, Soft)
CV_JSON_READ_FIELDS(RewardConsumable, ItemId, Amount)
// By hand: a reward without a "Currency" member grants none.
void from_json(const OrderedJson& j, Reward& r) {
  json_detail::RequireObject(j, "Reward");
  if (const OrderedJson* currency = json_detail::FindMember(j, "Currency")) {
    // Begins from any currency already in r, which is replaced only once the read has succeeded.
    RewardCurrency read = r.Currency.value_or(RewardCurrency{});
    currency->get_to(read);
    r.Currency = read;
  }
  json_detail::Read(j, "Consumables", r.Consumables);
}
CV_JSON_READ_FIELDS(Product, Reward, Price)
CV_JSON_READ_FIELDS(Currency, Type)
// RefundInfo is not read: the client never uses it.
CV_JSON_READ_FIELDS(Item, Quantity, Selector, UsdPrice, Currency)
CV_JSON_READ_FIELDS(PurchasableItems, Iaps, DirectPurchases)
CV_JSON_READ_FIELDS(SkipDeliveryCost, TimeSec, CostSeconds)

}  // namespace cv
