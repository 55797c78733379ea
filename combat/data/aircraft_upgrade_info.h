#pragma once
// An upgrade of one aircraft part to one level, and its text form: the
// aircraft id, the part name and the level joined by ":" (the delivery and
// purchase ids of upgrades).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cv {

// An upgrade id: aircraft id, part name and level joined by ":".
struct AircraftUpgradeInfo {
  std::string AircraftId;
  std::string AircraftPart;
  std::int32_t Level = 0;

  // None when the id has fewer than three pieces or its third is not a
  // 32-bit integer; pieces after the third are ignored.
  static std::optional<AircraftUpgradeInfo> FromId(std::string_view upgradeId);
  std::string ToId() const;
};

}  // namespace cv
