/*
 * Implements a signed duration held as one 64-bit tick count, from construction and arithmetic to
 * text and back. Results outside the 64-bit range make construction, sums and sign changes throw,
 * while Parse returns an empty optional. ToString splits the magnitude into days, hours, minutes,
 * seconds and a seven-digit fraction, and Parse puts such parts together again.
 */
#include "platform/text/time_span.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace cv {

namespace {

// Cuts toward zero to whole ticks. NaN is tested first because it would slip past both range
// comparisons below.
TimeSpan FromDouble(double value, double scale) {
  if (std::isnan(value)) throw std::invalid_argument("TimeSpan does not accept a floating-point Not-a-Number value.");
  double ticks = value * scale;
  // As a double the upper literal is 2^63, one past the largest int64, hence >= here; -2^63 is
  // exact and allowed.
  if (ticks >= 9223372036854775807.0 || ticks < -9223372036854775808.0) throw std::overflow_error("TimeSpan overflowed because the duration is too long.");
  return TimeSpan(static_cast<std::int64_t>(ticks));
}

// Constructors sum in long double and convert here, as int64 products of large parts could
// overflow before being checked.
std::int64_t Checked(long double ticks) {
  if (ticks > static_cast<long double>(INT64_MAX) || ticks < static_cast<long double>(INT64_MIN)) {
    throw std::overflow_error("TimeSpan overflowed because the duration is too long.");
  }
  return static_cast<std::int64_t>(ticks);
}

// The width is a minimum, so longer numbers are not cut. Callers pass values of zero or more.
std::string PadSpan(std::int64_t v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  return s;
}

}  // namespace

TimeSpan::TimeSpan(int hours, int minutes, int seconds)
    : ticks_(Checked(static_cast<long double>(hours) * TicksPerHour + static_cast<long double>(minutes) * TicksPerMinute +
                     static_cast<long double>(seconds) * TicksPerSecond)) {}

// Parts may exceed their usual range or differ in sign; 90 minutes simply add up to 1 hour 30
// minutes.
TimeSpan::TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds)
    : ticks_(Checked(static_cast<long double>(days) * TicksPerDay + static_cast<long double>(hours) * TicksPerHour +
                     static_cast<long double>(minutes) * TicksPerMinute +
                     static_cast<long double>(seconds) * TicksPerSecond +
                     static_cast<long double>(milliseconds) * TicksPerMillisecond)) {}

TimeSpan TimeSpan::FromDays(double v) { return FromDouble(v, static_cast<double>(TicksPerDay)); }
TimeSpan TimeSpan::FromHours(double v) { return FromDouble(v, static_cast<double>(TicksPerHour)); }
TimeSpan TimeSpan::FromMinutes(double v) { return FromDouble(v, static_cast<double>(TicksPerMinute)); }
TimeSpan TimeSpan::FromSeconds(double v) { return FromDouble(v, static_cast<double>(TicksPerSecond)); }
TimeSpan TimeSpan::FromMilliseconds(double v) { return FromDouble(v, static_cast<double>(TicksPerMillisecond)); }

TimeSpan TimeSpan::Duration() const {
  // The smallest int64 has no positive counterpart.
  if (ticks_ == INT64_MIN) throw std::overflow_error("The duration cannot be returned for TimeSpan.MinValue because the absolute value of TimeSpan.MinValue exceeds the value of TimeSpan.MaxValue.");
  return TimeSpan(ticks_ < 0 ? -ticks_ : ticks_);
}

TimeSpan TimeSpan::Negate() const {
  if (ticks_ == INT64_MIN) throw std::overflow_error("Negating the minimum value of a twos complement number is invalid.");
  return TimeSpan(-ticks_);
}

TimeSpan TimeSpan::operator+(TimeSpan o) const {
  std::int64_t r;
  // Signed overflow is undefined in C++, so the builtin detects it before the result is used.
  if (__builtin_add_overflow(ticks_, o.ticks_, &r)) throw std::overflow_error("TimeSpan overflowed because the duration is too long.");
  return TimeSpan(r);
}

TimeSpan TimeSpan::operator-(TimeSpan o) const {
  std::int64_t r;
  if (__builtin_sub_overflow(ticks_, o.ticks_, &r)) throw std::overflow_error("TimeSpan overflowed because the duration is too long.");
  return TimeSpan(r);
}

