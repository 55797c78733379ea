/*
 * Loads the build record when the manager awakes and serves it through static accessors. They all
 * go through Data(), which asks for the instance first and gives null when no record was loaded.
 */
#include "shell/device/build_info.h"

#include "shell/settings/env_player_prefs.h"
#include "platform/core/console.h"
#include "platform/files/files.h"

namespace cv {

const BuildInfoData* BuildInfo::Data() {
  BuildInfo* self = Instance();
  return self && self->data_ ? &*self->data_ : nullptr;
}

std::string BuildInfo::AppVersion() {
  const BuildInfoData* d = Data();
  return d ? d->AppVersion : std::string();
}

std::string BuildInfo::BuildNumber() {
  const BuildInfoData* d = Data();
  return d ? d->BuildNumber : std::string();
}

bool BuildInfo::HasBuildNumberChanged() {
  const BuildInfoData* d = Data();
  // Data() has to come first, since creating the manager fills `lastRunBuildNumber_`. On a first
  // run the stored text is empty, so "456" counts as changed.
  return d && d->BuildNumber != lastRunBuildNumber_;
}

void BuildInfo::Awake() {
  AutoCreateManager<BuildInfo>::Awake();  // throws "Duplicated manager" for a second one
  auto text = Files::ReadAsset(ResourceFile());
  if (!text) return;  // no resource: version and build number stay empty
  std::string error;
  auto parsed = BuildInfoData::Parse(*text, &error);
  if (!parsed) {
    // A malformed resource is reported and ignored, never fatal.
    Console::LogError("[BuildInfo] " + error);
    return;
  }
  data_ = std::move(parsed);
  Console::Log(data_->ToString());
  // Read before the new number is stored below; the other way round, the two would always be
  // equal.
  lastRunBuildNumber_ = EnvPlayerPrefs::Store().GetString(LastRunBuildNumberKey, "");
  Console::Log("Last run build number: " + lastRunBuildNumber_);
  EnvPlayerPrefs::Store().SetString(LastRunBuildNumberKey, data_->BuildNumber);
  EnvPlayerPrefs::Store().Save();
}

}  // namespace cv
