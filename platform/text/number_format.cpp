/*
 * Formats one number for a culture, either by a standard letter with optional precision or by a
 * custom pattern. The fixed-point kinds turn the value into an exact string of decimal digits,
 * scale and round that string, then hand it to ICU or write it out digit by digit, so halves are
 * judged on the digits really stored. Symbols and ICU formatters of a culture are built on first
 * use and kept in a cache behind a mutex. NaN and infinities must be diverted before the decimal
 * conversion, which expects a finite double.
 */
#include "platform/text/number_format.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/numberformatter.h>
#include <unicode/ucurr.h>
#include <unicode/unistr.h>

#include "platform/text/icu_locale.h"

namespace cv {

namespace {

namespace nf = icu::number;

std::string NumberUtf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// Everything formatting needs of one culture, built once.
struct CultureNumbers {
  NumberSymbols symbols;
  nf::LocalizedNumberFormatter plain;
  nf::LocalizedNumberFormatter percent;
  nf::LocalizedNumberFormatter currency;
  // Selects the fallback currency code in Build and the spaced percent layout in FormatNumber.
  bool invariant = false;
};

// Collects symbols and group sizes first and the ICU formatters after. A failed symbol or grouping
// lookup leaves the defaults of NumberSymbols in place.
std::unique_ptr<CultureNumbers> Build(std::string_view culture) {
  auto c = std::make_unique<CultureNumbers>();
  c->invariant = icu_bridge::IsInvariant(culture);
  icu::Locale locale = icu_bridge::LocaleFor(culture);
  UErrorCode status = U_ZERO_ERROR;
  // Game texts always use ASCII digits, whatever the culture's native digits.
  locale.setKeywordValue("numbers", "latn", status);
  // ICU calls do nothing when handed a failed status, so it is cleared before each independent
  // step; one failure then does not block the next.
  status = U_ZERO_ERROR;

  icu::DecimalFormatSymbols dfs(locale, status);
  if (U_SUCCESS(status)) {
    c->symbols.decimalSeparator = NumberUtf8(dfs.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    c->symbols.groupSeparator = NumberUtf8(dfs.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    c->symbols.negativeSign = NumberUtf8(dfs.getSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol));
    c->symbols.percentSymbol = NumberUtf8(dfs.getSymbol(icu::DecimalFormatSymbols::kPercentSymbol));
    c->symbols.perMilleSymbol = NumberUtf8(dfs.getSymbol(icu::DecimalFormatSymbols::kPerMillSymbol));
  }
  status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> legacy(icu::NumberFormat::createInstance(locale, status));
  if (U_SUCCESS(status)) {
    if (auto* df = dynamic_cast<icu::DecimalFormat*>(legacy.get())) {
      // Both sizes must stay above zero, because Render finds group boundaries by adding the
      // secondary size repeatedly. A locale without a secondary size repeats the primary one.
      if (df->getGroupingSize() > 0) c->symbols.primaryGroupSize = df->getGroupingSize();
      c->symbols.secondaryGroupSize =
          df->getSecondaryGroupingSize() > 0 ? df->getSecondaryGroupingSize() : c->symbols.primaryGroupSize;
    }
  }

  // Room for three letters and the terminating zero.
  UChar code[4] = {0, 0, 0, 0};
  status = U_ZERO_ERROR;
  int32_t len = c->invariant ? 0 : ucurr_forLocale(locale.getName(), code, 4, &status);
  // XXX is the ISO 4217 code for no currency. It serves the invariant culture and locales without
  // a usable code, so a CurrencyUnit can still be made.
  if (U_FAILURE(status) || len != 3) {
    code[0] = u'X';
    code[1] = u'X';
    code[2] = u'X';
  }
  icu::UnicodeString codeText(code, 3);
  c->symbols.currencyCode = NumberUtf8(codeText);

  auto base = nf::NumberFormatter::withLocale(locale).roundingMode(UNUM_ROUND_HALFUP);
  c->plain = base;
  // This unit adds the percent sign but does not multiply by 100, which is why the P format shifts
  // the decimal itself.
  c->percent = base.unit(icu::NoUnit::percent());
  status = U_ZERO_ERROR;
  icu::CurrencyUnit unit(codeText.getTerminatedBuffer(), status);
  c->currency = U_SUCCESS(status) ? base.unit(unit) : base;
  status = U_ZERO_ERROR;
  // The symbol is obtained by formatting a zero without fraction digits and then removing the
  // digit.
  c->symbols.currencySymbol = NumberUtf8(c->currency.precision(nf::Precision::integer()).formatInt(0, status).toString(status));
  // Keep only the symbol part of "$0" / "0 €".
  {
    std::string& s = c->symbols.currencySymbol;
    std::string out;
    for (char ch : s) if (ch != '0') out += ch;
    while (!out.empty() && (out.front() == ' ')) out.erase(0, 1);
    // A no-break space is two bytes in UTF-8 and can sit on either side of the digit. With the 0
    // gone it leads the text when the symbol came last, and ends it when the symbol came first.
    if (out.rfind("\xC2\xA0", 0) == 0) out.erase(0, 2);
    if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\xC2\xA0") == 0) out.erase(out.size() - 2);
    s = out;
  }
  return c;
}

// Builds a missing entry under the lock, so threads asking together still build a culture once.
// The reference outlives the lock because entries are never removed and the map owns them by
// pointer.
const CultureNumbers& NumbersFor(std::string_view culture) {
  static std::mutex mutex;
  // The transparent std::less<> lets find take the string_view without making a string first.
  static std::map<std::string, std::unique_ptr<CultureNumbers>, std::less<>> cache;
  std::lock_guard lock(mutex);
  auto it = cache.find(culture);
  if (it != cache.end()) return *it->second;
  auto built = Build(culture);
  auto& ref = *built;
  cache.emplace(std::string(culture), std::move(built));
  return ref;
}

// A number as sign + decimal digits, exact.
struct Decimal {
  // Can be set on a zero, as for -0.0, so code that prints fractions asks IsZero before writing a
  // sign.
  bool negative = false;
  std::string integer = "0";  // no leading zeros unless "0"
  std::string fraction;       // exact, may be long
};

bool IsIntegral(const FormatArg& a) {
  return std::holds_alternative<std::int64_t>(a.value) || std::holds_alternative<std::uint64_t>(a.value);
}

Decimal ToDecimal(const FormatArg& a) {
  Decimal d;
  if (auto* i = std::get_if<std::int64_t>(&a.value)) {
    d.negative = *i < 0;
    // Negating in unsigned arithmetic also covers the smallest int64, whose magnitude
    // 9223372036854775808 does not fit in int64.
    std::uint64_t mag = d.negative ? (~static_cast<std::uint64_t>(*i) + 1) : static_cast<std::uint64_t>(*i);
    d.integer = std::to_string(mag);
    return d;
  }
  if (auto* u = std::get_if<std::uint64_t>(&a.value)) {
    d.integer = std::to_string(*u);
    return d;
  }
  double v = 0;
  if (auto* p = std::get_if<double>(&a.value)) v = *p;
  // Brings a single-precision argument back to float, so the digits printed are those of the
  // float.
  if (a.isSingle) v = static_cast<double>(static_cast<float>(v));
  d.negative = std::signbit(v);
  v = std::fabs(v);
  // A double has at most (53 - exponent) binary fraction digits, and as many
  // decimal ones: printing that many is exact.
  int exp = 0;
  std::frexp(v, &exp);
  // For 1.5 frexp gives 0.75 times 2^1, so 52 digits are printed. From 2^52 up the precision is 0
  // and the text has no point.
  int precision = std::max(0, 53 - exp);
  // The largest double has 309 integer digits, so 400 leaves room for them, the point and the
  // terminator.
  std::vector<char> buf(static_cast<std::size_t>(precision) + 400);
  std::snprintf(buf.data(), buf.size(), "%.*f", precision, v);
  std::string s(buf.data());
  auto dot = s.find('.');
  if (dot == std::string::npos) {
    d.integer = s;
  } else {
    d.integer = s.substr(0, dot);
    d.fraction = s.substr(dot + 1);
  }
  return d;
}

// Rounds to `digits` fraction digits, halves away from zero.
void Round(Decimal& d, int digits) {
  // Padding here means the fraction ends up exactly as long as requested on either path.
  if (static_cast<int>(d.fraction.size()) <= digits) {
    d.fraction.append(static_cast<std::size_t>(digits) - d.fraction.size(), '0');
    return;
  }
  // One digit decides because the string is exact: 0.125 to two digits sees 5 and becomes 0.13,
  // while 1.005 is stored slightly lower, sees 4 and stays 1.00.
  bool up = d.fraction[static_cast<std::size_t>(digits)] >= '5';
  d.fraction.resize(static_cast<std::size_t>(digits));
  if (up) {
    // Integer and fraction are joined so a carry can cross the point. 9.96 to one digit starts as
    // 99, turns into 00, gets the leftover carry in front as 100 and is split again into 10.0.
    std::string all = d.integer + d.fraction;
    int i = static_cast<int>(all.size()) - 1;
    while (i >= 0) {
      if (all[static_cast<std::size_t>(i)] == '9') {
        all[static_cast<std::size_t>(i)] = '0';
        --i;
      } else {
        ++all[static_cast<std::size_t>(i)];
        break;
      }
    }
    if (i < 0) all.insert(all.begin(), '1');
    d.integer = all.substr(0, all.size() - static_cast<std::size_t>(digits));
    d.fraction = all.substr(all.size() - static_cast<std::size_t>(digits));
  }
  auto nz = d.integer.find_first_not_of('0');
  d.integer = nz == std::string::npos ? "0" : d.integer.substr(nz);
}

bool IsZero(const Decimal& d) {
  return d.integer == "0" && d.fraction.find_first_not_of('0') == std::string::npos;
}

// Multiplies by 10^n (n >= 0) by moving the decimal point.
void Shift(Decimal& d, int n) {
  // Moves the first fraction digit to the integer, or a 0 once the fraction is used up. 0.25
  // shifted by 2 gives 025, and the leading zero is then stripped.
  for (int k = 0; k < n; ++k) {
    char c = d.fraction.empty() ? '0' : d.fraction[0];
    if (!d.fraction.empty()) d.fraction.erase(0, 1);
    d.integer += c;
  }
  auto nz = d.integer.find_first_not_of('0');
  d.integer = nz == std::string::npos ? "0" : d.integer.substr(nz);
}

// Divides by 10^n (n >= 0).
void Unshift(Decimal& d, int n) {
  // An integer part that runs out is refilled with 0, so 5 goes through 0.5 and 0.05 to 0.005 for
  // n = 3.
  for (int k = 0; k < n; ++k) {
    char c = d.integer.back();
    d.integer.pop_back();
    if (d.integer.empty()) d.integer = "0";
    d.fraction.insert(d.fraction.begin(), c);
  }
}

std::string DecimalText(const Decimal& d) {
  std::string s = d.negative && !IsZero(d) ? "-" : "";
  s += d.integer;
  if (!d.fraction.empty()) s += "." + d.fraction;
  return s;
}

// Callers pass a decimal already rounded to the same number of digits, so ICU supplies separators,
// signs and symbols but has nothing left to round. If ICU fails, the plain invariant text is
// returned.
std::string IcuFormat(const nf::LocalizedNumberFormatter& f, const Decimal& d, int digits, bool grouping) {
  UErrorCode status = U_ZERO_ERROR;
  std::string text = DecimalText(d);
  auto configured = f.precision(nf::Precision::fixedFraction(digits))
                        .grouping(grouping ? UNUM_GROUPING_ON_ALIGNED : UNUM_GROUPING_OFF);
  auto result = configured.formatDecimal(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), status);
  icu::UnicodeString out = result.toString(status);
  if (U_FAILURE(status)) return text;
  return NumberUtf8(out);
}

// On true, out holds the plain text and the caller returns it without applying the culture.
bool NonFinite(const FormatArg& a, std::string& out) {
  auto* p = std::get_if<double>(&a.value);
  if (!p || std::isfinite(*p)) return false;
  out = ToText(a);
  return true;
}

// Invariant text of a number with the culture's separator and sign.
std::string Localize(std::string s, const NumberSymbols& sym) {
  std::string out;
  // Works character by character, so a minus inside an exponent is replaced too, while a plus
  // passes through.
  for (char c : s) {
    if (c == '.') out += sym.decimalSeparator;
    else if (c == '-') out += sym.negativeSign;
    else out += c;
  }
  return out;
}

// Builds the text from the right: the first group has the primary size, later ones the secondary.
// With sizes 3 and 2, 1234567 becomes 12,34,567.
std::string GroupDigits(const std::string& digits, const NumberSymbols& sym) {
  std::string out;
  int size = sym.primaryGroupSize;
  int count = 0;
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (count == size) {
      out.insert(0, sym.groupSeparator);
      count = 0;
      size = sym.secondaryGroupSize;
    }
    out.insert(out.begin(), digits[i]);
    ++count;
  }
  return out;
}

// ---- custom patterns ----------------------------------------------------

std::vector<std::string_view> SplitSections(std::string_view pattern) {
  // The views point into the pattern. A semicolon in quotes or after a backslash is text, and the
  // last section is added after the loop, so there is at least one entry.
  std::vector<std::string_view> sections;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\\') {
      ++i;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      sections.push_back(pattern.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(pattern.substr(start));
  return sections;
}

struct Pattern {
  int integerPlaceholders = 0;
  // Counts from the first 0 on, so #0# asks for two digits.
  int minInteger = 0;
  int maxFraction = 0;
  // Reaches to the last 0 of the fraction, so 0.#0 asks for two digits.
  int minFraction = 0;
  bool grouping = false;
  int scaleThousands = 0;  // trailing commas divide by 1000 each
  int percent = 0;         // % multiplies by 100, ‰ by 1000
  bool hasDecimalPoint = false;
};

// Measures a section without writing it. Quotes, backslashes and placeholders must be read here
// just as Render reads them, or the counts stop matching the digits written.
Pattern Analyse(std::string_view s) {
  Pattern p;
  bool afterPoint = false;
  bool seenZero = false;
  int pendingCommas = 0;
  bool digitBeforeCommas = false;
  char quote = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    switch (c) {
      case '\\': ++i; break;
      case '\'': case '"': quote = c; break;
      case '0':
      case '#':
        if (afterPoint) {
          ++p.maxFraction;
          if (c == '0') p.minFraction = p.maxFraction;
        } else {
          // A comma groups only when placeholders stand on both sides. Commas still pending at the
          // point or the end divide by 1000 instead, so in #,0, the first one groups and the last
          // one scales.
          if (pendingCommas && digitBeforeCommas) p.grouping = true;
          pendingCommas = 0;
          digitBeforeCommas = true;
          ++p.integerPlaceholders;
          if (c == '0') seenZero = true;
          if (seenZero) ++p.minInteger;
        }
        break;
      case '.':
        if (!afterPoint) {
          afterPoint = true;
          p.hasDecimalPoint = true;
          if (digitBeforeCommas) p.scaleThousands += pendingCommas;
          pendingCommas = 0;
        }
        break;
      case ',':
        if (!afterPoint) ++pendingCommas;
        break;
      case '%': p.percent += 2; break;
      default:
        // The per mille sign takes three bytes in UTF-8, so they are matched and skipped together.
        if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < s.size() &&
            static_cast<unsigned char>(s[i + 1]) == 0x80 && static_cast<unsigned char>(s[i + 2]) == 0xB0) {
          p.percent += 3;
          i += 2;
        }
        break;
    }
  }
  if (!afterPoint && digitBeforeCommas) p.scaleThousands += pendingCommas;
  return p;
}

