#pragma once
// The one error-log channel. `Logger` forwards to the installed ILogger; until
// a ConsoleLogger is installed it drops everything, so any code may log from
// the first moment, from any thread.
//
// Message texts are format texts with "{name}" or "{0}" placeholders, filled
// in order of appearance. Text that comes from outside (a server's message, a
// player's name) must be passed as an argument, never as the message.
#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/text/format.h"

namespace cv {

enum class LogLevel : std::int32_t { Verbose = 0, Debug = 1, Information = 2, Warning = 3, Error = 4, Fatal = 5 };

using LogArgs = std::span<const FormatArg>;

class ILogger {
 public:
  virtual ~ILogger() = default;
  virtual void SetLogLevel(LogLevel level) = 0;
  virtual void LogDebug(std::string_view message, LogArgs args) = 0;
  virtual void LogWarning(std::string_view message, LogArgs args) = 0;
  virtual void LogError(std::string_view message, LogArgs args) = 0;
  virtual void LogError(const std::exception& exception, std::string_view message, LogArgs args) = 0;

  template <typename... A>
  void Debug(std::string_view message, A&&... args) {
    const FormatArg list[] = {FormatArg(std::forward<A>(args))..., FormatArg()};
    LogDebug(message, LogArgs(list, sizeof...(A)));
  }
  template <typename... A>
  void Warning(std::string_view message, A&&... args) {
    const FormatArg list[] = {FormatArg(std::forward<A>(args))..., FormatArg()};
    LogWarning(message, LogArgs(list, sizeof...(A)));
  }
  template <typename... A>
  void Error(std::string_view message, A&&... args) {
    const FormatArg list[] = {FormatArg(std::forward<A>(args))..., FormatArg()};
    LogError(message, LogArgs(list, sizeof...(A)));
  }
};

class NullLogger final : public ILogger {
 public:
  void SetLogLevel(LogLevel level) override { level_ = level; }
  LogLevel GetLogLevel() const { return level_; }
  void LogDebug(std::string_view, LogArgs) override {}
  void LogWarning(std::string_view, LogArgs) override {}
  void LogError(std::string_view, LogArgs) override {}
  void LogError(const std::exception&, std::string_view, LogArgs) override {}

 private:
  LogLevel level_ = LogLevel::Verbose;
};

class ConsoleLogger final : public ILogger {
 public:
  ConsoleLogger() = default;
  void SetLogLevel(LogLevel level) override { level_.store(level); }
  LogLevel GetLogLevel() const { return level_.load(); }
  void LogDebug(std::string_view message, LogArgs args) override;
  void LogWarning(std::string_view message, LogArgs args) override;
  void LogError(std::string_view message, LogArgs args) override;
  void LogError(const std::exception& exception, std::string_view message, LogArgs args) override;

 private:
  std::map<std::string, std::string> fields_;
  std::string serializedFields_;
  std::atomic<LogLevel> level_{LogLevel::Verbose};
};

class Sanitizer {
 public:
  // Named placeholders become numbered ones in order of appearance:
  // "{request} {code}" -> "{0} {1}"; a format inside the braces is dropped.
  static std::string Sanitize(std::string_view text);
};

class Logger {
 public:
  // The installed logger; assign a new one to install it.
  static std::shared_ptr<ILogger> Get();
  static void Install(std::shared_ptr<ILogger> logger);
  static void SetLogLevel(LogLevel level) { Get()->SetLogLevel(level); }

  static void LogError(std::string_view message, LogArgs args) { Get()->LogError(message, args); }
  static void LogError(const std::exception& e, std::string_view message, LogArgs args) {
    Get()->LogError(e, message, args);
  }

  template <typename... A>
  static void Error(std::string_view message, A&&... args) {
    const FormatArg list[] = {FormatArg(std::forward<A>(args))..., FormatArg()};
    LogError(message, LogArgs(list, sizeof...(A)));
  }
  template <typename... A>
  static void Error(const std::exception& e, std::string_view message, A&&... args) {
    const FormatArg list[] = {FormatArg(std::forward<A>(args))..., FormatArg()};
    LogError(e, message, LogArgs(list, sizeof...(A)));
  }
};

// The full text of an exception as the console shows it.
std::string ExceptionText(const std::exception& e);

// Text from outside (a player id, a route) for a log line: in double quotes,
// printable ASCII kept, every other byte as \xNN, and cut at `maxBytes` with
// the full length said.
std::string QuotedForLog(std::string_view text, std::size_t maxBytes = 64);

}  // namespace cv
