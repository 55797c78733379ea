/*
 * Formats the reward numbers and division titles of the league screens and switches their
 * countdown between its two states. The functions hold no state: the countdown is worked out anew
 * from the clock on each call, so callers repeat the call to keep it current.
 */
#include "clans/competition/league_texts.h"

#include <charconv>

#include "app/data/league_collection.h"
#include "app/time/app_date_time.h"
#include "app/widgets/time_left_section.h"
#include "platform/text/humanizer.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"
#include "platform/scene/game_object.h"
#include "platform/ui/text.h"

namespace cv {

std::string LeagueTexts::Plain(double value) {
  // Large enough for any finite double in fixed notation, about 310 characters for the largest and
  // under 330 for the tiniest, so the conversion's error code is not examined.
  char buffer[400];
  // The shortest plain text that reads back as the value: 1500 -> "1500",
  // 0.5 -> "0.5", 100000 -> "100000" (never "1e+05").
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

std::string LeagueTexts::RewardBreakdown(double baseReward, std::int64_t leagueBonus) {
  return TextUtils::GetCurrencyIcon("soft") + " " + Plain(baseReward) + " + " + std::to_string(leagueBonus);
}

std::string LeagueTexts::RewardTotal(double baseReward, std::int64_t leagueBonus) {
  return TextUtils::GetCurrencyIcon("soft") + " " + Plain(baseReward + static_cast<double>(leagueBonus));
}

std::string LeagueTexts::DivisionTitle(const LeagueData* tier, std::int32_t division) {
  const std::string name = tier ? tier->NameLocalized() : std::string();
  if (division < 1 || division > 3999) return name;
  const std::string numeral = Humanizer::ToRoman(division);
  return name.empty() ? numeral : name + " " + numeral;
}

void LeagueTexts::ShowTimeLeft(TimeLeftSection* section, const DateTime& endDate) {
  if (!section) return;
  const TimeSpan left = endDate - AppDateTime::UtcNow();
  // Exactly zero already counts as ended.
  if (left > TimeSpan::Zero()) {
    section->SetupTimeRemaining(left);
    return;
  }
  section->SetupWaitingForResult();
  if (section->waitingForResultObject)
    if (Text* label = section->waitingForResultObject->GetComponent<Text>())
      label->SetText(LocalizationService::Localize("leagueWaitingForResult"));
}

}  // namespace cv
