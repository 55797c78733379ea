/*
 * Makes and prints the random ids of the log records and names their verbosity levels.
 */
#include "services/sessionlog/records.h"

#include <random>

namespace cv::drovlogger {

Guid Guid::NewGuid() {
  // Records are made on whatever thread logs: one engine per thread.
  thread_local std::mt19937_64 engine{std::random_device{}()};
  Guid guid;
  for (std::size_t i = 0; i < guid.bytes_.size(); i += 8) {
    // One 64-bit draw fills eight bytes, lowest first, so two draws fill the id.
    const std::uint64_t bits = engine();
    for (std::size_t b = 0; b < 8; ++b) guid.bytes_[i + b] = static_cast<std::uint8_t>(bits >> (8 * b));
  }
  // Version 4, variant 1, as a random GUID is.
  guid.bytes_[6] = static_cast<std::uint8_t>((guid.bytes_[6] & 0x0F) | 0x40);
  guid.bytes_[8] = static_cast<std::uint8_t>((guid.bytes_[8] & 0x3F) | 0x80);
  return guid;
}

std::string Guid::ToString() const {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    // Hyphens go before bytes 4, 6, 8 and 10; with 32 digits that makes the 36 characters reserved
    // above.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes_[i] >> 4];
    text += kHex[bytes_[i] & 0x0F];
  }
  return text;
}

const char* VerbosityName(LogVerbosity verbosity) {
  switch (verbosity) {
    case LogVerbosity::ERROR: return "ERROR";
    case LogVerbosity::EXCEPTION: return "EXCEPTION";
    case LogVerbosity::WARNING: return "WARNING";
    case LogVerbosity::INFO: return "INFO";
  }
  // Reached only by a number cast to the enum that matches none of its names.
  return "INFO";
}

}  // namespace cv::drovlogger
