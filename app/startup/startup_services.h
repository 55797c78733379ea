#pragma once
// Small adapters that start platform services at fixed points of the
// start-up without blocking it: crash reporting as the boot scene starts,
// the analytics module's identifiers for the backend client's device
// information, and the ad attribution once the modules it needs are up.
#include <functional>
#include <string>

#include "platform/core/routine.h"

namespace cv {

class Component;

class CrashReportingManager {
 public:
  // Starts the SDK; returns at once. A failed dependency check logs one
  // error and leaves crash reporting off; nothing else is affected.
  static void Initialize();
  // The user id of the SDK's analytics, then of its crash reports.
  static void SetPlayerId(const std::string& value);
};

class GameAnalytics {
 public:
  std::string FirstInstallId() const;
  std::string AdId() const;
};

// Idle, then waiting for the consent, analytics and remote-configuration
// modules in turn (one check per frame, no time limit), then done with the
// ad-network attribution's start (VoskSKAdNetwork::Initialize, handed in by
// the composition). One per session.
class SKAdNetworkManager {
 public:
  explicit SKAdNetworkManager(std::function<void()> initializeAdNetwork = {})
      : initializeAdNetwork_(std::move(initializeAdNetwork)) {}
  // Starts the waiting routine on `routineHost` (which lives for the
  // process) the first time; later calls do nothing.
  void Initialize(Component& routineHost);
  bool Started() const { return routine_ != 0; }

 private:
  // Takes the start by value: the routine may outlive this manager.
  static Routine WaitAndInitialize(std::function<void()> initializeAdNetwork);
  std::function<void()> initializeAdNetwork_;
  RoutineId routine_ = 0;
};

}  // namespace cv
