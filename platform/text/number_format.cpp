#include "platform/text/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace cv {

namespace {

double AsDouble(const FormatArg& a) {
  if (auto* i = std::get_if<std::int64_t>(&a.value)) return static_cast<double>(*i);
  if (auto* u = std::get_if<std::uint64_t>(&a.value)) return static_cast<double>(*u);
  if (auto* d = std::get_if<double>(&a.value)) return *d;
  return 0.0;
}

bool IsIntegral(const FormatArg& a) {
  return std::holds_alternative<std::int64_t>(a.value) || std::holds_alternative<std::uint64_t>(a.value);
}

std::string Fixed(double v, int decimals) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string Group(const std::string& fixed, char sep, char dot) {
  std::string intPart = fixed, frac;
  auto p = fixed.find('.');
  if (p != std::string::npos) {
    intPart = fixed.substr(0, p);
    frac = fixed.substr(p + 1);
  }
  bool neg = !intPart.empty() && intPart[0] == '-';
  if (neg) intPart.erase(0, 1);
  std::string g;
  int count = 0;
  for (auto it = intPart.rbegin(); it != intPart.rend(); ++it) {
    if (count && count % 3 == 0) g.insert(g.begin(), sep);
    g.insert(g.begin(), *it);
    ++count;
  }
  std::string out = (neg ? "-" : "") + g;
  if (!frac.empty()) out += dot + frac;
  return out;
}

}  // namespace

// Invariant-culture formatting; the culture-aware version replaces this file.
std::string FormatNumber(const FormatArg& arg, std::string_view spec, std::string_view) {
  if (spec.empty()) return ToText(arg);
  char kind = spec[0];
  int precision = -1;
  if (spec.size() > 1) {
    precision = std::atoi(std::string(spec.substr(1)).c_str());
  }
  double v = AsDouble(arg);
  switch (kind) {
    case 'D':
    case 'd': {
      if (!IsIntegral(arg)) throw FormatError("Format specifier was invalid.");
      std::string digits = std::to_string(static_cast<long long>(std::llabs(static_cast<long long>(v))));
      if (auto* u = std::get_if<std::uint64_t>(&arg.value)) digits = std::to_string(*u);
      if (precision > 0 && static_cast<int>(digits.size()) < precision) digits.insert(0, precision - digits.size(), '0');
      return (v < 0 ? "-" : "") + digits;
    }
    case 'F':
    case 'f':
      return Fixed(v, precision < 0 ? 2 : precision);
    case 'N':
    case 'n':
      return Group(Fixed(v, precision < 0 ? 2 : precision), ',', '.');
    default:
      return ToText(arg);
  }
}

}  // namespace cv
