#pragma once
// Where a record's time, sequence number, stack, device and library version
// come from; one interface each, so a test can stand in for any of them.
#include <atomic>
#include <string>

#include "platform/text/date_time.h"
#include "services/sessionlog/records.h"

namespace cv::drovlogger {

class ITimeProvider {
 public:
  virtual ~ITimeProvider() = default;
  virtual DateTime Now() = 0;
};

// The sequence numbers of one session.
class ICountProvider {
 public:
  virtual ~ICountProvider() = default;
  virtual int GetCount() = 0;
  // Adds one and returns the new count in one step, so that loggers on
  // several threads never share a number.
  virtual int IncrementCount() = 0;
};

class IStackTraceProvider {
 public:
  virtual ~IStackTraceProvider() = default;
  virtual std::string GetStackTrace() = 0;
};

class IDeviceInfoProvider {
 public:
  virtual ~IDeviceInfoProvider() = default;
  virtual DeviceInfo GetDeviceInfo() = 0;
};

class ILibInfoProvider {
 public:
  virtual ~ILibInfoProvider() = default;
  virtual std::string GetLibVersion() = 0;
};

class SystemTimeProvider final : public ITimeProvider {
 public:
  DateTime Now() override { return DateTime::UtcNow(); }
};

class CountProvider final : public ICountProvider {
 public:
  int GetCount() override { return count.load(); }
  int IncrementCount() override { return count.fetch_add(1) + 1; }

 private:
  std::atomic<int> count{0};
};

class StackTraceProvider final : public IStackTraceProvider {
 public:
  std::string GetStackTrace() override;
};

class DeviceInfoProvider final : public IDeviceInfoProvider {
 public:
  DeviceInfo GetDeviceInfo() override;
};

class LibInfoProvider final : public ILibInfoProvider {
 public:
  std::string GetLibVersion() override { return "0.1.1"; }
};

}  // namespace cv::drovlogger
