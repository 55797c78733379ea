#pragma once
// Frames of the backend framework's protocol, one TCP (or TLS) stream per
// client:
//
//   [u8 type][u32 payload length, big-endian][payload]
//
//   type  name       direction  payload
//   1     HELLO      c -> s     the handshake options: a JSON object as UTF-8 text (may be empty)
//   2     HELLO_OK   s -> c     [u8 serializer: 0 JSON, 1 protobuf][u32 heartbeat interval ms, 0 = none]
//   3     HEARTBEAT  both       empty; the server answers each one with one of its own
//   4     REQUEST    c -> s     [u32 request id][u16 route length][route][body]
//   5     RESPONSE   s -> c     [u32 request id][u8 status: 0 answer, 1 error][body]
//                               an error's body is the server's Error payload in the agreed serializer
//   6     PUSH       s -> c     [u16 route length][route][body]
//   7     KICK       s -> c     empty, or the reason as text
//
// All integers are big-endian. Worked example: REQUEST id 1 on the route
// "a.b.c" carrying the JSON text null (payload 4 + 2 + 5 + 4 = 15 bytes):
//
//   04 | 00 00 00 0F | 00 00 00 01 | 00 05 | 61 2E 62 2E 63 | 6E 75 6C 6C
//
// A payload longer than the reader's limit, a type not in the table, or a
// payload too short for its own fields is a broken stream: the reader stops
// and the connection is closed, because nothing after it can be trusted to
// start on a frame boundary.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

enum class FrameType : std::uint8_t {
  Hello = 1,
  HelloOk = 2,
  Heartbeat = 3,
  Request = 4,
  Response = 5,
  Push = 6,
  Kick = 7,
};

constexpr std::size_t kFrameHeaderSize = 5;
// Large enough for a configuration document, small enough that a rogue
// length cannot make the client reserve gigabytes.
constexpr std::size_t kMaxFramePayload = 16u << 20;

struct Frame {
  FrameType type = FrameType::Heartbeat;
  std::string payload;
};

std::string EncodeFrame(FrameType type, std::string_view payload);

// Splits a byte stream into frames.
class FrameReader {
 public:
  explicit FrameReader(std::size_t maxPayload = kMaxFramePayload) : maxPayload_(maxPayload) {}

  // Appends bytes and moves every complete frame to `out`. Returns false with
  // `error` once the stream is broken; later calls keep failing.
  bool Feed(std::string_view bytes, std::vector<Frame>& out, std::string& error);
  // Bytes of an unfinished frame are waiting: a stream that ends now was cut short.
  bool HasPartialFrame() const { return !buffer_.empty(); }
  void Reset();

 private:
  std::size_t maxPayload_;
  std::string buffer_;
  bool broken_ = false;
  std::string brokenReason_;
};

struct HelloOk {
  std::uint8_t serializer = 0;  // 0 JSON, 1 protobuf
  std::uint32_t heartbeatMs = 0;
};

struct RequestFrame {
  std::uint32_t id = 0;
  std::string route;
  std::string body;
};

struct ResponseFrame {
  std::uint32_t id = 0;
  bool isError = false;
  std::string body;
};

struct PushFrame {
  std::string route;
  std::string body;
};

std::string EncodeHelloOk(const HelloOk& hello);
std::string EncodeRequest(std::uint32_t id, std::string_view route, std::string_view body);
std::string EncodeResponse(std::uint32_t id, bool isError, std::string_view body);
std::string EncodePush(std::string_view route, std::string_view body);

// Each returns false when the payload is too short or holds a value out of range.
bool DecodeHelloOk(std::string_view payload, HelloOk& out);
bool DecodeRequest(std::string_view payload, RequestFrame& out);
bool DecodeResponse(std::string_view payload, ResponseFrame& out);
bool DecodePush(std::string_view payload, PushFrame& out);

}  // namespace cv
