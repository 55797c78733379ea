/*
 * Turns protobuf messages into request bytes and answers back into messages. The format is fixed
 * when a serializer is made and neither kind changes afterwards, so the object that wrote a
 * request can also read its answer.
 */
#include "metagame/client/serializers.h"

#include <stdexcept>

namespace cv::velmora {

std::string JsonSerializer::Encode(const google::protobuf::Message* message) const {
  return message ? ToText(*message) : std::string("null");
}

bool JsonSerializer::Decode(std::string_view bytes, google::protobuf::Message& message) const {
  // The JSON null of an answer without a body is an empty message.
  if (bytes == "null") {
    message.Clear();
    return true;
  }
  return TryParseJson(message, bytes);
}

ProtobufSerializer::ProtobufSerializer(SerializationFormat format) : format_(format) {
  // Checked once here, so that Encode and Decode can treat whatever is not Protobuf as Json.
  if (format != SerializationFormat::Json && format != SerializationFormat::Protobuf)
    throw std::invalid_argument("Undefined SerializationFormat");
}

std::string ProtobufSerializer::Encode(const google::protobuf::Message* message) const {
  // An absent message becomes zero bytes here, whereas JsonSerializer writes the text null.
  if (!message) return {};
  return format_ == SerializationFormat::Protobuf ? message->SerializeAsString() : ToText(*message);
}

bool ProtobufSerializer::Decode(std::string_view bytes, google::protobuf::Message& message) const {
  return format_ == SerializationFormat::Protobuf ? TryParse(message, bytes) : TryParseJson(message, bytes);
}

std::shared_ptr<ISerializer> SerializerFactory::CreateJsonSerializer() { return std::make_shared<JsonSerializer>(); }

std::shared_ptr<ISerializer> SerializerFactory::CreateProtobufSerializer(SerializationFormat format) {
  return std::make_shared<ProtobufSerializer>(format);
}

}  // namespace cv::velmora
