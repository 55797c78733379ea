#pragma once
// The application's version and build number, loaded once per run from the
// "BuildInfo" text resource that the build pipeline writes. The previous
// run's build number is kept under the raw settings key "LastRunBuildNumber".
#include <optional>
#include <string>

#include "shell/core/singleton.h"
#include "shell/device/build_info_data.h"

namespace cv {

class BuildInfo final : public AutoCreateManager<BuildInfo> {
 public:
  static constexpr const char* _buildInfoDataFileName = "BuildInfo";
  static constexpr const char* LastRunBuildNumberKey = "LastRunBuildNumber";

  static const BuildInfoData* Data();
  static std::string AppVersion();
  static std::string BuildNumber();
  // Loaded, and its build number differs from the previous run's.
  static bool HasBuildNumberChanged();
  static const std::string& LastRunBuildNumber() { return lastRunBuildNumber_; }

  // The asset file behind the resource name.
  static std::string ResourceFile() { return std::string(_buildInfoDataFileName) + ".txt"; }

 protected:
  void Awake() override;

 private:
  std::optional<BuildInfoData> data_;
  static inline std::string lastRunBuildNumber_;
};

}  // namespace cv
