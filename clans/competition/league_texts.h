#pragma once
// Texts and the season countdown shared by the league panel of the
// leaderboards and the league popups.
#include <cstdint>
#include <string>

#include "platform/text/date_time.h"

namespace cv {

struct LeagueData;
class TimeLeftSection;

class LeagueTexts {
 public:
  // A number as a plain number, no group separators: 1500 -> "1500".
  static std::string Plain(double value);
  // "{soft icon} {base} + {bonus}".
  static std::string RewardBreakdown(double baseReward, std::int64_t leagueBonus);
  // "{soft icon} {base + bonus}".
  static std::string RewardTotal(double baseReward, std::int64_t leagueBonus);
  // The tier's localised name, a blank, the division in Roman numerals; the
  // numeral alone without a catalogue entry, the name alone outside 1..3999.
  static std::string DivisionTitle(const LeagueData* tier, std::int32_t division);
  // The time left to `endDate` by the trusted clock while above zero, else
  // the waiting-for-result state.
  static void ShowTimeLeft(TimeLeftSection* section, const DateTime& endDate);
};

}  // namespace cv
