#pragma once
// The player-id module: it answers the player id the game keeps, for the
// maker's other modules. Its start-ups do nothing.
#include <cstdint>
#include <functional>
#include <string>

#include "shell/device/module_data.h"

namespace cv {

class KOLVAData : public ModuleData {
 public:
  std::int32_t iOSLogLevel = 3;  // read on iOS only
  CV_DATA_FIELDS(iOSLogLevel)

  // Loaded on first use and kept; none when the build has none.
  static KOLVAData* Data();
  static void Forget() { data_ = nullptr; }

 private:
  static inline KOLVAData* data_ = nullptr;
};

class KOLVA {
 public:
  using GetPlayerIdCallback = std::function<std::string()>;

  // The player id of the settings store; empty until an account exists.
  static std::string GetPlayerId();
  static void Initialize() {}
};

}  // namespace cv
