/*
 * Checks names byte by byte, and paths segment by segment through the same name check.
 */
#include "platform/files/file_names.h"

namespace cv {

bool IsSafeFileName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (char c : name) {
    // As a signed char, UTF-8 bytes from 0x80 up would be negative and fail the control character
    // test.
    auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

bool IsSafeRelativePath(std::string_view path) {
  if (path.empty() || path.size() > 4096) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    std::string_view segment = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!IsSafeFileName(segment)) return false;
    if (slash == std::string_view::npos) return true;
    // After a trailing slash the next segment is empty, so "a/" is refused.
    start = slash + 1;
  }
}

}  // namespace cv
