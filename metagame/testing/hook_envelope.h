#pragma once
// The hook envelope (protos.Intermediate) as tests and the scripted backend
// write and read it: one serialised message per value.
#include <optional>
#include <string>

#include "intermediate.pb.h"

namespace cv::testing {

inline std::string Envelope(const google::protobuf::Message& message) {
  protos::Intermediate envelope;
  envelope.add_values(message.SerializeAsString());
  return envelope.SerializeAsString();
}

// The envelope's only value as a T; none when the bytes are not an envelope of one T.
template <typename T>
std::optional<T> EnvelopeValue(const std::string& bytes) {
  protos::Intermediate envelope;
  T value;
  if (!envelope.ParseFromString(bytes) || envelope.values_size() != 1 || !value.ParseFromString(envelope.values(0)))
    return std::nullopt;
  return value;
}

}  // namespace cv::testing
