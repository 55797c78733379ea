#pragma once
// One message of a datagram: the sender's tick and the payload, encoded on
// its own by a fresh writer (zero bytes for a message without payload).
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "match/net/net_time.h"
#include "match/schema/scheme.h"

namespace cv {

// Largest payload a reader accepts.
inline constexpr std::int32_t kMaxPayloadLength = 16000;

struct Rpc {
  std::int32_t tick = 0;
  std::vector<std::uint8_t> payload;

  Rpc() = default;
  Rpc(std::int32_t t, std::vector<std::uint8_t> bytes) : tick(t), payload(std::move(bytes)) {}
  // Stamped now, with the payload encoded.
  template <SchemePayload T>
    requires(!std::same_as<std::remove_cvref_t<T>, Rpc>)
  explicit Rpc(T&& value) : tick(NetTime::tick), payload(Serialize(std::forward<T>(value))) {}

  void OnSerialize(Scheme& scheme) {
    scheme.Set(tick);
    scheme.Set(payload, kMaxPayloadLength);
  }

  // Encodes the payload. A const payload is copied first: encoding goes
  // through the same non-const OnSerialize as decoding.
  template <SchemePayload T>
  static std::vector<std::uint8_t> Serialize(T&& value) {
    SchemeWriter writer;
    SerializeInto(writer, std::forward<T>(value));
    return writer.ToBinary();
  }
  template <SchemePayload T>
  static void SerializeInto(SchemeWriter& writer, T&& value) {
    if constexpr (std::is_const_v<std::remove_reference_t<T>>) {
      std::remove_cvref_t<T> copy(value);
      copy.OnSerialize(writer);
    } else {
      value.OnSerialize(writer);
    }
  }

  template <SchemeRecord T>
  static T Deserialize(std::span<const std::uint8_t> bytes) {
    SchemeReader reader(bytes);
    T value{};
    value.OnSerialize(reader);
    return value;
  }
};

}  // namespace cv
