/*
 * Answers device identifiers, starts the consent library and starts ad-network attribution, using
 * native bridges that may be absent. The modules meet in their static initialised flags: an
 * identifier reads as empty until the analytics flag is set, and attribution is refused until all
 * three flags are up.
 */
#include "app/startup/platform_modules.h"

#include "app/log/logger.h"
#include "platform/core/console.h"
#include "platform/device/native_bridges.h"

namespace cv {

std::string Analytics::FirstInstallId() {
  // A supplied function takes precedence over the bridge, even when it returns an empty string.
  if (Initialized() && facts_.firstInstallId) return facts_.firstInstallId();
  auto& bridge = NativeBridges::Instance().analytics;
  return Initialized() && bridge ? bridge->FirstInstallId() : std::string();
}

std::string Analytics::AdId() {
  if (Initialized() && facts_.adId) return facts_.adId();
  auto& bridge = NativeBridges::Instance().analytics;
  return Initialized() && bridge ? bridge->AdId() : std::string();
}

void ConsentHelper::Initialize() {
  if (Initialized()) return;
  // Set before the bridge check, so a device without a consent bridge still counts as initialised
  // and a wait on the flag can end.
  SetInitialized(true);
  auto& bridge = NativeBridges::Instance().consent;
  if (!bridge) return;
  bridge->Initialize(
      [](ConsentStatus status) {
        // Stored before the event is raised, so a listener that reads Status() sees the new
        // decision.
        status_ = status;
        OnConsentResolvedAction.Raise(status);
      },
      [](bool shouldAsk) { OnShouldAskForConsentUpdatedAction.Raise(shouldAsk); });
}

void ConsentHelper::Reset() {
  SetInitialized(false);
  status_ = ConsentStatus::ConsentUnknown;
  OnConsentResolvedAction.Clear();
  OnShouldAskForConsentUpdatedAction.Clear();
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
