/*
 * Copies the device's codes into Region, whose accessors then answer from the last refresh.
 */
#include "shell/device/region.h"

#include "platform/device/device_info.h"

namespace cv {

void Region::UpdateInfo() {
  const DeviceInfoValues& device = DeviceInfo::Current();
  id_ = device.regionCode;
  locale_ = device.languageCode;
  timeZone_ = device.timeZone;
}

}  // namespace cv
