/*
 * Turns a metadata map into text, writing each value by the type it holds; an empty map gives
 * "{}".
 */
#include "metagame/requestors/metagame_requestor.h"

#include <sstream>
#include <type_traits>

namespace cv {

std::string MetadataText(const MetagameMetadata& metadata) {
  std::ostringstream out;
  out << "{";
  const char* separator = "";
  for (const auto& [key, value] : metadata) {
    out << separator << key << ": ";
    // Left to the stream, a bool would print as 1 or 0.
    std::visit(
        [&out](const auto& v) {
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, bool>) out << (v ? "true" : "false");
          else out << v;
        },
        value);
    separator = ", ";
  }
  out << "}";
  return out.str();
}

}  // namespace cv
