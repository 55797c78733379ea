#include "metagame/data/economy_data.h"

#include <cmath>

#include "metagame/data/json_fields.h"
#include "rewards.pb.h"

namespace cv {

using catalogue_json::Read;

Reward Reward::BuildReward(const protos::Rewards& rewards) {
  Reward out;
  out.Currency = {rewards.hard(), rewards.soft()};
  for (const auto& [itemId, amount] : rewards.consumables()) out.Consumables.push_back({itemId, amount});
  return out;
}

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

void from_json(const OrderedJson& j, RewardCurrency& c) {
  Read(j, "Hard", c.Hard);
  Read(j, "Soft", c.Soft);
}

void from_json(const OrderedJson& j, RewardConsumable& c) {
  Read(j, "ItemId", c.ItemId);
  Read(j, "Amount", c.Amount);
}

void from_json(const OrderedJson& j, Reward& r) {
  Read(j, "Currency", r.Currency);
  Read(j, "Consumables", r.Consumables);
}

void from_json(const OrderedJson& j, Product& p) {
  Read(j, "Reward", p.Reward);
  Read(j, "Price", p.Price);
}

void from_json(const OrderedJson& j, Currency& c) { Read(j, "Type", c.Type); }

void from_json(const OrderedJson& j, Item& i) {
  Read(j, "Quantity", i.Quantity);
  Read(j, "Selector", i.Selector);
  Read(j, "UsdPrice", i.UsdPrice);
  Read(j, "Currency", i.Currency);
}

void from_json(const OrderedJson& j, PurchasableItems& p) {
  Read(j, "Iaps", p.Iaps);
  Read(j, "DirectPurchases", p.DirectPurchases);
}

void from_json(const OrderedJson& j, SkipDeliveryCost& c) {
  Read(j, "TimeSec", c.TimeSec);
  Read(j, "CostSeconds", c.CostSeconds);
}

}  // namespace cv
