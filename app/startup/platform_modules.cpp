#include "app/startup/platform_modules.h"

#include "shell/log/logger.h"
#include "platform/core/console.h"
#include "platform/device/native_bridges.h"

namespace cv {

std::string Analytics::FirstInstallId() {
  auto& bridge = NativeBridges::Instance().analytics;
  return Initialized() && bridge ? bridge->FirstInstallId() : std::string();
}

std::string Analytics::AdId() {
  auto& bridge = NativeBridges::Instance().analytics;
  return Initialized() && bridge ? bridge->AdId() : std::string();
}

void VoskSKAdNetwork::Initialize() {
  if (!ConsentHelper::Initialized() || !Analytics::Initialized() || !RemoteConfiguration::Initialized()) {
    Logger::Error("[VoskSKAdNetwork] Cannot initialize before the consent, analytics and remote configuration modules");
    return;
  }
  if (initialized_) {
    Console::LogWarning("SKAdNetwork already initialized");
    return;
  }
  initialized_ = true;
  if (auto& bridge = NativeBridges::Instance().attribution) bridge->StartAdNetworkAttribution();
}

}  // namespace cv
