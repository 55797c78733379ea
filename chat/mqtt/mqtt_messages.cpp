/*
 * Turns MQTT packets into bytes and back. To send, a constructor fills the fields and computes the
 * remaining length, and Encode writes the header byte, that length and whatever the type's
 * SendPayload adds. To receive, the factory picks a class from the header's upper four bits, and
 * its constructor calls Receive, which decodes the length, bounds the stream to it and hands the
 * body to the type's ConstructFromStream. The computed length must match the bytes SendPayload
 * writes, so the two have to be changed together.
 */
#include "chat/mqtt/mqtt_messages.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <sstream>
#include <streambuf>

#include "chat/mqtt/mqtt_errors.h"
#include "chat/mqtt/mqtt_log.h"

namespace cv::mqtt {
namespace {

// Counted on the system clock, so the value cannot be compared with the NowTicks of a
// SystemMqttClock, which reads the steady clock.
std::int64_t WallTicks() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
}

// False for empty text and for white space alone. The lambda takes unsigned char because
// std::isspace is undefined for negative values.
bool PresentText(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return !std::isspace(c); });
}

// The body of one received packet: the source stream held to the packet's
// remaining length, so that a body claiming more runs into its end.
class PacketBody final : public std::streambuf {
 public:
  // Borrows the source buffer without owning it, so the source must outlive this object.
  PacketBody(std::streambuf* source, std::size_t length) : source_(source), left_(length) {}
  // True once a read was tried past the packet's end. It stays false when the source itself ran
  // dry, which lets ThrowShortRead tell the two apart.
  bool HitBound() const { return hitBound_; }
  // Consumes what the body reader left of the packet.
  void SkipRest() {
    while (underflow() != traits_type::eof()) setg(buffer_, egptr(), egptr());
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (left_ == 0) {
      hitBound_ = true;
      return traits_type::eof();
    }
    // Asking for no more than left_ keeps the following packet's bytes in the source. A 5000-byte
    // body is fetched as 4096 and then 904 bytes, and the next call reports the end.
    std::streamsize want = static_cast<std::streamsize>(std::min(left_, sizeof buffer_));
    std::streamsize got = source_->sgetn(buffer_, want);
    if (got <= 0) return traits_type::eof();
    left_ -= static_cast<std::size_t>(got);
    setg(buffer_, buffer_, buffer_ + got);
    // to_int_type keeps a 0xFF byte distinct from the end-of-file value.
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::streambuf* source_;
  std::size_t left_;
  bool hitBound_ = false;
  char buffer_[4096];
};

[[noreturn]] void ThrowShortRead(std::istream& stream, const char* message) {
  // The cast gives null for a stream that is not backed by a PacketBody, and the caller's message
  // is then used.
  auto* body = dynamic_cast<PacketBody*>(stream.rdbuf());
  if (body && body->HitBound()) throw MqttException("Malformed packet: the body runs past its remaining length");
  throw MqttException(message);
}

[[noreturn]] void ThrowMalformed(const std::string& what) { throw MqttException("Malformed packet: " + what); }

}  // namespace

// Null for a value without a name, so test the result before making a string of it, as
// CreateMessage does.
const char* MessageTypeName(MessageType type) {
  switch (type) {
    case MessageType::CONNECT: return "CONNECT";
    case MessageType::CONNACK: return "CONNACK";
    case MessageType::PUBLISH: return "PUBLISH";
    case MessageType::PUBACK: return "PUBACK";
    case MessageType::PUBREC: return "PUBREC";
    case MessageType::PUBREL: return "PUBREL";
    case MessageType::PUBCOMP: return "PUBCOMP";
    case MessageType::SUBSCRIBE: return "SUBSCRIBE";
    case MessageType::SUBACK: return "SUBACK";
    case MessageType::UNSUBSCRIBE: return "UNSUBSCRIBE";
    case MessageType::UNSUBACK: return "UNSUBACK";
    case MessageType::PINGREQ: return "PINGREQ";
    case MessageType::PINGRESP: return "PINGRESP";
    case MessageType::DISCONNECT: return "DISCONNECT";
  }
  return nullptr;
}

// ---- the base ----

