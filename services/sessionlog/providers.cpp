#include "services/sessionlog/providers.h"

#include <unistd.h>

#include "platform/core/stack_trace.h"
#include "platform/device/device_info.h"

namespace cv::drovlogger {

std::string StackTraceProvider::GetStackTrace() {
  // Leave out this provider's own frame.
  return CurrentStackTrace(1);
}

DeviceInfo DeviceInfoProvider::GetDeviceInfo() {
  const DeviceInfoValues& device = cv::DeviceInfo::Current();
  DeviceInfo info;
  info.UniqueId = device.deviceId;
  info.Model = device.model;
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) info.Name = host;
  info.OperatingSystem = device.operatingSystem;
  info.OperatingSystemFamily = "Linux";  // the one system the desktop build runs on
  return info;
}

}  // namespace cv::drovlogger
