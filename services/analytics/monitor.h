#pragma once
// Technical events of the maker's modules, sent to the device's monitoring
// library (on the desktop, its debug log). A Monitor is bound to one module:
// every event id goes out as "<module id>.<event id>", with the module's
// default parameters merged in (a call's parameter beats a default of its key).
#include <optional>
#include <string>

#include "platform/device/native_bridges.h"

namespace cv {

class Monitor {
 public:
  explicit Monitor(std::string id, std::optional<BridgeParameters> defaultParameters = std::nullopt)
      : Id(std::move(id)), DefaultParameters(defaultParameters.value_or(BridgeParameters{})) {}

  // No parameters: the defaults alone.
  void LogEvent(const std::string& eventId, const BridgeParameters* parameters = nullptr) const;
  void LogEvent(const std::string& eventId, const BridgeParameters& parameters) const { LogEvent(eventId, &parameters); }

  const std::string Id;
  const BridgeParameters DefaultParameters;
};

class MonitoringAndroidBinding {
 public:
  // Hands the event to the platform's monitoring bridge.
  static void LogEvent(const std::string& eventId, const BridgeParameters& parameters);
};

}  // namespace cv
