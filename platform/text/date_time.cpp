/*
 * Stores a moment as 100-nanosecond ticks since 0001-01-01 and converts it to and from calendar
 * fields, Unix time, local time and text. Dates pass through DaysFromCivil and CivilFromDays; the
 * time of day is the remainder of ticks by a day. ToString and ParseExact both expand a one-letter
 * format with Expand and then walk the same kind of pattern, using names, separators and patterns
 * that BuildDateCulture gathers. Those tables are built once per culture name and shared behind a
 * mutex. Offsets come from the C library's local time zone.
 */
#include "platform/text/date_time.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include "platform/text/culture.h"
#include "platform/text/icu_locale.h"

namespace cv {

namespace {

constexpr std::int64_t kTicksPerDay = TimeSpan::TicksPerDay;

// Days since 0001-01-01 of a proleptic Gregorian date (civil-from-days inverse).
std::int64_t DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last. 0001-01-01 becomes month 10 of year 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // (153 * mp + 2) / 5 is the number of days before month mp counted from March: for April, mp =
  // 1, it gives 155 / 5 = 31.
  const unsigned doy = (153 * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Days since 1970-01-01, then shifted to 0001-01-01.
  std::int64_t unixDays = era * 146097 + static_cast<std::int64_t>(doe) - 719468;
  // For 0001-01-01 doe is 306, so unixDays is 306 - 719468 = -719162 and the result is 0.
  return unixDays + 719162;
}

// Inverse of DaysFromCivil. Day 0 gives z = 306, era 0, year of era 0 and mp = 10, which is
// January; as January belongs to the March year before, 1 is added and the result is 0001-01-01.
void CivilFromDays(std::int64_t days, int& y, int& m, int& d) {
  std::int64_t z = days - 719162 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365: one per 1460 days, except at centuries, and
  // the last day of the era, which would otherwise count as year 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// Takes long double so that a sum too large for 64 bits reaches the range check instead of
// wrapping. A fraction of a tick is cut off.
std::int64_t CheckedTicks(long double ticks) {
  if (ticks < 0 || ticks > static_cast<long double>(DateTime::MaxTicks)) {
    throw std::out_of_range("The added or subtracted value results in an un-representable DateTime.");
  }
  return static_cast<std::int64_t>(ticks);
}

std::int64_t SecondsSinceEpoch(std::int64_t ticks) {
  std::int64_t t = ticks - DateTime::UnixEpochTicks;
  std::int64_t s = t / TimeSpan::TicksPerSecond;
  // Division truncates towards zero, so a negative remainder needs one step down: one tick before
  // the epoch is second -1, not 0.
  if (t % TimeSpan::TicksPerSecond < 0) --s;
  return s;
}

// Offset of local time from UTC at a UTC instant.
std::int64_t OffsetAtUtc(std::int64_t utcTicks) {
  std::time_t t = static_cast<std::time_t>(SecondsSinceEpoch(utcTicks));
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return 0;
  return static_cast<std::int64_t>(tm.tm_gmtoff) * TimeSpan::TicksPerSecond;
}

// Offset of local time from UTC at a local wall time.
std::int64_t OffsetAtLocal(std::int64_t localTicks) {
  // Guess with the offset at the same ticks read as UTC, then correct once.
  std::int64_t guess = OffsetAtUtc(localTicks);
  // In a zone going from +1 to +2 hours at 01:00 UTC, wall time 01:30 is first guessed as +2;
  // 01:30 less two hours is 23:30 UTC, where the offset is still +1, the right answer.
  std::int64_t second = OffsetAtUtc(localTicks - guess);
  return second;
}

std::string Utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  // Newer CLDR data puts narrow no-break spaces into time patterns; texts here use a plain blank.
  std::string fixed;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i + 2 < out.size() && static_cast<unsigned char>(out[i]) == 0xE2 && static_cast<unsigned char>(out[i + 1]) == 0x80 &&
        static_cast<unsigned char>(out[i + 2]) == 0xAF) {
      fixed += ' ';
      i += 2;
    } else {
      fixed += out[i];
    }
  }
  return fixed;
}

