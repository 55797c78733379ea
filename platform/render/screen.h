#pragma once
// The display as the game sees it. Headless: a settable size, 1920 by 1080
// until a test or the window back end sets another.
#include "platform/math/rect.h"

namespace cv {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

class Screen {
 public:
  static int width();
  static int height();
  static float dpi();
  // The area not covered by notches and rounded corners; the whole screen
  // unless set.
  static Rect safeArea();
  static ScreenOrientation orientation();
  // SleepTimeout::NeverSleep (-1) or SystemSetting (-2).
  static int sleepTimeout();

  static void SetResolution(int width, int height);
  static void SetDpi(float dpi);
  static void SetSafeArea(const Rect& area);
  static void ResetSafeArea();
  static void SetOrientation(ScreenOrientation orientation);
  static void SetSleepTimeout(int timeout);
};

struct SleepTimeout {
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
};

}  // namespace cv