// Scales before rounding, because the pattern's digits apply to the printed value: 1234567 with
// #,0, becomes 1234.567 and rounds to 1235. Zeros beyond the required fraction digits are then
// trimmed.
Decimal Prepare(const Decimal& value, const Pattern& p) {
  Decimal d = value;
  if (p.percent) Shift(d, p.percent);
  if (p.scaleThousands) Unshift(d, 3 * p.scaleThousands);
  Round(d, p.maxFraction);
  while (static_cast<int>(d.fraction.size()) > p.minFraction && d.fraction.back() == '0') d.fraction.pop_back();
  return d;
}

std::string Render(std::string_view s, const Pattern& p, const Decimal& d, const NumberSymbols& sym) {
  std::string integer = d.integer;
  // With no 0 before the point, a zero integer part is left out: #.## prints 0.5 as .5.
  if (integer == "0" && p.minInteger == 0) integer.clear();
  if (static_cast<int>(integer.size()) < p.minInteger) integer.insert(0, p.minInteger - integer.size(), '0');

  std::string out;
  bool afterPoint = false;
  int placeholderIndex = 0;  // integer placeholders seen
  std::size_t next = 0;      // next integer digit to write
  std::size_t fractionIndex = 0;
  char quote = 0;
  auto writeIntegerDigit = [&](std::size_t index) {
    out += integer[index];
    // In 1234567 the digit 1 has 6 digits to its right; with groups of 3 the boundary steps from 3
    // to 6 and matches, so a separator follows it.
    std::size_t fromRight = integer.size() - index - 1;
    if (p.grouping && fromRight > 0) {
      // A separator goes after this digit when the digits to its right close a group.
      std::size_t boundary = static_cast<std::size_t>(sym.primaryGroupSize);
      while (boundary < fromRight) boundary += static_cast<std::size_t>(sym.secondaryGroupSize);
      if (boundary == fromRight) out += sym.groupSeparator;
    }
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
      else out += c;
      continue;
    }
    switch (c) {
      case '\\':
        if (i + 1 < s.size()) out += s[++i];
        break;
      case '\'': case '"': quote = c; break;
      case '0':
      case '#':
        if (afterPoint) {
          // Trimmed digits are simply absent, so a # without a digit writes nothing.
          if (fractionIndex < d.fraction.size()) out += d.fraction[fractionIndex];
          ++fractionIndex;
        } else {
          ++placeholderIndex;
          // For 00 and 123 the first placeholder has one after it and writes 1 and 2; the second
          // writes 3.
          std::size_t remaining = static_cast<std::size_t>(p.integerPlaceholders - placeholderIndex);
          // The first placeholders take every digit beyond the pattern's width.
          while (next < integer.size() && integer.size() - next > remaining) writeIntegerDigit(next++);
        }
        break;
      case '.':
        if (!afterPoint) {
          afterPoint = true;
          // Writes the integer digits of a pattern such as .00, which has no placeholder before
          // the point to do it.
          if (next < integer.size()) while (next < integer.size()) writeIntegerDigit(next++);
          // Depends on the digits left after trimming, so 0.## prints 2.0 as 2.
          if (!d.fraction.empty()) out += sym.decimalSeparator;
        } else {
          out += c;
        }
        break;
      case ',': break;
      case '%': out += sym.percentSymbol; break;
      default:
        if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < s.size() &&
            static_cast<unsigned char>(s[i + 1]) == 0x80 && static_cast<unsigned char>(s[i + 2]) == 0xB0) {
          out += sym.perMilleSymbol;
          i += 2;
        } else {
          out += c;
        }
        break;
    }
  }
  return out;
}

