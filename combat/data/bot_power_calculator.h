#pragma once
// Loadouts for the computer-controlled seats of a practice match, matched to
// the player's experience: the band of the experience picks the aircraft
// tier, the range of upgrade levels and the weighted tables of decal and
// paint-job tiers.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "combat/data/catalogues.h"
#include "shell/config/remote_config.h"
#include "platform/core/random.h"
#include "platform/files/json.h"
#include "platform/scene/data_asset.h"

namespace cv {

enum class DecalTiers : std::int32_t { NoDecal = 0, DecalTier1 = 1, DecalTier2 = 2 };
enum class PaintJobTiers : std::int32_t { NoPaintJob = 0, PaintJobTier1 = 1, PaintJobTier2 = 2, PaintJobTier3 = 3 };

// Tier name -> weight, in the table's order (the order decides ties at the
// boundary of the weighted pick).
using WeightTable = std::vector<std::pair<std::string, float>>;

struct BotUpgradesData {
  float MinUpgrades = 0.0f;  // fractions of a part's upgrade levels
  float MaxUpgrades = 0.0f;
  CV_JSON_RECORD(BotUpgradesData, MinUpgrades, MaxUpgrades)
};

struct BotPowerCalculationParams {
  std::int64_t MinXP = 0;  // not consulted for the first band
  std::int64_t AircraftTier = 0;
  BotUpgradesData Upgrades;
  WeightTable PaintJobs;
  WeightTable Decals;
};
void to_json(Json& j, const BotPowerCalculationParams& p);
void from_json(const Json& j, BotPowerCalculationParams& p);

struct BotPowerCalculationConfig {
  std::vector<BotPowerCalculationParams> Params;  // ascending MinXP
  CV_JSON_RECORD(BotPowerCalculationConfig, Params)
};

class BotPowerCalculationData : public RemoteConfigurableData<BotPowerCalculationConfig> {
 public:
  BotPowerCalculationData() : RemoteConfigurableData("BotPowerCalculationData") {}
  explicit BotPowerCalculationData(BotPowerCalculationConfig authored)
      : RemoteConfigurableData("BotPowerCalculationData", std::move(authored)) {}

  // The band of xp: the last band whose MinXP is at or below xp, the first
  // band's own MinXP never consulted. Default params with no band at all.
  BotPowerCalculationParams GetBotParamsByRank(float xp) const;
};

struct BotPowerModifiers {
  std::string AircraftId;
  std::map<std::string, int> Upgrades;
  std::string PaintJobId;  // empty for none
  std::vector<std::string> DecalIds;
};

class BotPowerCalculator {
 public:
  // The catalogues are read at each calculation, not copied. `random` is the
  // source of every draw (the process-wide one unless a test gives its own).
  BotPowerCalculator(const AircraftData& aircrafts, const DecalData& decals, const PaintJobData& paintJobs,
                     const BotPowerCalculationData& calculationData, RandomSource* random = nullptr);

  // Draws, in this order: the aircraft, one fraction per upgrade part, the
  // decal tier and decals, the paint-job tier and paint job. A band whose
  // tier has no aircraft gives an empty aircraft id (logged).
  BotPowerModifiers CalculateModifiers(float botXp);

  // The first key whose running weight reaches r × the total weight; the
  // empty string for an empty table.
  static std::string GetWeightedRandomKey(const WeightTable& table, float r);

 private:
  const AircraftData& aircrafts_;
  const DecalData& decals_;
  const PaintJobData& paintJobs_;
  const BotPowerCalculationData& calculationData_;
  RandomSource& random_;
};

}  // namespace cv
