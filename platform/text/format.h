#pragma once
// Composite formatting in the "{index[,alignment][:format]}" form, with "{{"
// and "}}" as literal braces. Values are formatted by FormatValue, which knows
// the standard numeric formats; culture-specific rules live in platform/text.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace cv {

struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct FormatArg {
  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string> value;
  bool isSingle = false;  // a float: printed with single-precision round trip

  FormatArg() = default;
  FormatArg(bool v) : value(v) {}
  FormatArg(const char* v) : value(std::string(v ? v : "")) {}
  FormatArg(std::string v) : value(std::move(v)) {}
  FormatArg(std::string_view v) : value(std::string(v)) {}
  FormatArg(float v) : value(static_cast<double>(v)), isSingle(true) {}
  FormatArg(double v) : value(v) {}
  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  FormatArg(T v) {
    if constexpr (std::is_signed_v<T>) value = static_cast<std::int64_t>(v);
    else value = static_cast<std::uint64_t>(v);
  }
  template <typename T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
  FormatArg(T v) : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {}
};

// The culture's name ("en-US", "de-DE", "" = invariant) decides separators.
std::string FormatValue(const FormatArg& arg, std::string_view pattern, std::string_view culture);
std::string FormatValue(const FormatArg& arg, std::string_view pattern);

// Throws FormatError on a malformed text or an index past the arguments.
std::string FormatComposite(std::string_view format, std::span<const FormatArg> args,
                            std::string_view culture);
std::string FormatComposite(std::string_view format, std::span<const FormatArg> args);

template <typename... Args>
std::string Format(std::string_view format, Args&&... args) {
  const FormatArg list[] = {FormatArg(std::forward<Args>(args))..., FormatArg()};
  return FormatComposite(format, std::span<const FormatArg>(list, sizeof...(Args)));
}

// Format in a named culture rather than the process default.
template <typename... Args>
std::string FormatIn(std::string_view culture, std::string_view format, Args&&... args) {
  const FormatArg list[] = {FormatArg(std::forward<Args>(args))..., FormatArg()};
  return FormatComposite(format, std::span<const FormatArg>(list, sizeof...(Args)), culture);
}

// The default text of a value, as a plain "{0}" would print it.
std::string ToText(const FormatArg& arg);

}  // namespace cv
