/*
 * Routes analytics events from callers to the registered sinks, with a consent gate in between.
 * Both LogEvent overloads end in one path that strips absent values and then delivers, queues or
 * discards the event according to consent_. ConsentResolved changes that state and empties the
 * queue. The native sink discards what it receives before Initialize, so Initialize has to run
 * before consent releases the queue if that sink is to get the waiting events.
 */
#include "services/analytics/analytics_internal.h"

#include <algorithm>
#include <exception>

#include "platform/core/console.h"
#include "platform/text/format.h"
#include "protocol/analytics/protobuf_quorin_parser.h"

namespace cv {
namespace {

#ifdef NDEBUG
constexpr bool kAnalyticsDebugBuild = false;
#else
constexpr bool kAnalyticsDebugBuild = true;
#endif

// The two states in which events may leave; the unknown state queues and a refusal discards.
bool Sends(ConsentStatus status) {
  return status == ConsentStatus::ConsentGranted || status == ConsentStatus::ConsentNotApplicable;
}

}  // namespace

AnalyticsInternal::AnalyticsInternal(const std::vector<AnalyticsData::AnalyticsLogger>& availableLoggers,
                                     std::shared_ptr<IQuorinBinding> binding) {
  quorin_ = std::make_shared<QuorinAnalyticsLogger>(std::move(binding));
  AddLogger(quorin_);
  for (const auto& entry : availableLoggers) {
    if (!entry.Enable) continue;
    const AnalyticsLoggerTypes::Factory* factory = AnalyticsLoggerTypes::Find(entry.Logger);
    // A name with no factory is skipped silently, whereas a factory that throws is reported to the
    // monitor.
    if (!factory) continue;
    AnalyticsLoggerTypes::Made made;
    try {
      made = (*factory)();
    } catch (const std::exception&) {
      LogMonitorEvent("faildToInstantiate", {{"logger", entry.Logger}});
      continue;
    }
    // One native SDK sink only: another would send every event twice.
    if (!made.logger || dynamic_cast<IQuorin*>(made.logger.get())) continue;
    AddLogger(std::move(made.logger));
  }
}

void AnalyticsInternal::Initialize(const std::string& apiKey) {
  // The sink's own flag makes a second call do nothing, even with another key.
  if (quorin_ && !quorin_->Initialized()) quorin_->Initialize(apiKey, kAnalyticsDebugBuild);
}

void AnalyticsInternal::LogEvent(const std::string& eventId, const AnalyticsEventValues& parameters, bool oneTime) {
  AnalyticsEventParameters present;
  for (const auto& [key, value] : parameters)
    if (value) present[key] = *value;
  if (Sends(consent_)) {
    Deliver(eventId, present, oneTime);
    return;
  }
  if (consent_ == ConsentStatus::ConsentNotGranted) return;
  // With 1000 events waiting, the next one pushes out the first: the queue stays at 1000 and the
  // drop count rises by one.
  if (waiting_.size() >= MaxWaitingEvents) {
    waiting_.pop_front();
    ++droppedWhileWaiting_;
  }
  waiting_.push_back({eventId, std::move(present), oneTime});
}

void AnalyticsInternal::LogEvent(const google::protobuf::Message* message, bool oneTime) {
  if (!message) return;
  AnalyticsEventValues values;
  for (auto& [key, value] : ProtobufQuorinParser::ToStringMap(message)) values[key] = std::move(value);
  LogEvent(ProtobufQuorinParser::GetProtoName(message), values, oneTime);
}

void AnalyticsInternal::Deliver(const std::string& eventId, const AnalyticsEventParameters& parameters, bool oneTime) {
  // A sink may add or remove sinks while it is called.
  const auto loggers = loggers_;
  for (const auto& logger : loggers) logger->LogEvent(eventId, parameters, oneTime);
}

void AnalyticsInternal::ConsentResolved(ConsentStatus status) {
  // Set before the queue is drained, so an event logged by a sink during delivery is sent and not
  // queued again.
  consent_ = status;
  if (status == ConsentStatus::ConsentUnknown) return;
  if (Sends(status)) {
    // The loop runs over a local queue, so a sink that calls back in cannot invalidate it. A
    // moved-from deque has unspecified contents, hence the explicit clear.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (const auto& event : waiting) Deliver(event.eventId, event.parameters, event.oneTime);
  } else {
    waiting_.clear();
  }
  EndWait();
}

void AnalyticsInternal::EndWait() {
  if (droppedWhileWaiting_ == 0) return;
  Console::LogWarning(Format("[Analytics] {0} events dropped while waiting for consent",
                             static_cast<std::int64_t>(droppedWhileWaiting_)));
  droppedWhileWaiting_ = 0;
}

void AnalyticsInternal::SetHeaderModifier(const std::string& key, const std::string& value) {
  quorin_->SetHeaderModifier(key, value);
}

void AnalyticsInternal::AddLogger(std::shared_ptr<IAnalyticsLogger> logger) {
  if (!logger) return;
  // typeid on the dereferenced pointer gives the concrete class, so two instances of one class
  // count as duplicates.
  if (!loggersTypes_.insert(std::type_index(typeid(*logger))).second) return;
  loggers_.push_back(std::move(logger));
}

void AnalyticsInternal::RemoveLogger(const std::shared_ptr<IAnalyticsLogger>& logger) {
  if (!logger) return;
  // Matches the instance, not the type. Its type is released too, so another sink of that class
  // can be added later.
  auto it = std::find(loggers_.begin(), loggers_.end(), logger);
  if (it == loggers_.end()) return;
  loggersTypes_.erase(std::type_index(typeid(*logger)));
  loggers_.erase(it);
}

void AnalyticsInternal::RemoveAllLoggers() {
  // RemoveLogger erases from loggers_, so the loop needs a copy.
  const auto loggers = loggers_;
  for (const auto& logger : loggers) RemoveLogger(logger);
}

void AnalyticsInternal::LogMonitorEvent(const std::string& eventId, const BridgeParameters& parameters) {
  if (!monitor_) monitor_ = std::make_unique<Monitor>("Analytics");
  monitor_->LogEvent(eventId, parameters);
}

}  // namespace cv
