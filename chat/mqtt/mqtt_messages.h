/*
 * Models the packets as one class tree: the base holds the header fields and the remaining length,
 * and the leaves supply the bodies. An outgoing packet is built from values and written by
 * Serialise, with SendPayload giving its body. An incoming one is built from a stream whose header
 * byte has already been taken off; its constructor calls Receive, which reads the body through
 * ConstructFromStream. Packets that go only one way have only that half: SUBACK has no constructor
 * from values, SUBSCRIBE none from a stream.
 */
#pragma once
// The MQTT 3.1 control packets: each writes itself to a byte stream, the
// receivable ones read themselves from one, and MessageFactory turns a header
// byte and the stream behind it into the right packet.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "chat/mqtt/mqtt_payload.h"

namespace cv::mqtt {

// The values are the upper four bits of the header byte: 0x33 >> 4 is 3, PUBLISH. 0 and 15 name no
// packet, and the factory refuses them.
enum class MessageType : std::uint8_t {
  CONNECT = 1, CONNACK = 2, PUBLISH = 3, PUBACK = 4, PUBREC = 5, PUBREL = 6, PUBCOMP = 7,
  SUBSCRIBE = 8, SUBACK = 9, UNSUBSCRIBE = 10, UNSUBACK = 11, PINGREQ = 12, PINGRESP = 13, DISCONNECT = 14,
};

// Travels as the second body byte of CONNACK, so NotAuthorized is sent as 20 02 00 05.
enum class MqttConnectionResponse : std::uint8_t {
  Accepted = 0, UnacceptableProtocol = 1, IdentifierRejected = 2, BrokerUnavailable = 3,
  BadUsernameOrPassword = 4, NotAuthorized = 5,
};

const char* MessageTypeName(MessageType type);

// The largest packet taken by default: its remaining length, in bytes.
inline constexpr std::size_t kDefaultMaxPacketSize = 1024 * 1024;

struct Subscription {
  std::string Topic;
  QoS QualityOfService = QoS::BestEfforts;
};

// A packet as a message store sees it.
class IPersitentMessage {
 public:
  virtual ~IPersitentMessage() = default;
  virtual std::uint16_t MessageID() const = 0;
  virtual MessageType MsgType() const = 0;
  virtual QoS QualityOfService() const = 0;
  virtual bool Retained() const = 0;
  virtual void Serialise(std::ostream& stream) const = 0;
};

class MqttMessage : public IPersitentMessage {
 public:
  std::uint16_t MessageID() const override { return messageID_; }
  MessageType MsgType() const override { return msgType_; }
  QoS QualityOfService() const override { return msgQos_; }
  bool Retained() const override { return isRetained_; }
  // The whole packet in one write.
  void Serialise(std::ostream& stream) const override;
  std::string Encode() const;
  // The bytes after the remaining-length field.
  virtual void SendPayload(std::ostream& stream) const;
  virtual void ConstructFromStream(std::istream& stream);

  // 100-nanosecond ticks; the acknowledgement manager moves it on each resend.
  std::int64_t Timestamp() const { return timestamp_; }
  void SetTimestamp(std::int64_t ticks) { timestamp_ = ticks; }
  bool Duplicate() const { return isDuplicate_; }
  // Shows up as bit 0x08 of the header byte, turning 32 into 3A. QoSManager also reads the flag to
  // tell a resend from a first send.
  void SetDuplicate(bool duplicate) { isDuplicate_ = duplicate; }
  // The remaining length: the bytes after the length field.
  std::int32_t VariableHeaderLength() const { return variableHeaderLength_; }

