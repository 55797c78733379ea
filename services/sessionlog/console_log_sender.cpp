/*
 * Turns session log records into single text lines and writes them to the console. The sender
 * holds no state but its formatter, and the record's type picks the overload that formats it.
 */
#include "services/sessionlog/console_log_sender.h"

#include "platform/core/console.h"
#include "platform/text/format.h"

namespace cv::drovlogger {

std::string ConsoleLogFormatter::Format(const DevLog& record) const {
  std::string tags;
  // Joins the tags from the left: Match, Server, Lobby grows from "Match" to "Match, Server" to
  // "Match, Server, Lobby". Without tags the text stays empty.
  for (std::size_t i = 0; i < record.Log.Tags.size(); ++i)
    tags = i == 0 ? record.Log.Tags[0] : cv::Format(TagCommaFormat, tags, record.Log.Tags[i]);
  return cv::Format(DevLogFormat, VerbosityName(record.Log.Verbosity), tags, record.Log.Message);
}

std::string ConsoleLogFormatter::Format(const InitializeSessionLog& record) const {
  return cv::Format(InitializeSessionLogFormat, record.SessionInfo.Id.ToString());
}

std::string ConsoleLogFormatter::Format(const EndSessionLog& record) const {
  return cv::Format(EndSessionLogFormat, record.SessionInfo.Id.ToString());
}

void ConsoleLogSender::Log(const DevLog& record) { Console::Log(formatter_.Format(record)); }
void ConsoleLogSender::LogInitial(const InitializeSessionLog& record) { Console::Log(formatter_.Format(record)); }
void ConsoleLogSender::LogDispose(const EndSessionLog& record) { Console::Log(formatter_.Format(record)); }

}  // namespace cv::drovlogger
