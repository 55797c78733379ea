#pragma once
// The device values the backend reads in the connection handshake. The
// session reads the platform once through a DeviceInfoRetriever and gives
// the backend client the DeviceInfo snapshot.
//
// In namespace cv::metagame: cv::DeviceInfo is the platform's device bridge.
#include <memory>
#include <string>

namespace cv {
class IAnalyticsBridge;
}

namespace cv::metagame {

class IDeviceInfoRetriever {
 public:
  virtual ~IDeviceInfoRetriever() = default;
  // Empty text where the platform has no value.
  virtual std::string FIU() const = 0;
  virtual std::string BundleId() const = 0;
  virtual std::string DeviceType() const = 0;
  virtual std::string OSVersion() const = 0;
  virtual std::string Region() const = 0;
  virtual std::string Language() const = 0;
  virtual std::string AdId() const = 0;
};

struct DeviceInfo final : public IDeviceInfoRetriever {
  std::string fiu, bundleId, deviceType, osVersion, region, language, adId;

  std::string FIU() const override { return fiu; }
  std::string BundleId() const override { return bundleId; }
  std::string DeviceType() const override { return deviceType; }
  std::string OSVersion() const override { return osVersion; }
  std::string Region() const override { return region; }
  std::string Language() const override { return language; }
  std::string AdId() const override { return adId; }

  // Reads each value once. Off a device the bridge has no model and system
  // version: they become "MacBook Pro" and "13.1", which the backend expects.
  static DeviceInfo Snapshot(const IDeviceInfoRetriever& retriever);
};

// Reads the platform again at every access.
class DeviceInfoRetriever final : public IDeviceInfoRetriever {
 public:
  // The analytics bridge gives the first-install and advertising ids; none: empty.
  explicit DeviceInfoRetriever(std::shared_ptr<IAnalyticsBridge> analytics);

  std::string FIU() const override;
  std::string BundleId() const override;
  std::string DeviceType() const override;
  std::string OSVersion() const override;
  std::string Region() const override;
  std::string Language() const override;
  std::string AdId() const override;

 private:
  std::shared_ptr<IAnalyticsBridge> analytics_;
};

}  // namespace cv::metagame
