/*
 * Draws a random loadout for a bot from the configured band that its experience falls into. The
 * band is looked up first; its tier then selects the aircraft, its range the level of each upgrade
 * part, and its weighted tables the tiers of decals and paint job. The draws share one random
 * source, so their order decides what a given seed produces. Without an aircraft for the tier the
 * calculation stops early with an empty loadout.
 */
#include "combat/data/bot_power_calculator.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "shell/log/logger.h"

namespace cv {

namespace {

WeightTable ReadWeights(const Json& j) {
  WeightTable table;
  if (!j.is_object()) throw Json::type_error::create(302, "a weight table is an object", &j);
  for (auto it = j.begin(); it != j.end(); ++it) table.emplace_back(it.key(), it.value().get<float>());
  return table;
}

// A name listed twice keeps its last weight, since an object holds one value per key.
Json WriteWeights(const WeightTable& table) {
  Json j = Json::object();
  for (const auto& [key, weight] : table) j[key] = weight;
  return j;
}

std::optional<std::int32_t> DecalTierByName(std::string_view name) {
  if (name == "NoDecal") return 0;
  if (name == "DecalTier1") return 1;
  if (name == "DecalTier2") return 2;
  return std::nullopt;
}

std::optional<std::int32_t> PaintJobTierByName(std::string_view name) {
  if (name == "NoPaintJob") return 0;
  if (name == "PaintJobTier1") return 1;
  if (name == "PaintJobTier2") return 2;
  if (name == "PaintJobTier3") return 3;
  return std::nullopt;
}

// Uniform index in [0, count).
std::size_t PickIndex(RandomSource& random, std::size_t count) {
  return static_cast<std::size_t>(random.Range(0, static_cast<int>(count)));
}

constexpr std::string_view kUpgradeParts[] = {ConstantsData::CockpitPart, ConstantsData::FuselagePart,
                                              ConstantsData::TurboPart, ConstantsData::WeaponsPart,
                                              ConstantsData::WingsPart};

}  // namespace

void to_json(Json& j, const BotPowerCalculationParams& p) {
  j = Json{{"MinXP", p.MinXP},
                     {"AircraftTier", p.AircraftTier},
                     {"Upgrades", p.Upgrades},
                     {"PaintJobs", WriteWeights(p.PaintJobs)},
                     {"Decals", WriteWeights(p.Decals)}};
}

void from_json(const Json& j, BotPowerCalculationParams& p) {
  json_detail::Read(j, "MinXP", p.MinXP);
  json_detail::Read(j, "AircraftTier", p.AircraftTier);
  json_detail::Read(j, "Upgrades", p.Upgrades);
  if (auto it = j.find("PaintJobs"); it != j.end()) p.PaintJobs = ReadWeights(*it);
  if (auto it = j.find("Decals"); it != j.end()) p.Decals = ReadWeights(*it);
}

BotPowerCalculationParams BotPowerCalculationData::GetBotParamsByRank(float xp) const {
  const auto& bands = RemoteConfig().Params;
  if (bands.empty()) {
    Logger::Error("[BotPowerCalculator] No experience bands configured");
    return {};
  }
  if (xp == 0.0f) return bands.front();
  // Starts at the second band and stops at the first one out of reach, so the bands must ascend.
  // With MinXP 0, 1000 and 5000, an xp of 4999 stops at index 2 and returns the band at index 1.
  std::size_t i = 1;
  while (i < bands.size() && xp >= static_cast<float>(bands[i].MinXP)) ++i;
  return bands[i - 1];
}

// The catalogues and the random source are held by reference and must outlive the calculator.
BotPowerCalculator::BotPowerCalculator(const AircraftData& aircrafts, const DecalData& decals,
                                       const PaintJobData& paintJobs, const BotPowerCalculationData& calculationData,
                                       RandomSource* random)
    : aircrafts_(aircrafts),
      decals_(decals),
      paintJobs_(paintJobs),
      calculationData_(calculationData),
      random_(random ? *random : Random::Source()) {}

std::string BotPowerCalculator::GetWeightedRandomKey(const WeightTable& table, float r) {
  if (table.empty()) return {};
  float total = 0.0f;
  for (const auto& entry : table) total += entry.second;
  // With weights 1, 2 and 1 and r = 0.26 the threshold is 1.04: the running sum 1 misses it, 3
  // reaches it, and the second key wins. Weights that are all 0 give the threshold 0, which the
  // first key reaches at once.
  const float threshold = r * total;
  float running = 0.0f;
  for (const auto& [key, weight] : table) {
    running += weight;
    if (running >= threshold) return key;
  }
  return table.back().first;  // rounding left the sum a hair short of r × total
}

BotPowerModifiers BotPowerCalculator::CalculateModifiers(float botXp) {
  const BotPowerCalculationParams band = calculationData_.GetBotParamsByRank(botXp);
  BotPowerModifiers out;

  const std::vector<Aircraft> candidates = aircrafts_.GetAircraftsByTier(band.AircraftTier);
  if (candidates.empty()) {
    Logger::Error("[BotPowerCalculator] No aircraft of tier {0}", band.AircraftTier);
    return out;
  }
  const Aircraft& aircraft = candidates[PickIndex(random_, candidates.size())];
  out.AircraftId = aircraft.Id;

  for (std::string_view part : kUpgradeParts) {
    const float u = random_.Range(band.Upgrades.MinUpgrades, band.Upgrades.MaxUpgrades);
    // A part the aircraft has no ladder for counts 0 levels and still ends at level 1, the lower
    // limit applied before rounding.
    auto levels = aircraft.Upgrades.find(part);
    const float n = levels == aircraft.Upgrades.end() ? 0.0f : static_cast<float>(levels->second.size());
    // Nearest integer, halves to even (the default rounding mode).
    out.Upgrades[std::string(part)] = static_cast<int>(std::nearbyint(std::max(u * n, 1.0f)));
  }

  const std::string decalTier = GetWeightedRandomKey(band.Decals, random_.value());
  // An empty table or an unknown tier name gives no decals, yet the draw for the tier has been
  // made either way.
  if (auto tier = DecalTierByName(decalTier); tier && *tier != static_cast<std::int32_t>(DecalTiers::NoDecal)) {
    std::vector<DecalConfig> pool = decals_.GetByTier(*tier);
    if (!pool.empty()) {
      std::size_t first = PickIndex(random_, pool.size());
      out.DecalIds.push_back(pool[first].Id);
      // Removed so that the second pick cannot repeat the first; a pool of one gives a single
      // decal.
      pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(first));
      if (!pool.empty()) out.DecalIds.push_back(pool[PickIndex(random_, pool.size())].Id);
    }
  }

  const std::string paintTier = GetWeightedRandomKey(band.PaintJobs, random_.value());
  if (auto tier = PaintJobTierByName(paintTier);
      tier && *tier != static_cast<std::int32_t>(PaintJobTiers::NoPaintJob)) {
    const std::vector<PaintJobConfig> pool = paintJobs_.GetByTier(*tier);
    if (!pool.empty()) out.PaintJobId = pool[PickIndex(random_, pool.size())].Id;
  }
  return out;
}

}  // namespace cv