  static void WriteToStream(std::ostream& stream, std::uint16_t value);
  // Two length bytes come first, high byte first, then the text's own bytes: "a/b" becomes 00 03
  // 61 2F 62.
  static void WriteToStream(std::ostream& stream, const std::string& text);
  static std::uint16_t ReadUshortFromStream(std::istream& stream);
  static std::string ReadStringFromStream(std::istream& stream);
  // Fills all size bytes or throws: a stream that ends early is an error, not a short read.
  static void ReadCompleteBuffer(std::istream& stream, std::uint8_t* buffer, std::size_t size);
  static int GetUTF8StringLength(const std::string& text) { return static_cast<int>(text.size()); }
  // Seven bits go in each byte, lowest first, with 0x80 set while more follow: 128 is 80 01 and
  // 16384 is 80 80 01. Four bytes reach 268435455.
  static void EncodeVariableHeaderLength(std::ostream& stream, std::int32_t length);
  // Reverses the encoding: FF 7F gives 127 + 127 * 128 = 16383. A fourth byte that still has 0x80
  // set is an error, which bounds the read.
  static std::int32_t DecodeVariableHeaderLength(std::istream& stream);
  // Takes the flags out of the header byte: 0x33 has QoS (0x33 >> 1) & 3 = 1 and the retained bit
  // 0x01 set.
  void ConstructHeader(std::uint8_t header);

 protected:
  // Reads a received packet behind its header byte: the remaining length, then
  // the body through ConstructFromStream, held to that length. Called by the
  // most derived constructor, so the body reader is the packet's own.
  void Receive(std::istream& stream, std::uint8_t header, std::size_t maxPacketSize);

  explicit MqttMessage(MessageType type);
  MqttMessage(MessageType type, std::int32_t remainingLength);

  MessageType msgType_;
  bool isDuplicate_ = false;
  bool isRetained_ = false;
  std::uint16_t messageID_ = 0;
  std::int64_t timestamp_ = 0;
  QoS msgQos_ = QoS::BestEfforts;
  // Stands before the body on the wire, so in an outgoing packet it has to equal the number of
  // bytes SendPayload writes; otherwise the receiver would look for the next header at the wrong
  // byte.
  std::int32_t variableHeaderLength_ = 0;
};

class MqttConnectMessage final : public MqttMessage {
 public:
  static constexpr std::uint8_t VERSION = 3;

  // A user name that is empty or only spaces is left out, and the password with it, since MQTT
  // allows no password without a user name.
  MqttConnectMessage(const std::string& clientID, const std::string& username, const std::string& password,
                     std::uint16_t keepAlive, bool cleanStart);
  MqttConnectMessage(const std::string& clientID, const std::string& username, const std::string& password,
                     std::uint16_t keepAlive, const std::string& willTopic, const Bytes& willPayload, QoS willQos,
                     bool willRetained, bool cleanStart);
  void SendPayload(std::ostream& stream) const override;
  void ConstructFromStream(std::istream& stream) override;

  std::uint8_t ConnectFlags() const { return connectFlags_; }
  std::uint16_t KeepAlive() const { return keepAlive_; }

 private:
  void SetConnectVariableHeaderCommon(const std::string& username, const std::string& password,
                                      std::uint16_t keepAlive, bool cleanStart);

  std::uint16_t keepAlive_ = 0;
  std::string clientID_;
  bool containsUsername_ = false;
  std::string username_;
  bool containsPassword_ = false;
  std::string password_;
  // Built from single bits: 0x80 user name, 0x40 password, 0x20 will retained, 0x18 will QoS, 0x04
  // will, 0x02 clean start. A retained QoS 1 will with a clean start is 0x20 + 0x08 + 0x04 + 0x02
  // = 0x2E.
  std::uint8_t connectFlags_ = 0;
  bool containsWill_ = false;
  std::string willTopic_;
  Bytes willPayload_;
};

class MqttConnackMessage final : public MqttMessage {
 public:
  explicit MqttConnackMessage(MqttConnectionResponse response);
  MqttConnackMessage(std::istream& stream, std::uint8_t header, std::size_t maxPacketSize = kDefaultMaxPacketSize);
  void SendPayload(std::ostream& stream) const override;
  void ConstructFromStream(std::istream& stream) override;
  MqttConnectionResponse Response() const { return response_; }

