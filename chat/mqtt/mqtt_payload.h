#pragma once
// The payload of a publication and a publication ready to send.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cv::mqtt {

using Bytes = std::vector<std::uint8_t>;

enum class QoS : std::uint8_t { BestEfforts = 0, AtLeastOnce = 1, OnceAndOnceOnly = 2 };

// Bytes read from an offset on; a string converts to its UTF-8 bytes and back.
class MqttPayload {
 public:
  MqttPayload() = default;
  MqttPayload(Bytes payload, int offset) : payload_(std::move(payload)), offset_(offset) {}
  MqttPayload(Bytes payload) : payload_(std::move(payload)) {}  // NOLINT: converts as the protocol's bytes
  MqttPayload(const std::string& text) : payload_(text.begin(), text.end()) {}  // NOLINT
  MqttPayload(const char* text) : MqttPayload(text ? std::string(text) : std::string()) {}  // NOLINT

  Bytes TrimmedBuffer() const {
    if (offset_ < 0 || static_cast<std::size_t>(offset_) >= payload_.size()) return {};
    return Bytes(payload_.begin() + offset_, payload_.end());
  }
  std::string ToString() const {
    Bytes bytes = TrimmedBuffer();
    return std::string(bytes.begin(), bytes.end());
  }
  operator std::string() const { return ToString(); }  // NOLINT

 private:
  Bytes payload_;
  int offset_ = 0;
};

class MqttParcel {
 public:
  MqttParcel(std::string topic, MqttPayload payload, QoS qos, bool retained)
      : topic_(std::move(topic)), payload_(std::move(payload)), qos_(qos), retained_(retained) {}
  const std::string& Topic() const { return topic_; }
  const MqttPayload& Payload() const { return payload_; }
  QoS Qos() const { return qos_; }
  bool Retained() const { return retained_; }

 private:
  std::string topic_;
  MqttPayload payload_;
  QoS qos_;
  bool retained_;
};

}  // namespace cv::mqtt
