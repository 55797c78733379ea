/*
 * Wraps OpenSSL to make random tokens, SHA-256 digests and HMACs as lowercase hex text, and to
 * compare strings without the time taken telling where they differ. A failing digest, HMAC or
 * random call throws instead of returning a partial result.
 */
#include "platform/core/secret.h"

#include <stdexcept>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace cv {

namespace {

std::string Hex(const unsigned char* data, std::size_t length) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (std::size_t i = 0; i < length; ++i) {
    // High half first: 0xA3 becomes "a3".
    out += digits[data[i] >> 4];
    out += digits[data[i] & 0x0F];
  }
  return out;
}

}  // namespace

std::string RandomHexToken(std::size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  // Zero bytes ask nothing of the generator and give an empty token; 16 bytes give 32 characters.
  if (bytes > 0 && RAND_bytes(buffer.data(), static_cast<int>(bytes)) != 1)
    throw std::runtime_error("[Secret] The secure random source failed");
  return Hex(buffer.data(), buffer.size());
}

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("[Secret] Digest failed");
  return Hex(digest, length);
}

std::string HmacSha256Hex(std::string_view key, std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(bytes.data()),
            bytes.size(), digest, &length))
    throw std::runtime_error("[Secret] HMAC failed");
  return Hex(digest, length);
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  // Unequal lengths return at once, which also keeps CRYPTO_memcmp within both buffers.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace cv
