#pragma once
// The console sink of the session logger: one information line per record.
//
//   [INFO] Tags: Match, Server - 3 of 4
//   [SESSION-START] SessionId: 0f8c...
#include <string>

#include "services/sessionlog/records.h"

namespace cv::drovlogger {

class ConsoleLogFormatter {
 public:
  static constexpr const char* DevLogFormat = "[{0}] Tags: {1} - {2}";
  static constexpr const char* InitializeSessionLogFormat = "[SESSION-START] SessionId: {0}";
  static constexpr const char* EndSessionLogFormat = "[SESSION-END] SessionId: {0}";
  static constexpr const char* TagCommaFormat = "{0}, {1}";

  std::string Format(const DevLog& record) const;
  std::string Format(const InitializeSessionLog& record) const;
  std::string Format(const EndSessionLog& record) const;
};

class ConsoleLogSender {
 public:
  // A host subscribes this to a logger's Log event.
  void Log(const DevLog& record);
  void LogInitial(const InitializeSessionLog& record);
  void LogDispose(const EndSessionLog& record);

 private:
  ConsoleLogFormatter formatter_;
};

}  // namespace cv::drovlogger
