#pragma once
// Newer string files from the maker's remote-assets service. The service
// says where the current file of a language lives and how new it is (its
// description, stored beside the file as "<language>_meta.json"); the file
// is downloaded only when that description is newer than the stored one.
//
//   GET <api>/api/url/localization?language=L&platform=android&buildNumber=N&projectName=P
//   -> {"url":"https://…/pt-BR.json","language":"pt-BR","version":8,"assetSize":1234,
//       "metadata":{"zelmo_i18n_version":"1.3"}}
//
// The service's answer names the files, so its "language" must be a plain
// id; the file is at most 8 MiB, reaches the folder only once complete, and
// only over HTTPS (or loopback). Nothing in the game starts a download.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/core/routine.h"

namespace cv {

struct LocalizationInfo {
  std::string url;
  std::string language;
  std::int64_t version = 0;
  std::int64_t assetSize = 0;
  std::map<std::string, std::string> metadata;
};

class RemoteAssetsClient {
 public:
  static constexpr const char* ProductionUrl = "https://remote-assets.corvantis.example";
  static constexpr const char* StagingUrl = "https://remote-assets-staging.corvantis.example";
  static constexpr const char* Platform = "android";
  static constexpr const char* LogPrefix = "[RemoteAssetsClient] ";
  static constexpr std::size_t MaxFileBytes = 8u * 1024u * 1024u;

  struct DownloadInfo {
    std::string path;
    std::string language;
  };

  enum class LocalizationStatus : std::int32_t {
    SameLanguageDownloaded = 0,
    DifferentLanguageDownloaded = 1,
    Latest = 2,
    UserCancel = 3,
    NotFound = 4,
    ServerError = 5,
    NetworkError = 6,
    DownloadS3Error = 7,
  };
  static const char* StatusName(LocalizationStatus status);

  using OnComplete = std::function<void(LocalizationStatus, const std::optional<DownloadInfo>&)>;
  using OnInfo = std::function<bool(const LocalizationInfo&)>;

  RemoteAssetsClient(std::string apiUrl, std::string projectName, std::int64_t buildNumber);

  // Frame-stepped; `onComplete` runs once, with the info only for the two
  // downloaded statuses. `requestTimeout` (seconds) bounds the description request.
  Routine DownloadLocalizationFile(std::string language, std::string downloadDirectory, OnComplete onComplete,
                                   OnInfo onInfo, float requestTimeout);

  // The CA the service's certificates must chain to; empty: the system's store.
  std::string caFile;

 private:
  std::string DescriptionUrl(const std::string& language) const;

  std::string _apiUrl;
  std::string _projectName;
  std::int64_t _buildNumber = 0;
};

}  // namespace cv
