/*
 * Adapts a tagged logger to the game's logging interface, falling back to a default tagged logger
 * when given none.
 */
#include "services/sessionlog/drov_logger_wrapper.h"

namespace cv::drovlogger {

DrovLoggerWrapper::DrovLoggerWrapper() : DrovLoggerWrapper(nullptr) {}

DrovLoggerWrapper::DrovLoggerWrapper(std::shared_ptr<TaggedLogger> logger)
    : logger_(logger ? std::move(logger) : DrovLogger::GetLoggerWithTags("Corvantis")) {}

std::shared_ptr<ILogger> DrovLoggerWrapper::WithFields(const LogFields& fields) const {
  std::vector<std::string> tags;
  tags.reserve(fields.size());
  // A field map with value 3 becomes the tag "map:3"; without a value it becomes "map:".
  for (const auto& [name, value] : fields) tags.push_back(name + ":" + (value ? ToText(*value) : std::string()));
  return std::make_shared<DrovLoggerWrapper>(logger_->WithTags(tags));
}

DrovLoggerCheats& DrovLoggerCheats::Instance() {
  static DrovLoggerCheats instance;
  return instance;
}

}  // namespace cv::drovlogger
