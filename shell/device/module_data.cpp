/*
 * Provides the type name shortening behind ModuleData::Load and the filtered parameter map for
 * Android.
 */
#include "shell/device/module_data.h"

namespace cv {

std::string ModuleData::ShortTypeName(const std::string& fullName) {
  const std::size_t colon = fullName.rfind("::");
  // For "cv::KolvaData" the separator is found at 2, and the text from 4 on is "KolvaData".
  return colon == std::string::npos ? fullName : fullName.substr(colon + 2);
}

BridgeParameters AndroidUtils::HashMapFromDictionary(
    const std::map<std::string, std::optional<std::string>>* parameters) {
  BridgeParameters map;
  if (!parameters) return map;
  for (const auto& [key, value] : *parameters) {
    if (key.empty() || !value || value->empty()) continue;
    map[key] = *value;
  }
  return map;
}

}  // namespace cv
