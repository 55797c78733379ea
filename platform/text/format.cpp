/*
 * Builds text from a template with numbered placeholders and from single tagged values.
 * FormatComposite scans the template once from left to right, copies literal text, and hands each
 * placeholder's argument to FormatValue before padding the result. FormatValue sends numbers to
 * FormatNumber and gives other values their default text through ToText. Overloads without a
 * culture pass on the current one. A malformed template throws, and the partial output is dropped.
 */
#include "platform/text/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/text/culture.h"
#include "platform/text/number_format.h"
#include "platform/text/utf16.h"

namespace cv {

namespace {

// Without a precision, to_chars writes the shortest digits that read back to the same value.
// Narrowing to float first lets 0.1f print as "0.1" instead of the longer digits of its double
// value.
std::string ShortestDouble(double v, bool single) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  std::to_chars_result r = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v))
                                  : std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminating zero, so the end pointer sets the length.
  std::string s(buf, r.ptr);
  // Exponent form as .NET writes it: "1E+20".
  auto e = s.find('e');
  if (e != std::string::npos) {
    // The exponent is split and rebuilt with a sign and at least two digits: "1e-05" becomes
    // mantissa "1", sign "-" and digits "5", padded again to give "1E-05".
    std::string mant = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    char sign = '+';
    if (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) {
      sign = exp[0];
      exp.erase(0, 1);
    }
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    if (exp.size() < 2) exp.insert(0, 2 - exp.size(), '0');
    s = mant + "E" + sign + exp;
  }
  return s;
}

}  // namespace

std::string ToText(const FormatArg& arg) {
  struct V {
    // The variant stores floats as doubles, so the visitor carries the flag that tells them apart.
    bool single;
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(std::uint64_t u) const { return std::to_string(u); }
    std::string operator()(double d) const { return ShortestDouble(d, single); }
    std::string operator()(const std::string& s) const { return s; }
  };
  return std::visit(V{arg.isSingle}, arg.value);
}

// Text, empty values and booleans ignore both the pattern and the culture.
std::string FormatValue(const FormatArg& arg, std::string_view pattern, std::string_view culture) {
  if (std::holds_alternative<std::string>(arg.value) || std::holds_alternative<std::monostate>(arg.value) ||
      std::holds_alternative<bool>(arg.value)) {
    return ToText(arg);
  }
  return FormatNumber(arg, pattern, culture);
}

std::string FormatValue(const FormatArg& arg, std::string_view pattern) {
  return FormatValue(arg, pattern, Culture::Current());
}

std::string FormatComposite(std::string_view format, std::span<const FormatArg> args) {
  return FormatComposite(format, args, Culture::Current());
}

std::string FormatComposite(std::string_view format, std::span<const FormatArg> args,
                            std::string_view culture) {
  std::string out;
  out.reserve(format.size() + 16);
  std::size_t i = 0;
  const std::size_t n = format.size();
  while (i < n) {
    char c = format[i];
    // Outside a placeholder a closing brace must be doubled; a single one is an error.
    if (c == '}') {
      if (i + 1 < n && format[i + 1] == '}') {
        out += '}';
        i += 2;
        continue;
      }
      throw FormatError("Input string was not in a correct format.");
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < n && format[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    ++i;
    std::size_t index = 0;
    bool digits = false;
    while (i < n && format[i] >= '0' && format[i] <= '9') {
      index = index * 10 + static_cast<std::size_t>(format[i] - '0');
      digits = true;
      ++i;
      // Checked after each digit, so index stays below about ten million and cannot wrap however
      // long the digit run is. The alignment loop is bounded the same way.
      if (index > 1000000) throw FormatError("Input string was not in a correct format.");
    }
    if (!digits) throw FormatError("Input string was not in a correct format.");
    while (i < n && format[i] == ' ') ++i;
    int align = 0;
    if (i < n && format[i] == ',') {
      ++i;
      while (i < n && format[i] == ' ') ++i;
      bool neg = false;
      if (i < n && format[i] == '-') {
        neg = true;
        ++i;
      }
      bool ad = false;
      while (i < n && format[i] >= '0' && format[i] <= '9') {
        align = align * 10 + (format[i] - '0');
        ad = true;
        ++i;
        if (align > 100000) throw FormatError("Input string was not in a correct format.");
      }
      if (!ad) throw FormatError("Input string was not in a correct format.");
      if (neg) align = -align;
      while (i < n && format[i] == ' ') ++i;
    }
    std::string pattern;
    if (i < n && format[i] == ':') {
      ++i;
      while (i < n && format[i] != '}') {
        // The pattern ends at the first closing brace and may not hold an opening one, so braces
        // cannot be escaped inside it.
        if (format[i] == '{') throw FormatError("Input string was not in a correct format.");
        pattern += format[i++];
      }
    }
    if (i >= n || format[i] != '}') throw FormatError("Input string was not in a correct format.");
    ++i;
    // Tested after the whole placeholder has been read, so a syntax error in it is reported before
    // a bad index.
    if (index >= args.size()) {
      throw FormatError("Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
    }
    std::string text = FormatValue(args[index], pattern, culture);
    std::size_t width = static_cast<std::size_t>(align < 0 ? -align : align);
    // Widths count UTF-16 code units, as the game's texts do.
    std::size_t length = Utf16Length(text);
    // "{0,5}" with "ab" puts three spaces in front, and "{0,-5}" puts them behind. Longer text is
    // kept whole.
    if (length < width) {
      if (align > 0) text.insert(0, width - length, ' ');
      else text.append(width - length, ' ');
    }
    out += text;
  }
  return out;
}

}  // namespace cv