std::string TimeSpan::ToString(std::string_view format) const {
  // Work on the magnitude as unsigned so MinValue prints too.
  bool negative = ticks_ < 0;
  std::uint64_t mag = negative ? (~static_cast<std::uint64_t>(ticks_) + 1) : static_cast<std::uint64_t>(ticks_);
  std::int64_t days = static_cast<std::int64_t>(mag / TicksPerDay);
  std::uint64_t rest = mag % TicksPerDay;
  int hours = static_cast<int>(rest / TicksPerHour);
  // Whole minutes of the day reduced to the current hour: 2 hours 3 minutes are 123, and 123 % 60
  // is 3.
  int minutes = static_cast<int>((rest / TicksPerMinute) % 60);
  int seconds = static_cast<int>((rest / TicksPerSecond) % 60);
  int fraction = static_cast<int>(rest % TicksPerSecond);

  // Days and fraction appear only when not zero, and the fraction has seven digits: 1 day 2 hours
  // 3 minutes 4.005 seconds is 1.02:03:04.0050000.
  if (format.empty() || format == "c" || format == "t" || format == "T") {
    std::string s = negative ? "-" : "";
    if (days) s += std::to_string(days) + ".";
    s += PadSpan(hours, 2) + ":" + PadSpan(minutes, 2) + ":" + PadSpan(seconds, 2);
    if (fraction) s += "." + PadSpan(fraction, 7);
    return s;
  }
  // The same span prints as 1:2:03:04.005 here, with unpadded hours and a trimmed fraction.
  if (format == "g") {
    std::string s = negative ? "-" : "";
    if (days) s += std::to_string(days) + ":";
    s += std::to_string(hours) + ":" + PadSpan(minutes, 2) + ":" + PadSpan(seconds, 2);
    if (fraction) {
      std::string f = PadSpan(fraction, 7);
      while (!f.empty() && f.back() == '0') f.pop_back();
      s += "." + f;
    }
    return s;
  }
  // Custom pattern: as on the original platform, no sign is written.
  std::string out;
  for (std::size_t i = 0; i < format.size();) {
    char c = format[i];
    std::size_t run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    switch (c) {
      case 'd': out += PadSpan(days, static_cast<int>(run)); break;
      // Hours within the day, 0 to 23; whole days show only through d.
      case 'h': out += PadSpan(hours, run >= 2 ? 2 : 1); break;
      case 'm': out += PadSpan(minutes, run >= 2 ? 2 : 1); break;
      case 's': out += PadSpan(seconds, run >= 2 ? 2 : 1); break;
      case 'f':
      case 'F': {
        std::size_t n = run > 7 ? 7 : run;
        // Cuts rather than rounds: a fraction of .9999999 with ff gives 99.
        std::string f = PadSpan(fraction, 7).substr(0, n);
        if (c == 'F') while (!f.empty() && f.back() == '0') f.pop_back();
        out += f;
        break;
      }
      case '\\':
        if (i + 1 < format.size()) out += format[i + 1];
        i += 2;
        continue;
      case '\'':
      case '"': {
        std::size_t end = format.find(c, i + 1);
        // An unclosed quote takes the rest of the pattern.
        if (end == std::string_view::npos) end = format.size();
        out += format.substr(i + 1, end - i - 1);
        i = end + 1;
        continue;
      }
      default:
        out.append(run, c);
        break;
    }
    i += run;
  }
  return out;
}

// Accepts a day count alone or [days.]hours:minutes[:seconds[.fraction]], with an optional minus
// and surrounding blanks. Leftover text or a part out of range gives nullopt.
std::optional<TimeSpan> TimeSpan::Parse(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  if (t.empty()) return std::nullopt;
  bool negative = false;
  if (t.front() == '-') {
    negative = true;
    t.remove_prefix(1);
  }
  std::size_t i = 0;
  // Reads one to maxDigits digits at i and leaves i behind them; no digit or one too many fails.
  auto number = [&](std::int64_t& out, int maxDigits) {
    std::size_t start = i;
    out = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      if (static_cast<int>(i - start) >= maxDigits) return false;
      out = out * 10 + (t[i] - '0');
      ++i;
    }
    return i > start;
  };
  std::int64_t days = 0, hours = 0, minutes = 0, seconds = 0, fraction = 0;
  std::int64_t first;
  // The meaning depends on what follows: 6 is six days, 6:30 is six hours thirty, and 6.12:00 is
  // six days twelve hours.
  if (!number(first, 8)) return std::nullopt;
  if (i == t.size()) {
    days = first;
  } else {
    if (t[i] == '.') {
      days = first;
      ++i;
      if (!number(hours, 2)) return std::nullopt;
    } else {
      hours = first;
    }
    if (i >= t.size() || t[i] != ':') return std::nullopt;
    ++i;
    if (!number(minutes, 2)) return std::nullopt;
    if (i < t.size() && t[i] == ':') {
      ++i;
      if (!number(seconds, 2)) return std::nullopt;
      if (i < t.size() && t[i] == '.') {
        ++i;
        std::size_t start = i;
        if (!number(fraction, 7)) return std::nullopt;
        // Scales a short fraction to ticks: .5 has one digit and is multiplied by ten six times,
        // giving 5000000.
        for (std::size_t k = i - start; k < 7; ++k) fraction *= 10;
      }
    }
    if (i != t.size()) return std::nullopt;
  }
  if (hours > 23 || minutes > 59 || seconds > 59 || days > 10675199) return std::nullopt;
  // Days within the limit can still pass the range once hours are added, as in 10675199.03:00, so
  // the sum is checked before conversion.
  long double ticks = static_cast<long double>(days) * TicksPerDay + hours * TicksPerHour + minutes * TicksPerMinute +
                      seconds * TicksPerSecond + fraction;
  if (ticks > static_cast<long double>(INT64_MAX)) return std::nullopt;
  auto v = static_cast<std::int64_t>(ticks);
  return TimeSpan(negative ? -v : v);
}

}  // namespace cv
