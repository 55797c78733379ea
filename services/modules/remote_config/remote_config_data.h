#pragma once
// The remote-configuration module as the game sees it: its data asset (the
// service's access data, debug documents, mocked device facts) and the typed
// read of one member of the configuration document it holds.
//
//   auto config = RemoteConfig::Get<NotificationsConfig>("ZelmoNotifications", data->Config);
//
// The module's service client is not part of this build: the document is
// what SetDocument last handed over, or what the host's document source
// answers (on the client, the "corvantis" document of the current login),
// empty until then, and every read answers its default while it is empty.
#include <any>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/device/module_data.h"
#include "shell/log/logger.h"
#include "platform/files/json.h"

namespace cv {

class RemoteConfigData : public ModuleData {
 public:
  // Where the service is and who the game is there. Deployment settings:
  // the passwords come with the deployment, never with the code, and are
  // never logged.
  struct ConfigAccess {
    std::string productionUrl = "https://remote-config.corvantis.example";
    std::string productionUserName = "rcuser";
    std::string productionPassword;
    std::string stagingUrl = "https://remote-config-staging.corvantis.example";
    std::string stagingUserName = "rcuser";
    std::string stagingPassword;

    CV_JSON_RECORD(ConfigAccess, productionUrl, productionUserName, productionPassword, stagingUrl,
                   stagingUserName, stagingPassword)
  };

  // Device facts the module reports instead of the real ones in debug runs.
  struct RemoteConfigGetMocker {
    std::string OSVersion = "9.2";
    std::string Region = "BR";
    std::string Language = "pt";
    std::string DeviceType = "Iphone 6,2";
    std::string Adid = "6D92078A-8246-4BA4-AE5B-76104861E7DC";
    std::string ActivationDate = "2016-04-02";
    std::string FIU = "0f8fad5b-d9cb-469f-a165-70867728950e";
    bool FreshInstall = false;

    CV_JSON_RECORD(RemoteConfigGetMocker, OSVersion, Region, Language, DeviceType, Adid, ActivationDate, FIU,
                   FreshInstall)
  };

  std::string DefaultDebugConfig;         // a document's text
  std::vector<std::string> DebugConfigs;  // further documents' texts
  RemoteConfigGetMocker Mocker;
  // The deployment's access settings when the asset is made.
  ConfigAccess Access = DeploymentAccess();

  CV_DATA_FIELDS(DefaultDebugConfig, DebugConfigs, Mocker, Access)

  // The asset, loaded on first use and kept; none when the build has none.
  static RemoteConfigData* Data();
  // The deployment configuration's access settings; set before the asset
  // is first loaded.
  static void SetDeploymentAccess(ConfigAccess access);
  static const ConfigAccess& DeploymentAccess();
  // Forgets the loaded asset (tests).
  static void Forget() { data_ = nullptr; }

 private:
  static inline RemoteConfigData* data_ = nullptr;
};

class RemoteConfig {
 public:
  // Starts the module (once); the start-up's ad attribution waits for it.
  static void Initialize();
  static bool Initialized();

  // The record for the member `key` of the document: cached per key once
  // read; a member that is absent or does not read as T gives
  // `defaultValue` (or a new T), which is cached too. While the document is
  // empty the default is answered and nothing is cached.
  template <typename T>
  static T Get(const std::string& key, std::optional<T> defaultValue = std::nullopt);

  // The document the module's client received: replaces the cached records.
  static void SetDocument(OrderedJson document);
  // Where the host keeps the document's text (none before it arrives); read
  // at each lookup, so a new login's document replaces the cached records.
  using DocumentSource = std::function<std::optional<std::string>()>;
  static void SetDocumentSource(DocumentSource source);
  // Forgets the document, the cache and the start (tests).
  static void Reset();

 private:
  // Reads the source's text when it changed since the last lookup.
  static void RefreshFromSource();

  static inline OrderedJson document_ = OrderedJson::object();
  static inline std::map<std::string, std::any> cache_;
  static inline DocumentSource source_;
  static inline std::string sourceText_;
};

template <typename T>
T RemoteConfig::Get(const std::string& key, std::optional<T> defaultValue) {
  T fallback = defaultValue ? std::move(*defaultValue) : T{};
  RefreshFromSource();
  if (!document_.is_object() || document_.empty()) return fallback;
  if (auto cached = cache_.find(key); cached != cache_.end()) {
    if (const T* record = std::any_cast<T>(&cached->second)) return *record;
  }
  T result = fallback;
  if (auto member = document_.find(key); member != document_.end() && !member->is_null()) {
    try {
      T read{};
      member->get_to(read);
      result = std::move(read);
    } catch (const OrderedJson::exception& e) {
      Logger::Error("[RemoteConfig] The member {0} does not read: {1}", QuotedForLog(key), e.what());
    }
  }
  cache_[key] = result;
  return result;
}

}  // namespace cv
