#pragma once
// The MQTT library's log facade. The default sink discards every line, so the
// library is silent unless a program installs a sink of its own (FileLog, or a
// test's capture).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace cv::mqtt {

enum class LogLevel : std::uint32_t { DEV = 0, DEBUG = 1, INFO = 2, ERROR = 3, CRITICAL = 4 };
enum class LogFileModes : std::uint32_t { NORMAL = 0, ROTATE = 1, SEPARATE = 2 };

const char* LogLevelName(LogLevel level);

class ILog {
 public:
  virtual ~ILog() = default;
  virtual void Write(const std::string& message) = 0;
  virtual void Write(LogLevel level, const std::string& message) = 0;
  virtual LogLevel LoggingLevel() const = 0;
  virtual void SetLoggingLevel(LogLevel level) = 0;
};

class Log {
 public:
  // Install the default sink when none is installed; return the installed one.
  // The arguments are kept for callers that name their log; they pick nothing.
  static std::shared_ptr<ILog> CreateLog(const std::string& name);
  static std::shared_ptr<ILog> CreateLog(const std::string& path, const std::string& name);
  static void Write(LogLevel level, const std::string& message);
  static void Write(const std::string& message);
  // Replaces the sink (null: back to none, so the next line installs the default).
  static void Install(std::shared_ptr<ILog> log);
  static std::shared_ptr<ILog> Installed();
};

// Discards every line.
class ConsoleLog final : public ILog {
 public:
  void Write(const std::string&) override {}
  void Write(LogLevel, const std::string&) override {}
  LogLevel LoggingLevel() const override;          // throws NotImplementedException
  void SetLoggingLevel(LogLevel) override;         // throws NotImplementedException
};

// Appends dated lines to NAME.log in a folder; past MaxSize kilobytes it starts
// the file afresh (ROTATE), moves on to a new file (SEPARATE) or keeps
// appending (NORMAL).
class FileLog final : public ILog {
 public:
  FileLog(const std::filesystem::path& path, const std::string& name, LogFileModes mode);
  FileLog(const std::filesystem::path& path, const std::string& name);
  explicit FileLog(const std::string& name);

  void Write(const std::string& message) override;
  void Write(LogLevel level, const std::string& message) override;
  LogLevel LoggingLevel() const override;
  void SetLoggingLevel(LogLevel level) override;

  LogFileModes Mode() const;
  void SetMode(LogFileModes mode);
  int MaxSize() const;
  void SetMaxSize(int kilobytes);
  const std::string& Name() const { return name_; }
  std::filesystem::path Filename() const;

 private:
  void WriteLine(const std::string& text);
  std::filesystem::path SeparateName(const std::filesystem::path& folder) const;

  mutable std::mutex mutex_;
  std::filesystem::path filename_;
  std::string name_;
  int maxSize_ = 1024;
  LogFileModes mode_ = LogFileModes::ROTATE;
  LogLevel loggingLevel_ = LogLevel::DEV;
};

}  // namespace cv::mqtt
