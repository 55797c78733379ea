#pragma once
// The attribution SDK's module, started as the app loads: the analytics
// module first (for the first-install id), then the SDK with the app's
// token, the production environment, its own log output off, and the
// first-install id as the session callback parameter "fiu". Before its
// start every call does nothing. Main thread only.
#include <string>

#include "shell/device/module_data.h"

namespace cv {

class AttributionData : public ModuleData {
 public:
  std::string iOSToken;
  std::string AndroidToken;
  CV_DATA_FIELDS(iOSToken, AndroidToken)

  const std::string& Token() const { return AndroidToken; }
  // Loaded on first use and kept; none when the build has none.
  static AttributionData* Data();
  static void Forget() { data_ = nullptr; }

 private:
  static inline AttributionData* data_ = nullptr;
};

class AttributionModule {
 public:
  static constexpr const char* AnalyticsFIUKey = "fiu";

  // Once; without its data asset the SDK does not start (logged).
  static void Initialize();
  static bool Initialized() { return initialized_; }
  // Reports an event by its token at the attribution service.
  static void LogEvent(const std::string& eventId);
  // Hands a deep link the app was opened with to the SDK.
  static void AppWillOpen(const std::string& url);
  // Tests run several application lifetimes in one process.
  static void Reset() { initialized_ = false; }

 private:
  static inline bool initialized_ = false;
};

}  // namespace cv
