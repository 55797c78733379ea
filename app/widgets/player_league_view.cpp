/*
 * Shows a league's name and icons and rewrites a countdown on each fixed update. Setup stores the
 * end time and blanks the time text, which stays blank while that time is the zero value.
 */
#include "app/widgets/player_league_view.h"

#include "shell/text/format_utils.h"
#include "app/time/app_date_time.h"
#include "platform/scene/game_object.h"

namespace cv {

void PlayerLeagueView::Setup(const std::string& leagueName, const SpritePtr& league, const SpritePtr& division,
                             DateTime refreshAt) {
  refreshesAt = refreshAt;
  if (leagueNameText) leagueNameText->SetText(leagueName);
  // An icon without art shows nothing rather than a blank square.
  if (leagueIcon) {
    leagueIcon->SetSprite(league);
    leagueIcon->gameObject()->SetActive(league != nullptr);
  }
  if (divisionIcon) {
    divisionIcon->SetSprite(division);
    divisionIcon->gameObject()->SetActive(division != nullptr);
  }
  if (timeLeftText) timeLeftText->SetText("");
}

void PlayerLeagueView::FixedUpdate() {
  if (refreshesAt == DateTime() || !timeLeftText) return;
  TimeSpan left = refreshesAt - AppDateTime::UtcNow();
  // Holds the countdown at zero once the end has passed, rather than showing a negative span.
  if (left <= TimeSpan::Zero()) left = TimeSpan::Zero();
  timeLeftText->SetText(FormatUtils::TimeSpanShort(left));
}

}  // namespace cv
