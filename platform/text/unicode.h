#pragma once
// Character properties from ICU: general categories as the game tests them
// (letter, number, marks, white space) and the emoji properties behind emoji
// detection in player-typed text.
#include <cstddef>
#include <string_view>

namespace cv {

enum class UnicodeCategory {
  UppercaseLetter, LowercaseLetter, TitlecaseLetter, ModifierLetter, OtherLetter,
  NonSpacingMark, SpacingCombiningMark, EnclosingMark,
  DecimalDigitNumber, LetterNumber, OtherNumber,
  SpaceSeparator, LineSeparator, ParagraphSeparator,
  Control, Format, Surrogate, PrivateUse,
  ConnectorPunctuation, DashPunctuation, OpenPunctuation, ClosePunctuation,
  InitialQuotePunctuation, FinalQuotePunctuation, OtherPunctuation,
  MathSymbol, CurrencySymbol, ModifierSymbol, OtherSymbol,
  OtherNotAssigned,
};

UnicodeCategory GetUnicodeCategory(char32_t cp);
bool IsLetter(char32_t cp);   // L*
bool IsNumber(char32_t cp);   // Nd, Nl, No
bool IsDigit(char32_t cp);    // Nd
bool IsMark(char32_t cp);     // Mn, Mc, Me
bool IsWhiteSpace(char32_t cp);  // Zs, Zl, Zp and the C0/C1 spacing controls

// Emoji properties (Unicode emoji data as shipped with ICU).
bool IsEmoji(char32_t cp);                 // Emoji
bool IsEmojiPresentation(char32_t cp);     // Emoji_Presentation
bool IsEmojiModifier(char32_t cp);         // skin tones U+1F3FB..U+1F3FF
bool IsEmojiModifierBase(char32_t cp);
bool IsEmojiComponent(char32_t cp);
bool IsExtendedPictographic(char32_t cp);
bool IsRegionalIndicator(char32_t cp);     // U+1F1E6..U+1F1FF
inline bool IsZeroWidthJoiner(char32_t cp) { return cp == 0x200D; }
inline bool IsVariationSelector(char32_t cp) { return (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF); }
inline bool IsKeycapBase(char32_t cp) { return cp == '#' || cp == '*' || (cp >= '0' && cp <= '9'); }
inline bool IsTagCharacter(char32_t cp) { return cp >= 0xE0020 && cp <= 0xE007F; }

// The Unicode version (major, minor) that introduced the code point; {0, 0} when unassigned.
struct UnicodeVersion {
  int major = 0;
  int minor = 0;
};
UnicodeVersion GetUnicodeAge(char32_t cp);

// The length in code points of the emoji sequence that starts at `pos`
// (keycap, flag pair, tag sequence, modifier, presentation selector and ZWJ
// chains), or 0 when none starts there. Characters introduced after
// `maxUnicodeMajor` (when non-zero) do not count as emoji.
std::size_t EmojiSequenceLength(std::u32string_view text, std::size_t pos, int maxUnicodeMajor = 0);

// Whether the UTF-8 text holds any emoji sequence.
bool ContainsEmoji(std::string_view utf8);

}  // namespace cv
