/*
 * Copies the player's options between static fields and EnvPlayerPrefs, and prints them as one
 * line. Load overwrites the fields, so edits made since the last Save are lost; Save pushes the
 * current fields out. Enums cross as 32-bit integers, which makes their numbers a storage format:
 * renumbering an enumerator changes what saved data means. A new option needs its line in Load,
 * Save and Describe alike.
 */
#include "shell/settings/settings.h"

#include "shell/settings/env_player_prefs.h"
#include "platform/text/format.h"

namespace cv {

void Settings::Load() {
  using P = EnvPlayerPrefs;
  AutoCalibrateGyro = P::AutoCalibrateGyro();
  InvertYAxis = P::InvertYAxis();
  SpringThrustLever = P::ThurstLevel();
  DisplayMatchPing = P::DisplayMatchPing();
  // The cast checks no range: a stored 7 becomes a ControlScheme equal to neither enumerator, so
  // code that switches on these enums needs a fallback.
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
  // The setters flush one by one, so a process that dies halfway leaves the earlier options new
  // and the later ones old.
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

namespace {
const char* Name(cv::ControlScheme v) { return v == cv::ControlScheme::Hybrid ? "Hybrid" : "Basic"; }
const char* Name(cv::GameplayRegion v) {
  switch (v) {
    case cv::GameplayRegion::NorthAmerica: return "NorthAmerica";
    case cv::GameplayRegion::AsiaPacific: return "AsiaPacific";
    // Covers Automatic as well as numbers outside the enum that Load let through.
    default: return "Automatic";
  }
}
const char* Name(cv::RadarType v) {
  switch (v) {
    case cv::RadarType::FixedOrientation: return "FixedOrientation";
    case cv::RadarType::FullMap: return "FullMap";
    default: return "DynamicOrientation";
  }
}
const char* Name(cv::QualityLevel v) {
  switch (v) {
    case cv::QualityLevel::Low: return "Low";
    case cv::QualityLevel::Medium: return "Medium";
    case cv::QualityLevel::High: return "High";
    default: return "Unset";
  }
}
}  // namespace

std::string Settings::Describe() {
  // Placeholders are matched by position, so a field inserted in the middle shifts the number of
  // each one after it.
  return Format(
      "AutoCalibrateGyro={0} InvertYAxis={1} SpringThrustLever={2} DisplayMatchPing={3} "
      "DefaultControlScheme={4} GameplayRegion={5} RadarType={6} SoundsOn={7} MusicOn={8} "
      "GraphicsLevel={9} TargetFramerate={10} AppleIsConnected={11} GoogleIsConnected={12} "
      "FacebookIsConnected={13}",
      AutoCalibrateGyro, InvertYAxis, SpringThrustLever, DisplayMatchPing, Name(DefaultControlScheme),
      Name(GameplayRegion), Name(RadarType), SoundsOn, MusicOn, Name(GraphicsLevel), TargetFramerate, AppleIsConnected, GoogleIsConnected,
      FacebookIsConnected);
}

}  // namespace cv
