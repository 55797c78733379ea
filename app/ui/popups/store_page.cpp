#include "app/ui/popups/store_page.h"

#include <string_view>

#include "shell/log/logger.h"
#include "shell/settings/env_player_prefs.h"
#include "platform/device/native_bridges.h"

namespace cv {

namespace {

// Only links the store or a browser opens: a stored value must not start
// another kind of handler.
bool IsStoreLink(std::string_view url) {
  for (std::string_view scheme : {"https://", "http://", "market://"})
    if (url.substr(0, scheme.size()) == scheme && url.size() > scheme.size()) return true;
  return false;
}

}  // namespace

std::string StorePage::Url() {
  std::string url = EnvPlayerPrefs::GetString(UrlKey, DefaultUrl);
  if (IsStoreLink(url)) return url;
  Logger::Error("[StorePage] Stored store page address is not a store link: {0}", url);
  return DefaultUrl;
}

void StorePage::SetUrl(const std::string& url) { EnvPlayerPrefs::SetString(UrlKey, url); }

void StorePage::Open() {
  if (auto& opener = NativeBridges::Instance().urlOpener) opener->OpenUrl(Url());
}

}  // namespace cv