// The defaults are the patterns of the invariant culture, written in the .NET pattern language.
// The days run from Sunday at index 0, matching the numbers that DayOfWeek gives.
struct DateCulture {
  std::string months[12], shortMonths[12], days[7], shortDays[7];
  std::string am = "AM", pm = "PM";
  std::string dateSeparator = "/", timeSeparator = ":";
  std::string shortDate = "MM/dd/yyyy", longDate = "dddd, dd MMMM yyyy";
  std::string shortTime = "HH:mm", longTime = "HH:mm:ss";
  std::string monthDay = "MMMM dd", yearMonth = "yyyy MMMM";
};

// An ICU pattern in the .NET pattern language.
std::string ConvertPattern(const std::string& icu) {
  // Goes run by run: "d 'de' MMMM 'de' y" becomes "d 'de' MMMM 'de' yyyy", with the quoted words
  // copied as they are.
  std::string out;
  for (std::size_t i = 0; i < icu.size();) {
    char c = icu[i];
    if (c == '\'') {
      std::size_t end = icu.find('\'', i + 1);
      if (end == i + 1) {
        out += "\\'";
        i += 2;
        continue;
      }
      if (end == std::string::npos) end = icu.size();
      out += "'" + icu.substr(i + 1, end - i - 1) + "'";
      i = end + 1;
      continue;
    }
    std::size_t run = 1;
    while (i + run < icu.size() && icu[i + run] == c) ++run;
    switch (c) {
      // ICU's single y means the full year, while one y here would print two digits at most.
      case 'y': out += "yyyy"; break;
      case 'M':
      // Five letters are the narrow form in ICU; they fall back to the full name, as four is the
      // longest run used here.
      case 'L': out += std::string(run > 4 ? 4 : run, 'M'); break;
      case 'd': out += std::string(run > 2 ? 2 : run, 'd'); break;
      case 'E':
      case 'c':
      case 'e': out += run >= 4 ? "dddd" : "ddd"; break;
      case 'h':
      case 'K': out += std::string(run > 2 ? 2 : run, 'h'); break;
      case 'H':
      case 'k': out += std::string(run > 2 ? 2 : run, 'H'); break;
      case 'm': out += std::string(run > 2 ? 2 : run, 'm'); break;
      case 's': out += std::string(run > 2 ? 2 : run, 's'); break;
      case 'a':
      case 'b':
      case 'B': out += "tt"; break;
      case 'G':
      case 'z':
      case 'v':
      case 'V':
      case 'Z':
      case 'O':
      case 'X':
      case 'x':
        // Eras and zone names are not part of the game's texts.
        while (!out.empty() && out.back() == ' ') out.pop_back();
        break;
      default:
        // A letter with no counterpart is quoted, so that ToString and ParseExact take it as text
        // and not as a field.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) out += "'" + std::string(run, c) + "'";
        else if (c == '/') out += "/";
        else if (c == '"' || c == '\\' || c == '%') out += "\\" + std::string(1, c);
        else out.append(icu, i, run);
        break;
    }
    i += run;
  }
  return out;
}

