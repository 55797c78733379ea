#pragma once
// Game data overridden by the configuration documents: each remotely
// configurable record reads the sub-object found under its key. On the
// match server the documents arrive with each match's roster.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core/file_persistency.h"
#include "app/log/logger.h"

namespace cv {

class IRemoteConfigurable {
 public:
  virtual ~IRemoteConfigurable() = default;
  // A path of property names joined by dots ("corvantis.networking").
  virtual const std::string& Key() const = 0;
  virtual bool OverrideEnabled() const = 0;
  // Throws Json::exception when the token has the wrong shape.
  virtual void Load(const Json& token) = 0;
};

class IRemoteConfigCollection {
 public:
  virtual ~IRemoteConfigCollection() = default;
  virtual std::vector<IRemoteConfigurable*> RemoteConfigurables() const = 0;
};

// A data asset holding one record of type T (read with nlohmann's from_json).
template <typename T>
class RemoteConfigurableData : public IRemoteConfigurable {
 public:
  RemoteConfigurableData(std::string key, T authored = {}) : key_(std::move(key)), record_(std::move(authored)) {}

  const std::string& Key() const override { return key_; }
  bool OverrideEnabled() const override { return overrideEnabled; }
  void Load(const Json& token) override {
    record_ = token.get<T>();
    fetched_ = true;
  }
  const T& RemoteConfig() const { return record_; }
  bool Fetched() const { return fetched_; }

  bool overrideEnabled = true;

 private:
  std::string key_;
  T record_;
  bool fetched_ = false;
};

class RemoteConfigCollection final : public IRemoteConfigCollection {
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
  // loads every kept record whose key selects a token of the object. Throws
  // Json::exception when the text is not a JSON object. A property whose
  // name is not a plain file name, or a record that does not fit its token,
  // is logged and skipped.
  void OverrideConfigs(std::string_view json);

  // The token under a dotted path, or null.
  static const Json* SelectToken(const Json& root, std::string_view path);

 private:
  std::vector<IRemoteConfigurable*> configurables_;
  IFilePersistency& persistency_;
};

}  // namespace cv
