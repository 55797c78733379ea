#include "shell/text/text_utils.h"

#include "platform/ui/text.h"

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

std::string TextUtils::Literal(std::string_view text) { return RichText::Escape(text); }

}  // namespace cv
