#pragma once
// Parsing and text form shared by every reader of backend messages.
#include <string>
#include <string_view>

#include <google/protobuf/message.h>
#include <google/protobuf/message_lite.h>

namespace cv {

// Parses `bytes` as the whole of `message`. The runtime may leave a message
// half filled when the bytes are truncated or malformed; here a failure
// clears it, so a caller never sees a partial message. Returns false then.
bool TryParse(google::protobuf::MessageLite& message, std::string_view bytes);

// Parses proto3 JSON text into `message`, ignoring members the message does
// not know (a newer peer may send more). A failure clears the message.
bool TryParseJson(google::protobuf::Message& message, std::string_view json);

// Value equality: every declared field (maps compared by key) and the sets
// of unknown fields. C++ messages have no operator== of their own.
bool MessagesEqual(const google::protobuf::Message& a, const google::protobuf::Message& b);

// The text form: proto3 JSON with default values left out, field names in
// their JSON form. Empty when the runtime cannot render the message.
std::string ToText(const google::protobuf::Message& message);

// Bytes with map entries ordered by key, for callers that need the same
// bytes for the same message (the runtime's map order is unspecified).
std::string SerializeDeterministic(const google::protobuf::MessageLite& message);

}  // namespace cv
