/*
 * Sorts code points into general categories through ICU and measures emoji sequences in decoded
 * text. The letter, number, mark and white-space tests go through GetUnicodeCategory, while the
 * emoji property tests ask ICU for one binary property directly. ContainsEmoji decodes UTF-8 to
 * code points and calls EmojiSequenceLength at successive indexes, which in turn chains the
 * lengths that Element reports across joiners. No state is kept between calls, so the functions
 * can be used in any order.
 */
#include "platform/text/unicode.h"

#include <unicode/uchar.h>

#include "platform/text/utf16.h"

namespace cv {

UnicodeCategory GetUnicodeCategory(char32_t cp) {
  // Mapped by name, so the order of UnicodeCategory does not have to follow ICU's numbering. ICU's
  // unassigned type has no case of its own and falls to the default.
  switch (u_charType(static_cast<UChar32>(cp))) {
    case U_UPPERCASE_LETTER: return UnicodeCategory::UppercaseLetter;
    case U_LOWERCASE_LETTER: return UnicodeCategory::LowercaseLetter;
    case U_TITLECASE_LETTER: return UnicodeCategory::TitlecaseLetter;
    case U_MODIFIER_LETTER: return UnicodeCategory::ModifierLetter;
    case U_OTHER_LETTER: return UnicodeCategory::OtherLetter;
    case U_NON_SPACING_MARK: return UnicodeCategory::NonSpacingMark;
    case U_COMBINING_SPACING_MARK: return UnicodeCategory::SpacingCombiningMark;
    case U_ENCLOSING_MARK: return UnicodeCategory::EnclosingMark;
    case U_DECIMAL_DIGIT_NUMBER: return UnicodeCategory::DecimalDigitNumber;
    case U_LETTER_NUMBER: return UnicodeCategory::LetterNumber;
    case U_OTHER_NUMBER: return UnicodeCategory::OtherNumber;
    case U_SPACE_SEPARATOR: return UnicodeCategory::SpaceSeparator;
    case U_LINE_SEPARATOR: return UnicodeCategory::LineSeparator;
    case U_PARAGRAPH_SEPARATOR: return UnicodeCategory::ParagraphSeparator;
    case U_CONTROL_CHAR: return UnicodeCategory::Control;
    case U_FORMAT_CHAR: return UnicodeCategory::Format;
    case U_SURROGATE: return UnicodeCategory::Surrogate;
    case U_PRIVATE_USE_CHAR: return UnicodeCategory::PrivateUse;
    case U_CONNECTOR_PUNCTUATION: return UnicodeCategory::ConnectorPunctuation;
    case U_DASH_PUNCTUATION: return UnicodeCategory::DashPunctuation;
    case U_START_PUNCTUATION: return UnicodeCategory::OpenPunctuation;
    case U_END_PUNCTUATION: return UnicodeCategory::ClosePunctuation;
    case U_INITIAL_PUNCTUATION: return UnicodeCategory::InitialQuotePunctuation;
    case U_FINAL_PUNCTUATION: return UnicodeCategory::FinalQuotePunctuation;
    case U_OTHER_PUNCTUATION: return UnicodeCategory::OtherPunctuation;
    case U_MATH_SYMBOL: return UnicodeCategory::MathSymbol;
    case U_CURRENCY_SYMBOL: return UnicodeCategory::CurrencySymbol;
    case U_MODIFIER_SYMBOL: return UnicodeCategory::ModifierSymbol;
    case U_OTHER_SYMBOL: return UnicodeCategory::OtherSymbol;
    default: return UnicodeCategory::OtherNotAssigned;
  }
}

bool IsLetter(char32_t cp) {
  auto c = GetUnicodeCategory(cp);
  // Relies on the five letter categories being declared first in the enum. An enumerator inserted
  // before OtherLetter would count as a letter.
  return c <= UnicodeCategory::OtherLetter;
}

bool IsNumber(char32_t cp) {
  auto c = GetUnicodeCategory(cp);
  return c == UnicodeCategory::DecimalDigitNumber || c == UnicodeCategory::LetterNumber ||
         c == UnicodeCategory::OtherNumber;
}

bool IsDigit(char32_t cp) { return GetUnicodeCategory(cp) == UnicodeCategory::DecimalDigitNumber; }

bool IsMark(char32_t cp) {
  auto c = GetUnicodeCategory(cp);
  return c == UnicodeCategory::NonSpacingMark || c == UnicodeCategory::SpacingCombiningMark ||
         c == UnicodeCategory::EnclosingMark;
}

bool IsWhiteSpace(char32_t cp) {
  // Tab to carriage return and U+0085 have the category Control, so the separator test below would
  // miss them.
  if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x85) return true;
  auto c = GetUnicodeCategory(cp);
  return c == UnicodeCategory::SpaceSeparator || c == UnicodeCategory::LineSeparator ||
         c == UnicodeCategory::ParagraphSeparator;
}

