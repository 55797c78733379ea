#pragma once
// What a remote call looks like on NATS.
//
// Subject: every member listens on "velmora.rpc." + its server id, with each
// byte outside [A-Za-z0-9_-] written as "%XX" (upper-case hex), so an id
// never adds subject tokens or wildcards. The caller picks the subject from
// the id alone; the route travels inside the envelope.
//
// Request (NATS request payload):
//   offset size  field
//   0      1     version, 1
//   1      2     route length R, big-endian; 1..65535
//   3      R     route text "svType.service.method" (UTF-8)
//   3+R    rest  payload bytes (serialised request message)
//
// Reply (NATS reply payload):
//   0      1     status: 0 ok, 1 error
//   ok:    1     rest  payload bytes (serialised response message)
//   error: 1     2     code length C, big-endian
//          3     C     code text ("NOT_FOUND", "INTERNAL", ...)
//          3+C   rest  message text
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cv::velmora {

using Bytes = std::vector<std::uint8_t>;

// Error codes this library puts in replies and results.
namespace RpcCode {
inline constexpr std::string_view Timeout = "TIMEOUT";
inline constexpr std::string_view NoResponders = "NO_RESPONDERS";
inline constexpr std::string_view NotFound = "NOT_FOUND";
inline constexpr std::string_view BadRequest = "BAD_REQUEST";
inline constexpr std::string_view BadReply = "BAD_REPLY";
inline constexpr std::string_view Internal = "INTERNAL";
inline constexpr std::string_view TooManyRpcs = "TOO_MANY_RPCS";
inline constexpr std::string_view Unavailable = "UNAVAILABLE";
}  // namespace RpcCode

std::string RpcSubject(std::string_view serverId);

struct RpcRequest {
  std::string route;
  Bytes payload;
};

struct RpcReply {
  bool ok = false;
  Bytes payload;
  std::string code;
  std::string message;
};

// Empty when the route is empty or longer than 65535 bytes.
std::optional<Bytes> EncodeRequest(std::string_view route, std::span<const std::uint8_t> payload);
// Empty when the bytes are not a request of this version.
std::optional<RpcRequest> DecodeRequest(std::span<const std::uint8_t> bytes);

Bytes EncodeReply(const RpcReply& reply);
std::optional<RpcReply> DecodeReply(std::span<const std::uint8_t> bytes);

}  // namespace cv::velmora
