#pragma once
// The renderer's quality presets, authored with the application: the game's
// Low, Medium and High, then the hangar's (indices 0 to 5). What each preset
// changes belongs to the drawing back end; here the applied index is the
// state that code and tests read. Main thread only.
#include <string>
#include <vector>

namespace cv {

class QualitySettings {
 public:
  static const std::vector<std::string>& names();
  static int GetQualityLevel();
  // Out-of-range indices are clamped, as the renderer does.
  static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
  // Whether the last switch applied the expensive changes (anti-aliasing, shadows) at once.
  static bool expensiveChangesApplied();
  // Back to the first preset (tests).
  static void Reset();
};

}  // namespace cv