// Picks a section by sign, measures it, prepares the value for it and renders the result. An empty
// second or third section is not chosen; the first applies instead.
std::string FormatCustom(const FormatArg& arg, std::string_view pattern, const NumberSymbols& sym) {
  std::string special;
  if (NonFinite(arg, special)) return special;
  auto sections = SplitSections(pattern);
  Decimal value = ToDecimal(arg);
  const bool negative = value.negative && !IsZero(value);
  bool zero = IsZero(value);
  std::string_view section = sections[0];
  bool explicitNegative = false;
  if (sections.size() >= 2) {
    if (zero && sections.size() >= 3 && !sections[2].empty()) section = sections[2];
    else if (negative && !sections[1].empty()) {
      section = sections[1];
      // This section supplies its own sign, so none is added at the end: + 0.##;- 0.## prints
      // -1.25 as - 1.25.
      explicitNegative = true;
    }
  }
  Pattern p = Analyse(section);
  Decimal d = Prepare(value, p);
  // A value that rounds to zero takes the zero section when there is one.
  if (!zero && IsZero(d) && sections.size() >= 3 && !sections[2].empty()) {
    section = sections[2];
    explicitNegative = false;
    // The zero section has its own counts, so the value is prepared again from the unrounded
    // decimal.
    p = Analyse(section);
    d = Prepare(value, p);
  }
  std::string body = Render(section, p, d, sym);
  // The sign goes before the whole body, literal text included.
  if (negative && !explicitNegative && !IsZero(d)) body = sym.negativeSign + body;
  return body;
}

