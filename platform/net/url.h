#pragma once
// Small URL helpers shared by the HTTP users.
#include <optional>
#include <string>
#include <string_view>

namespace cv {

// A bare "host:port" or "host/path" gets "http://" in front; any other
// scheme is kept (the client refuses what it cannot speak).
std::string NormalizeUrl(std::string_view url);

// Percent-encodes every byte outside the RFC 3986 unreserved set.
std::string EscapeDataString(std::string_view text);

// Standard Base64 with padding.
std::string Base64Encode(std::string_view bytes);
// None for text that is not padded standard Base64.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace cv