MqttMessage::MqttMessage(MessageType type) : msgType_(type), timestamp_(WallTicks()) {}
// For packets whose body length is known up front, such as the two bytes of an acknowledgement.
MqttMessage::MqttMessage(MessageType type, std::int32_t remainingLength)
    : msgType_(type), timestamp_(WallTicks()), variableHeaderLength_(remainingLength) {}

// Builds the header byte from the type in bits 4 to 7, the duplicate flag in bit 3, the QoS in
// bits 1 and 2 and the retain flag in bit 0. Type 3 with QoS 1 and retain gives 0x30 | 0x02 | 0x01
// = 0x33.
std::string MqttMessage::Encode() const {
  std::ostringstream buffer;
  std::uint8_t header = static_cast<std::uint8_t>(static_cast<unsigned>(msgType_) << 4);
  if (isDuplicate_) header |= 0x08;
  header |= static_cast<std::uint8_t>((static_cast<unsigned>(msgQos_) & 0x03) << 1);
  if (isRetained_) header |= 0x01;
  buffer.put(static_cast<char>(header));
  EncodeVariableHeaderLength(buffer, variableHeaderLength_);
  SendPayload(buffer);
  return std::move(buffer).str();
}

void MqttMessage::Serialise(std::ostream& stream) const {
  // The packet is complete before the first byte goes out, so an exception from SendPayload leaves
  // the stream untouched.
  std::string packet = Encode();
  stream.write(packet.data(), static_cast<std::streamsize>(packet.size()));
}

// Reached by types that do not override it; they can be received but not sent.
void MqttMessage::SendPayload(std::ostream&) const {
  throw MqttException("Protocol does not support sending this message type");
}

void MqttMessage::ConstructFromStream(std::istream&) {
  throw MqttException("Protocol does not support receiving this type of message");
}

void MqttMessage::WriteToStream(std::ostream& stream, std::uint16_t value) {
  // High byte first, as MQTT requires: 300 goes out as 0x01 0x2C.
  stream.put(static_cast<char>(value >> 8));
  stream.put(static_cast<char>(value & 0xFF));
}

