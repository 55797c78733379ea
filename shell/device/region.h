#pragma once
// The device's region, language and time zone, refreshed from the device
// bridge when created and at every pause and resume. Not kept across scene
// loads: the next access after a scene change creates it again.
#include <string>

#include "shell/core/singleton.h"

namespace cv {

class Region final : public AutoCreateSingleton<Region> {
 public:
  static std::string Id() { return Instance() ? Instance()->id_ : std::string(); }
  static std::string Locale() { return Instance() ? Instance()->locale_ : std::string(); }
  static std::string TimeZone() { return Instance() ? Instance()->timeZone_ : std::string(); }

  // Region code, language code, time zone, in this order, from the bridge.
  void UpdateInfo();

 protected:
  void Awake() override { UpdateInfo(); }
  void OnApplicationPause(bool) override { UpdateInfo(); }

 private:
  std::string timeZone_;
  std::string id_;
  std::string locale_;
};

}  // namespace cv
