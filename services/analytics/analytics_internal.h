#pragma once
// The analytics module's sink list: the native SDK's sink first, then the
// further sinks of the data asset, at most one per type. Every event is
// handed to each in order with the same parameters, those without a value
// left out.
//
// Nothing leaves before the user's consent is known: events wait in memory
// (the oldest dropped past MaxWaitingEvents, counted in one log line) until
// consent is granted or not applicable, then leave in order; consent not
// granted drops them and stops sending.
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "services/analytics/analytics_data.h"
#include "services/analytics/analytics_loggers.h"
#include "services/analytics/monitor.h"

namespace google::protobuf {
class Message;
}

namespace cv {

// Parameters as callers hand them in: an absent value is not forwarded.
using AnalyticsEventValues = std::map<std::string, std::optional<std::string>>;

class AnalyticsInternal {
 public:
  static constexpr std::size_t MaxWaitingEvents = 1000;

  // No binding: the platform's (QuorinAnalyticsLogger::PlatformBinding).
  explicit AnalyticsInternal(const std::vector<AnalyticsData::AnalyticsLogger>& availableLoggers,
                             std::shared_ptr<IQuorinBinding> binding = nullptr);

  // Initialises the native SDK's sink (and the SDK) once.
  void Initialize(const std::string& apiKey);
  void LogEvent(const std::string& eventId, const AnalyticsEventValues& parameters, bool oneTime);
  // A catalogue message, flattened; none is ignored.
  void LogEvent(const google::protobuf::Message* message, bool oneTime);
  void SetHeaderModifier(const std::string& key, const std::string& value);

  // A sink of a type already registered is ignored.
  void AddLogger(std::shared_ptr<IAnalyticsLogger> logger);
  void RemoveLogger(const std::shared_ptr<IAnalyticsLogger>& logger);
  void RemoveAllLoggers();
  const std::vector<std::shared_ptr<IAnalyticsLogger>>& Loggers() const { return loggers_; }

  std::string AdId() { return quorin_->AdId(); }
  std::string ActivationDate() { return quorin_->ActivationDate(); }
  bool IsFirstSession() { return quorin_->IsFirstSession(); }
  bool IsReinstall() { return quorin_->IsReinstall(); }
  int SessionCount() { return quorin_->NumSessions(); }
  std::string FirstInstallId() { return quorin_->FirstInstallId(); }
  std::string FirstInstallAppVersion() { return quorin_->FirstInstallAppVersion(); }

  // "Analytics." + eventId to the monitoring library.
  void LogMonitorEvent(const std::string& eventId, const BridgeParameters& parameters);

  // The consent helper's reports.
  void ConsentResolved(ConsentStatus status);
  std::size_t WaitingEvents() const { return waiting_.size(); }

 private:
  struct WaitingEvent {
    std::string eventId;
    AnalyticsEventParameters parameters;
    bool oneTime = false;
  };
  void Deliver(const std::string& eventId, const AnalyticsEventParameters& parameters, bool oneTime);
  void EndWait();

  std::vector<std::shared_ptr<IAnalyticsLogger>> loggers_;
  std::set<std::type_index> loggersTypes_;
  std::unique_ptr<Monitor> monitor_;
  std::shared_ptr<IQuorin> quorin_;
  ConsentStatus consent_ = ConsentStatus::ConsentUnknown;
  std::deque<WaitingEvent> waiting_;
  std::size_t droppedWhileWaiting_ = 0;
};

}  // namespace cv
