#pragma once
// Checks for names that come from outside (a server, a player, a file) before
// they become part of a path.
#include <string_view>

namespace cv {

// One plain file name: not empty, not "." or "..", no '/', '\\', NUL or
// control characters, not more than 255 bytes.
bool IsSafeFileName(std::string_view name);

// A relative path of safe names joined by '/' (no leading '/', no empty,
// "." or ".." segments).
bool IsSafeRelativePath(std::string_view path);

}  // namespace cv
