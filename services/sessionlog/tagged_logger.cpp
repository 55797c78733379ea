/*
 * Turns each log call into one DevLog and hands it synchronously to a snapshot of the handler
 * list. A published list is never modified: subscribing and unsubscribing copy it, change the copy
 * and swap the pointer under handlersLock_. DrovLogger keeps one main logger in static state,
 * created on first use, and derives tagged loggers from it through WithTags. Those share its
 * providers, so their records are numbered by the same counter.
 */
#include "services/sessionlog/tagged_logger.h"

#include <algorithm>

namespace cv::drovlogger {

// Token 0 belongs to the do-nothing handler. nextToken_ starts at 1, so a subscriber is not handed
// 0, which RemoveLog ignores.
TaggedLogger::TaggedLogger(SessionInfo sessionInfo, std::shared_ptr<ITimeProvider> timeProvider,
                           std::shared_ptr<ICountProvider> countProvider,
                           std::shared_ptr<IStackTraceProvider> stackTraceProvider)
    : sessionInfo(sessionInfo),
      timeProvider(std::move(timeProvider)),
      countProvider(std::move(countProvider)),
      stackTraceProvider(std::move(stackTraceProvider)),
      // Raising never finds the event empty.
      handlers_(std::make_shared<const HandlerList>(HandlerList{{0, [](const DevLog&) {}}})) {}

// Formatting finishes before Raise is entered, so a malformed format throws without using up a
// sequence number or reaching a handler.
void TaggedLogger::LogErrorFormat(std::string_view format, std::span<const FormatArg> args) {
  Raise(LogVerbosity::ERROR, FormatComposite(format, args));
}
void TaggedLogger::LogExceptionFormat(std::string_view format, std::span<const FormatArg> args) {
  Raise(LogVerbosity::EXCEPTION, FormatComposite(format, args));
}
void TaggedLogger::LogWarningFormat(std::string_view format, std::span<const FormatArg> args) {
  Raise(LogVerbosity::WARNING, FormatComposite(format, args));
}
void TaggedLogger::LogInfoFormat(std::string_view format, std::span<const FormatArg> args) {
  Raise(LogVerbosity::INFO, FormatComposite(format, args));
}

std::shared_ptr<TaggedLogger> TaggedLogger::WithTags(const std::vector<std::string>& newTags) const {
  auto derived = std::make_shared<TaggedLogger>(sessionInfo, timeProvider, countProvider, stackTraceProvider);
  derived->tags = tags;
  // Appended as they come, without removing duplicates: tags {A} with new tags {A, B} give {A, A,
  // B}.
  derived->tags.insert(derived->tags.end(), newTags.begin(), newTags.end());
  // The handlers of this moment; later subscriptions here do not reach it.
  {
    std::lock_guard lock(handlersLock_);
    derived->handlers_ = handlers_;
    // Continues the numbering of the copied list. If it holds tokens 1 and 2, the next here is 3;
    // restarting at 1 would let one RemoveLog(1) drop two handlers.
    derived->nextToken_ = nextToken_;
  }
  return derived;
}

LogHandlerToken TaggedLogger::AddLog(LogHandler handler) {
  std::lock_guard lock(handlersLock_);
  // Another thread may be iterating the current list without the lock, so the new handler goes
  // into a copy.
  auto next = std::make_shared<HandlerList>(*handlers_);
  const LogHandlerToken token = nextToken_++;
  next->push_back({token, std::move(handler)});
  handlers_ = std::move(next);
  return token;
}

// A Raise that has already taken its snapshot still calls the removed handler. An unknown token
// leaves the contents as they were.
void TaggedLogger::RemoveLog(LogHandlerToken token) {
  if (token == 0) return;  // the do-nothing handler stays
  std::lock_guard lock(handlersLock_);
  auto next = std::make_shared<HandlerList>(*handlers_);
  std::erase_if(*next, [token](const Handler& h) { return h.token == token; });
  handlers_ = std::move(next);
}

std::shared_ptr<const TaggedLogger::HandlerList> TaggedLogger::Handlers() const {
  std::lock_guard lock(handlersLock_);
  return handlers_;
}

DevLog TaggedLogger::BuildDevLog(LogVerbosity verbosity, std::string message) {
  DevLog record;
  record.SessionInfo = sessionInfo;
  record.Log.Timestamp = timeProvider->Now();
  record.Log.StackTrace = stackTraceProvider->GetStackTrace();
  // Advances the shared counter, so a record that is built but not raised still takes a number.
  record.Log.Number = countProvider->IncrementCount();
  record.Log.Tags = tags;
  record.Log.Verbosity = verbosity;
  record.Log.Message = std::move(message);
  return record;
}

void TaggedLogger::Raise(LogVerbosity verbosity, std::string message) {
  const DevLog record = BuildDevLog(verbosity, std::move(message));
  // The snapshot keeps the list alive and the lock is already released, so a handler may call
  // AddLog; what it adds first sees the next record raised.
  const auto handlers = Handlers();
  for (const Handler& h : *handlers) h.handler(record);
}

MainLogger::MainLogger(SessionInfo sessionInfo, std::shared_ptr<ITimeProvider> timeProvider,
                       std::shared_ptr<ICountProvider> countProvider,
                       std::shared_ptr<IStackTraceProvider> stackTraceProvider,
                       const std::shared_ptr<IDeviceInfoProvider>&, const std::shared_ptr<ILibInfoProvider>&)
    : TaggedLogger(sessionInfo, std::move(timeProvider), std::move(countProvider), std::move(stackTraceProvider)) {}

std::shared_ptr<MainLogger> MainLoggerFactory::GetMainLogger() {
  return std::make_shared<MainLogger>(SessionInfo{}, std::make_shared<SystemTimeProvider>(),
                                      std::make_shared<CountProvider>(), std::make_shared<StackTraceProvider>(),
                                      std::make_shared<DeviceInfoProvider>(), std::make_shared<LibInfoProvider>());
}

void DrovLogger::Initialize() {
  // Assigned before the flag, so if creation throws, the next use tries again. A repeated call
  // replaces the session.
  mainLogger = MainLoggerFactory::GetMainLogger();
  isInitialized = true;
}

std::string DrovLogger::SessionId() {
  if (!isInitialized) Initialize();
  return mainLogger->SessionId();
}

std::shared_ptr<TaggedLogger> DrovLogger::GetLoggerWithTags(const std::string& baseTag,
                                                            const std::vector<std::string>& extraTags) {
  if (!isInitialized) Initialize();
  std::vector<std::string> newTags{baseTag};
  newTags.insert(newTags.end(), extraTags.begin(), extraTags.end());
  return mainLogger->WithTags(newTags);
}

std::shared_ptr<MainLogger> DrovLogger::GetMainLogger() {
  if (!isInitialized) Initialize();
  return mainLogger;
}

void DrovLogger::Dispose() {
  if (!isInitialized) return;
  isInitialized = false;
  // Drops this reference only. Loggers already handed out hold their own share of the providers
  // and go on logging under the old session.
  mainLogger.reset();
}

}  // namespace cv::drovlogger
