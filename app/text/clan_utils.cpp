/*
 * Formats clan tags for labels: "ABC" becomes "[ABC]", while an empty tag gives no brackets and
 * leaves a name as it is.
 */
#include "app/text/clan_utils.h"

#include "platform/text/format.h"

namespace cv {

std::string ClanUtils::FormatTag(std::string_view tag) {
  if (tag.empty()) return {};
  std::string out = "[";
  out += tag;
  out += ']';
  return out;
}

std::string ClanUtils::GetNameTag(std::string_view name, std::string_view tag, const Color& tagColor) {
  if (tag.empty()) return std::string(name);
  return Format(NameTagTemplate, std::string(name), std::string(tag), ColorUtils::ToHex(tagColor));
}

}  // namespace cv
