#pragma once
// The structured session logger's records: what a log call becomes, and the
// session-start and session-end records a host may build. Made once, never
// changed afterwards, so they can cross threads freely.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/date_time.h"

namespace cv::drovlogger {

// 128 random bits, written in the 8-4-4-4-12 hexadecimal form.
class Guid {
 public:
  Guid() = default;
  static Guid NewGuid();
  std::string ToString() const;
  bool operator==(const Guid&) const = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

enum class LogVerbosity : std::int32_t { ERROR = 0, EXCEPTION = 1, WARNING = 2, INFO = 3 };

// "ERROR", "EXCEPTION", "WARNING" or "INFO".
const char* VerbosityName(LogVerbosity verbosity);

struct SessionInfo {
  Guid Id = Guid::NewGuid();
};

struct Log {
  LogVerbosity Verbosity = LogVerbosity::INFO;
  std::vector<std::string> Tags;
  std::string Message;
  std::string StackTrace;
  DateTime Timestamp;
  std::int32_t Number = 0;
};

struct DevLog {
  Guid Id = Guid::NewGuid();
  cv::drovlogger::SessionInfo SessionInfo;
  cv::drovlogger::Log Log;
};

struct DeviceInfo {
  std::string UniqueId;
  std::string Model;
  std::string Name;
  std::string OperatingSystem;
  std::string OperatingSystemFamily;
};

struct InitializeSessionLog {
  Guid Id = Guid::NewGuid();
  cv::drovlogger::SessionInfo SessionInfo;
  cv::drovlogger::DeviceInfo DeviceInfo;
  DateTime Timestamp;
  std::string LibVersion;
};

struct EndSessionLog {
  Guid Id = Guid::NewGuid();
  cv::drovlogger::SessionInfo SessionInfo;
  DateTime Timestamp;
};

}  // namespace cv::drovlogger