void MqttMessage::WriteToStream(std::ostream& stream, const std::string& text) {
  // The length prefix has two bytes: a longer text would go out malformed.
  if (text.size() > 0xFFFF) throw MqttException("String longer than 65535 bytes");
  WriteToStream(stream, static_cast<std::uint16_t>(text.size()));
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::uint16_t MqttMessage::ReadUshortFromStream(std::istream& stream) {
  std::uint8_t bytes[2];
  ReadCompleteBuffer(stream, bytes, 2);
  return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

std::string MqttMessage::ReadStringFromStream(std::istream& stream) {
  std::uint16_t length = ReadUshortFromStream(stream);
  std::string text(length, '\0');
  if (length > 0) ReadCompleteBuffer(stream, reinterpret_cast<std::uint8_t*>(text.data()), length);
  return text;
}

void MqttMessage::ReadCompleteBuffer(std::istream& stream, std::uint8_t* buffer, std::size_t size) {
  std::size_t filled = 0;
  // A short read sets the stream's fail state, so the next pass gets zero bytes and throws; the
  // buffer is full whenever this returns normally.
  while (filled < size) {
    stream.read(reinterpret_cast<char*>(buffer + filled), static_cast<std::streamsize>(size - filled));
    std::streamsize got = stream.gcount();
    if (got <= 0) ThrowShortRead(stream, "End of stream reached whilst filling buffer");
    filled += static_cast<std::size_t>(got);
  }
}

void MqttMessage::EncodeVariableHeaderLength(std::ostream& stream, std::int32_t length) {
  auto value = static_cast<std::uint32_t>(length);
  // Seven bits per byte, lowest first, with the top bit set while more follow. 321 gives 321 % 128
  // = 65, sent as 0xC1, then 2, sent as 0x02. The test comes last so that 0 still produces one
  // byte.
  do {
    std::uint8_t byte = value % 128;
    value /= 128;
    if (value > 0) byte |= 0x80;
    stream.put(static_cast<char>(byte));
  } while (value > 0);
}

// Reverses the encoding: 0xC1 0x02 gives 65 + 2 * 128 = 321. Four bytes reach at most 268435455,
// which fits the signed result. If the stream ends before the last length byte, the result is 0.
std::int32_t MqttMessage::DecodeVariableHeaderLength(std::istream& stream) {
  std::int32_t value = 0;
  std::int32_t multiplier = 1;
  for (int count = 0;; ++count) {
    int byte = stream.get();
    if (byte == std::char_traits<char>::eof()) return 0;
    if (count == 4) ThrowMalformed("the remaining length runs past four bytes");
    value += (byte & 0x7F) * multiplier;
    if ((byte & 0x80) == 0) return value;
    multiplier *= 128;
  }
}

void MqttMessage::ConstructHeader(std::uint8_t header) {
  // Overwrites the type given by the constructor, and stores type and QoS without checking that
  // they name an enumerator.
  msgType_ = static_cast<MessageType>(header >> 4);
  isDuplicate_ = (header & 0x08) != 0;
  msgQos_ = static_cast<QoS>((header >> 1) & 0x03);
  isRetained_ = (header & 0x01) != 0;
}

// Call this from the body of the concrete class's constructor. A virtual call made during
// construction stops at the class being built, so from a base constructor ConstructFromStream
// would not reach the derived override. The header must be split first, because the PUBLISH parser
// depends on the QoS.
void MqttMessage::Receive(std::istream& stream, std::uint8_t header, std::size_t maxPacketSize) {
  ConstructHeader(header);
  std::int32_t length = DecodeVariableHeaderLength(stream);
  // Checked before the body is parsed, so an oversized claim is refused before the payload buffer
  // is allocated.
  if (static_cast<std::size_t>(length) > maxPacketSize) {
    ThrowMalformed("remaining length " + std::to_string(length) + " above the maximum " +
                   std::to_string(maxPacketSize));
  }
  // Stored before parsing because the PUBLISH and SUBACK parsers derive their sizes from it.
  variableHeaderLength_ = length;
  PacketBody body(stream.rdbuf(), static_cast<std::size_t>(length));
  std::istream in(&body);
  ConstructFromStream(in);
  // Drops bytes the parser did not use, so that the next read starts at the next packet's header.
  // A parser that throws skips this step, and the stream is then not at a packet boundary.
  body.SkipRest();
}

// ---- CONNECT ----

MqttConnectMessage::MqttConnectMessage(const std::string& clientID, const std::string& username,
                                       const std::string& password, std::uint16_t keepAlive, bool cleanStart)
    : MqttMessage(MessageType::CONNECT), clientID_(clientID) {
  // Relies on clientID_ being set already, since its length is counted there.
  SetConnectVariableHeaderCommon(username, password, keepAlive, cleanStart);
}

MqttConnectMessage::MqttConnectMessage(const std::string& clientID, const std::string& username,
                                       const std::string& password, std::uint16_t keepAlive,
                                       const std::string& willTopic, const Bytes& willPayload, QoS willQos,
                                       bool willRetained, bool cleanStart)
    : MqttMessage(MessageType::CONNECT), clientID_(clientID) {
  containsWill_ = true;
  willTopic_ = willTopic;
  willPayload_ = willPayload;
  // Must precede the lines below: it assigns the flags and the length from scratch and would wipe
  // the will's share of both.
  SetConnectVariableHeaderCommon(username, password, keepAlive, cleanStart);
  connectFlags_ |= 0x04;
  // The will's QoS sits in bits 3 and 4, so a value of 2 adds 0x10.
  connectFlags_ |= static_cast<std::uint8_t>((static_cast<unsigned>(willQos) & 0x03) << 3);
  if (willRetained) connectFlags_ |= 0x20;
  variableHeaderLength_ += 2 + GetUTF8StringLength(willTopic_) + 2 + static_cast<std::int32_t>(willPayload_.size());
}

void MqttConnectMessage::SetConnectVariableHeaderCommon(const std::string& username, const std::string& password,
                                                        std::uint16_t keepAlive, bool cleanStart) {
  keepAlive_ = keepAlive;
  containsUsername_ = PresentText(username);
  // A password without a username is dropped, because the protocol does not allow the one without
  // the other.
  containsPassword_ = containsUsername_ && PresentText(password);
  if (containsUsername_) username_ = username;
  if (containsPassword_) password_ = password;
  // Username, password and clean start together give 0x80 | 0x40 | 0x02 = 0xC2.
  connectFlags_ = 0;
  if (containsUsername_) connectFlags_ |= 0x80;
  if (containsPassword_) connectFlags_ |= 0x40;
  if (cleanStart) connectFlags_ |= 0x02;
  // Nine bytes of protocol name and version, one of flags, two of keep-alive and two of length
  // prefix before the client ID. The ID "abc" with no credentials makes 17.
  variableHeaderLength_ = 9 + 1 + 2 + 2 + GetUTF8StringLength(clientID_);
  if (containsUsername_) variableHeaderLength_ += 2 + GetUTF8StringLength(username_);
  if (containsPassword_) variableHeaderLength_ += 2 + GetUTF8StringLength(password_);
}

// The field order is fixed by the protocol, as the receiver has just the flags to tell which of
// the optional fields follow.
void MqttConnectMessage::SendPayload(std::ostream& stream) const {
  // The first two bytes are the length prefix of the six-letter protocol name.
  static const char protocolDesc[] = {0x00, 0x06, 'M', 'Q', 'I', 's', 'd', 'p', VERSION};
  stream.write(protocolDesc, sizeof protocolDesc);
  stream.put(static_cast<char>(connectFlags_));
  WriteToStream(stream, keepAlive_);
  WriteToStream(stream, clientID_);
  if (containsWill_) {
    WriteToStream(stream, willTopic_);
    WriteToStream(stream, static_cast<std::uint16_t>(willPayload_.size()));
    stream.write(reinterpret_cast<const char*>(willPayload_.data()), static_cast<std::streamsize>(willPayload_.size()));
  }
  if (containsUsername_) {
    WriteToStream(stream, username_);
    if (containsPassword_) WriteToStream(stream, password_);
  }
}

void MqttConnectMessage::ConstructFromStream(std::istream&) { throw NotImplementedException(); }

// ---- CONNACK ----

MqttConnackMessage::MqttConnackMessage(MqttConnectionResponse response)
    : MqttMessage(MessageType::CONNACK, 2), response_(response) {}

MqttConnackMessage::MqttConnackMessage(std::istream& stream, std::uint8_t header, std::size_t maxPacketSize)
    : MqttMessage(MessageType::CONNACK) {
  Receive(stream, header, maxPacketSize);
}

void MqttConnackMessage::SendPayload(std::ostream& stream) const {
  stream.put(0);
  stream.put(static_cast<char>(response_));
}

void MqttConnackMessage::ConstructFromStream(std::istream& stream) {
  std::uint8_t bytes[2];
  ReadCompleteBuffer(stream, bytes, 2);
  // The first byte is read but not used. The response code is cast unchecked, so a value without
  // an enumerator can come through.
  response_ = static_cast<MqttConnectionResponse>(bytes[1]);
}

// ---- PUBLISH ----

MqttPublishMessage::MqttPublishMessage(std::uint16_t messageID, const std::string& topic, const Bytes& payload,
                                       QoS qos, bool retained)
    : MqttMessage(MessageType::PUBLISH), topic_(topic), payload_(payload) {
  messageID_ = messageID;
  msgQos_ = qos;
  isRetained_ = retained;
  // Topic prefix, topic, identifier if there is one, and payload. Topic "a/b" with five payload
  // bytes makes 10 at BestEfforts and 12 at a higher QoS.
  variableHeaderLength_ = 2 + GetUTF8StringLength(topic_) + (qos != QoS::BestEfforts ? 2 : 0) +
                          static_cast<std::int32_t>(payload_.size());
}

MqttPublishMessage::MqttPublishMessage(std::istream& stream, std::uint8_t header, std::size_t maxPacketSize)
    : MqttMessage(MessageType::PUBLISH) {
  Receive(stream, header, maxPacketSize);
}

void MqttPublishMessage::SendPayload(std::ostream& stream) const {
  WriteToStream(stream, topic_);
  // The identifier is left out at BestEfforts; the length computed in the constructor and the
  // parser below follow the same condition.
  if (msgQos_ != QoS::BestEfforts) WriteToStream(stream, messageID_);
  stream.write(reinterpret_cast<const char*>(payload_.data()), static_cast<std::streamsize>(payload_.size()));
}

void MqttPublishMessage::ConstructFromStream(std::istream& stream) {
  std::uint16_t topicLength = ReadUshortFromStream(stream);
  // The payload has no length of its own: it is what remains after the header. A length of 12 with
  // a three-byte topic and an identifier uses 7 and leaves 5.
  std::int32_t used = 2 + topicLength + (msgQos_ != QoS::BestEfforts ? 2 : 0);
  // Without this test the subtraction below could go negative and turn into a huge size for
  // resize.
  if (used > variableHeaderLength_) ThrowMalformed("the PUBLISH header runs past its remaining length");
  topic_.assign(topicLength, '\0');
  if (topicLength > 0) ReadCompleteBuffer(stream, reinterpret_cast<std::uint8_t*>(topic_.data()), topicLength);
  if (msgQos_ != QoS::BestEfforts) messageID_ = ReadUshortFromStream(stream);
  payload_.resize(static_cast<std::size_t>(variableHeaderLength_ - used));
  if (!payload_.empty()) ReadCompleteBuffer(stream, payload_.data(), payload_.size());
}

// ---- acknowledgements ----

MqttAcknowledgeMessage::MqttAcknowledgeMessage(MessageType type, std::uint16_t ackID)
    : MqttMessage(type, 2), ackID_(ackID) {}
// Leaves Receive to the derived constructor. Called from here it would run this class's parser,
// and a SUBACK would lose its granted QoS list.
MqttAcknowledgeMessage::MqttAcknowledgeMessage(MessageType type) : MqttMessage(type) {}

void MqttAcknowledgeMessage::ConstructFromStream(std::istream& stream) { ackID_ = ReadUshortFromStream(stream); }

MqttPubackMessage::MqttPubackMessage(std::uint16_t ackID) : MqttAcknowledgeMessage(MessageType::PUBACK, ackID) {}
MqttPubackMessage::MqttPubackMessage(std::istream& stream, std::uint8_t header, std::size_t maxPacketSize)
    : MqttAcknowledgeMessage(MessageType::PUBACK) {
  Receive(stream, header, maxPacketSize);
}
void MqttPubackMessage::SendPayload(std::ostream& stream) const { WriteToStream(stream, ackID_); }

MqttSubackMessage::MqttSubackMessage(std::istream& stream, std::uint8_t header, std::size_t maxPacketSize)
    : MqttAcknowledgeMessage(MessageType::SUBACK) {
  Receive(stream, header, maxPacketSize);
}

void MqttSubackMessage::ConstructFromStream(std::istream& stream) {
  if (variableHeaderLength_ < 2) ThrowMalformed("a SUBACK needs its identifier");
  ackID_ = ReadUshortFromStream(stream);
  grantedQos_.clear();
  // Starts at 2 for the identifier already read. Each further byte answers one requested topic, in
  // the order of the SUBSCRIBE, so a length of 5 gives three entries.
  for (std::int32_t i = 2; i < variableHeaderLength_; ++i) {
    int byte = stream.get();
    if (byte == std::char_traits<char>::eof()) ThrowShortRead(stream, "Failed to read byte from stream");
    // Stored as received, so an entry may hold a value that is not a QoS level.
    grantedQos_.push_back(static_cast<QoS>(byte));
  }
}

MqttUnsubackMessage::MqttUnsubackMessage(std::istream& stream, std::uint8_t header, std::size_t maxPacketSize)
    : MqttAcknowledgeMessage(MessageType::UNSUBACK) {
  Receive(stream, header, maxPacketSize);
}

MqttIdMessage::MqttIdMessage(MessageType type, QoS qos, std::uint16_t ackID) : MqttMessage(type, 2), ackID_(ackID) {
  // Ends up in bits 1 and 2 of the header byte; the body holds just the identifier.
  msgQos_ = qos;
}
void MqttIdMessage::SendPayload(std::ostream& stream) const { WriteToStream(stream, ackID_); }
void MqttIdMessage::ConstructFromStream(std::istream& stream) { ackID_ = ReadUshortFromStream(stream); }

// ---- SUBSCRIBE, UNSUBSCRIBE ----

MqttSubscribeMessage::MqttSubscribeMessage(std::uint16_t messageID, std::vector<Subscription> subscriptions)
    : MqttMessage(MessageType::SUBSCRIBE), subscriptions_(std::move(subscriptions)) {
  messageID_ = messageID;
  // The protocol prescribes QoS 1 in the header of a SUBSCRIBE, whatever levels the topics ask
  // for.
  msgQos_ = QoS::AtLeastOnce;
  variableHeaderLength_ = 2;
  // Three extra bytes per topic: two of length prefix and one for the requested QoS. A single
  // "a/b" makes 2 + 3 + 3 = 8.
  for (const auto& s : subscriptions_) variableHeaderLength_ += GetUTF8StringLength(s.Topic) + 3;
}

void MqttSubscribeMessage::SendPayload(std::ostream& stream) const {
  WriteToStream(stream, messageID_);
  for (const auto& s : subscriptions_) {
    WriteToStream(stream, s.Topic);
    stream.put(static_cast<char>(s.QualityOfService));
  }
}

void MqttSubscribeMessage::ConstructFromStream(std::istream&) { throw NotImplementedException(); }

MqttUnsubscribeMessage::MqttUnsubscribeMessage(std::uint16_t messageID, std::vector<std::string> topics)
    : MqttMessage(MessageType::UNSUBSCRIBE), topics_(std::move(topics)) {
  messageID_ = messageID;
  msgQos_ = QoS::AtLeastOnce;
  variableHeaderLength_ = 2;
  // No QoS byte here, so just the two-byte prefix is added: a single "a/b" makes 2 + 3 + 2 = 7.
  for (const auto& t : topics_) variableHeaderLength_ += GetUTF8StringLength(t) + 2;
}

void MqttUnsubscribeMessage::SendPayload(std::ostream& stream) const {
  WriteToStream(stream, messageID_);
  for (const auto& t : topics_) WriteToStream(stream, t);
}

void MqttUnsubscribeMessage::ConstructFromStream(std::istream&) {
  throw MqttException("Protocol does not support recieving UNSUBSCRIBE messages");
}

// ---- PINGREQ, PINGRESP, DISCONNECT ----

MqttPingReqMessage::MqttPingReqMessage(std::istream& stream, std::uint8_t header, std::size_t maxPacketSize)
    : MqttMessage(MessageType::PINGREQ) {
  Receive(stream, header, maxPacketSize);
}

MqttPingRespMessage::MqttPingRespMessage(std::istream& stream, std::uint8_t header, std::size_t maxPacketSize)
    : MqttMessage(MessageType::PINGRESP) {
  Receive(stream, header, maxPacketSize);
}

// The factory does not get here, as it returns null for this type without building a message.
void MqttDisconnectMessage::ConstructFromStream(std::istream&) {
  throw MqttException("Protocol does not support receiving DISCONNECT message");
}

// ---- the factory ----

std::shared_ptr<MqttMessage> MessageFactory::CreateMessage(std::istream& stream, std::uint8_t header,
                                                           std::size_t maxPacketSize) {
  auto type = static_cast<MessageType>(header >> 4);
  const char* name = MessageTypeName(type);
  // Logged before parsing, so the type shows up even when the packet turns out malformed.
  Log::Write(LogLevel::DEBUG, std::string("Message ") + (name ? name : std::to_string(header >> 4)) + " received");
  switch (type) {
    case MessageType::CONNACK: return std::make_shared<MqttConnackMessage>(stream, header, maxPacketSize);
    case MessageType::PUBLISH: return std::make_shared<MqttPublishMessage>(stream, header, maxPacketSize);
    case MessageType::PUBACK: return std::make_shared<MqttPubackMessage>(stream, header, maxPacketSize);
    case MessageType::PUBREC: return std::make_shared<MqttPubrecMessage>(stream, header, maxPacketSize);
    case MessageType::PUBREL: return std::make_shared<MqttPubrelMessage>(stream, header, maxPacketSize);
    case MessageType::PUBCOMP: return std::make_shared<MqttPubcompMessage>(stream, header, maxPacketSize);
    case MessageType::SUBACK: return std::make_shared<MqttSubackMessage>(stream, header, maxPacketSize);
    case MessageType::UNSUBACK: return std::make_shared<MqttUnsubackMessage>(stream, header, maxPacketSize);
    case MessageType::PINGREQ: return std::make_shared<MqttPingReqMessage>(stream, header, maxPacketSize);
    case MessageType::PINGRESP: return std::make_shared<MqttPingRespMessage>(stream, header, maxPacketSize);
    // Callers must test for null. The packet's length byte has not been read at this point.
    case MessageType::DISCONNECT: return nullptr;
    // Covers the types only a client sends, other than PINGREQ, and values that name no type. It
    // throws before any byte after the header is consumed.
    default: throw MqttException("Unsupported Message Type");
  }
}

}  // namespace cv::mqtt
