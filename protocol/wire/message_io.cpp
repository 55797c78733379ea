/*
 * Wraps the protobuf runtime's parsing, comparison and printing so that callers get plain results
 * instead of status objects. Both parsers leave the message empty on failure, and a failed
 * rendering is logged and yields an empty string. The functions share no state.
 */
#include "protocol/wire/message_io.h"

#include <cstdint>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/message_differencer.h>

#include "shell/log/logger.h"

namespace cv {

bool TryParse(google::protobuf::MessageLite& message, std::string_view bytes) {
  // ParseFromArray takes its length as an int, so a larger buffer is refused before the cast could
  // change its size.
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX) ||
      !message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
    message.Clear();
    return false;
  }
  return true;
}

bool TryParseJson(google::protobuf::Message& message, std::string_view json) {
  google::protobuf::util::JsonParseOptions options;
  options.ignore_unknown_fields = true;
  // Values held from before the call must not mix with the parsed ones.
  message.Clear();
  auto status = google::protobuf::util::JsonStringToMessage(std::string(json), &message, options);
  if (!status.ok()) {
    message.Clear();
    return false;
  }
  return true;
}

bool MessagesEqual(const google::protobuf::Message& a, const google::protobuf::Message& b) {
  return google::protobuf::util::MessageDifferencer::Equals(a, b);
}

std::string ToText(const google::protobuf::Message& message) {
  std::string text;
  google::protobuf::util::JsonPrintOptions options;
  auto status = google::protobuf::util::MessageToJsonString(message, &text, options);
  if (!status.ok()) {
    Logger::Error("[Protocol] Cannot render {0} as text: {1}", message.GetTypeName(),
                  std::string(status.message()));
    return {};
  }
  return text;
}

std::string SerializeDeterministic(const google::protobuf::MessageLite& message) {
  std::string bytes;
  {
    // The streams settle the string's final length when they are destroyed, so they have to go out
    // of scope before bytes is returned.
    google::protobuf::io::StringOutputStream stream(&bytes);
    google::protobuf::io::CodedOutputStream coded(&stream);
    coded.SetSerializationDeterministic(true);
    message.SerializeToCodedStream(&coded);
  }
  return bytes;
}

}  // namespace cv
