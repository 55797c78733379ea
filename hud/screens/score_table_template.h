#pragma once
// The "ScoreTableView" template: the table (hidden until shown) over a
// full-screen overlay whose press hides it again, and `rowsPerSide` rows for
// each team, whose labels read "-" until the match sets them.
#include <cstdint>

namespace cv {

inline constexpr std::int32_t kScoreTableRowsPerSide = 4;

void RegisterScoreTableViewTemplate(std::int32_t rowsPerSide = kScoreTableRowsPerSide);

}  // namespace cv