// Finds the first symbol directly after a letter, skipping blanks, quotes and commas: "dd.MM.yy"
// gives "." and "h:mm a" gives ":".
std::string FirstSeparator(const std::string& pattern, const std::string& fallback) {
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    char c = pattern[i];
    char n = pattern[i + 1];
    bool field = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (field && !((n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z')) && n != ' ' && n != '\'' && n != ',') {
      return std::string(1, n);
    }
  }
  return fallback;
}

std::string IcuPattern(icu::DateFormat* f) {
  if (!f) return {};
  icu::UnicodeString p;
  if (auto* s = dynamic_cast<icu::SimpleDateFormat*>(f)) s->toPattern(p);
  return Utf8(p);
}

std::unique_ptr<DateCulture> BuildDateCulture(std::string_view culture) {
  auto c = std::make_unique<DateCulture>();
  bool invariant = icu_bridge::IsInvariant(culture);
  // The invariant culture borrows its names from US English; LocaleFor would give the root locale
  // for it.
  icu::Locale locale = invariant ? icu::Locale("en", "US") : icu_bridge::LocaleFor(culture);
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(locale, status);
  if (U_SUCCESS(status)) {
    int32_t n = 0;
    const icu::UnicodeString* m = symbols.getMonths(n, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
    for (int i = 0; i < 12 && i < n; ++i) c->months[i] = Utf8(m[i]);
    m = symbols.getMonths(n, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
    for (int i = 0; i < 12 && i < n; ++i) c->shortMonths[i] = Utf8(m[i]);
    const icu::UnicodeString* w = symbols.getWeekdays(n, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
    // ICU numbers weekdays from 1 for Sunday and leaves slot 0 unused, so w[1] goes to days[0].
    for (int i = 1; i <= 7 && i < n; ++i) c->days[i - 1] = Utf8(w[i]);
    w = symbols.getWeekdays(n, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
    for (int i = 1; i <= 7 && i < n; ++i) c->shortDays[i - 1] = Utf8(w[i]);
    const icu::UnicodeString* ap = symbols.getAmPmStrings(n);
    if (n >= 2) {
      c->am = Utf8(ap[0]);
      c->pm = Utf8(ap[1]);
    }
  }
  if (invariant) return c;  // the invariant patterns are the defaults above

  std::unique_ptr<icu::DateFormat> sd(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
  std::unique_ptr<icu::DateFormat> ld(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, locale));
  std::unique_ptr<icu::DateFormat> st(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
  std::unique_ptr<icu::DateFormat> lt(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale));
  std::string shortDate = IcuPattern(sd.get());
  std::string shortTime = IcuPattern(st.get());
  if (!shortDate.empty()) {
    c->dateSeparator = FirstSeparator(shortDate, "/");
    c->shortDate = ConvertPattern(shortDate);
  }
  if (!shortTime.empty()) {
    c->timeSeparator = FirstSeparator(shortTime, ":");
    c->shortTime = ConvertPattern(shortTime);
  }
  if (auto p = IcuPattern(ld.get()); !p.empty()) c->longDate = ConvertPattern(p);
  if (auto p = IcuPattern(lt.get()); !p.empty()) c->longTime = ConvertPattern(p);
  // Month-day and year-month come from skeletons.
  auto skeleton = [&](const char* sk, std::string& out) {
    UErrorCode st2 = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> f(icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString(sk), locale, st2));
    if (U_SUCCESS(st2)) out = ConvertPattern(IcuPattern(f.get()));
  };
  skeleton("MMMMd", c->monthDay);
  skeleton("yMMMM", c->yearMonth);
  return c;
}

// The lock is held while building, so two threads asking for a new culture build it once. Entries
// are neither removed nor changed, so the returned reference stays valid after the lock is
// released.
const DateCulture& DateCultureFor(std::string_view culture) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<DateCulture>, std::less<>> cache;
  std::lock_guard lock(mutex);
  auto it = cache.find(culture);
  if (it != cache.end()) return *it->second;
  auto built = BuildDateCulture(culture);
  auto& ref = *built;
  cache.emplace(std::string(culture), std::move(built));
  return ref;
}

// Pads the digits and then adds the sign, so Pad(-5, 2) is "-05". Longer numbers are not cut:
// Pad(2024, 3) is "2024".
std::string Pad(std::int64_t v, int width) {
  bool neg = v < 0;
  std::string s = std::to_string(neg ? -v : v);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  return neg ? "-" + s : s;
}

// For an offset of five and a half hours, run 1 gives "+5", run 2 gives "+05" and run 3 gives
// "+05:30". The sign is taken off first, so minutes count away from zero on both sides.
std::string OffsetText(std::int64_t offsetTicks, int run) {
  char sign = offsetTicks < 0 ? '-' : '+';
  std::int64_t minutes = (offsetTicks < 0 ? -offsetTicks : offsetTicks) / TimeSpan::TicksPerMinute;
  std::string s(1, sign);
  if (run == 1) return s + std::to_string(minutes / 60);
  s += Pad(minutes / 60, 2);
  if (run >= 3) s += ":" + Pad(minutes % 60, 2);
  return s;
}

// The pattern behind a one-letter standard format, or the text itself.
std::string Expand(std::string_view format, const DateCulture& c, bool& utcOut) {
  utcOut = false;
  // A longer format is already a custom pattern. An unknown single letter also comes back
  // unchanged and is read as a field, so "H" prints the hour.
  if (format.size() != 1) return std::string(format);
  switch (format[0]) {
    case 'd': return c.shortDate;
    case 'D': return c.longDate;
    case 't': return c.shortTime;
    case 'T': return c.longTime;
    case 'f': return c.longDate + " " + c.shortTime;
    case 'F': return c.longDate + " " + c.longTime;
    case 'g': return c.shortDate + " " + c.shortTime;
    case 'G': return c.shortDate + " " + c.longTime;
    case 'M':
    case 'm': return c.monthDay;
    case 'Y':
    case 'y': return c.yearMonth;
    case 'O':
    case 'o': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK";
    case 's': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
    case 'u':
      // The pattern ends in a fixed UTC mark, so the caller has to convert the value to UTC first,
      // or when parsing read it as UTC.
      utcOut = true;
      return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
    case 'R':
    case 'r':
      utcOut = true;
      return "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
    default: return std::string(format);
  }
}

// For these formats callers pick the invariant tables whatever culture was passed, so "r" prints
// "Mon" and not a translated name.
bool InvariantNames(std::string_view format) {
  return format == "O" || format == "o" || format == "R" || format == "r" || format == "s" || format == "u";
}

}  // namespace

DateTime::DateTime(std::int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind) {
  if (ticks < 0 || ticks > MaxTicks) throw std::out_of_range("Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond, DateTimeKind kind)
    : kind_(kind) {
  // The month is tested before DaysInMonth is called, because that function throws its own error
  // for a month outside 1 to 12.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999) {
    throw std::out_of_range("Year, Month, and Day parameters describe an un-representable DateTime.");
  }
  ticks_ = DaysFromCivil(year, month, day) * kTicksPerDay + hour * TimeSpan::TicksPerHour +
           minute * TimeSpan::TicksPerMinute + second * TimeSpan::TicksPerSecond +
           millisecond * TimeSpan::TicksPerMillisecond;
}

DateTime DateTime::UtcNow() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
  return DateTime(UnixEpochTicks + ticks, DateTimeKind::Utc);
}

DateTime DateTime::Now() { return UtcNow().ToLocalTime(); }
DateTime DateTime::Today() { return DateTime(Now().Date().ticks_, DateTimeKind::Local); }

DateTime DateTime::FromUnixTimeSeconds(std::int64_t seconds) {
  long double ticks = static_cast<long double>(seconds) * TimeSpan::TicksPerSecond + UnixEpochTicks;
  return DateTime(CheckedTicks(ticks), DateTimeKind::Utc);
}

DateTime DateTime::FromUnixTimeMilliseconds(std::int64_t ms) {
  long double ticks = static_cast<long double>(ms) * TimeSpan::TicksPerMillisecond + UnixEpochTicks;
  return DateTime(CheckedTicks(ticks), DateTimeKind::Utc);
}

bool DateTime::IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DateTime::DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) throw std::out_of_range("Month must be between one and twelve.");
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

int DateTime::Year() const {
  int y, m, d;
  CivilFromDays(ticks_ / kTicksPerDay, y, m, d);
  return y;
}
int DateTime::Month() const {
  int y, m, d;
  CivilFromDays(ticks_ / kTicksPerDay, y, m, d);
  return m;
}
int DateTime::Day() const {
  int y, m, d;
  CivilFromDays(ticks_ / kTicksPerDay, y, m, d);
  return d;
}

// Day 0 gives (0 + 1) % 7 = 1, Monday, so Sunday is 0.
DayOfWeek DateTime::DayOfWeek() const {
  // 0001-01-01 was a Monday.
  return static_cast<cv::DayOfWeek>((ticks_ / kTicksPerDay + 1) % 7);
}

int DateTime::DayOfYear() const {
  return static_cast<int>(ticks_ / kTicksPerDay - DaysFromCivil(Year(), 1, 1)) + 1;
}

DateTime DateTime::Date() const { return DateTime(ticks_ - ticks_ % kTicksPerDay, kind_, 0); }

std::int64_t DateTime::ToUnixTimeSeconds() const { return SecondsSinceEpoch(ToUniversalTime().ticks_); }

std::int64_t DateTime::ToUnixTimeMilliseconds() const {
  std::int64_t t = ToUniversalTime().ticks_ - UnixEpochTicks;
  std::int64_t ms = t / TimeSpan::TicksPerMillisecond;
  if (t % TimeSpan::TicksPerMillisecond < 0) --ms;
  return ms;
}

DateTime DateTime::Add(TimeSpan span) const {
  return DateTime(CheckedTicks(static_cast<long double>(ticks_) + span.Ticks()), kind_, 0);
}
DateTime DateTime::AddTicks(std::int64_t t) const { return Add(TimeSpan(t)); }

namespace {
DateTime AddScaled(const DateTime& d, double value, std::int64_t scale) {
  // NaN compares false with both limits in CheckedTicks and would pass its check; infinities are
  // caught there.
  if (std::isnan(value)) throw std::out_of_range("Value to add was out of range.");
  // Rounded to the millisecond, as the original platform does for these.
  long double ms = std::round(static_cast<long double>(value) * (static_cast<long double>(scale) / TimeSpan::TicksPerMillisecond));
  // The kind of the input is put on the sum. With ms rounded, adding 0.4 milliseconds changes
  // nothing and adding 1.5 adds 2.
  return DateTime::SpecifyKind(DateTime(CheckedTicks(static_cast<long double>(d.Ticks()) + ms * TimeSpan::TicksPerMillisecond)), d.Kind());
}
}  // namespace

DateTime DateTime::AddMilliseconds(double v) const { return AddScaled(*this, v, TimeSpan::TicksPerMillisecond); }
DateTime DateTime::AddSeconds(double v) const { return AddScaled(*this, v, TimeSpan::TicksPerSecond); }
DateTime DateTime::AddMinutes(double v) const { return AddScaled(*this, v, TimeSpan::TicksPerMinute); }
DateTime DateTime::AddHours(double v) const { return AddScaled(*this, v, TimeSpan::TicksPerHour); }
DateTime DateTime::AddDays(double v) const { return AddScaled(*this, v, kTicksPerDay); }

DateTime DateTime::AddMonths(int months) const {
  int y, m, d;
  CivilFromDays(ticks_ / kTicksPerDay, y, m, d);
  // Counts months from year 0, so a carry over year ends comes from one division: December 2023
  // plus 2 is 24276 + 11 + 2 = 24289, which is year 2024, month index 1, February.
  long total = static_cast<long>(y) * 12 + (m - 1) + months;
  long ny = total / 12;
  int nm = static_cast<int>(total % 12) + 1;
  if (ny < 1 || ny > 9999) throw std::out_of_range("The added or subtracted value results in an un-representable DateTime.");
  // The day is held to the length of the new month: 31 January plus one month is 28 or 29
  // February. The time of day is carried over below.
  int nd = std::min(d, DaysInMonth(static_cast<int>(ny), nm));
  return DateTime(DaysFromCivil(static_cast<int>(ny), nm, nd) * kTicksPerDay + ticks_ % kTicksPerDay, kind_, 0);
}

DateTime DateTime::AddYears(int years) const {
  // Keeps years * 12 well inside int; AddMonths then checks the resulting year.
  if (years < -10000 || years > 10000) throw std::out_of_range("Years value must be between +/-10000.");
  return AddMonths(years * 12);
}

TimeSpan DateTime::LocalOffset() const {
  if (kind_ == DateTimeKind::Utc) return TimeSpan(OffsetAtUtc(ticks_));
  return TimeSpan(OffsetAtLocal(ticks_));
}

// An unspecified value is taken as local time, whereas ToLocalTime takes it as UTC. Shifts past
// either end of the range are held at the end instead of throwing.
DateTime DateTime::ToUniversalTime() const {
  if (kind_ == DateTimeKind::Utc) return *this;
  std::int64_t t = ticks_ - OffsetAtLocal(ticks_);
  if (t < 0) t = 0;
  if (t > MaxTicks) t = MaxTicks;
  return DateTime(t, DateTimeKind::Utc, 0);
}

DateTime DateTime::ToLocalTime() const {
  if (kind_ == DateTimeKind::Local) return *this;
  std::int64_t t = ticks_ + OffsetAtUtc(ticks_);
  if (t < 0) t = 0;
  if (t > MaxTicks) t = MaxTicks;
  return DateTime(t, DateTimeKind::Local, 0);
}

std::string DateTime::ToString(std::string_view format) const { return ToString(format, Culture::Current()); }

std::string DateTime::ToString(std::string_view format, std::string_view culture) const {
  if (format.empty()) format = "G";
  const DateCulture& c = DateCultureFor(InvariantNames(format) ? std::string_view() : culture);
  bool toUtc = false;
  std::string pattern = Expand(format, c, toUtc);
  DateTime v = toUtc ? ToUniversalTime() : *this;
  // "%d" asks for the single custom field d; Expand sees two characters and so doesn't take it as
  // the standard format.
  if (pattern.size() == 2 && pattern[0] == '%') pattern.erase(0, 1);

  int y, mo, d;
  CivilFromDays(v.ticks_ / kTicksPerDay, y, mo, d);
  std::int64_t fraction = v.ticks_ % TimeSpan::TicksPerSecond;
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    char ch = pattern[i];
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == ch) ++run;
    int r = static_cast<int>(run);
    switch (ch) {
      case 'y':
        if (r == 1) out += std::to_string(y % 100);
        else if (r == 2) out += Pad(y % 100, 2);
        else out += Pad(y, r);
        break;
      case 'M':
        if (r <= 2) out += Pad(mo, r);
        else out += r == 3 ? c.shortMonths[mo - 1] : c.months[mo - 1];
        break;
      case 'd':
        if (r <= 2) out += Pad(d, r);
        else out += r == 3 ? c.shortDays[static_cast<int>(v.DayOfWeek())] : c.days[static_cast<int>(v.DayOfWeek())];
        break;
      case 'h': out += Pad(v.Hour() % 12 == 0 ? 12 : v.Hour() % 12, r >= 2 ? 2 : 1); break;
      case 'H': out += Pad(v.Hour(), r >= 2 ? 2 : 1); break;
      case 'm': out += Pad(v.Minute(), r >= 2 ? 2 : 1); break;
      case 's': out += Pad(v.Second(), r >= 2 ? 2 : 1); break;
      case 'f':
      case 'F': {
        // Seven digits are padded first and then cut, not rounded: 500000 ticks is "0500000", and
        // three letters give "050".
        std::string f = Pad(fraction, 7).substr(0, run > 7 ? 7 : run);
        if (ch == 'F') while (!f.empty() && f.back() == '0') f.pop_back();
        // With F a zero fraction vanishes together with the point before it, so "ss.FFF" prints
        // "05" at five seconds.
        if (ch == 'F' && f.empty() && !out.empty() && out.back() == '.') out.pop_back();
        out += f;
        break;
      }
      case 't': {
        const std::string& ap = v.Hour() < 12 ? c.am : c.pm;
        out += r == 1 ? ap.substr(0, 1) : ap;
        break;
      }
      case 'K':
        if (v.kind_ == DateTimeKind::Utc) out += "Z";
        else if (v.kind_ == DateTimeKind::Local) out += OffsetText(v.LocalOffset().Ticks(), 3);
        break;
      case 'z': out += OffsetText(v.LocalOffset().Ticks(), r); break;
      case 'g': out += "A.D."; break;
      case ':': out += c.timeSeparator; break;
      case '/': out += c.dateSeparator; break;
      case '\\':
        if (i + 1 < pattern.size()) out += pattern[i + 1];
        i += 2;
        continue;
      case '%':
        i += 1;
        continue;
      case '\'':
      case '"': {
        std::size_t end = pattern.find(ch, i + 1);
        if (end == std::string::npos) end = pattern.size();
        out += pattern.substr(i + 1, end - i - 1);
        i = end + 1;
        continue;
      }
      default: out.append(run, ch); break;
    }
    i += run;
  }
  return out;
}

