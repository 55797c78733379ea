/*
 * Merges a monitor's defaults with a call's parameters and hands the result to the monitoring
 * bridge, if there is one.
 */
#include "services/analytics/monitor.h"

namespace cv {

void Monitor::LogEvent(const std::string& eventId, const BridgeParameters* parameters) const {
  // A copy, so the defaults stay unchanged for the next call.
  BridgeParameters merged = DefaultParameters;
  if (parameters)
    for (const auto& [key, value] : *parameters) merged[key] = value;
  MonitoringAndroidBinding::LogEvent(Id + "." + eventId, merged);
}

void MonitoringAndroidBinding::LogEvent(const std::string& eventId, const BridgeParameters& parameters) {
  if (auto& bridge = NativeBridges::Instance().monitoring) bridge->LogEvent(eventId, parameters);
}

}  // namespace cv
