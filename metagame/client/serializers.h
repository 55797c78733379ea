#pragma once
// How the framework client writes requests and reads answers and pushes.
// A protobuf message goes through the protobuf serializer in the format the
// server agreed at the handshake (binary, or proto3 JSON as UTF-8 text); an
// absent message goes through the JSON serializer, which writes the text null.
#include <memory>
#include <string>
#include <string_view>

#include "metagame/client/velmora_types.h"
#include "protocol/wire/message_io.h"

namespace cv {
// Apart from the app's file serializers (app/core/file_persistency.h), which
// share these short names.
namespace velmora {

class ISerializer {
 public:
  virtual ~ISerializer() = default;
  virtual std::string Encode(const google::protobuf::Message* message) const = 0;
  // False when the bytes do not make a `message`; it is left cleared then.
  virtual bool Decode(std::string_view bytes, google::protobuf::Message& message) const = 0;
};

class JsonSerializer final : public ISerializer {
 public:
  std::string Encode(const google::protobuf::Message* message) const override;
  bool Decode(std::string_view bytes, google::protobuf::Message& message) const override;
};

class ProtobufSerializer final : public ISerializer {
 public:
  // A format outside the enumeration fails with "Undefined SerializationFormat".
  explicit ProtobufSerializer(SerializationFormat format);
  std::string Encode(const google::protobuf::Message* message) const override;
  bool Decode(std::string_view bytes, google::protobuf::Message& message) const override;
  SerializationFormat Format() const { return format_; }

 private:
  SerializationFormat format_;
};

class ISerializerFactory {
 public:
  virtual ~ISerializerFactory() = default;
  virtual std::shared_ptr<ISerializer> CreateJsonSerializer() = 0;
  virtual std::shared_ptr<ISerializer> CreateProtobufSerializer(SerializationFormat format) = 0;
};

class SerializerFactory final : public ISerializerFactory {
 public:
  std::shared_ptr<ISerializer> CreateJsonSerializer() override;
  std::shared_ptr<ISerializer> CreateProtobufSerializer(SerializationFormat format) override;
};

}  // namespace velmora
}  // namespace cv
