/*
 * Opens the events file for appending when a sink is made and writes one line for each event. The
 * path is shared by all sinks, and one that finds it empty stays silent.
 */
#include "services/analytics/json_lines_analytics_logger.h"

#include "app/log/logger.h"
#include "platform/files/json.h"

namespace cv {
namespace {
// Made at the first call, so SetFile works even during static initialisation.
std::filesystem::path& JsonLinesFile() {
  static std::filesystem::path file;
  return file;
}
}  // namespace

void JsonLinesAnalyticsLogger::SetFile(std::filesystem::path file) { JsonLinesFile() = std::move(file); }
const std::filesystem::path& JsonLinesAnalyticsLogger::File() { return JsonLinesFile(); }

JsonLinesAnalyticsLogger::JsonLinesAnalyticsLogger() {
  if (File().empty()) return;
  out_.open(File(), std::ios::app);
  if (!out_) Logger::Error("[Analytics] Cannot write the events file {0}", File().string());
}

void JsonLinesAnalyticsLogger::LogEvent(const std::string& eventId, const AnalyticsEventParameters& parameters,
                                        bool timed) {
  if (!out_.is_open()) return;
  Json line = {{"event", eventId}, {"oneTime", timed}, {"parameters", Json::object()}};
  for (const auto& [key, value] : parameters) line["parameters"][key] = value;
  // Texts from outside may hold anything; replacing bad UTF-8 keeps the line readable.
  out_ << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  // Flushed for each event, so an abrupt end loses no earlier line.
  out_.flush();
}

}  // namespace cv