// ---- standard formats ---------------------------------------------------

std::string Hex(const FormatArg& arg, bool upper, int precision) {
  // A negative value keeps its 64-bit two's complement bits, so -1 prints sixteen F digits. The
  // precision is a minimum width, and -1 for none adds nothing.
  std::uint64_t bits = 0;
  if (auto* i = std::get_if<std::int64_t>(&arg.value)) bits = static_cast<std::uint64_t>(*i);
  else bits = std::get<std::uint64_t>(arg.value);
  char buf[32];
  std::snprintf(buf, sizeof buf, upper ? "%llX" : "%llx", static_cast<unsigned long long>(bits));
  std::string s(buf);
  if (precision > static_cast<int>(s.size())) s.insert(0, static_cast<std::size_t>(precision) - s.size(), '0');
  return s;
}

// printf writes the exponent with at least two digits and this pads it to three: 1234.5 with E2
// goes from 1.23e+03 to 1.23E+003. The letter keeps the case used in the pattern.
std::string Scientific(const FormatArg& arg, char letter, int precision, const NumberSymbols& sym) {
  double v = 0;
  if (auto* i = std::get_if<std::int64_t>(&arg.value)) v = static_cast<double>(*i);
  else if (auto* u = std::get_if<std::uint64_t>(&arg.value)) v = static_cast<double>(*u);
  else v = std::get<double>(arg.value);
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*e", precision, v);
  std::string s(buf);
  auto e = s.find('e');
  std::string mant = s.substr(0, e);
  std::string exp = s.substr(e + 1);
  char sign = exp[0];
  exp.erase(0, 1);
  while (exp.size() < 3) exp.insert(0, 1, '0');
  return Localize(mant, sym) + letter + (sign == '-' ? sym.negativeSign : "+") + exp;
}

}  // namespace

