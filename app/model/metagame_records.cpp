/*
 * Holds the parts of the player records that need code: the time left on a delivery, the lookup of
 * a lootbox quality by name and the flat form of a reward.
 */
#include "app/model/metagame_records.h"

#include <stdexcept>

#include "app/time/app_date_time.h"

namespace cv {

namespace {

// Changes A to Z alone, whatever the locale; other bytes, such as those of UTF-8 letters, pass
// unchanged.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

TimeSpan MetagamePendingDelivery::TimeRemaining() const {
  // The clock is read once, so the value tested is the value returned.
  const TimeSpan remaining = ReadyAt - AppDateTime::UtcNow();
  return remaining > TimeSpan::Zero() ? remaining : TimeSpan::Zero();
}

const LootboxQuality LootboxQuality::Bronze("Bronze");
const LootboxQuality LootboxQuality::Silver("Silver");
const LootboxQuality LootboxQuality::Gold("Gold");
const LootboxQuality LootboxQuality::Platinum("Platinum");
const LootboxQuality LootboxQuality::Diamond("Diamond");
const LootboxQuality LootboxQuality::Tutorial("Tutorial");

const std::vector<const LootboxQuality*>& LootboxQuality::qualities() {
  // Holds addresses and not copies, because qualities compare by identity.
  static const std::vector<const LootboxQuality*> list{&Bronze, &Silver, &Gold, &Platinum, &Diamond, &Tutorial};
  return list;
}

const LootboxQuality& LootboxQuality::FromString(std::string_view text) {
  const std::string wanted = Lower(text);
  for (const LootboxQuality* quality : qualities())
    if (Lower(quality->Id()) == wanted) return *quality;
  throw std::invalid_argument("Invalid lootbox quality " + std::string(text));
}

std::map<std::string, double> Reward::ToRewardsDictionary() const {
  std::map<std::string, double> out;
  for (const RewardConsumable& c : Consumables) out[c.ItemId] = c.Amount;
  // Written after the consumables, so a currency replaces a consumable of the same id. Hard 5 with
  // Soft 0 adds one entry, HardCurrency = 5.
  if (Currency && Currency->Hard != 0) out[HardCurrency] = static_cast<double>(Currency->Hard);
  if (Currency && Currency->Soft != 0) out[SoftCurrency] = static_cast<double>(Currency->Soft);
  return out;
}


}  // namespace cv
