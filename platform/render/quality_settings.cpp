/*
 * Keeps the chosen quality preset as an index into a fixed list of names, with a flag for the
 * expensive changes. The state is one function-local static, made on first use and shared by all
 * callers.
 */
#include "platform/render/quality_settings.h"

#include <algorithm>

namespace cv {

namespace {
struct QualityState {
  int index = 0;
  bool expensive = false;
};
QualityState& Current() {
  static QualityState state;
  return state;
}
}  // namespace

const std::vector<std::string>& QualitySettings::names() {
  static const std::vector<std::string> presets = {"Game-Low",   "Game-Medium",   "Game-High",
                                                   "Hangar-Low", "Hangar-Medium", "Hangar-High"};
  return presets;
}

int QualitySettings::GetQualityLevel() { return Current().index; }

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
  // The bound follows the list's size: with six presets, 9 becomes 5 and -1 becomes 0.
  Current().index = std::clamp(index, 0, static_cast<int>(names().size()) - 1);
  // Recorded for expensiveChangesApplied; nothing is applied here.
  Current().expensive = applyExpensiveChanges;
}

bool QualitySettings::expensiveChangesApplied() { return Current().expensive; }

void QualitySettings::Reset() { Current() = QualityState{}; }

}  // namespace cv
