#pragma once
// The cluster library's log: lines at or above the chosen level go to the
// engine console, and also to a file when one is named.
#include <mutex>
#include <string>
#include <string_view>

#include "platform/cluster/cluster_config.h"

namespace cv::velmora {

class ClusterLog {
 public:
  ClusterLog() = default;
  ClusterLog(NativeLogLevel level, std::string file) : level_(level), file_(std::move(file)) {}

  bool Enabled(NativeLogLevel level) const { return level >= level_; }
  void Write(NativeLogLevel level, std::string_view line) const;

 private:
  NativeLogLevel level_ = NativeLogLevel::Info;
  std::string file_;
  mutable std::mutex fileMutex_;
};

}  // namespace cv::velmora
