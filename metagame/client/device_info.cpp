/*
 * Reads the device values from the platform and copies them into a snapshot. DeviceInfoRetriever
 * asks the analytics bridge, build info, device bridge and region at each call, while Snapshot
 * calls any retriever once per value and keeps the results.
 */
#include "metagame/client/device_info.h"

#include "shell/device/build_info.h"
#include "shell/device/region.h"
#include "platform/device/device_info.h"
#include "platform/device/native_bridges.h"

namespace cv::metagame {

namespace {
// The device bridge answers only on a mobile device (a platform API level);
// on the desktop it has no model or system version to give.
bool OnDevice() { return cv::DeviceInfo::Current().platformVersion > 0; }
}  // namespace

DeviceInfo DeviceInfo::Snapshot(const IDeviceInfoRetriever& r) {
  DeviceInfo info;
  info.fiu = r.FIU();
  info.bundleId = r.BundleId();
  info.deviceType = r.DeviceType();
  // The test is for empty text, not for the platform, so a device that reports no model gets the
  // substitute too. Other values may stay empty.
  if (info.deviceType.empty()) info.deviceType = "MacBook Pro";
  info.osVersion = r.OSVersion();
  if (info.osVersion.empty()) info.osVersion = "13.1";
  info.region = r.Region();
  info.language = r.Language();
  info.adId = r.AdId();
  return info;
}

DeviceInfoRetriever::DeviceInfoRetriever(std::shared_ptr<IAnalyticsBridge> analytics)
    : analytics_(std::move(analytics)) {}

std::string DeviceInfoRetriever::FIU() const { return analytics_ ? analytics_->FirstInstallId() : std::string(); }

std::string DeviceInfoRetriever::BundleId() const {
  // Build info may be absent; the bundle id is then empty.
  const BuildInfoData* data = BuildInfo::Data();
  return data ? data->iPhoneBundleIdentifier : std::string();
}

std::string DeviceInfoRetriever::DeviceType() const {
  // Qualified with cv:: because plain DeviceInfo here means the snapshot struct.
  return OnDevice() ? cv::DeviceInfo::Current().model : std::string();
}

std::string DeviceInfoRetriever::OSVersion() const {
  return OnDevice() ? cv::DeviceInfo::Current().operatingSystem : std::string();
}

std::string DeviceInfoRetriever::Region() const { return cv::Region::Id(); }

std::string DeviceInfoRetriever::Language() const { return cv::Region::Locale(); }

std::string DeviceInfoRetriever::AdId() const { return analytics_ ? analytics_->AdId() : std::string(); }

}  // namespace cv::metagame
