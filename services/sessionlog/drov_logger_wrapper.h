#pragma once
// The game's adapter from its logging interface to a tagged session logger,
// and the debug console's view of the session id. Neither is wired into the
// game: the game logs through Logger.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/log/logger.h"
#include "services/sessionlog/tagged_logger.h"

namespace cv::drovlogger {

// Field name and value; no value reads as the empty text.
using LogFields = std::vector<std::pair<std::string, std::optional<FormatArg>>>;

class DrovLoggerWrapper : public ILogger {
 public:
  // Over DrovLogger::GetLoggerWithTags("Corvantis").
  DrovLoggerWrapper();
  // Over `logger`; none: the default above.
  explicit DrovLoggerWrapper(std::shared_ptr<TaggedLogger> logger);

  // Stored and read back; it filters nothing.
  void SetLogLevel(LogLevel level) override { logLevel_ = level; }
  // Every log operation of the wrapper does nothing.
  void LogDebug(std::string_view, LogArgs) override {}
  void LogWarning(std::string_view, LogArgs) override {}
  void LogError(std::string_view, LogArgs) override {}
  void LogError(const std::exception&, std::string_view, LogArgs) override {}

  virtual LogLevel GetLogLevel() const { return logLevel_; }
  // A wrapper around a logger that adds one "name:value" tag per field, in order.
  virtual std::shared_ptr<ILogger> WithFields(const LogFields& fields) const;
  virtual void LogVerbose(std::string_view, LogArgs) {}
  virtual void LogInfo(std::string_view, LogArgs) {}
  virtual void LogFatal(std::string_view, LogArgs) {}
  virtual void LogVerbose(const std::exception&, std::string_view, LogArgs) {}
  virtual void LogDebug(const std::exception&, std::string_view, LogArgs) {}
  virtual void LogInfo(const std::exception&, std::string_view, LogArgs) {}
  virtual void LogWarning(const std::exception&, std::string_view, LogArgs) {}
  virtual void LogFatal(const std::exception&, std::string_view, LogArgs) {}

  const std::shared_ptr<TaggedLogger>& Logger() const { return logger_; }

 private:
  std::shared_ptr<TaggedLogger> logger_;
  LogLevel logLevel_ = LogLevel::Verbose;
};

// What the debug console would show of the session logger.
class DrovLoggerCheats {
 public:
  static DrovLoggerCheats& Instance();
  std::string SessionId() const { return DrovLogger::SessionId(); }
};

}  // namespace cv::drovlogger
