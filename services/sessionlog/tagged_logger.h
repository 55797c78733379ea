#pragma once
// The structured session logger. A log call becomes a DevLog record (the
// session, a record id, a sequence number counted across the session, the
// UTC time, the calling stack, a verbosity and the logger's tags) handed to
// every handler subscribed to the logger's Log event, in subscription order,
// on the calling thread.
//
//   auto logger = DrovLogger::GetLoggerWithTags("Match", {"Server"});
//   logger->AddLog([](const DevLog& record) { ... });
//   logger->LogInfoFormat("{0} of {1}", {3, 4});   // tags Match, Server
//
// Derived loggers share the session, clock, counter and stack provider of
// the logger they came from, and start with the handlers it had then.
// Nothing here attaches a sink: a host subscribes ConsoleLogSender::Log or
// RemoteSender::SendLog itself.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/text/format.h"
#include "services/sessionlog/providers.h"
#include "services/sessionlog/records.h"

namespace cv::drovlogger {

using LogHandler = std::function<void(const DevLog&)>;
using LogHandlerToken = std::uint64_t;

class TaggedLogger {
 public:
  TaggedLogger(SessionInfo sessionInfo, std::shared_ptr<ITimeProvider> timeProvider,
               std::shared_ptr<ICountProvider> countProvider, std::shared_ptr<IStackTraceProvider> stackTraceProvider);
  virtual ~TaggedLogger() = default;

  void LogError(const std::string& message) { Raise(LogVerbosity::ERROR, message); }
  void LogException(const std::string& message) { Raise(LogVerbosity::EXCEPTION, message); }
  void LogWarning(const std::string& message) { Raise(LogVerbosity::WARNING, message); }
  void LogInfo(const std::string& message) { Raise(LogVerbosity::INFO, message); }
  // Composite formatting, "{0}" for the first argument; a malformed format
  // throws FormatError, as formatting does.
  void LogErrorFormat(std::string_view format, std::span<const FormatArg> args);
  void LogExceptionFormat(std::string_view format, std::span<const FormatArg> args);
  void LogWarningFormat(std::string_view format, std::span<const FormatArg> args);
  void LogInfoFormat(std::string_view format, std::span<const FormatArg> args);
  void LogErrorFormat(std::string_view format, std::initializer_list<FormatArg> args) {
    LogErrorFormat(format, std::span<const FormatArg>(args.begin(), args.size()));
  }
  void LogExceptionFormat(std::string_view format, std::initializer_list<FormatArg> args) {
    LogExceptionFormat(format, std::span<const FormatArg>(args.begin(), args.size()));
  }
  void LogWarningFormat(std::string_view format, std::initializer_list<FormatArg> args) {
    LogWarningFormat(format, std::span<const FormatArg>(args.begin(), args.size()));
  }
  void LogInfoFormat(std::string_view format, std::initializer_list<FormatArg> args) {
    LogInfoFormat(format, std::span<const FormatArg>(args.begin(), args.size()));
  }

  // A logger of the same session whose tags are these followed by `newTags`.
  std::shared_ptr<TaggedLogger> WithTags(const std::vector<std::string>& newTags) const;
  // The session's GUID, 8-4-4-4-12.
  std::string SessionId() const { return sessionInfo.Id.ToString(); }
  const std::vector<std::string>& Tags() const { return tags; }

  // The Log event.
  LogHandlerToken AddLog(LogHandler handler);
  void RemoveLog(LogHandlerToken token);

  // The record a log call raises (exposed for hosts that build their own).
  DevLog BuildDevLog(LogVerbosity verbosity, std::string message);

 protected:
  SessionInfo sessionInfo;
  std::shared_ptr<ITimeProvider> timeProvider;
  std::shared_ptr<ICountProvider> countProvider;
  std::shared_ptr<IStackTraceProvider> stackTraceProvider;
  std::vector<std::string> tags;

 private:
  struct Handler {
    LogHandlerToken token;
    LogHandler handler;
  };
  using HandlerList = std::vector<Handler>;

  void Raise(LogVerbosity verbosity, std::string message);
  std::shared_ptr<const HandlerList> Handlers() const;

  // Replaced whole on every change, so raising needs the lock only to copy
  // the pointer and handlers may subscribe from the handlers themselves.
  mutable std::mutex handlersLock_;
  std::shared_ptr<const HandlerList> handlers_;
  LogHandlerToken nextToken_ = 1;
};

class MainLogger final : public TaggedLogger {
 public:
  // The device and library providers are taken and not kept.
  MainLogger(SessionInfo sessionInfo, std::shared_ptr<ITimeProvider> timeProvider,
             std::shared_ptr<ICountProvider> countProvider, std::shared_ptr<IStackTraceProvider> stackTraceProvider,
             const std::shared_ptr<IDeviceInfoProvider>& deviceInfoProvider,
             const std::shared_ptr<ILibInfoProvider>& libInfoProvider);
  // Neither builds a session record: a host that wants them makes its own.
  void Initialize() {}
  void Dispose() {}
};

class MainLoggerFactory {
 public:
  // A new session on the system clock, a counter from 0, no tags and only
  // the do-nothing handler.
  static std::shared_ptr<MainLogger> GetMainLogger();
};

// One main logger per session; tagged loggers are derived from it.
class DrovLogger {
 public:
  static void Initialize();
  static std::string SessionId();
  static std::shared_ptr<TaggedLogger> GetLoggerWithTags(const std::string& baseTag,
                                                         const std::vector<std::string>& extraTags = {});
  // Ends the session: the next use starts a new one. The main logger's own
  // Dispose is not called.
  static void Dispose();
  static bool IsInitialized() { return isInitialized; }
  // The session's main logger (initialising first when needed), for a host
  // that subscribes its sinks to it.
  static std::shared_ptr<MainLogger> GetMainLogger();

 private:
  static inline std::shared_ptr<MainLogger> mainLogger;
  static inline bool isInitialized = false;
};

}  // namespace cv::drovlogger
