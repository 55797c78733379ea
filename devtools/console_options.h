#pragma once
// What the program adds to the console's own option list: reloading the
// remote configuration, the debug view flags and three of the player's
// control settings. Without a loaded CheatData the flags read false and
// writing them does nothing.
#include <memory>

#include "platform/devconsole/dev_options.h"

namespace cv {

class ConsoleOptions {
 public:
  static constexpr const char* RemoteConfigLoaderScene = "RemoteConfigLoader";

  // Loads the scene "RemoteConfigLoader" in place of the current scenes, without waiting.
  static void DebugReloadRemoteConfigs();
  static bool ToggleTerrain();
  static void SetToggleTerrain(bool value);
  static bool ToggleJetDebugText();
  static void SetToggleJetDebugText(bool value);
  static void ToggleTargetSphere();
  static bool InvertYAxis();
  static void SetInvertYAxis(bool value);
  static bool SpringLever();
  static void SetSpringLever(bool value);
  static bool AutoAccelerometerCalibration();
  static void SetAutoAccelerometerCalibration(bool value);

  static std::shared_ptr<DevOptionSet> OptionSet();
};

}  // namespace cv
