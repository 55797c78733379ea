#include "services/modules/remote_config/remote_config_data.h"

#include "app/startup/platform_modules.h"

namespace cv {

namespace {
RemoteConfigData::ConfigAccess& DeploymentAccessSlot() {
  static RemoteConfigData::ConfigAccess access;
  return access;
}
}  // namespace

void RemoteConfigData::SetDeploymentAccess(ConfigAccess access) { DeploymentAccessSlot() = std::move(access); }
const RemoteConfigData::ConfigAccess& RemoteConfigData::DeploymentAccess() { return DeploymentAccessSlot(); }

RemoteConfigData* RemoteConfigData::Data() {
  if (!data_) data_ = ModuleData::Load<RemoteConfigData>();
  return data_;
}

void RemoteConfig::Initialize() { RemoteConfiguration::SetInitialized(true); }

bool RemoteConfig::Initialized() { return RemoteConfiguration::Initialized(); }

void RemoteConfig::SetDocument(OrderedJson document) {
  document_ = std::move(document);
  cache_.clear();
}

void RemoteConfig::Reset() {
  document_ = OrderedJson::object();
  cache_.clear();
  RemoteConfiguration::SetInitialized(false);
}

}  // namespace cv
