#pragma once
// The game's packaged English strings, for tests that show screens as a
// player reads them.
#include <string>
#include <vector>

namespace cv {
class TableLocalization;
}

namespace cv::testing {

// Sets every string of ASSETS_DIR/Localization/en-US.json in the table and
// returns their keys; none when the file is missing or not a JSON object.
std::vector<std::string> LoadPackagedEnglish(TableLocalization& table, const std::string& assetsDir);

}  // namespace cv::testing
