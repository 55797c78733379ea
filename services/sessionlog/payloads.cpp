/*
 * Converts session log records into the JSON text the logger service takes, in two steps. Each
 * From copies a record into a plain payload, turning ids into text and times into Unix seconds;
 * the matching Serialize then writes that payload out. Key order follows the order of the
 * assignments, so moving one changes the output.
 */
#include "services/sessionlog/payloads.h"

#include "platform/files/json.h"

namespace cv::drovlogger {

// Integer division drops the fraction: 1.9 seconds after the epoch gives 1, and 1.5 seconds before
// it gives -1.
std::int64_t Utils::Unix(const DateTime& time) {
  return (time.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerSecond;
}

DevLogPayload DevLogPayload::From(const DevLog& record) {
  DevLogPayload payload;
  payload.id = record.Id.ToString();
  payload.sessionId = record.SessionInfo.Id.ToString();
  payload.log.verbosity = VerbosityName(record.Log.Verbosity);
  payload.log.tags = record.Log.Tags;
  payload.log.message = record.Log.Message;
  payload.log.stackTrace = record.Log.StackTrace;
  payload.log.timestamp = Utils::Unix(record.Log.Timestamp);
  payload.log.number = record.Log.Number;
  return payload;
}

InitializeSessionPayload InitializeSessionPayload::From(const InitializeSessionLog& record) {
  InitializeSessionPayload payload;
  payload.id = record.Id.ToString();
  payload.sessionInfo.id = record.SessionInfo.Id.ToString();
  const DeviceInfo& device = record.DeviceInfo;
  // Filled by position, and all five members are strings, so a swapped pair would still compile
  // and send values under the wrong keys.
  payload.deviceInfo = {device.UniqueId, device.Model, device.Name, device.OperatingSystem,
                        device.OperatingSystemFamily};
  payload.timestamp = Utils::Unix(record.Timestamp);
  payload.libVersion = record.LibVersion;
  return payload;
}

EndSessionPayload EndSessionPayload::From(const EndSessionLog& record) {
  EndSessionPayload payload;
  payload.id = record.Id.ToString();
  payload.sessionInfo.id = record.SessionInfo.Id.ToString();
  payload.timeStamp = Utils::Unix(record.Timestamp);
  return payload;
}

namespace {

// Shared by the session start and end, which nest the id in an object; a log record carries it as
// a flat sessionId.
OrderedJson SessionJson(const SessionInfoPayload& session) {
  OrderedJson j = OrderedJson::object();
  j["id"] = session.id;
  return j;
}

}  // namespace

std::string ServerPayloadJsonSerializer::Serialize(const DevLogPayload& payload) {
  OrderedJson log = OrderedJson::object();
  log["verbosity"] = payload.log.verbosity;
  log["tags"] = payload.log.tags;
  log["message"] = payload.log.message;
  log["stackTrace"] = payload.log.stackTrace;
  log["timestamp"] = payload.log.timestamp;
  log["number"] = payload.log.number;
  OrderedJson j = OrderedJson::object();
  j["id"] = payload.id;
  j["sessionId"] = payload.sessionId;
  j["log"] = std::move(log);
  // Invalid UTF-8 in a message is replaced rather than failing the record.
  return j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

std::string ServerPayloadJsonSerializer::Serialize(const InitializeSessionPayload& payload) {
  OrderedJson device = OrderedJson::object();
  device["uniqueId"] = payload.deviceInfo.uniqueId;
  device["model"] = payload.deviceInfo.model;
  device["name"] = payload.deviceInfo.name;
  device["operatingSystem"] = payload.deviceInfo.operatingSystem;
  device["operatingSystemFamily"] = payload.deviceInfo.operatingSystemFamily;
  OrderedJson j = OrderedJson::object();
  j["id"] = payload.id;
  j["sessionInfo"] = SessionJson(payload.sessionInfo);
  j["deviceInfo"] = std::move(device);
  j["timestamp"] = payload.timestamp;
  j["libVersion"] = payload.libVersion;
  // Device texts come from the system and may not be valid UTF-8, which would otherwise make dump
  // throw.
  return j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

std::string ServerPayloadJsonSerializer::Serialize(const EndSessionPayload& payload) {
  OrderedJson j = OrderedJson::object();
  j["id"] = payload.id;
  j["sessionInfo"] = SessionJson(payload.sessionInfo);
  j["timeStamp"] = payload.timeStamp;
  // From fills both strings with hexadecimal ids, which are plain ASCII, so the default error
  // handling is enough here.
  return j.dump();
}

}  // namespace cv::drovlogger
