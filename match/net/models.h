#pragma once
// One-value payloads, and the handshake payloads of "ping", "pong" and "ready".
#include <cstdint>
#include <string>

#include "match/schema/scheme.h"

namespace cv {
namespace Models {

struct Bool {
  bool value = false;
  Bool() = default;
  Bool(bool v) : value(v) {}
  operator bool() const { return value; }
  static const Bool True;
  static const Bool False;
  // A replicated flag steps at the midpoint.
  static Bool Lerp(Bool a, Bool b, float t) { return t < 0.5f ? a : b; }
  void OnSerialize(Scheme& scheme) { scheme.Set(value); }
};
inline const Bool Bool::True{true};
inline const Bool Bool::False{false};

struct Float {
  float value = 0.0f;
  Float() = default;
  Float(float v) : value(v) {}
  operator float() const { return value; }
  void OnSerialize(Scheme& scheme) { scheme.Set(value); }
};

struct Int {
  std::int32_t value = 0;
  Int() = default;
  Int(std::int32_t v) : value(v) {}
  operator std::int32_t() const { return value; }
  void OnSerialize(Scheme& scheme) { scheme.Set(value); }
};

struct Long {
  std::int64_t value = 0;
  Long() = default;
  Long(std::int64_t v) : value(v) {}
  operator std::int64_t() const { return value; }
  void OnSerialize(Scheme& scheme) { scheme.Set(value); }
};

struct String {
  std::string value;
  String() = default;
  String(std::string v) : value(std::move(v)) {}
  String(const char* v) : value(v) {}
  operator const std::string&() const { return value; }
  void OnSerialize(Scheme& scheme) { scheme.Set(value); }
};

}  // namespace Models

// "ping": the device's clock when it sent the ping, Unix ms.
struct PingArgs {
  std::int64_t timestamp = 0;
  void OnSerialize(Scheme& scheme) { scheme.Set(timestamp); }
};

// "pong": the ping's timestamp echoed, and the server's clock, Unix ms.
struct PongArgs {
  std::int64_t pingTimestamp = 0;
  std::int64_t timestamp = 0;
  void OnSerialize(Scheme& scheme) {
    scheme.Set(pingTimestamp);
    scheme.Set(timestamp);
  }
};

struct ReadyArgs {
  std::string playerId;
  std::string matchId;
  void OnSerialize(Scheme& scheme) {
    scheme.Set(playerId);
    scheme.Set(matchId);
  }
};

}  // namespace cv