const NumberSymbols& GetNumberSymbols(std::string_view culture) { return NumbersFor(culture).symbols; }

std::string FormatNumberDefault(const FormatArg& arg, std::string_view culture) {
  const auto& c = NumbersFor(culture);
  std::string text = ToText(arg);
  // Returned before Localize, which would replace the minus of a negative infinity.
  if (std::holds_alternative<double>(arg.value) && !std::isfinite(std::get<double>(arg.value))) return text;
  return Localize(text, c.symbols);
}

std::string FormatNumber(const FormatArg& arg, std::string_view pattern, std::string_view culture) {
  if (pattern.empty()) return FormatNumberDefault(arg, culture);
  const CultureNumbers& c = NumbersFor(culture);
  const NumberSymbols& sym = c.symbols;

  // Standard: one letter and up to nine digits; anything else is a custom pattern.
  bool standard = ((pattern[0] >= 'A' && pattern[0] <= 'Z') || (pattern[0] >= 'a' && pattern[0] <= 'z')) && pattern.size() <= 10;
  // -1 marks a missing precision, so an explicit 0 as in N0 stays distinct from the default of 2.
  int precision = -1;
  if (standard && pattern.size() > 1) {
    precision = 0;
    for (char ch : pattern.substr(1)) {
      if (ch < '0' || ch > '9') {
        standard = false;
        break;
      }
      // Nine digits reach at most 999999999, which fits in int.
      precision = precision * 10 + (ch - '0');
    }
  }
  if (!standard) return FormatCustom(arg, pattern, sym);

  char kind = pattern[0];
  char upper = static_cast<char>(kind >= 'a' ? kind - 32 : kind);
  std::string special;
  switch (upper) {
    case 'D': {
      if (!IsIntegral(arg)) throw FormatError("Format specifier was invalid.");
      Decimal d = ToDecimal(arg);
      std::string digits = d.integer;
      // The width counts digits without the sign, so -7 with D3 is -007.
      if (precision > static_cast<int>(digits.size())) digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
      return (d.negative ? sym.negativeSign : "") + digits;
    }
    case 'X':
      if (!IsIntegral(arg)) throw FormatError("Format specifier was invalid.");
      return Hex(arg, kind == 'X', precision);
    case 'F':
    case 'N': {
      if (NonFinite(arg, special)) return special;
      int digits = precision < 0 ? 2 : precision;
      Decimal d = ToDecimal(arg);
      Round(d, digits);
      // N and F differ only in grouping.
      return IcuFormat(c.plain, d, digits, upper == 'N');
    }
    case 'P': {
      if (NonFinite(arg, special)) return special;
      int digits = precision < 0 ? 2 : precision;
      Decimal d = ToDecimal(arg);
      // Shifted before rounding so the precision applies to the percentage: 0.1234 becomes 12.34,
      // and P1 prints 12.3.
      Shift(d, 2);
      Round(d, digits);
      if (c.invariant) {
        // The invariant culture writes "12.50 %".
        std::string body = GroupDigits(d.integer, sym) + (digits ? sym.decimalSeparator + d.fraction : "");
        return (d.negative && !IsZero(d) ? sym.negativeSign : "") + body + " " + sym.percentSymbol;
      }
      return IcuFormat(c.percent, d, digits, true);
    }
    case 'C': {
      if (NonFinite(arg, special)) return special;
      int digits = precision < 0 ? 2 : precision;
      Decimal d = ToDecimal(arg);
      Round(d, digits);
      return IcuFormat(c.currency, d, digits, true);
    }
    case 'E':
      if (NonFinite(arg, special)) return special;
      return Scientific(arg, kind, precision < 0 ? 6 : precision, sym);
    case 'G':
    case 'R':
      if (precision <= 0 || upper == 'R' || IsIntegral(arg)) return FormatNumberDefault(arg, culture);
      {
        if (NonFinite(arg, special)) return special;
        char buf[512];
        std::snprintf(buf, sizeof buf, "%.*G", precision, std::get<double>(arg.value));
        std::string s(buf);
        auto e = s.find('E');
        if (e != std::string::npos) {
          // Skips the E and its sign, then drops leading zeros until two exponent digits remain.
          std::string exp = s.substr(e + 2);
          while (exp.size() > 2 && exp[0] == '0') exp.erase(0, 1);
          s = s.substr(0, e + 2) + exp;
        }
        return Localize(s, sym);
      }
    default:
      throw FormatError("Format specifier was invalid.");
  }
}

}  // namespace cv
