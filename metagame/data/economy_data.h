#pragma once
// The economy: direct purchases and real-money packs, and the cost brackets
// of finishing a delivery at once. Rewards sit with the player model's
// records, which quests carry; prices (Price, PurchaseInfo) with the
// catalogues the jets read.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shell/config/remote_config.h"
#include "app/model/metagame_records.h"
#include "combat/data/purchase_info.h"
#include "platform/text/time_span.h"

namespace cv {

struct Product {
  cv::Reward Reward{};
  cv::Price Price;
};

struct Selector {
  static constexpr const char* CURRENCY = "currency";
};

// One grant of a real-money pack.
struct Item {
  std::int64_t Quantity = 0;
  std::string Selector;
  // The pack's reference price in whole US dollars.
  std::int64_t UsdPrice = 0;
  cv::Currency Currency;
  // Not read by the client.
  cv::Price RefundInfo;
};

struct PurchasableItems {
  ConfigDictionary<std::vector<Item>> Iaps;
  ConfigDictionary<Product> DirectPurchases;
};

class PurchasableData : public RemoteConfigurableData<PurchasableItems> {
 public:
  explicit PurchasableData(std::string configKey = "Purchasables", PurchasableItems authored = {})
      : RemoteConfigurableData(std::move(configKey), std::move(authored)) {}
  const cv::PurchasableItems& PurchasableItems() const { return RemoteConfig(); }
  const ConfigDictionary<std::vector<Item>>& GetIaps() const { return RemoteConfig().Iaps; }
  const ConfigDictionary<Product>& GetProducts() const { return RemoteConfig().DirectPurchases; }
  // None for an id the catalogue lacks.
  const Product* GetProductById(std::string_view productId) const { return GetProducts().Find(productId); }
};

// Time remaining above TimeSec costs CostSeconds hard currency a second.
struct SkipDeliveryCost {
  std::int64_t TimeSec = 0;
  float CostSeconds = 0.0f;
};

class SkipDeliveryCostData : public RemoteConfigurableData<std::vector<SkipDeliveryCost>> {
 public:
  explicit SkipDeliveryCostData(std::string configKey = "SkipDeliveryCosts", std::vector<SkipDeliveryCost> authored = {})
      : RemoteConfigurableData(std::move(configKey), std::move(authored)) {}
  // Ordered by descending TimeSec.
  const std::vector<SkipDeliveryCost>& SkipDeliveryCostsList() const { return RemoteConfig(); }
  std::int64_t CalculateCost(TimeSpan timeRemaining) const {
    return CalculateCost(static_cast<float>(timeRemaining.TotalSeconds()));
  }
  // The hard currency finishing now costs, rounded up; 0 without brackets.
  std::int64_t CalculateCost(float secondsRemaining) const;
};

void from_json(const OrderedJson& j, RewardCurrency& c);
void from_json(const OrderedJson& j, RewardConsumable& c);
void from_json(const OrderedJson& j, Reward& r);
void from_json(const OrderedJson& j, Product& p);
void from_json(const OrderedJson& j, Currency& c);
void from_json(const OrderedJson& j, Item& i);
void from_json(const OrderedJson& j, PurchasableItems& p);
void from_json(const OrderedJson& j, SkipDeliveryCost& c);

}  // namespace cv
