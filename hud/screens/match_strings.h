#pragma once
// The English texts of the match HUD's and screens' keys, until the remote
// string files bring the player's language.
#include <functional>
#include <map>
#include <string>

namespace cv {

const std::map<std::string, std::string, std::less<>>& EnglishMatchStrings();

}  // namespace cv
