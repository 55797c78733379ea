/*
 * Cleans typed text by moving it between encodings: UTF-8 at the edges, code points for emoji
 * matching and trimming, UTF-16 units for the character filter and the length cut.
 * RemoveInvalidCharacters chains the steps, and their order shows in the result. No state is kept
 * between calls.
 */
#include "shell/text/input_utils.h"

#include "platform/text/unicode.h"
#include "platform/text/utf16.h"

namespace cv {

namespace {

// White space as the trimming and the "\s" class see it.
bool IsSpace(char32_t c) {
  // Tab to carriage return and U+0085 are control characters by category, so the switch below
  // would miss them.
  if (c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0) return true;
  switch (GetUnicodeCategory(c)) {
    case UnicodeCategory::SpaceSeparator:
    case UnicodeCategory::LineSeparator:
    case UnicodeCategory::ParagraphSeparator: return true;
    default: return false;
  }
}

bool IsAllowedUnit(char16_t unit) {
  // Half a pair has no category of its own, so even a letter outside the BMP is dropped, one half
  // after the other.
  if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) return false;
  const char32_t c = unit;
  if (c == '_' || c == '#' || c == '.' || c == '-' || IsSpace(c)) return true;
  switch (GetUnicodeCategory(c)) {
    case UnicodeCategory::UppercaseLetter:
    case UnicodeCategory::LowercaseLetter:
    case UnicodeCategory::TitlecaseLetter:
    case UnicodeCategory::ModifierLetter:
    case UnicodeCategory::OtherLetter:
    case UnicodeCategory::DecimalDigitNumber:
    case UnicodeCategory::LetterNumber:
    case UnicodeCategory::OtherNumber:
    case UnicodeCategory::NonSpacingMark:
    case UnicodeCategory::SpacingCombiningMark: return true;
    default: return false;
  }
}

}  // namespace

std::string InputUtils::WithoutEmojis(std::string_view str) {
  const std::u32string cps = ToCodePoints(str);
  std::u32string kept;
  kept.reserve(cps.size());
  for (std::size_t i = 0; i < cps.size();) {
    // The length counts code points, zero meaning no emoji here; skipping the whole sequence
    // leaves no joiner or skin tone behind.
    if (const std::size_t n = EmojiSequenceLength(cps, i, kEmojiUnicodeMajor); n > 0) {
      i += n;
      continue;
    }
    kept.push_back(cps[i++]);
  }
  return FromCodePoints(kept);
}

std::string InputUtils::RemoveInvalidCharacters(std::string_view input) {
  std::u32string cps = ToCodePoints(WithoutEmojis(input));
  // For text that is all white space, first reaches last and the substring below is empty.
  std::size_t first = 0, last = cps.size();
  while (first < last && IsSpace(cps[first])) ++first;
  while (last > first && IsSpace(cps[last - 1])) --last;
  const std::u16string units = ToUtf16(FromCodePoints(std::u32string_view(cps).substr(first, last - first)));
  std::u16string kept;
  // No second trim follows, so a blank laid bare by a removed mark stays.
  for (char16_t u : units)
    if (IsAllowedUnit(u)) kept.push_back(u);
  return FromUtf16(kept);
}

std::string InputUtils::RemoveAfterMaxSize(std::string_view value, std::size_t maxLength) {
  // A character outside the BMP uses two of the maxLength units.
  if (value.empty() || Utf16Length(value) <= maxLength) return std::string(value);
  return Utf16Substring(value, 0, maxLength);
}

}  // namespace cv
