/*
 * Connects console entries to state that lives elsewhere, reading and writing it directly and
 * keeping no copy. The view flags go through the static CheatData pointer, tested at each call, so
 * a set built before the asset is loaded works once it is. The player settings are static
 * variables and need no asset.
 */
#include "devtools/console_options.h"

#include "shell/settings/settings.h"
#include "devtools/cheat_data.h"
#include "platform/scene/scene.h"

namespace cv {

void ConsoleOptions::DebugReloadRemoteConfigs() {
  // Returns before the new scene is built, so the command finishes while the old one is still
  // there.
  SceneManager::LoadSceneAsync(RemoteConfigLoaderScene, LoadSceneMode::Single);
}

bool ConsoleOptions::ToggleTerrain() { return CheatData::Instance && CheatData::Instance->LoadTerrain; }
void ConsoleOptions::SetToggleTerrain(bool value) {
  if (CheatData::Instance) CheatData::Instance->LoadTerrain = value;
}
bool ConsoleOptions::ToggleJetDebugText() { return CheatData::Instance && CheatData::Instance->ShowJetDebugText; }
void ConsoleOptions::SetToggleJetDebugText(bool value) {
  if (CheatData::Instance) CheatData::Instance->ShowJetDebugText = value;
}
void ConsoleOptions::ToggleTargetSphere() {
  // A command carries no value, so it flips the flag; two runs restore it.
  if (CheatData::Instance) CheatData::Instance->ShowTargetSphere = !CheatData::Instance->ShowTargetSphere;
}
bool ConsoleOptions::InvertYAxis() { return Settings::InvertYAxis; }
void ConsoleOptions::SetInvertYAxis(bool value) { Settings::InvertYAxis = value; }
bool ConsoleOptions::SpringLever() { return Settings::SpringThrustLever; }
void ConsoleOptions::SetSpringLever(bool value) { Settings::SpringThrustLever = value; }
bool ConsoleOptions::AutoAccelerometerCalibration() { return Settings::AutoCalibrateGyro; }
void ConsoleOptions::SetAutoAccelerometerCalibration(bool value) { Settings::AutoCalibrateGyro = value; }

std::shared_ptr<DevOptionSet> ConsoleOptions::OptionSet() {
  auto set = std::make_shared<DevOptionSet>("Console");
  // The strings are the keys by which Run, Set and Find reach an entry.
  set->AddCommand("DebugReloadRemoteConfigs", DebugReloadRemoteConfigs)
      .AddBool("ToggleTerrain", ToggleTerrain, SetToggleTerrain)
      .AddBool("ToggleJetDebugText", ToggleJetDebugText, SetToggleJetDebugText)
      .AddCommand("ToggleTargetSphere", ToggleTargetSphere)
      .AddBool("InvertYAxis", InvertYAxis, SetInvertYAxis)
      .AddBool("SpringLever", SpringLever, SetSpringLever)
      .AddBool("AutoAccelerometerCalibration", AutoAccelerometerCalibration, SetAutoAccelerometerCalibration);
  return set;
}

}  // namespace cv
