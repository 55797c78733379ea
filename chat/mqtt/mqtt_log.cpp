/*
 * Routes log lines from the static Log functions to one process-wide sink, and writes them to disk
 * when that sink is a FileLog. The sink is held under a global mutex and created on first use; the
 * call into it happens after that mutex is released. FileLog filters by level, then checks the
 * file's size before each line and picks between appending, truncating and switching files. Its
 * own mutex guards the file name, mode, limit and level, and is not recursive.
 */
#include "chat/mqtt/mqtt_log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>

#include "chat/mqtt/mqtt_errors.h"

namespace cv::mqtt {
namespace {

// A function-local static is built on first use, so logging also works from the initialisers of
// other static objects.
std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<ILog>& InstalledLog() {
  static std::shared_ptr<ILog> log;
  return log;
}

std::shared_ptr<ILog> InstalledOrDefault() {
  std::lock_guard lock(LogMutex());
  auto& log = InstalledLog();
  // Test and store happen under one lock, so two threads logging first still end up sharing one
  // default sink.
  if (!log) log = std::make_shared<ConsoleLog>();
  return log;
}

// 100-nanosecond ticks of the wall clock: unique enough for a file name.
long long NowTicks() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
}

std::string Stamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  // The format takes 21 characters for a four-digit year, which fits the buffer with its
  // terminator.
  std::strftime(text, sizeof text, "%Y-%m-%d - %H:%M:%S", &local);
  return text;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::DEV: return "DEV";
    case LogLevel::DEBUG: return "DEBUG";
    case LogLevel::INFO: return "INFO";
    case LogLevel::ERROR: return "ERROR";
    case LogLevel::CRITICAL: return "CRITICAL";
  }
  return "UNKNOWN";
}

std::shared_ptr<ILog> Log::CreateLog(const std::string&) { return InstalledOrDefault(); }
std::shared_ptr<ILog> Log::CreateLog(const std::string&, const std::string&) { return InstalledOrDefault(); }
void Log::Write(LogLevel level, const std::string& message) { InstalledOrDefault()->Write(level, message); }
void Log::Write(const std::string& message) { InstalledOrDefault()->Write(message); }

void Log::Install(std::shared_ptr<ILog> log) {
  std::lock_guard lock(LogMutex());
  InstalledLog() = std::move(log);
}

std::shared_ptr<ILog> Log::Installed() {
  std::lock_guard lock(LogMutex());
  return InstalledLog();
}

LogLevel ConsoleLog::LoggingLevel() const { throw NotImplementedException(); }
void ConsoleLog::SetLoggingLevel(LogLevel) { throw NotImplementedException(); }

FileLog::FileLog(const std::filesystem::path& path, const std::string& name, LogFileModes mode)
    : name_(name), mode_(mode) {
  // Assigned in the body because filename_ is declared before name_: in the initialiser list
  // SeparateName would read name_ before it was constructed.
  filename_ = mode == LogFileModes::SEPARATE ? SeparateName(path) : path / (name + ".log");
  WriteLine("#");
  WriteLine("# Creating new log");
  WriteLine("#");
}

FileLog::FileLog(const std::filesystem::path& path, const std::string& name)
    : FileLog(path, name, LogFileModes::ROTATE) {}

FileLog::FileLog(const std::string& name) : FileLog(std::filesystem::current_path(), name, LogFileModes::ROTATE) {}

std::filesystem::path FileLog::SeparateName(const std::filesystem::path& folder) const {
  return folder / (name_ + "_" + std::to_string(NowTicks()) + ".log");
}

void FileLog::Write(const std::string& message) { Write(LogLevel::DEBUG, message); }

void FileLog::Write(LogLevel level, const std::string& message) {
  {
    std::lock_guard lock(mutex_);
    // With the level at INFO (2), DEBUG (1) is dropped and ERROR (3) passes. The inner block frees
    // the mutex, which WriteLine locks again.
    if (level < loggingLevel_) return;
  }
  WriteLine(std::string("[") + LogLevelName(level) + "]" + message);
}

void FileLog::WriteLine(const std::string& text) {
  std::lock_guard lock(mutex_);
  auto openMode = std::ios::out | std::ios::app;
  std::error_code error;
  if (std::filesystem::exists(filename_, error)) {
    // Division rounds down: 1048575 bytes count as 1023 and stay below the default limit of 1024,
    // 1048576 bytes reach it. The error flag must be tested too, as a failed file_size returns the
    // largest value.
    auto kilobytes = std::filesystem::file_size(filename_, error) / 1024;
    if (!error && kilobytes >= static_cast<std::uintmax_t>(maxSize_)) {
      if (mode_ == LogFileModes::ROTATE) {
        openMode = std::ios::out | std::ios::trunc;  // start the file afresh
      } else if (mode_ == LogFileModes::SEPARATE) {
        filename_ = SeparateName(filename_.parent_path());
      }
    }
  }
  // Cleared so that the message below does not report an errno left by some earlier call.
  errno = 0;
  std::ofstream file(filename_, openMode);
  if (!file) {
    std::cerr << "Failed to open log file: " << std::strerror(errno) << " (" << filename_.string() << ")\n";
    return;
  }
  file << Stamp() << " - " << text << "\n";
  file.flush();
  if (!file) {
    std::cerr << "Failed writing to log: " << std::strerror(errno) << " (" << filename_.string() << ")\n";
    return;
  }
  // The echo to stdout comes after a successful write and has no time stamp.
  std::cout << text << "\n";
}

LogLevel FileLog::LoggingLevel() const {
  std::lock_guard lock(mutex_);
  return loggingLevel_;
}
void FileLog::SetLoggingLevel(LogLevel level) {
  std::lock_guard lock(mutex_);
  loggingLevel_ = level;
}
LogFileModes FileLog::Mode() const {
  std::lock_guard lock(mutex_);
  return mode_;
}
void FileLog::SetMode(LogFileModes mode) {
  std::lock_guard lock(mutex_);
  mode_ = mode;
}
int FileLog::MaxSize() const {
  std::lock_guard lock(mutex_);
  return maxSize_;
}
// Takes effect at the next line. With 0 an existing file always counts as full, so ROTATE
// truncates it for each line.
void FileLog::SetMaxSize(int kilobytes) {
  std::lock_guard lock(mutex_);
  maxSize_ = kilobytes;
}
std::filesystem::path FileLog::Filename() const {
  std::lock_guard lock(mutex_);
  return filename_;
}

}  // namespace cv::mqtt
