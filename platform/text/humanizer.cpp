/*
 * Turns durations, dates, numbers and lists into words, with the wording taken from per-language
 * tables in one shared registry. The public methods that take a culture look up its table through
 * For, then do their own arithmetic and ask the table for unit names, ordinals or separators.
 * English is installed when the registry is first used, which gives For its fallback. The Roman
 * numeral methods need no table, and FromRoman relies on ToRoman to check spelling.
 */
#include "platform/text/humanizer.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/text/format.h"

namespace cv {

namespace {

HumanizerLanguage English() {
  HumanizerLanguage en;
  en.code = "en";
  // The names must stay in the order of TimeUnit, whose value is the index.
  en.unitName = [](TimeUnit unit, long long count) {
    static const char* names[] = {"millisecond", "second", "minute", "hour", "day", "week", "month", "year"};
    std::string s = names[static_cast<int>(unit)];
    if (count != 1) s += "s";
    return s;
  };
  en.ordinal = [](long long n) {
    long long a = std::llabs(n);
    const char* suffix = "th";
    // 11, 12 and 13 keep "th" in every hundred: 112 gives "112th", while 122 falls through to the
    // switch and gives "122nd".
    if (a % 100 < 11 || a % 100 > 13) {
      switch (a % 10) {
        case 1: suffix = "st"; break;
        case 2: suffix = "nd"; break;
        case 3: suffix = "rd"; break;
        default: break;
      }
    }
    return std::to_string(n) + suffix;
  };
  en.now = "now";
  en.past = "{0} {1} ago";
  en.future = "in {0} {1}";
  en.yesterday = "yesterday";
  en.tomorrow = "tomorrow";
  en.listSeparator = ", ";
  en.lastSeparator = ", and ";
  en.pairSeparator = " and ";
  return en;
}

struct HumanizerRegistry {
  std::mutex mutex;
  // The transparent comparator lets For search with a string_view without building a string.
  std::map<std::string, std::shared_ptr<const HumanizerLanguage>, std::less<>> languages;
  HumanizerRegistry() {
    auto en = std::make_shared<HumanizerLanguage>(English());
    languages.emplace(en->code, en);
  }
};

// The static is built on first call, so Register also works from another file's static
// initializers.
HumanizerRegistry& GetRegistry() {
  static HumanizerRegistry r;
  return r;
}

// Indexed by TimeUnit from Millisecond to Week. Month and Year have no entry, so an index must be
// clamped before use.
constexpr std::int64_t kUnitTicks[] = {TimeSpan::TicksPerMillisecond, TimeSpan::TicksPerSecond,
                                       TimeSpan::TicksPerMinute,      TimeSpan::TicksPerHour,
                                       TimeSpan::TicksPerDay,         TimeSpan::TicksPerDay * 7};

std::string Part(const HumanizerLanguage& lang, TimeUnit unit, long long count) {
  return std::to_string(count) + " " + lang.unitName(unit, count);
}

}  // namespace

void Humanizer::Register(HumanizerLanguage language) {
  auto& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  // Copied first because the move below leaves the table's own code unspecified.
  std::string code = language.code;
  r.languages[code] = std::make_shared<HumanizerLanguage>(std::move(language));
}

const HumanizerLanguage& Humanizer::For(std::string_view culture) {
  auto& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  // "pt_BR" is cut to "pt"; a name without a separator is used whole, since substr accepts npos as
  // its length.
  std::string_view language = culture.substr(0, culture.find_first_of("-_"));
  auto it = r.languages.find(language);
  if (it == r.languages.end()) it = r.languages.find("en");
  return *it->second;
}

std::string Humanizer::Humanize(TimeSpan span, int precision, std::string_view culture) {
  SpanOptions o;
  o.precision = precision;
  return Humanize(span, o, culture);
}

std::string Humanizer::Humanize(TimeSpan span, const SpanOptions& options, std::string_view culture) {
  const HumanizerLanguage& lang = For(culture);
  // Negating as unsigned keeps the smallest TimeSpan valid, whose magnitude of 2^63 ticks does not
  // fit a signed value.
  std::uint64_t ticks = span.Ticks() < 0 ? (~static_cast<std::uint64_t>(span.Ticks()) + 1)
                                         : static_cast<std::uint64_t>(span.Ticks());
  // Larger units are cut to Week to stay inside kUnitTicks, and minUnit is then lowered if it lies
  // above, so at least one unit is tried.
  int maxUnit = std::min(static_cast<int>(options.maxUnit), static_cast<int>(TimeUnit::Week));
  int minUnit = static_cast<int>(options.minUnit);
  if (minUnit > maxUnit) minUnit = maxUnit;
  std::vector<std::string> parts;
  int counted = 0;
  bool started = false;
  // Goes from large to small units, taking whole amounts and passing on the rest. What is left at
  // the end is dropped, not rounded: 119 minutes at precision 1 gives "1 hour".
  for (int unit = maxUnit; unit >= minUnit && counted < options.precision; --unit) {
    std::uint64_t per = static_cast<std::uint64_t>(kUnitTicks[unit]);
    std::uint64_t count = ticks / per;
    ticks -= count * per;
    if (count == 0) {
      // Leading zero units never count; inner ones only when asked.
      if (started && options.countEmptyUnits) ++counted;
      continue;
    }
    started = true;
    parts.push_back(Part(lang, static_cast<TimeUnit>(unit), static_cast<long long>(count)));
    ++counted;
  }
  // Reached for a zero span, for one shorter than minUnit, and for a precision below 1.
  if (parts.empty()) return Part(lang, static_cast<TimeUnit>(minUnit), 0);
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += options.separator;
    out += parts[i];
  }
  return out;
}