 private:
  MqttConnectionResponse response_ = MqttConnectionResponse::Accepted;
};

class MqttPublishMessage final : public MqttMessage {
 public:
  // The identifier is written only above QoS 0. Topic "a/b" with payload "hi" has a remaining
  // length of 2 + 3 + 2 = 7 at QoS 0, and 9 once the identifier is added.
  MqttPublishMessage(std::uint16_t messageID, const std::string& topic, const Bytes& payload, QoS qos,
                     bool retained);
  MqttPublishMessage(std::istream& stream, std::uint8_t header, std::size_t maxPacketSize = kDefaultMaxPacketSize);
  void SendPayload(std::ostream& stream) const override;
  // Depends on the QoS from the header, which decides whether an identifier follows the topic. The
  // payload has no length of its own but takes what remains: 33 08 with topic "a/b" leaves 8 - 5 -
  // 2 = 1 byte.
  void ConstructFromStream(std::istream& stream) override;
  const std::string& Topic() const { return topic_; }
  // Copies the payload on each call, while PayloadBytes gives a reference that is valid only as
  // long as the message lives.
  MqttPayload Payload() const { return MqttPayload(payload_, 0); }
  const Bytes& PayloadBytes() const { return payload_; }

 private:
  std::string topic_;
  Bytes payload_;
};

// PUBACK, SUBACK and UNSUBACK: the packets that close an exchange in one step.
class MqttAcknowledgeMessage : public MqttMessage {
 public:
  std::uint16_t AckID() const { return ackID_; }

 protected:
  MqttAcknowledgeMessage(MessageType type, std::uint16_t ackID);
  explicit MqttAcknowledgeMessage(MessageType type);
  void ConstructFromStream(std::istream& stream) override;

  std::uint16_t ackID_ = 0;
};

class MqttPubackMessage final : public MqttAcknowledgeMessage {
 public:
  explicit MqttPubackMessage(std::uint16_t ackID);
  MqttPubackMessage(std::istream& stream, std::uint8_t header, std::size_t maxPacketSize = kDefaultMaxPacketSize);
  void SendPayload(std::ostream& stream) const override;
};

// Neither this class nor its direct base overrides SendPayload, so serialising one ends in the
// error of MqttMessage.
class MqttSubackMessage final : public MqttAcknowledgeMessage {
 public:
  MqttSubackMessage(std::istream& stream, std::uint8_t header, std::size_t maxPacketSize = kDefaultMaxPacketSize);
  // Reads the identifier, then one QoS for each byte left: a remaining length of 4 gives 4 - 2 = 2
  // grants.
  void ConstructFromStream(std::istream& stream) override;
  const std::vector<QoS>& GrantedQoS() const { return grantedQos_; }

 private:
  std::vector<QoS> grantedQos_;
};

class MqttUnsubackMessage final : public MqttAcknowledgeMessage {
 public:
  MqttUnsubackMessage(std::istream& stream, std::uint8_t header, std::size_t maxPacketSize = kDefaultMaxPacketSize);
};

// PUBREC, PUBREL and PUBCOMP: the steps of the QoS 2 exchange.
class MqttIdMessage : public MqttMessage {
 public:
  std::uint16_t AckID() const { return ackID_; }
  void SendPayload(std::ostream& stream) const override;
  void ConstructFromStream(std::istream& stream) override;

 protected:
  // The QoS goes into the header byte and also decides whether QoSManager keeps the packet for
  // resending.
  MqttIdMessage(MessageType type, QoS qos, std::uint16_t ackID);
  explicit MqttIdMessage(MessageType type) : MqttMessage(type) {}

