/*
 * Converts between UTF-8, UTF-16 and code points, and measures and cuts UTF-8 text in UTF-16
 * units. Reading UTF-8 goes through Decode, which moves the caller's index forward, and writing it
 * goes through AppendUtf8. Both put U+FFFD in place of what they cannot represent, so malformed
 * input never stops a conversion.
 */
#include "platform/text/utf16.h"

namespace cv {

namespace {

// Decodes one code point at `i`, advancing it; malformed input yields U+FFFD
// and consumes one byte.
char32_t Decode(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra = 0;
  char32_t cp = 0;
  // The smallest value that needs this many bytes; the check after the loop uses it to refuse
  // overlong forms.
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    std::size_t at = i + static_cast<std::size_t>(k);
    // The bounds test comes first so that byte(at) is not read past the end. Only the lead byte is
    // consumed on failure, so E2 41 gives U+FFFD and then 'A'.
    if (at >= s.size() || (byte(at) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(at) & 0x3F);
  }
  // C0 80 decodes to 0, below the two-byte minimum of 0x80, and is refused. Surrogate values are
  // refused too, so callers never receive one.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::u32string ToCodePoints(std::string_view utf8) {
  std::u32string out;
  // Each decoded code point uses at least one byte, so this capacity is enough.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) out += Decode(utf8, i);
  return out;
}

std::string FromCodePoints(std::u32string_view cps) {
  std::string out;
  out.reserve(cps.size());
  for (char32_t cp : cps) AppendUtf8(out, cp);
  return out;
}

std::u16string ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = Decode(utf8, i);
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper bits give D83D and lower ten bits DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string FromUtf16(std::u16string_view u) {
  std::string out;
  out.reserve(u.size());
  for (std::size_t i = 0; i < u.size(); ++i) {
    char16_t c = u[i];
    if (IsHighSurrogate(c) && i + 1 < u.size() && IsLowSurrogate(u[i + 1])) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (u[i + 1] - 0xDC00));
      // Skips the low half, which was consumed with the high one.
      ++i;
    } else {
      AppendUtf8(out, c);  // a lone surrogate becomes U+FFFD
    }
  }
  return out;
}

std::size_t Utf16Length(std::string_view utf8) {
  std::size_t n = 0;
  // Follows ToUtf16's rule of two units from U+10000 up, without building the string.
  for (std::size_t i = 0; i < utf8.size();) n += Decode(utf8, i) >= 0x10000 ? 2 : 1;
  return n;
}

std::string Utf16Substring(std::string_view utf8, std::size_t start, std::size_t length) {
  std::u16string u = ToUtf16(utf8);
  // substr throws when start lies beyond the end, so this returns early; substr itself clamps
  // length.
  if (start >= u.size()) return {};
  return FromUtf16(std::u16string_view(u).substr(start, length));
}

}  // namespace cv
