/*
 * Starts the attribution SDK through the platform's native bridge and passes events and deep links
 * on to it. A successful Initialize opens the way for the other calls, and a platform without a
 * bridge turns them into no-ops.
 */
#include "services/modules/attribution/attribution_module.h"

#include "app/startup/platform_modules.h"
#include "platform/core/console.h"
#include "platform/device/native_bridges.h"
#include "services/analytics/analytics_module.h"

namespace cv {

AttributionData* AttributionData::Data() {
  // A load that finds nothing is not remembered, so the next call tries again.
  if (!data_) data_ = ModuleData::Load<AttributionData>();
  return data_;
}

void AttributionModule::Initialize() {
  if (initialized_) return;
  // Has to come before the first-install id is read for the session parameters below.
  AnalyticsModule::Initialize();
  const AttributionData* data = AttributionData::Data();
  if (!data) {
    Console::LogError("[AttributionModule] No AttributionData in this build: attribution does not start");
    // Leaves the module unstarted, so a later call can try again.
    return;
  }
  AttributionConfig config;
  config.appToken = data->Token();
  config.production = true;
  config.suppressLog = true;
  config.sessionCallbackParameters[AnalyticsFIUKey] = Analytics::FirstInstallId();
  initialized_ = true;
  if (auto& bridge = NativeBridges::Instance().attribution) bridge->Start(config);
}

void AttributionModule::LogEvent(const std::string& eventId) {
  if (!initialized_) return;
  if (auto& bridge = NativeBridges::Instance().attribution) bridge->TrackEvent(eventId);
}

void AttributionModule::AppWillOpen(const std::string& url) {
  if (!initialized_) return;
  if (auto& bridge = NativeBridges::Instance().attribution) bridge->AppWillOpen(url);
}

}  // namespace cv
