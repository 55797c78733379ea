// The packet decoder under libFuzzer: bytes from a broker, decoded packet
// after packet as the reading thread decodes them. A decoded PUBLISH must
// write itself back to bytes that decode to the same packet.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "chat/mqtt/mqtt_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cv::mqtt;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  for (int packets = 0; packets < 256; ++packets) {
    int header = in.get();
    if (header == std::char_traits<char>::eof()) break;
    std::shared_ptr<MqttMessage> message;
    try {
      message = MessageFactory::CreateMessage(in, static_cast<std::uint8_t>(header));
    } catch (const std::exception&) {
      break;  // a failed decode ends the connection
    }
    auto* publish = dynamic_cast<MqttPublishMessage*>(message.get());
    if (!publish) continue;
    std::istringstream again(publish->Encode());
    int againHeader = again.get();
    auto copy = std::dynamic_pointer_cast<MqttPublishMessage>(
        MessageFactory::CreateMessage(again, static_cast<std::uint8_t>(againHeader)));
    if (!copy || copy->Topic() != publish->Topic() || copy->PayloadBytes() != publish->PayloadBytes() ||
        copy->MessageID() != publish->MessageID() || copy->Retained() != publish->Retained()) {
      __builtin_trap();
    }
  }
  return 0;
}
