/*
 * Holds the display's size, density, safe area, orientation and sleep setting in one
 * function-local static that the getters read and the setters change. Nothing here touches a real
 * window.
 */
#include "platform/render/screen.h"

#include <optional>

namespace cv {
namespace {
struct ScreenState {
  int width = 1920;
  int height = 1080;
  float dpi = 96.0f;
  // Empty means the whole screen, which is different from a set area that happens to match it.
  std::optional<Rect> safeArea;
  ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
  int sleepTimeout = SleepTimeout::SystemSetting;
};
ScreenState& CurrentScreen() {
  static ScreenState s;
  return s;
}
}  // namespace

int Screen::width() { return CurrentScreen().width; }
int Screen::height() { return CurrentScreen().height; }
float Screen::dpi() { return CurrentScreen().dpi; }
Rect Screen::safeArea() {
  // Worked out on each call, so an unset area follows the resolution: after SetResolution(1280,
  // 720) it is (0, 0, 1280, 720). A set area stays as it is until ResetSafeArea.
  return CurrentScreen().safeArea ? *CurrentScreen().safeArea : Rect(0.0f, 0.0f, static_cast<float>(CurrentScreen().width), static_cast<float>(CurrentScreen().height));
}
ScreenOrientation Screen::orientation() { return CurrentScreen().orientation; }
int Screen::sleepTimeout() { return CurrentScreen().sleepTimeout; }
void Screen::SetResolution(int width, int height) {
  // At least 1, so a ratio of the two sizes has no zero divisor.
  CurrentScreen().width = width > 0 ? width : 1;
  CurrentScreen().height = height > 0 ? height : 1;
}
void Screen::SetDpi(float dpi) { CurrentScreen().dpi = dpi; }
void Screen::SetSafeArea(const Rect& area) { CurrentScreen().safeArea = area; }
void Screen::ResetSafeArea() { CurrentScreen().safeArea.reset(); }
void Screen::SetOrientation(ScreenOrientation orientation) { CurrentScreen().orientation = orientation; }
void Screen::SetSleepTimeout(int timeout) { CurrentScreen().sleepTimeout = timeout; }

}  // namespace cv