namespace {

// Takes the longest name that matches at pos, so a name that begins another doesn't win over it;
// equal lengths go to the first in the table. Case is ignored with invariant rules, and pos moves
// just on success. Empty names, left when ICU gave no symbols, are skipped.
bool MatchName(std::string_view text, std::size_t& pos, const std::string* names, int count, int& index) {
  std::size_t best = 0;
  for (int k = 0; k < count; ++k) {
    const std::string& n = names[k];
    if (n.empty() || n.size() <= best || pos + n.size() > text.size()) continue;
    std::string a = ToLower(text.substr(pos, n.size()), "");
    if (a == ToLower(n, "")) {
      best = n.size();
      index = k;
    }
  }
  if (!best) return false;
  pos += best;
  return true;
}

// Reads at most maxDigits, so adjacent fields can be told apart: "yyyyMMdd" splits "20240501" into
// 2024, 05 and 01. On failure pos may have moved, and the caller has to give up.
bool Digits(std::string_view t, std::size_t& pos, int minDigits, int maxDigits, int& value) {
  std::size_t start = pos;
  value = 0;
  while (pos < t.size() && static_cast<int>(pos - start) < maxDigits && t[pos] >= '0' && t[pos] <= '9') {
    value = value * 10 + (t[pos] - '0');
    ++pos;
  }
  return static_cast<int>(pos - start) >= minDigits;
}

}  // namespace

