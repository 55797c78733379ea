#pragma once
// The prices of the catalogues: a tiered direct-purchase price and the
// price of an aircraft, an upgrade level, a decal or a paint job. The
// catalogues the jets read carry it, so it sits with them.
#include <cstdint>
#include <string>

#include "platform/files/json.h"

namespace cv {

// The names of the two currencies, and the colours amounts are shown in.
struct CurrencyType {
  static constexpr const char* Hard = "hard";
  static constexpr const char* Soft = "soft";
  static constexpr const char* HARD_TEXT_COLOR = "#67D3FF";
  static constexpr const char* SOFT_TEXT_COLOR = "#EBC732";
};

struct Currency {
  // CurrencyType::Hard or CurrencyType::Soft.
  std::string Type;
};

// The price of a direct purchase, growing with the player's tier. A record
// with both amounts set counts as hard.
struct Price {
  std::int64_t Hard = 0;
  std::int64_t Soft = 0;
  std::int64_t IncreasePerTier = 0;

  std::int64_t Value(std::int32_t tier) const { return (Hard > Soft ? Hard : Soft) + IncreasePerTier * (tier - 1); }
  cv::Currency Currency() const { return {Hard > 0 ? CurrencyType::Hard : CurrencyType::Soft}; }
};

// Which currency it is in follows `Soft` alone: a record with both amounts
// set counts as soft.
struct PurchaseInfo {
  std::int64_t Soft = 0;
  std::int64_t Hard = 0;
  // Seconds from purchase until delivery.
  std::int64_t DeliverTime = 0;
  std::string Selector{};
  std::int64_t IncreasePerTier = 0;

  static constexpr const char* HardType = CurrencyType::Hard;
  static constexpr const char* SoftType = CurrencyType::Soft;
  std::string Type() const { return Soft <= 0 ? HardType : SoftType; }
  std::int64_t Cost() const { return Soft > Hard ? Soft : Hard; }
  std::int64_t Value(std::int32_t tier) const { return Cost() + IncreasePerTier * (tier - 1); }

  // What the purchase requestor charges for an aircraft or an upgrade level:
  // the soft amount when it names one, else the hard one, untiered, as a
  // price in that currency alone (so Cost, Type and affordability agree).
  PurchaseInfo Charged() const {
    PurchaseInfo out;
    if (Soft != 0)
      out.Soft = Soft;
    else
      out.Hard = Hard;
    return out;
  }

  // What the purchase requestor charges for a decal or paint job: the value
  // at that tier, in soft when the price names a soft amount, else in hard.
  PurchaseInfo ChargedAt(std::int32_t tier) const {
    PurchaseInfo out;
    if (Soft != 0)
      out.Soft = Value(tier);
    else
      out.Hard = Value(tier);
    return out;
  }

  // A tiered direct purchase as a price: each currency the price names gets
  // its value at that tier.
  static PurchaseInfo FromPrice(const Price& price, std::int32_t tier) {
    PurchaseInfo out;
    out.Soft = price.Soft > 0 ? price.Value(tier) : 0;
    out.Hard = price.Hard > 0 ? price.Value(tier) : 0;
    return out;
  }
};

// Selector is not read: the client never uses it.
void from_json(const OrderedJson& j, PurchaseInfo& p);
void from_json(const OrderedJson& j, Price& p);

}  // namespace cv
