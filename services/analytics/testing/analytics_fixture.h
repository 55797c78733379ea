#pragma once
// A fresh analytics module per test: desktop bridges (consent left to the
// test unless it asks for the desktop's own answer), an in-memory settings
// store, the console binding for the native SDK sink and a recording sink.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/device/desktop_bridges.h"
#include "platform/scene/runtime.h"
#include "platform/testing/temp_folder.h"
#include "app/settings/prefs_store.h"
#include "services/analytics/analytics_loggers.h"

namespace cv {

struct LoggedEvent {
  std::string eventId;
  AnalyticsEventParameters parameters;
  bool oneTime = false;
};

class RecordingAnalyticsLogger final : public IAnalyticsLogger {
 public:
  void LogEvent(const std::string& eventId, const AnalyticsEventParameters& parameters, bool timed) override {
    events.push_back({eventId, parameters, timed});
  }
  std::vector<std::string> Ids() const;
  std::vector<LoggedEvent> events;
};

class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the module with the recording sink added; `consentAnswered`
  // lets the desktop consent bridge answer "not applicable".
  void StartModule(bool consentAnswered = true);
  // One frame: components start, posted answers arrive.
  void Frame();
  void WriteBuildNumber(const std::string& number);
  DesktopConsentBridge& Consent();
  DesktopMonitoringBridge& Monitoring();

  testing::TempFolder assets;
  std::shared_ptr<MemoryPrefsStore> store = std::make_shared<MemoryPrefsStore>();
  std::unique_ptr<Runtime> runtime;
  std::shared_ptr<RecordingAnalyticsLogger> sink = std::make_shared<RecordingAnalyticsLogger>();
  // What reached the native SDK's console binding, and its headers.
  std::vector<LoggedEvent> native;
  std::vector<std::pair<std::string, std::string>> headers;

 private:
  std::filesystem::path previousAssets_;
};

}  // namespace cv
