/*
 * Copies the player's options between the Settings fields and EnvPlayerPrefs, and prints them as
 * one line of text. Load overwrites every field it lists, so changes that were not saved are lost.
 * The lists in Load and Save mirror each other: an option added to one needs its line in the
 * other, and in Describe if it is to be printed.
 */
#include "app/settings/settings.h"

#include "app/settings/env_player_prefs.h"
#include "platform/text/format.h"

namespace cv {

void Settings::Load() {
  using P = EnvPlayerPrefs;
  AutoCalibrateGyro = P::AutoCalibrateGyro();
  InvertYAxis = P::InvertYAxis();
  // The spring lever option goes through the accessor pair spelled ThurstLevel, both here and in
  // Save.
  SpringThrustLever = P::ThurstLevel();
  DisplayMatchPing = P::DisplayMatchPing();
  // Enumerations are stored as plain integers, so renumbering an enumerator would change what an
  // already saved value means.
  DefaultControlScheme = static_cast<cv::ControlScheme>(P::ControlScheme());
  GameplayRegion = static_cast<cv::GameplayRegion>(P::GameplayRegion());
  RadarType = static_cast<cv::RadarType>(P::RadarType());
  SoundsOn = P::SoundsOn();
  MusicOn = P::MusicOn();
  GraphicsLevel = static_cast<cv::QualityLevel>(P::GraphicsLevel());
  TargetFramerate = P::TargetFramerate();
  AppleIsConnected = P::AppleConnected();
  GoogleIsConnected = P::GoogleConnected();
  FacebookIsConnected = P::FacebookConnected();
}

void Settings::Save() {
  using P = EnvPlayerPrefs;
  P::SetAutoCalibrateGyro(AutoCalibrateGyro);
  P::SetInvertYAxis(InvertYAxis);
  P::SetThurstLevel(SpringThrustLever);
  P::SetDisplayMatchPing(DisplayMatchPing);
  P::SetControlScheme(static_cast<std::int32_t>(DefaultControlScheme));
  P::SetGameplayRegion(static_cast<std::int32_t>(GameplayRegion));
  P::SetRadarType(static_cast<std::int32_t>(RadarType));
  P::SetSoundsOn(SoundsOn);
  P::SetMusicOn(MusicOn);
  P::SetGraphicsLevel(static_cast<std::int32_t>(GraphicsLevel));
  P::SetTargetFramerate(TargetFramerate);
  P::SetAppleConnected(AppleIsConnected);
  P::SetGoogleConnected(GoogleIsConnected);
  P::SetFacebookConnected(FacebookIsConnected);
}

std::string Settings::Describe() {
  // The placeholders 0 to 13 follow the order of the arguments, so a field inserted in the middle
  // shifts the numbers of those after it.
  return Format(
      "AutoCalibrateGyro={0} InvertYAxis={1} SpringThrustLever={2} DisplayMatchPing={3} "
      "DefaultControlScheme={4} GameplayRegion={5} RadarType={6} SoundsOn={7} MusicOn={8} "
      "GraphicsLevel={9} TargetFramerate={10} AppleIsConnected={11} GoogleIsConnected={12} "
      "FacebookIsConnected={13}",
      AutoCalibrateGyro, InvertYAxis, SpringThrustLever, DisplayMatchPing, DefaultControlScheme, GameplayRegion,
      RadarType, SoundsOn, MusicOn, GraphicsLevel, TargetFramerate, AppleIsConnected, GoogleIsConnected,
      FacebookIsConnected);
}

}  // namespace cv