bool IsEmoji(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_EMOJI); }
bool IsEmojiPresentation(char32_t cp) {
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_EMOJI_PRESENTATION);
}
bool IsEmojiModifier(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_EMOJI_MODIFIER); }
bool IsEmojiModifierBase(char32_t cp) {
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_EMOJI_MODIFIER_BASE);
}
bool IsEmojiComponent(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_EMOJI_COMPONENT); }
bool IsExtendedPictographic(char32_t cp) {
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_EXTENDED_PICTOGRAPHIC);
}
bool IsRegionalIndicator(char32_t cp) {
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_REGIONAL_INDICATOR);
}

UnicodeVersion GetUnicodeAge(char32_t cp) {
  UVersionInfo v;
  u_charAge(static_cast<UChar32>(cp), v);
  // ICU fills four version fields, of which the first two are kept. An unassigned code point gives
  // zeros, which Allowed relies on.
  return {v[0], v[1]};
}

namespace {

// A limit of zero or less turns the check off. With a limit of 12, a character of age 12.1 passes
// and one of age 13.0 does not; an unassigned one is refused because its major is 0.
bool Allowed(char32_t cp, int maxMajor) {
  if (maxMajor <= 0) return true;
  auto age = GetUnicodeAge(cp);
  return age.major != 0 && age.major <= maxMajor;
}

// One emoji element: a pictographic character with an optional presentation
// selector or skin-tone modifier, a tag sequence on it, or a keycap.
std::size_t Element(std::u32string_view t, std::size_t pos, int maxMajor) {
  if (pos >= t.size()) return 0;
  char32_t c = t[pos];
  std::size_t i = pos;
  // Digits, '#' and '*' have ICU's emoji property too, so they are settled here and count only
  // with the enclosing keycap U+20E3. '1' U+FE0F U+20E3 gives 3, '1' U+20E3 gives 2 and a plain
  // '1' gives 0.
  if (IsKeycapBase(c)) {
    ++i;
    if (i < t.size() && t[i] == 0xFE0F) ++i;
    if (i < t.size() && t[i] == 0x20E3) return i + 1 - pos;
    return 0;
  }
  // Must precede the component test below, which would turn regional indicators away. They count
  // only in pairs, so a lone one gives 0.
  if (IsRegionalIndicator(c)) {
    if (pos + 1 < t.size() && IsRegionalIndicator(t[pos + 1])) return 2;
    return 0;
  }
  // The broad emoji property is tested, not the presentation one, so U+00A9 counts even without a
  // selector. Skin tones are components themselves and therefore land in this branch.
  if (!IsEmoji(c) || IsEmojiComponent(c) || !Allowed(c, maxMajor)) {
    // A lone skin-tone modifier still reads as an emoji.
    if (IsEmojiModifier(c)) return 1;
    return 0;
  }
  ++i;
  // Takes a selector or a skin tone, not both. After an emoji and U+FE0F, a following tone stays
  // outside this element.
  if (i < t.size() && t[i] == 0xFE0F) ++i;
  else if (i < t.size() && IsEmojiModifier(t[i])) ++i;
  // Subdivision flags: black flag, tag letters, cancel tag.
  if (i < t.size() && IsTagCharacter(t[i]) && t[i] != 0xE007F) {
    // k scans ahead while i stays put, so a tag run without the closing U+E007F adds nothing to
    // the length. A black flag, five tag letters and the cancel tag give 7.
    std::size_t k = i;
    while (k < t.size() && IsTagCharacter(t[k]) && t[k] != 0xE007F) ++k;
    if (k < t.size() && t[k] == 0xE007F) i = k + 1;
  }
  return i - pos;
}

}  // namespace

std::size_t EmojiSequenceLength(std::u32string_view t, std::size_t pos, int maxMajor) {
  std::size_t len = Element(t, pos, maxMajor);
  if (len == 0) return 0;
  std::size_t end = pos + len;
  // Needs at least one code point after the joiner, so a trailing U+200D stays outside the
  // sequence. Three single-character emoji linked by two joiners measure 1 + 2 + 2 = 5.
  while (end + 1 < t.size() && t[end] == 0x200D) {
    std::size_t next = Element(t, end + 1, maxMajor);
    // The joiner is added to end only together with a valid element, so one followed by plain text
    // is not counted.
    if (next == 0) break;
    end += 1 + next;
  }
  return end - pos;
}

bool ContainsEmoji(std::string_view utf8) {
  std::u32string cps = ToCodePoints(utf8);
  for (std::size_t i = 0; i < cps.size(); ++i) {
    // Moving on by one code point is enough, since the first hit ends the search.
    if (EmojiSequenceLength(cps, i) > 0) return true;
  }
  return false;
}

}  // namespace cv
