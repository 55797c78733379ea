/*
 * Converts between the text of a build record and BuildInfoData. Parse takes one line at a time,
 * insists on the header first and then fills the fields whose keys it knows. ToString writes the
 * same keys, so its output can be parsed again.
 */
#include "shell/device/build_info_data.h"

#include <algorithm>
#include <cctype>

namespace cv {

namespace {

std::string_view Trim(std::string_view s) {
  // std::isspace is undefined for negative values, which a plain char can hold for non-ASCII
  // bytes.
  auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<bool> ParseFlag(std::string_view v) {
  std::string lower(v);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "true") return true;
  if (lower == "false") return false;
  return std::nullopt;
}

}  // namespace

std::optional<BuildInfoData> BuildInfoData::Parse(std::string_view text, std::string* error) {
  // `error` may be null, and fields filled before the failure are dropped with `data`.
  auto fail = [&](std::string why) -> std::optional<BuildInfoData> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  BuildInfoData data;
  bool first = true;
  while (true) {
    const std::size_t eol = text.find('\n');
    // Without a newline `eol` is npos and substr takes the rest, so an unterminated last line is
    // still read.
    std::string_view line = text.substr(0, eol);
    // With CRLF line ends the header would otherwise read "[BuildInfo]\r" and be refused.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      if (line != "[BuildInfo]") return fail("Not a BuildInfo");
      first = false;
    } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
      const std::string_view key = line.substr(0, colon);
      const std::string value(Trim(line.substr(colon + 1)));
      // A key that appears twice keeps its last value.
      if (key == "AppVersion") data.AppVersion = value;
      else if (key == "BuildNumber") data.BuildNumber = value;
      else if (key == "BuildDate") data.BuildDate = value;
      else if (key == "CompanyName") data.CompanyName = value;
      else if (key == "ProductName") data.ProductName = value;
      else if (key == "iPhoneBundleIdentifier") data.iPhoneBundleIdentifier = value;
      else if (key == "IsRetail" || key == "IsEngineDevelopment") {
        auto flag = ParseFlag(value);
        // An empty value fails as well: "IsRetail:" rejects the whole record instead of leaving
        // the default.
        if (!flag) return fail("String '" + value + "' was not recognized as a valid Boolean.");
        (key == "IsRetail" ? data.IsRetail : data.IsEngineDevelopment) = *flag;
      }
    }
    // Must come before the removal below: npos + 1 wraps to 0, so nothing would be removed and the
    // loop would never end.
    if (eol == std::string_view::npos) break;
    text.remove_prefix(eol + 1);
  }
  return data;
}

std::string BuildInfoData::ToString() const {
  auto flag = [](bool b) { return b ? "True" : "False"; };
  std::string out = "[BuildInfo]\n";
  out += "AppVersion: " + AppVersion + "\n";
  out += "BuildNumber: " + BuildNumber + "\n";
  out += "BuildDate: " + BuildDate + "\n";
  out += std::string("IsRetail: ") + flag(IsRetail) + "\n";
  out += std::string("IsEngineDevelopment: ") + flag(IsEngineDevelopment) + "\n";
  out += "CompanyName: " + CompanyName + "\n";
  out += "ProductName: " + ProductName + "\n";
  out += "iPhoneBundleIdentifier: " + iPhoneBundleIdentifier;
  return out;
}

}  // namespace cv
