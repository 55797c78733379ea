/*
 * Connects the start-up to the crash reporting bridge, the analytics identifiers and the
 * ad-network start. Crash reporting takes two steps: Initialize switches collection on and asks
 * for a dependency check, then OnDependencies receives the result and initialises the SDK if it is
 * Available. The ad-network start waits in a routine that polls three module flags.
 */
#include "app/startup/startup_services.h"

#include "shell/log/logger.h"
#include "app/startup/platform_modules.h"
#include "platform/core/console.h"
#include "platform/device/native_bridges.h"
#include "platform/scene/component.h"

namespace cv {

namespace {

const char* StatusName(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
  }
  // Covers a value that matches none of the cases above, so the error line still has a name to
  // print.
  return "Unknown";
}

void OnDependencies(DependencyStatus status) {
  // If the check answers after Initialize has returned, the catch there can no longer help, so the
  // callback has its own.
  try {
    if (status != DependencyStatus::Available) {
      Logger::Error("[CrashReportingManager] Could not resolve the crash reporting SDK's dependencies: {0}",
                    StatusName(status));
      return;
    }
    if (auto& bridge = NativeBridges::Instance().crashReporting) bridge->InitializeApp();
    Console::Log("[CrashReportingManager] Crash reporting SDK initialized");
  } catch (const std::exception& e) {
    Logger::Error(e, "[CrashReportingManager] Start-up failed");
  }
}

}  // namespace

void CrashReportingManager::Initialize() {
  // Copied rather than bound by reference, so the bridge stays alive through the three calls even
  // if the slot is replaced meanwhile.
  auto bridge = NativeBridges::Instance().crashReporting;
  if (!bridge) return;
  try {
    bridge->SetAnalyticsCollectionEnabled(true);
    bridge->SetCrashCollectionEnabled(true);
    bridge->CheckAndFixDependencies(OnDependencies);
  } catch (const std::exception& e) {
    Logger::Error(e, "[CrashReportingManager] Start-up failed");
  }
}

void CrashReportingManager::SetPlayerId(const std::string& value) {
  auto& bridge = NativeBridges::Instance().crashReporting;
  if (!bridge) return;
  bridge->SetAnalyticsUserId(value);
  bridge->SetCrashUserId(value);
}

std::string GameAnalytics::FirstInstallId() const { return Analytics::FirstInstallId(); }
std::string GameAnalytics::AdId() const { return Analytics::AdId(); }

void SKAdNetworkManager::Initialize(Component& routineHost) {
  // The id is kept after the routine finishes, so one manager requests attribution at most once.
  if (routine_ != 0) return;
  routine_ = routineHost.StartRoutine(WaitAndInitialize(initializeAdNetwork_));
}

Routine SKAdNetworkManager::WaitAndInitialize(std::function<void()> initializeAdNetwork) {
  // The flags' own functions, not closures: a closure type in a coroutine's
  // frame is a -Wsubobject-linkage warning in unity batches.
  co_await WaitUntil(&ConsentHelper::Initialized);
  // A wait whose flag is already up passes, and a flag is not looked at again after its own wait.
  co_await WaitUntil(&Analytics::Initialized);
  co_await WaitUntil(&RemoteConfiguration::Initialized);
  if (initializeAdNetwork) initializeAdNetwork();
}

}  // namespace cv
