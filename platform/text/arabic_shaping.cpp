#include "platform/text/arabic_shaping.h"

#include <vector>

#include <unicode/ubidi.h>
#include <unicode/ushape.h>

#include "platform/text/utf16.h"

namespace cv {

namespace {

// The harakat and the other combining marks of the Arabic block: the
// display leaves them out.
bool IsArabicDiacritic(char16_t c) {
  return (c >= 0x064B && c <= 0x065F) || c == 0x0670 || (c >= 0x06D6 && c <= 0x06ED);
}

}  // namespace

std::string ShapeArabicForDisplay(std::string_view text) {
  std::u16string logical;
  for (char16_t c : ToUtf16(text))
    if (!IsArabicDiacritic(c)) logical.push_back(c);
  if (logical.empty()) return {};

  // Shaping works on logical order; the lam-alef ligatures shrink the text,
  // which the resize option allows.
  UErrorCode status = U_ZERO_ERROR;
  const uint32_t options = U_SHAPE_LETTERS_SHAPE | U_SHAPE_LENGTH_GROW_SHRINK | U_SHAPE_TEXT_DIRECTION_LOGICAL |
                           U_SHAPE_DIGITS_NOOP;
  const auto length = static_cast<int32_t>(logical.size());
  std::vector<UChar> shaped(logical.size() * 2 + 1);
  const int32_t shapedLength =
      u_shapeArabic(reinterpret_cast<const UChar*>(logical.data()), length, shaped.data(),
                    static_cast<int32_t>(shaped.size()), options, &status);
  if (U_FAILURE(status)) return std::string(text);

  // Display order of a right-to-left paragraph: Arabic runs reversed, runs
  // of Latin letters and digits kept in reading order.
  UBiDi* bidi = ubidi_openSized(shapedLength, 0, &status);
  if (U_FAILURE(status) || !bidi) return std::string(text);
  ubidi_setPara(bidi, shaped.data(), shapedLength, UBIDI_RTL, nullptr, &status);
  std::vector<UChar> visual(static_cast<std::size_t>(shapedLength) * 2 + 1);
  const int32_t visualLength = U_SUCCESS(status)
                                   ? ubidi_writeReordered(bidi, visual.data(), static_cast<int32_t>(visual.size()),
                                                          UBIDI_DO_MIRRORING, &status)
                                   : 0;
  ubidi_close(bidi);
  if (U_FAILURE(status)) return std::string(text);
  return FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(visual.data()),
                                       static_cast<std::size_t>(visualLength)));
}

}  // namespace cv
