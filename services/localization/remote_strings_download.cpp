// The manager's side of remote string downloads: which described file is
// worth having, and merging a downloaded file into the live tables.
#include <memory>

#include "platform/core/console.h"
#include "services/localization/localization_manager.h"
#include "services/localization/strings_version.h"

namespace cv {

namespace {

void DownloadInfoLog(const std::string& message) { Console::Log(LocalizationManager::LogPrefix + message); }
void DownloadWarn(const std::string& message) { Console::LogWarning(LocalizationManager::LogPrefix + message); }
void DownloadFail(const std::string& message) { Console::LogError(LocalizationManager::LogPrefix + message); }

}  // namespace

// The key check comes first, so a file without a version is refused even when nothing is held
// locally. With an empty local version the answer is yes before any parsing, so the remote text
// goes unchecked here. Otherwise only a strictly higher version is worth a download: with local
// 1.2, a remote 1.3 or 1.2.0 passes, while 1.2 and 1.1 do not.
bool LocalizationManager::RemoteVersionIsNewer(const LocalizationInfo& info) const {
  const auto remote = info.metadata.find(VersionKey);
  if (remote == info.metadata.end()) {
    DownloadFail(
        "File metadata does not contain the zelmo_i18n_version key, it means it was updated without the i18n "
        "command line tool, ignoring download");
    return false;
  }
  const std::string& local = i18nVersion_;
  if (local.empty()) {
    DownloadWarn(
        "Local language version was not found, this implies that the language is not available locally or it is "
        "incomplete (.localization.keep), will download it from the server.");
    return true;
  }
  // Parse throws on malformed text from either side. Catching it here turns a bad version into a
  // plain refusal, so no exception reaches the client that asked.
  try {
    const StringsVersion localVersion = StringsVersion::Parse(local);
    const StringsVersion remoteVersion = StringsVersion::Parse(remote->second);
    if (remoteVersion == localVersion) {
      DownloadInfoLog("Remote version is the same as local one, ignoring download (version: " + local + ")");
      return false;
    }
    if (remoteVersion < localVersion) {
      DownloadInfoLog("Remote version is the SMALLER than local one, ignoring download (local: " + local +
                      ", remote: " + remote->second + ")");
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    DownloadFail("Failed to create version objects from strings " + local + " and " + remote->second +
                 ", ignoring remote download: " + e.what());
    return false;
  }
}

Routine LocalizationManager::DownloadStrings(std::shared_ptr<RemoteAssetsClient> client,
                                             RemoteAssetsClient::OnComplete onComplete, float requestTimeout) {
  const std::string requested = SelectedLanguage();
  DownloadInfoLog("Requesting download for " + requested);
  // Stays in place if the download ends without calling store, so that case is reported as a
  // failure.
  auto status = RemoteAssetsClient::LocalizationStatus::ServerError;
  std::optional<RemoteAssetsClient::DownloadInfo> info;
  // Keeps the result instead of passing it straight to onComplete, because the caller must not be
  // told of success before the texts are merged. The captured locals live in the coroutine's frame
  // and so outlast its suspensions.
  const RemoteAssetsClient::OnComplete store = [&status, &info](RemoteAssetsClient::LocalizationStatus s,
                                                                const std::optional<RemoteAssetsClient::DownloadInfo>& i) {
    status = s;
    info = i;
  };
  const RemoteAssetsClient::OnInfo check = [this](const LocalizationInfo& described) {
    return RemoteVersionIsNewer(described);
  };
  // Built apart from the co_await: GCC 12 destroys an awaited call's temporaries twice.
  Routine download =
      client->DownloadLocalizationFile(requested, DownloadedStringsPath().string(), store, check, requestTimeout);
  co_await std::move(download);
  DownloadInfoLog(std::string("Download finished: ") + RemoteAssetsClient::StatusName(status));
  // A file for another language also ends here: it is reported but not merged.
  if (status != RemoteAssetsClient::LocalizationStatus::SameLanguageDownloaded) {
    if (onComplete) onComplete(status, info);
    co_return;
  }
  // Frames pass while the download is awaited, so the selection is read again. Merging after a
  // switch would put one language's texts into another's table.
  if (!info || SelectedLanguage() != info->language) {
    DownloadWarn("The language was changed before it was finished being downloaded!");
    co_return;
  }
  const std::string language = info->language;
  const std::function<void(LocalizationTable)> merge = [this, language](LocalizationTable table) {
    // English has a table of its own; every other language shares the second one.
    std::optional<LocalizationTable>& target = language == EnglishLangId ? englishStrings_ : otherLanguageStrings_;
    if (!target) target = LocalizationTable{};
    // Lays the file over the table: a key in both takes the downloaded text, and a key the file
    // lacks keeps its old one.
    for (auto& [key, text] : table) (*target)[key] = std::move(text);
  };
  Routine read = ReadDownloadedLanguageAsync(language, merge);
  co_await std::move(read);
  if (onComplete) onComplete(status, info);
}

}  // namespace cv
