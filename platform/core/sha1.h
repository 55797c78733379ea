#pragma once
// SHA-1 (FIPS 180-4) of a byte string, for content hashes the backend
// compares with its own (never for secrets).
#include <string>
#include <string_view>

namespace cv {

// The 20-byte digest as 40 lower-case hexadecimal digits.
std::string Sha1Hex(std::string_view bytes);

}  // namespace cv
