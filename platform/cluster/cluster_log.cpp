/*
 * Drops lines below the chosen level, prints the rest through the console call for their severity
 * and, when a file is named, appends them there under a mutex.
 */
#include "platform/cluster/cluster_log.h"

#include <fstream>

#include "platform/core/console.h"

namespace cv::velmora {

void ClusterLog::Write(NativeLogLevel level, std::string_view line) const {
  if (!Enabled(level)) return;
  if (level >= NativeLogLevel::Error) {
    Console::LogError(line);
  } else if (level == NativeLogLevel::Warn) {
    Console::LogWarning(line);
  } else {
    Console::Log(line);
  }
  if (!file_.empty()) {
    std::lock_guard lock(fileMutex_);
    std::ofstream out(file_, std::ios::app);
    if (out) out << line << '\n';
  }
}

}  // namespace cv::velmora
