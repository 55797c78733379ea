#pragma once
// The game's page in the platform's app store, where the rating popup and the
// forced-update popup send the player. Its address is a setting.
#include <string>

namespace cv {

class StorePage {
 public:
  static constexpr const char* UrlKey = "storePageUrl";
  static constexpr const char* DefaultUrl = "https://play.google.com/store/apps/details?id=com.zelmo.corvantis";

  // The stored address; the default when none is stored or the stored one is
  // not a web or store link (logged).
  static std::string Url();
  static void SetUrl(const std::string& url);
  // Asks the platform's link opener to open the page.
  static void Open();
};

}  // namespace cv
