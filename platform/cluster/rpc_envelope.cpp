/*
 * Converts requests and replies to and from the bytes sent over NATS, and server ids to subjects.
 * The encoders write a fixed header, then the variable parts; the decoders check each length
 * before copying and return empty on malformed input. The last part of an envelope carries no
 * length, because it runs to the end of the bytes.
 */
#include "platform/cluster/rpc_envelope.h"

namespace cv::velmora {
namespace {

constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kStatusOk = 0;
constexpr std::uint8_t kStatusError = 1;

// High byte first: 300 becomes 1, 44. Callers keep the length within 65535, as higher bits would
// be lost.
void PutLength(Bytes& out, std::size_t length) {
  out.push_back(static_cast<std::uint8_t>(length >> 8));
  out.push_back(static_cast<std::uint8_t>(length & 0xff));
}

// The caller must make sure that at + 1 is still inside the bytes.
std::size_t GetLength(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (static_cast<std::size_t>(bytes[at]) << 8) | bytes[at + 1];
}

}  // namespace

// '%' is escaped as well, so "a.b" gives "a%2Eb" while "a%2Eb" gives "a%252Eb". The lone "%" of an
// empty id cannot clash, since any other "%" is followed by two digits.
std::string RpcSubject(std::string_view serverId) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string subject = "velmora.rpc.";
  // Unsigned, so that bytes from 0x80 up shift to an index of 8 to 15 and not a negative one.
  for (unsigned char c : serverId) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '-';
    if (plain) {
      subject.push_back(static_cast<char>(c));
    } else {
      subject.push_back('%');
      subject.push_back(kHex[c >> 4]);
      subject.push_back(kHex[c & 0xf]);
    }
  }
  // An empty id still gets a token of its own rather than a trailing dot.
  if (serverId.empty()) subject += "%";
  return subject;
}

std::optional<Bytes> EncodeRequest(std::string_view route, std::span<const std::uint8_t> payload) {
  if (route.empty() || route.size() > 0xffff) return std::nullopt;
  Bytes out;
  out.reserve(3 + route.size() + payload.size());
  out.push_back(kVersion);
  PutLength(out, route.size());
  out.insert(out.end(), route.begin(), route.end());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::optional<RpcRequest> DecodeRequest(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 3 || bytes[0] != kVersion) return std::nullopt;
  std::size_t routeLength = GetLength(bytes, 1);
  // For 1, 0, 5, 'a', 'b' the route needs 8 bytes in all and only 5 are there, so it is refused.
  if (routeLength == 0 || bytes.size() < 3 + routeLength) return std::nullopt;
  RpcRequest request;
  request.route.assign(bytes.begin() + 3, bytes.begin() + 3 + routeLength);
  request.payload.assign(bytes.begin() + 3 + routeLength, bytes.end());
  return request;
}

Bytes EncodeReply(const RpcReply& reply) {
  Bytes out;
  if (reply.ok) {
    out.reserve(1 + reply.payload.size());
    out.push_back(kStatusOk);
    out.insert(out.end(), reply.payload.begin(), reply.payload.end());
    return out;
  }
  // A code longer than the length field allows is cut, never wrapped.
  std::string_view code(reply.code);
  if (code.size() > 0xffff) code = code.substr(0, 0xffff);
  out.reserve(3 + code.size() + reply.message.size());
  out.push_back(kStatusError);
  PutLength(out, code.size());
  out.insert(out.end(), code.begin(), code.end());
  out.insert(out.end(), reply.message.begin(), reply.message.end());
  return out;
}

std::optional<RpcReply> DecodeReply(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  RpcReply reply;
  if (bytes[0] == kStatusOk) {
    reply.ok = true;
    reply.payload.assign(bytes.begin() + 1, bytes.end());
    return reply;
  }
  if (bytes[0] != kStatusError || bytes.size() < 3) return std::nullopt;
  std::size_t codeLength = GetLength(bytes, 1);
  // Unlike a route, an error code may be empty.
  if (bytes.size() < 3 + codeLength) return std::nullopt;
  reply.code.assign(bytes.begin() + 3, bytes.begin() + 3 + codeLength);
  reply.message.assign(bytes.begin() + 3 + codeLength, bytes.end());
  return reply;
}

}  // namespace cv::velmora
