#pragma once
// The leaderboards, the ranks ladder and the two league popups: their view
// templates and the factory's makers (CreateLeaderboardViewController,
// CreateRanksViewController, CreateLeagueProgressionViewController,
// CreateLeagueChangeViewController).
namespace cv {

struct ScreenMakers;

void RegisterCompetitionScreens(ScreenMakers& makers);

}  // namespace cv
