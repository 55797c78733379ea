#pragma once
// The build's version record, read from the "BuildInfo" text resource that the
// build pipeline writes:
//
//   [BuildInfo]
//   Key:Value        split at the first colon; key untrimmed and
//   ...              case-sensitive, value trimmed; empty lines, lines
//                    without a colon and unknown keys are skipped
#include <optional>
#include <string>
#include <string_view>

namespace cv {

struct BuildInfoData {
  std::string AppVersion;
  std::string BuildNumber;
  std::string BuildDate;
  bool IsRetail = false;
  bool IsEngineDevelopment = false;
  std::string CompanyName;
  std::string ProductName;
  std::string iPhoneBundleIdentifier;

  // None, with the reason in `error` ("Not a BuildInfo", or a flag that is not
  // True/False), for a text that is not a build record.
  static std::optional<BuildInfoData> Parse(std::string_view text, std::string* error = nullptr);
  std::string ToString() const;
};

}  // namespace cv