  std::uint16_t ackID_ = 0;
};

class MqttPubrecMessage final : public MqttIdMessage {
 public:
  explicit MqttPubrecMessage(std::uint16_t ackID) : MqttIdMessage(MessageType::PUBREC, QoS::BestEfforts, ackID) {}
  MqttPubrecMessage(std::istream& stream, std::uint8_t header, std::size_t maxPacketSize = kDefaultMaxPacketSize)
      : MqttIdMessage(MessageType::PUBREC) {
    Receive(stream, header, maxPacketSize);
  }
};

class MqttPubrelMessage final : public MqttIdMessage {
 public:
  // AtLeastOnce makes the header byte 62 and has QoSManager hold the packet until PUBCOMP arrives;
  // PUBREC and PUBCOMP go out at QoS 0 and are not held.
  explicit MqttPubrelMessage(std::uint16_t ackID) : MqttIdMessage(MessageType::PUBREL, QoS::AtLeastOnce, ackID) {}
  MqttPubrelMessage(std::istream& stream, std::uint8_t header, std::size_t maxPacketSize = kDefaultMaxPacketSize)
      : MqttIdMessage(MessageType::PUBREL) {
    Receive(stream, header, maxPacketSize);
  }
};

class MqttPubcompMessage final : public MqttIdMessage {
 public:
  explicit MqttPubcompMessage(std::uint16_t ackID)
      : MqttIdMessage(MessageType::PUBCOMP, QoS::BestEfforts, ackID) {}
  MqttPubcompMessage(std::istream& stream, std::uint8_t header, std::size_t maxPacketSize = kDefaultMaxPacketSize)
      : MqttIdMessage(MessageType::PUBCOMP) {
    Receive(stream, header, maxPacketSize);
  }
};

class MqttSubscribeMessage final : public MqttMessage {
 public:
  // The remaining length is 2 for the identifier plus 3 and the topic's bytes for each entry: "a"
  // and "bc" give 2 + 4 + 5 = 11, or 0B.
  MqttSubscribeMessage(std::uint16_t messageID, std::vector<Subscription> subscriptions);
  void SendPayload(std::ostream& stream) const override;
  void ConstructFromStream(std::istream& stream) override;
  const std::vector<Subscription>& Subscriptions() const { return subscriptions_; }

 private:
  std::vector<Subscription> subscriptions_;
};

class MqttUnsubscribeMessage final : public MqttMessage {
 public:
  // Laid out like SUBSCRIBE but with no QoS byte after a topic, so "a" alone gives 2 + 3 = 5.
  MqttUnsubscribeMessage(std::uint16_t messageID, std::vector<std::string> topics);
  void SendPayload(std::ostream& stream) const override;
  void ConstructFromStream(std::istream& stream) override;

 private:
  std::vector<std::string> topics_;
};

class MqttPingReqMessage final : public MqttMessage {
 public:
  MqttPingReqMessage() : MqttMessage(MessageType::PINGREQ, 0) {}
  MqttPingReqMessage(std::istream& stream, std::uint8_t header, std::size_t maxPacketSize = kDefaultMaxPacketSize);
  void SendPayload(std::ostream&) const override {}
  void ConstructFromStream(std::istream&) override {}
};

class MqttPingRespMessage final : public MqttMessage {
 public:
  MqttPingRespMessage() : MqttMessage(MessageType::PINGRESP, 0) {}
  MqttPingRespMessage(std::istream& stream, std::uint8_t header, std::size_t maxPacketSize = kDefaultMaxPacketSize);
  void SendPayload(std::ostream&) const override {}
  void ConstructFromStream(std::istream&) override {}
};

class MqttDisconnectMessage final : public MqttMessage {
 public:
  MqttDisconnectMessage() : MqttMessage(MessageType::DISCONNECT, 0) {}
  void SendPayload(std::ostream&) const override {}
  // A client sends DISCONNECT and does not receive it, so this throws; the factory answers the
  // type with null instead.
  void ConstructFromStream(std::istream& stream) override;
};

// The caller must have read the header byte already, leaving the stream at the remaining length.
// CONNECT, SUBSCRIBE and UNSUBSCRIBE are refused by type, as they are addressed to a broker.
class MessageFactory {
 public:
  // The decoded packet, or null for DISCONNECT. A remaining length above
  // maxPacketSize, or a body that runs past its remaining length, is malformed.
  static std::shared_ptr<MqttMessage> CreateMessage(std::istream& stream, std::uint8_t header,
                                                    std::size_t maxPacketSize = kDefaultMaxPacketSize);
};

}  // namespace cv::mqtt