// Walks pattern and text side by side, i in one and pos in the other; a part that doesn't match
// ends in nullopt. Fields the pattern lacks keep the values below, so a time alone falls on
// 0001-01-01.
std::optional<DateTime> DateTime::ParseExact(std::string_view text, std::string_view format, std::string_view culture) {
  const DateCulture& c = DateCultureFor(InvariantNames(format) ? std::string_view() : culture);
  bool utc = false;
  std::string pattern = Expand(format, c, utc);
  int y = 1, mo = 1, d = 1, h = 0, mi = 0, s = 0, hour12 = -1;
  std::int64_t fraction = 0;
  int pm = -1;
  bool hasOffset = false, isUtc = utc;
  std::int64_t offset = 0;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < pattern.size();) {
    char ch = pattern[i];
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == ch) ++run;
    int r = static_cast<int>(run);
    bool ok = true;
    switch (ch) {
      case 'y':
        ok = Digits(text, pos, r <= 2 ? 1 : r, r <= 2 ? 2 : std::max(4, r), y);
        // Two-digit years below 50 are in the 2000s: 24 becomes 2024 and 75 becomes 1975.
        if (ok && r <= 2) y += y < 50 ? 2000 : 1900;
        break;
      case 'M':
        if (r <= 2) ok = Digits(text, pos, r == 1 ? 1 : 2, 2, mo);
        else {
          int idx = 0;
          ok = MatchName(text, pos, r == 3 ? c.shortMonths : c.months, 12, idx);
          mo = idx + 1;
        }
        break;
      case 'd':
        if (r <= 2) ok = Digits(text, pos, r == 1 ? 1 : 2, 2, d);
        else {
          int idx = 0;
          ok = MatchName(text, pos, r == 3 ? c.shortDays : c.days, 7, idx);
        }
        break;
      case 'h': ok = Digits(text, pos, r == 1 ? 1 : 2, 2, hour12); break;
      case 'H': ok = Digits(text, pos, r == 1 ? 1 : 2, 2, h); break;
      case 'm': ok = Digits(text, pos, r == 1 ? 1 : 2, 2, mi); break;
      case 's': ok = Digits(text, pos, r == 1 ? 1 : 2, 2, s); break;
      case 'f':
      case 'F': {
        std::size_t start = pos;
        std::size_t n = run > 7 ? 7 : run;
        while (pos < text.size() && pos - start < n && text[pos] >= '0' && text[pos] <= '9') ++pos;
        std::size_t got = pos - start;
        // f needs the exact number of digits; F takes fewer, even none.
        if (ch == 'f' && got != n) ok = false;
        std::string digits(text.substr(start, got));
        // Filled on the right to seven digits, which are ticks: "5" becomes 5000000, half a
        // second.
        digits.append(7 - got, '0');
        fraction = std::stoll(digits);
        break;
      }
      case 't': {
        std::string names[2] = {r == 1 ? c.am.substr(0, 1) : c.am, r == 1 ? c.pm.substr(0, 1) : c.pm};
        int idx = 0;
        ok = MatchName(text, pos, names, 2, idx);
        pm = idx;
        break;
      }
      case 'K':
      case 'z':
        // K also accepts Z or nothing at all; z insists on a signed offset.
        if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z') && ch == 'K') {
          ++pos;
          isUtc = true;
        } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
          int sign = text[pos] == '-' ? -1 : 1;
          ++pos;
          int oh = 0, om = 0;
          ok = Digits(text, pos, 1, 2, oh);
          if (ok && pos < text.size() && text[pos] == ':') {
            ++pos;
            ok = Digits(text, pos, 2, 2, om);
          } else if (ok) {
            // Minutes are optional without a colon: "+0530" is 5 hours 30 minutes and "+05" has 0
            // minutes.
            Digits(text, pos, 0, 2, om);
          }
          hasOffset = true;
          offset = sign * (oh * TimeSpan::TicksPerHour + om * TimeSpan::TicksPerMinute);
        } else if (ch == 'z') {
          ok = false;
        }
        break;
      case ':':
      case '/': {
        const std::string& sep = ch == ':' ? c.timeSeparator : c.dateSeparator;
        ok = text.substr(pos, sep.size()) == sep;
        // pos can pass the end of the text here, but then ok is false and the function returns
        // before using it.
        pos += sep.size();
        break;
      }
      case '\'':
      case '"': {
        std::size_t end = pattern.find(ch, i + 1);
        if (end == std::string::npos) end = pattern.size();
        std::string_view lit = std::string_view(pattern).substr(i + 1, end - i - 1);
        ok = text.substr(pos, lit.size()) == lit;
        pos += lit.size();
        i = end + 1;
        if (!ok) return std::nullopt;
        continue;
      }
      case '\\':
        if (i + 1 < pattern.size()) {
          ok = pos < text.size() && text[pos] == pattern[i + 1];
          ++pos;
        }
        i += 2;
        if (!ok) return std::nullopt;
        continue;
      case ' ':
        // Blanks match any run of blanks.
        if (pos < text.size() && text[pos] == ' ') {
          while (pos < text.size() && text[pos] == ' ') ++pos;
        } else {
          ok = false;
        }
        break;
      default:
        ok = text.substr(pos, run) == std::string_view(pattern).substr(i, run);
        pos += run;
        break;
    }
    if (!ok) return std::nullopt;
    i += run;
  }
  // Text left over after the pattern is a mismatch, which lets ParseIso and Parse try patterns in
  // turn without accepting a mere prefix.
  if (pos != text.size()) return std::nullopt;
  if (hour12 >= 0) {
    if (hour12 < 1 || hour12 > 12) return std::nullopt;
    // 12 counts as 0: 12 AM gives 0, 12 PM gives 12 and 3 PM gives 15.
    h = hour12 % 12 + (pm == 1 ? 12 : 0);
  } else if (pm == 1 && h < 12) {
    h += 12;
  }
  // The month is checked before DaysInMonth, which would throw for a bad one where this function
  // reports nullopt.
  if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || s > 59) {
    return std::nullopt;
  }
  std::int64_t ticks = DaysFromCivil(y, mo, d) * kTicksPerDay + h * TimeSpan::TicksPerHour +
                       mi * TimeSpan::TicksPerMinute + s * TimeSpan::TicksPerSecond + fraction;
  if (hasOffset) {
    // The text gives wall time at its own offset: 12:00 with +02:00 is 10:00 UTC. The result is
    // then returned as local time, unlike text ending in Z, which stays UTC.
    std::int64_t utcTicks = ticks - offset;
    if (utcTicks < 0 || utcTicks > MaxTicks) return std::nullopt;
    return DateTime(utcTicks, DateTimeKind::Utc, 0).ToLocalTime();
  }
  return DateTime(ticks, isUtc ? DateTimeKind::Utc : DateTimeKind::Unspecified, 0);
}

