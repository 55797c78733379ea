/*
 * Turns messages into the length-prefixed frames of the backend stream and back. A sender builds a
 * payload with one of the message encoders and wraps it with EncodeFrame; a receiver feeds raw
 * bytes to FrameReader, which cuts out whole frames, and hands each payload to the decoder for its
 * type. The reader keeps unfinished bytes between calls and, once it meets a bad header, refuses
 * everything until Reset.
 */
#include "platform/backend/frame.h"

#include <limits>

namespace cv {

namespace {

void PutU16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xFF));
}

void PutU32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the higher
// bits. Bytes 00 00 01 02 give 258. The caller must have checked that four bytes are there.
std::uint32_t GetU32(std::string_view in, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
  return v;
}

std::uint16_t GetU16(std::string_view in, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(in[at]) << 8) | static_cast<unsigned char>(in[at + 1]));
}

bool KnownType(std::uint8_t type) { return type >= 1 && type <= 7; }

// [u16 length][route], then the rest is the body.
bool SplitRoute(std::string_view payload, std::string& route, std::string& body) {
  if (payload.size() < 2) return false;
  std::size_t length = GetU16(payload, 0);
  // A length of 9 with 3 bytes behind it is refused: the payload holds 5 bytes where 11 are
  // needed. An empty body passes.
  if (payload.size() < 2 + length) return false;
  route.assign(payload.substr(2, length));
  body.assign(payload.substr(2 + length));
  return true;
}

void PutRoute(std::string& out, std::string_view route) {
  // Routes are short names; one longer than the field would corrupt the frame.
  std::string_view cut = route.substr(0, std::numeric_limits<std::uint16_t>::max());
  PutU16(out, static_cast<std::uint16_t>(cut.size()));
  out.append(cut);
}

}  // namespace

std::string EncodeFrame(FrameType type, std::string_view payload) {
  std::string out;
  out.reserve(kFrameHeaderSize + payload.size());
  out.push_back(static_cast<char>(type));
  PutU32(out, static_cast<std::uint32_t>(payload.size()));
  out.append(payload);
  return out;
}

bool FrameReader::Feed(std::string_view bytes, std::vector<Frame>& out, std::string& error) {
  if (broken_) {
    error = brokenReason_;
    return false;
  }
  buffer_.append(bytes);
  std::size_t at = 0;
  // `at` never passes the end of the buffer, so this unsigned subtraction cannot wrap.
  while (buffer_.size() - at >= kFrameHeaderSize) {
    auto type = static_cast<std::uint8_t>(buffer_[at]);
    std::uint32_t length = GetU32(buffer_, at + 1);
    // The header is judged before its payload has arrived, so an oversized length is refused
    // without waiting for the bytes it announces.
    if (!KnownType(type)) {
      brokenReason_ = "unknown frame type " + std::to_string(type);
    } else if (length > maxPayload_) {
      brokenReason_ = "frame of " + std::to_string(length) + " bytes exceeds the limit of " +
                      std::to_string(maxPayload_);
    }
    // Frames cut earlier in this same call stay in `out` even though the call fails.
    if (!brokenReason_.empty()) {
      broken_ = true;
      buffer_.clear();
      error = brokenReason_;
      return false;
    }
    // The header stays buffered with its partial payload and is read again on the next call.
    if (buffer_.size() - at - kFrameHeaderSize < length) break;
    out.push_back({static_cast<FrameType>(type), buffer_.substr(at + kFrameHeaderSize, length)});
    at += kFrameHeaderSize + length;
  }
  // Erasing once after the loop moves the remaining bytes a single time, however many frames were
  // read.
  buffer_.erase(0, at);
  // A large frame's room goes back once it is read: a long-lived connection keeps only what it waits for.
  if (buffer_.empty() && buffer_.capacity() > 65536) std::string().swap(buffer_);
  return true;
}

void FrameReader::Reset() {
  buffer_.clear();
  broken_ = false;
  brokenReason_.clear();
}

std::string EncodeHelloOk(const HelloOk& hello) {
  std::string out;
  out.push_back(static_cast<char>(hello.serializer));
  PutU32(out, hello.heartbeatMs);
  return out;
}

std::string EncodeRequest(std::uint32_t id, std::string_view route, std::string_view body) {
  std::string out;
  PutU32(out, id);
  PutRoute(out, route);
  out.append(body);
  return out;
}

std::string EncodeResponse(std::uint32_t id, bool isError, std::string_view body) {
  std::string out;
  PutU32(out, id);
  out.push_back(isError ? 1 : 0);
  out.append(body);
  return out;
}

std::string EncodePush(std::string_view route, std::string_view body) {
  std::string out;
  PutRoute(out, route);
  out.append(body);
  return out;
}

bool DecodeHelloOk(std::string_view payload, HelloOk& out) {
  if (payload.size() != 5) return false;
  out.serializer = static_cast<std::uint8_t>(payload[0]);
  out.heartbeatMs = GetU32(payload, 1);
  return out.serializer <= 1;
}

bool DecodeRequest(std::string_view payload, RequestFrame& out) {
  // Six bytes are the 4-byte id and the 2-byte route length, so an empty route with an empty body
  // still passes.
  if (payload.size() < 6) return false;
  out.id = GetU32(payload, 0);
  return SplitRoute(payload.substr(4), out.route, out.body);
}

bool DecodeResponse(std::string_view payload, ResponseFrame& out) {
  if (payload.size() < 5) return false;
  auto status = static_cast<std::uint8_t>(payload[4]);
  if (status > 1) return false;
  out.id = GetU32(payload, 0);
  out.isError = status == 1;
  out.body.assign(payload.substr(5));
  return true;
}

bool DecodePush(std::string_view payload, PushFrame& out) { return SplitRoute(payload, out.route, out.body); }

}  // namespace cv
