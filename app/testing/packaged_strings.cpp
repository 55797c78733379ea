/*
 * Loads a JSON file of English texts into a localization table and returns the keys it set,
 * passing over entries that are not strings.
 */
#include "app/testing/packaged_strings.h"

#include <fstream>

#include "platform/files/json.h"
#include "shell/text/localization.h"

namespace cv::testing {

std::vector<std::string> LoadPackagedEnglish(TableLocalization& table, const std::string& assetsDir) {
  std::ifstream file(assetsDir + "/Localization/en-US.json");
  // The false turns parse exceptions off, so unreadable input ends at the object check below.
  const Json english = Json::parse(file, nullptr, false);
  std::vector<std::string> keys;
  if (!english.is_object()) return keys;
  for (const auto& [key, text] : english.items()) {
    if (!text.is_string()) continue;
    table.Set(key, text.get<std::string>());
    keys.push_back(key);
  }
  return keys;
}

}  // namespace cv::testing
