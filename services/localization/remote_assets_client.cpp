/*
 * Downloads a language's string file when nothing is stored for it or the service describes a
 * newer one. A single coroutine runs the steps in order: ask for the description, parse it,
 * compare versions, ask the caller, fetch the file, store it, then store the description. Each
 * network wait polls an Exchange that the HTTP callback fills. Each way out reports one status,
 * and only the last one carries a path. The next run compares against the stored description, so
 * that is written only after the strings file is in place.
 */
#include "services/localization/remote_assets_client.h"

#include <filesystem>
#include <memory>

#include "platform/core/console.h"
#include "platform/files/atomic_file.h"
#include "platform/files/json.h"
#include "platform/net/http_client.h"
#include "platform/net/url.h"
#include "platform/text/format.h"
#include "services/localization/file_utils.h"
#include "services/localization/localization_language.h"
#include "services/net/secure_networking.h"

namespace cv {

// Named, not anonymous: the download routine's frame holds these types.
namespace remote_assets_detail {


void AssetsInfo(const std::string& message) { Console::Log(RemoteAssetsClient::LogPrefix + message); }
void AssetsError(const std::string& message) { Console::LogError(RemoteAssetsClient::LogPrefix + message); }

// One exchange awaited from a routine.
struct Exchange {
  bool done = false;
  HttpResponse response;
};

// The callback holds its own reference to the exchange, so a late answer has somewhere to go even
// when the waiting routine is gone.
void Start(const std::shared_ptr<Exchange>& exchange, HttpRequest request) {
  HttpClient::Shared().Send(std::move(request), [exchange](HttpResponse response) {

    // Stored ahead of the flag, because the waiter reads the response once it sees done.
    exchange->response = std::move(response);
    exchange->done = true;
  });
}

// The url, language and version are required: a missing one, or one of the wrong type, throws a
// Json exception, which the caller turns into ServerError. An absent or null assetSize or metadata
// keeps its default, zero or an empty map.
LocalizationInfo ParseInfo(const Json& j) {
  LocalizationInfo info;
  info.url = j.at("url").get<std::string>();
  info.language = j.at("language").get<std::string>();
  info.version = j.at("version").get<std::int64_t>();
  if (j.contains("assetSize") && !j["assetSize"].is_null()) info.assetSize = j["assetSize"].get<std::int64_t>();
  if (j.contains("metadata") && !j["metadata"].is_null())
    info.metadata = j["metadata"].get<std::map<std::string, std::string>>();
  return info;
}

// What a stored description says of the next download.
enum class Decision { Download, Skip };

}  // namespace remote_assets_detail
using namespace remote_assets_detail;

const char* RemoteAssetsClient::StatusName(LocalizationStatus status) {
  switch (status) {
    case LocalizationStatus::SameLanguageDownloaded: return "SameLanguageDownloaded";
    case LocalizationStatus::DifferentLanguageDownloaded: return "DifferentLanguageDownloaded";
    case LocalizationStatus::Latest: return "Latest";
    case LocalizationStatus::UserCancel: return "UserCancel";
    case LocalizationStatus::NotFound: return "NotFound";
    case LocalizationStatus::ServerError: return "ServerError";
    case LocalizationStatus::NetworkError: return "NetworkError";
    case LocalizationStatus::DownloadS3Error: return "DownloadS3Error";
  }
  return "Unknown";
}

RemoteAssetsClient::RemoteAssetsClient(std::string apiUrl, std::string projectName, std::int64_t buildNumber)
    : _apiUrl(std::move(apiUrl)), _projectName(std::move(projectName)), _buildNumber(buildNumber) {}

// The language and the project name are escaped because a character such as & in them would
// otherwise start a new parameter.
std::string RemoteAssetsClient::DescriptionUrl(const std::string& language) const {
  return _apiUrl + "/api/url/localization?language=" + EscapeDataString(language) +
         Format("&platform={0}&buildNumber={1}&projectName={2}", Platform, std::to_string(_buildNumber),
                EscapeDataString(_projectName));
}

Routine RemoteAssetsClient::DownloadLocalizationFile(std::string language, std::string downloadDirectory,
                                                     OnComplete onComplete, OnInfo onInfo, float requestTimeout) {
  // Capturing by reference works because onComplete is a by-value parameter and lives in the
  // coroutine's frame, as these two helpers do. An empty callback is skipped.
  const std::function<void(LocalizationStatus, std::optional<DownloadInfo>)> finishWith =
      [&onComplete](LocalizationStatus status, std::optional<DownloadInfo> info) {
        if (onComplete) onComplete(status, info);
      };
  const std::function<void(LocalizationStatus)> finish = [&finishWith](LocalizationStatus status) {
    finishWith(status, std::nullopt);
  };

  // Declared before the first suspension: the exchanges outlive every wait below.
  std::shared_ptr<Exchange> asked = std::make_shared<Exchange>();
  std::shared_ptr<Exchange> fetched = std::make_shared<Exchange>();

  // 1-2. The description.
  HttpRequest describe;
  describe.url = DescriptionUrl(language);
  // Seconds to whole milliseconds: 2.5 becomes 2500, and a fraction of a millisecond is dropped.
  describe.timeout = std::chrono::milliseconds(static_cast<long long>(requestTimeout * 1000.0f));
  describe.caFile = caFile;
  if (!SecureNetworking::IsAllowedAddress(describe.url)) {
    AssetsError("Refused a plain address for the remote assets service");
    finish(LocalizationStatus::NetworkError);
    co_return;
  }
  Start(asked, std::move(describe));
  // A raw pointer is enough: asked keeps the exchange alive in the frame for as long as the wait
  // lasts.
  const std::function<bool()> answered = [exchange = asked.get()] { return exchange->done; };
  co_await WaitUntil(answered);
  const HttpResponse answer = asked->response;
  if (!answer.Completed()) {
    AssetsError("Failed to get info from remote assets: " + answer.error);
    finish(LocalizationStatus::NetworkError);
    co_return;
  }
  // Tested before the general check, which would log a 404 and report it as ServerError.
  if (answer.status == 404) {
    finish(LocalizationStatus::NotFound);
    co_return;
  }
  if (!answer.IsSuccess()) {
    AssetsError(Format("Unknown error from server ({0}): {1}", std::to_string(answer.status),
                       "HTTP/1.1 " + std::to_string(answer.status)));
    finish(LocalizationStatus::ServerError);
    co_return;
  }
  // Kept as received and later written as it stands, so the stored description also holds fields
  // that ParseInfo does not read.
  const std::string descriptionText = answer.body;

  LocalizationInfo info;
  try {
    const Json parsed = Json::parse(descriptionText);
    if (parsed.is_null()) {
      AssetsError("Failed to parse json from server");
      finish(LocalizationStatus::ServerError);
      co_return;
    }
    info = ParseInfo(parsed);
  } catch (const Json::exception& e) {
    AssetsError(Format("Failed to deserialize localization metadata: {0}", std::string(e.what())));
    AssetsError(descriptionText);
    finish(LocalizationStatus::ServerError);
    co_return;
  }
  // The answer names two files in the folder: only a plain id may.
  if (!IsPlainLanguageId(info.language)) {
    AssetsError("The service answered a language that is not a plain language id: \"" + info.language + "\"");
    finish(LocalizationStatus::ServerError);
    co_return;
  }

  // 3-4. Against what was downloaded last.
  const std::filesystem::path folder(downloadDirectory);
  // Named after the language answered, not the one asked for: if pt is answered with pt-BR, the
  // version is compared with pt-BR_meta.json.
  const std::filesystem::path descriptionFile = folder / (info.language + "_meta.json");
  Decision decision = Decision::Download;
  const std::function<void(const std::string&, const std::optional<std::string>&)> decide =
      [&decision, &info, &descriptionFile](const std::string& text, const std::optional<std::string>& error) {
        if (error) return;  // nothing stored: download
        try {
          // With remote version 8, a stored 7 leaves the decision at Download, while a stored 8 or
          // 9 skips.
          const std::int64_t stored = Json::parse(text).at("version").get<std::int64_t>();
          if (stored == info.version) {
            AssetsInfo("Local version is the same as the remote, skipping download");
            decision = Decision::Skip;
          } else if (stored > info.version) {
            AssetsInfo("Local version is larger than the remote, skipping download");
            decision = Decision::Skip;
          }
        } catch (const Json::exception& e) {
          AssetsError(Format("Failed to read metadata file in: {0}: {1}", descriptionFile.string(),
                             std::string(e.what())));
          std::error_code ignored;
          // An unreadable description is removed and this run still ends as Latest; once it is
          // gone, the next run finds nothing stored and downloads.
          std::filesystem::remove(descriptionFile, ignored);
          decision = Decision::Skip;
        }
      };
  // Built apart from the co_await: GCC 12 destroys an awaited call's temporaries twice.
  Routine read = FileUtils::LoadAsync(descriptionFile.string(), decide);
  co_await std::move(read);
  if (decision == Decision::Skip) {
    finish(LocalizationStatus::Latest);
    co_return;
  }
  // An empty onInfo counts as consent; a false answer stops here, before the file is requested.
  if (onInfo && !onInfo(info)) {
    finish(LocalizationStatus::UserCancel);
    co_return;
  }

  // 6. The file: whole, bounded, then into place.
  const std::filesystem::path stringsFile = folder / (info.language + ".json");
  HttpRequest fetch;
  fetch.url = info.url;
  fetch.caFile = caFile;
  // This address comes out of the service's answer, so it is checked apart from the description's
  // own.
  if (!SecureNetworking::IsAllowedAddress(fetch.url)) {
    AssetsInfo("Failed to download from S3: refused a plain address");
    finish(LocalizationStatus::DownloadS3Error);
    co_return;
  }
  Start(fetched, std::move(fetch));
  const std::function<bool()> downloaded = [exchange = fetched.get()] { return exchange->done; };
  co_await WaitUntil(downloaded);
  const HttpResponse file = fetched->response;
  if (!file.IsSuccess()) {
    AssetsInfo("Failed to download from S3: " +
               (file.Completed() ? "HTTP/1.1 " + std::to_string(file.status) : file.error));
    finish(LocalizationStatus::DownloadS3Error);
    co_return;
  }
  // The limit is applied once the whole body is in memory, so it bounds what reaches the folder;
  // exactly 8388608 bytes still passes.
  if (file.body.size() > MaxFileBytes) {
    AssetsInfo("Failed to download from S3: the file is larger than " + std::to_string(MaxFileBytes) + " bytes");
    finish(LocalizationStatus::DownloadS3Error);
    co_return;
  }
  std::string writeError;
  if (!WriteFileAtomic(stringsFile, file.body, &writeError)) {
    AssetsInfo("Failed to download from S3: " + writeError);
    finish(LocalizationStatus::DownloadS3Error);
    co_return;
  }

  // 7. The description goes last, so a failure above downloads again next time.
  if (!WriteFileAtomic(descriptionFile, descriptionText, &writeError))
    AssetsError("Failed to store the description " + descriptionFile.string() + ": " + writeError);
  // Reached even when the description could not be stored: the strings file is in place, and only
  // the next run's comparison is affected.
  finishWith(info.language == language ? LocalizationStatus::SameLanguageDownloaded
                                       : LocalizationStatus::DifferentLanguageDownloaded,
             DownloadInfo{stringsFile.string(), info.language});
}

}  // namespace cv
