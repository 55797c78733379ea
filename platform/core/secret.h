#pragma once
// Secrets a server issues and keeps: tokens from the system's secure random
// source, and the SHA-256 digest it stores in their place, so that a copy of
// its records does not log anybody in.
#include <cstddef>
#include <string>
#include <string_view>

namespace cv {

// `bytes` random bytes as lower-case hexadecimal digits. Throws
// std::runtime_error when the secure source fails.
std::string RandomHexToken(std::size_t bytes = 16);

// The 32-byte SHA-256 digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

// Compares two texts in time that depends on their lengths only.
// The HMAC-SHA256 of `bytes` under `key`, in lower-case hex.
std::string HmacSha256Hex(std::string_view key, std::string_view bytes);

bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace cv
