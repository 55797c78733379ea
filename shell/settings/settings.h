#pragma once
// The player's options, held in memory for the whole process: loaded once at
// start-up from the settings store, written back when the settings screen
// saves. Readers everywhere read the fields directly. Main thread only.
#include <cstdint>
#include <string>

namespace cv {

enum class ControlScheme : std::int32_t { Basic = 0, Hybrid = 1 };
enum class GameplayRegion : std::int32_t { NorthAmerica = 0, AsiaPacific = 1, Automatic = 2 };
enum class RadarType : std::int32_t { DynamicOrientation = 0, FixedOrientation = 1, FullMap = 2 };
enum class QualityLevel : std::int32_t { Unset = -1, Low = 0, Medium = 1, High = 2 };

struct Settings {
  static inline bool AutoCalibrateGyro = false;
  static inline bool InvertYAxis = false;
  static inline bool SpringThrustLever = false;
  static inline bool DisplayMatchPing = false;
  static inline cv::ControlScheme DefaultControlScheme = cv::ControlScheme::Basic;
  static inline cv::GameplayRegion GameplayRegion = cv::GameplayRegion::Automatic;
  static inline cv::RadarType RadarType = cv::RadarType::DynamicOrientation;
  static inline bool SoundsOn = true;
  static inline bool MusicOn = true;
  static inline cv::QualityLevel GraphicsLevel = cv::QualityLevel::Unset;
  static inline std::int32_t TargetFramerate = 60;
  static inline bool AppleIsConnected = false;
  static inline bool GoogleIsConnected = false;
  static inline bool FacebookIsConnected = false;

  // Reads the 14 store properties, in field order.
  static void Load();
  // Writes all 14 fields, in field order; each write flushes the store.
  static void Save();
  // One line naming every field and its value (the boot prints it).
  static std::string Describe();
};

}  // namespace cv
