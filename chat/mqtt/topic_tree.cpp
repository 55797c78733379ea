/*
 * Splits a topic's text at each '/' into levels; n separators give n + 1 levels, empty ones
 * included.
 */
#include "chat/mqtt/topic_tree.h"

namespace cv::mqtt {

Topic::Topic(const std::string& name) {
  std::size_t start = 0;
  while (true) {
    std::size_t at = name.find(TOPIC_SEPERATOR, start);
    if (at == std::string::npos) {
      levels_.push_back(name.substr(start));
      return;
    }
    levels_.push_back(name.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace cv::mqtt
