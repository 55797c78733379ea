#pragma once
// Game data overridden by the configuration documents: each remotely
// configurable record reads the sub-object found under its key, member names
// being the record's field names. On the client the documents arrive at
// login; on the match server with each match's roster.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/file_persistency.h"
#include "app/log/logger.h"
#include "platform/files/json.h"
#include "platform/scene/data_asset.h"

namespace cv {

class IRemoteConfigurable {
 public:
  virtual ~IRemoteConfigurable() = default;
  // A path of property names joined by dots ("Convoys", "corvantis.networking").
  virtual const std::string& Key() const = 0;
  virtual bool OverrideEnabled() const = 0;
  // Replaces the record with the one read from `token`. Throws
  // Json::exception when the token has the wrong shape; the record is then
  // unchanged.
  virtual void LoadJson(const Json& token) = 0;
};

class IRemoteConfigCollection {
 public:
  virtual ~IRemoteConfigCollection() = default;
  virtual std::vector<IRemoteConfigurable*> RemoteConfigurables() const = 0;
};

// A data asset holding one record of type T (read with from_json). The record
// authored with the asset is its default until a load replaces it.
template <typename T>
class RemoteConfigurableData : public DataAsset, public IRemoteConfigurable {
 public:
  RemoteConfigurableData() = default;
  explicit RemoteConfigurableData(std::string configKey, T authored = {})
      : key(std::move(configKey)), config_(std::move(authored)) {}

  std::string key;
  bool overrideEnabled = true;

  const std::string& Key() const override { return key; }
  bool OverrideEnabled() const override { return overrideEnabled; }

  const T& RemoteConfig() const { return config_; }
  // For authoring, before the documents arrive.
  T& MutableConfig() { return config_; }
  bool Fetched() const { return fetched_; }

  void Load(T record) {
    config_ = std::move(record);
    fetched_ = true;
  }
  // A new record: the constructor's defaults, then the token's members.
  void LoadJson(const Json& token) override {
    T record{};
    token.get_to(record);
    Load(std::move(record));
  }

  // Loads the token under this asset's key of `documents`. False, with the
  // record unchanged, when override is disabled, the key selects nothing (or
  // null), or the token does not fit the record (logged).
  bool LoadFrom(const Json& documents);

 private:
  T config_{};
  bool fetched_ = false;
};

class RemoteConfigCollection : public IRemoteConfigCollection {
 public:
  void Add(IRemoteConfigurable* data) { data_.push_back(data); }
  void Remove(IRemoteConfigurable* data) { std::erase(data_, data); }
  std::vector<IRemoteConfigurable*> RemoteConfigurables() const override { return data_; }

 private:
  std::vector<IRemoteConfigurable*> data_;
};

class RemoteConfigLoader {
 public:
  // Keeps the collection's records whose override is enabled.
  RemoteConfigLoader(const IRemoteConfigCollection& collection, IFilePersistency& persistency);

  // Writes each top-level property to the persistency under its name, then
  // loads the kept records (LoadConfigs). Throws Json::exception when the
  // text is not a JSON object. A property whose name is not a plain file name
  // is logged and not stored.
  void OverrideConfigs(std::string_view json);

  // Loads every kept record whose key selects a token of `document` other
  // than null; a record that does not fit its token is logged and skipped.
  static void LoadConfigs(const std::vector<IRemoteConfigurable*>& configurables, const Json& document);
  void LoadConfigs(const Json& document) const { LoadConfigs(configurables_, document); }

  // The token under a dotted path, or null.
  static const Json* SelectToken(const Json& root, std::string_view path);

 private:
  std::vector<IRemoteConfigurable*> configurables_;
  IFilePersistency& persistency_;
};

// Loads `documents` (the text of a JSON object) into the collection's records
// whose override is enabled, without storing anything. Text that is not a
// JSON object is logged and changes nothing; false then.
bool LoadRemoteConfigs(const IRemoteConfigCollection& collection, std::string_view documents);

template <typename T>
bool RemoteConfigurableData<T>::LoadFrom(const Json& documents) {
  if (!overrideEnabled) return false;
  const Json* token = RemoteConfigLoader::SelectToken(documents, key);
  if (!token || token->is_null()) return false;
  try {
    LoadJson(*token);
    return true;
  } catch (const std::exception& e) {
    Logger::Error(e, "[RemoteConfigurableData] Bad configuration for {0}", key);
    return false;
  }
}

}  // namespace cv