std::optional<DateTime> DateTime::ParseIso(std::string_view text) {
  static const char* patterns[] = {
      "yyyy'-'MM'-'dd'T'HH':'mm':'ss.FFFFFFFK", "yyyy'-'MM'-'dd'T'HH':'mm':'ssK", "yyyy'-'MM'-'dd'T'HH':'mmK",
      "yyyy'-'MM'-'dd HH':'mm':'ss.FFFFFFFK",   "yyyy'-'MM'-'dd HH':'mm':'ssK",   "yyyy'-'MM'-'dd",
  };
  for (const char* p : patterns) {
    // The empty culture picks the invariant tables. "2024-05-01T10:20:30Z" fails the first pattern
    // for lack of a point and matches the second.
    if (auto v = ParseExact(text, p, "")) return v;
  }
  return std::nullopt;
}

std::optional<DateTime> DateTime::Parse(std::string_view text, std::string_view culture) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // ISO forms go first, so they mean the same in every culture; after them come the culture's own
  // patterns, of which the first to match wins.
  if (auto v = ParseIso(text)) return v;
  for (const char* f : {"G", "g", "d", "F", "f", "D"}) {
    if (auto v = ParseExact(text, f, culture)) return v;
  }
  return std::nullopt;
}

}  // namespace cv
