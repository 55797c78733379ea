#pragma once
// What the logger service receives: one JSON object per request, keys in
// this order, compact.
//
//   log/new      {"id":"…","sessionId":"…","log":{"verbosity":"INFO","tags":["A"],
//                 "message":"…","stackTrace":"…","timestamp":1700000000,"number":3}}
//   session/new  {"id":"…","sessionInfo":{"id":"…"},"deviceInfo":{"uniqueId":"…","model":"…",
//                 "name":"…","operatingSystem":"…","operatingSystemFamily":"…"},
//                 "timestamp":1700000000,"libVersion":"0.1.1"}
//   session/end  {"id":"…","sessionInfo":{"id":"…"},"timeStamp":1700000000}
//
// The session end writes its time as "timeStamp", the others as "timestamp":
// the service reads them so. Times are whole Unix seconds, cut toward zero.
#include <cstdint>
#include <string>
#include <vector>

#include "services/sessionlog/records.h"

namespace cv::drovlogger {

struct SessionInfoPayload {
  std::string id;
};

struct DeviceInfoPayload {
  std::string uniqueId, model, name, operatingSystem, operatingSystemFamily;
};

struct LogPayload {
  std::string verbosity;
  std::vector<std::string> tags;
  std::string message;
  std::string stackTrace;
  std::int64_t timestamp = 0;
  std::int32_t number = 0;
};

struct DevLogPayload {
  std::string id;
  std::string sessionId;
  LogPayload log;
  static DevLogPayload From(const DevLog& record);
};

struct InitializeSessionPayload {
  std::string id;
  SessionInfoPayload sessionInfo;
  DeviceInfoPayload deviceInfo;
  std::int64_t timestamp = 0;
  std::string libVersion;
  static InitializeSessionPayload From(const InitializeSessionLog& record);
};

struct EndSessionPayload {
  std::string id;
  SessionInfoPayload sessionInfo;
  std::int64_t timeStamp = 0;
  static EndSessionPayload From(const EndSessionLog& record);
};

class Utils {
 public:
  // Whole seconds from 1970-01-01 00:00:00, cut toward zero; the kind is not looked at.
  static std::int64_t Unix(const DateTime& time);
};

class IDevLogPayloadSerializer {
 public:
  virtual ~IDevLogPayloadSerializer() = default;
  virtual std::string Serialize(const DevLogPayload& payload) = 0;
  virtual std::string Serialize(const InitializeSessionPayload& payload) = 0;
  virtual std::string Serialize(const EndSessionPayload& payload) = 0;
};

class ServerPayloadJsonSerializer final : public IDevLogPayloadSerializer {
 public:
  std::string Serialize(const DevLogPayload& payload) override;
  std::string Serialize(const InitializeSessionPayload& payload) override;
  std::string Serialize(const EndSessionPayload& payload) override;
};

}  // namespace cv::drovlogger
