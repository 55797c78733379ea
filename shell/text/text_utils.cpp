/*
 * Builds sprite tags and escapes text for rich-text labels by plain concatenation; icon names go
 * in unescaped.
 */
#include "shell/text/text_utils.h"

namespace cv {

std::string TextUtils::GetIconMesh(std::string_view name, bool tint) {
  std::string out = "<sprite name=\"";
  out += name;
  out += "\"";
  if (tint) out += " tint=1";
  out += ">";
  return out;
}

std::string TextUtils::GetIconMeshWithColor(std::string_view name, const Color& color) {
  std::string out = "<sprite name=\"";
  out += name;
  out += "\" color=#";
  out += ColorUtils::ToHex(color);
  out += ">";
  return out;
}

std::string TextUtils::GetCurrencyIcon(std::string_view type) {
  return GetIconMesh(type == "hard" ? IconHard : IconSoft, false);
}

std::string TextUtils::Literal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Wrapping each '<' on its own also breaks up a closing noparse tag in the text: "<b" becomes
    // "<noparse><</noparse>b".
    if (c == '<') out += "<noparse><</noparse>";
    else out += c;
  }
  return out;
}

}  // namespace cv