std::string Humanizer::Ordinal(long long number, std::string_view culture) { return For(culture).ordinal(number); }

std::string Humanizer::ToRoman(int number) {
  if (number < 1 || number > 3999) throw std::out_of_range("Roman numerals cover 1 to 3999");
  // Values must stay in descending order, with the subtractive pairs in place, for the greedy loop
  // to work: 1994 takes M, CM, XC and IV.
  static const std::pair<int, const char*> table[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"},
                                                      {90, "XC"},  {50, "L"},   {40, "XL"}, {10, "X"},   {9, "IX"},
                                                      {5, "V"},    {4, "IV"},   {1, "I"}};
  std::string out;
  for (auto [value, text] : table) {
    while (number >= value) {
      out += text;
      number -= value;
    }
  }
  return out;
}

int Humanizer::FromRoman(std::string_view roman) {
  auto value = [](char c) {
    switch (c) {
      case 'I': case 'i': return 1;
      case 'V': case 'v': return 5;
      case 'X': case 'x': return 10;
      case 'L': case 'l': return 50;
      case 'C': case 'c': return 100;
      case 'D': case 'd': return 500;
      case 'M': case 'm': return 1000;
      default: return 0;
    }
  };
  if (roman.empty()) throw std::invalid_argument("Empty Roman numeral");
  int total = 0;
  for (std::size_t i = 0; i < roman.size(); ++i) {
    int v = value(roman[i]);
    if (!v) throw std::invalid_argument("Not a Roman numeral");
    int next = i + 1 < roman.size() ? value(roman[i + 1]) : 0;
    // A smaller numeral before a larger one is subtracted: "MCM" is 1000 - 100 + 1000. An unknown
    // next character counts as 0 here and is rejected on the following pass.
    total += next > v ? -v : v;
  }
  // Only the canonical spelling is accepted ("IIII" and "IM" are not).
  if (total < 1 || total > 3999) throw std::invalid_argument("Not a Roman numeral");
  std::string upper(roman);
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  // Writing the total back exposes other spellings: "IIII" sums to 4, which is written "IV". The
  // range test comes earlier so that ToRoman does not throw its own exception type.
  if (ToRoman(total) != upper) throw std::invalid_argument("Not a Roman numeral");
  return total;
}

std::string Humanizer::Relative(DateTime when, DateTime now, std::string_view culture) {
  const HumanizerLanguage& lang = For(culture);
  // Local values are moved to UTC so the ticks are comparable; an unspecified kind is taken as it
  // stands, as if it were UTC.
  DateTime a = when.Kind() == DateTimeKind::Local ? when.ToUniversalTime() : when;
  DateTime b = now.Kind() == DateTimeKind::Local ? now.ToUniversalTime() : now;
  std::int64_t diff = a.Ticks() - b.Ticks();
  bool future = diff > 0;
  std::uint64_t t = diff < 0 ? static_cast<std::uint64_t>(-diff) : static_cast<std::uint64_t>(diff);
  std::uint64_t seconds = t / TimeSpan::TicksPerSecond;
  if (seconds == 0) return lang.now;
  std::uint64_t days = t / TimeSpan::TicksPerDay;
  long long count;
  int unit;  // index into the English-style unit names: 1 s, 2 min, 3 h, 4 d, 6 month, 7 year
  // Amounts are cut to whole units, so 90 minutes read as 1 hour. The limits keep count at 1 or
  // more; 364 days give 12 months and 365 give 1 year.
  if (seconds < 60) {
    count = static_cast<long long>(seconds);
    unit = 1;
  } else if (seconds < 3600) {
    count = static_cast<long long>(seconds / 60);
    unit = 2;
  } else if (seconds < 86400) {
    count = static_cast<long long>(seconds / 3600);
    unit = 3;
  } else if (days < 30) {
    count = static_cast<long long>(days);
    unit = 4;
  } else if (days < 365) {
    count = static_cast<long long>(days / 30);
    unit = 6;
  } else {
    count = static_cast<long long>(days / 365);
    unit = 7;
  }
  // One day means 24 to just under 48 hours of distance, not the neighbouring calendar date. A
  // language that leaves the word empty gets the general text, such as "in 1 day".
  if (unit == 4 && count == 1) {
    if (future && !lang.tomorrow.empty()) return lang.tomorrow;
    if (!future && !lang.yesterday.empty()) return lang.yesterday;
  }
  std::string name = lang.unitName(static_cast<TimeUnit>(unit), count);
  // The table's text is a composite format, so a language may put the unit before the count; a
  // malformed one throws FormatError.
  return FormatComposite(future ? lang.future : lang.past,
                         std::vector<FormatArg>{FormatArg(count), FormatArg(name)}, "");
}

std::string Humanizer::JoinList(const std::vector<std::string>& items, std::string_view culture) {
  const HumanizerLanguage& lang = For(culture);
  if (items.empty()) return {};
  if (items.size() == 1) return items[0];
  // Two items have their own separator because a language may punctuate them differently: English
  // gives "a and b" but "a, b, and c".
  if (items.size() == 2) return items[0] + lang.pairSeparator + items[1];
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i == 0) out = items[0];
    else if (i + 1 == items.size()) out += lang.lastSeparator + items[i];
    else out += lang.listSeparator + items[i];
  }
  return out;
}

}  // namespace cv
