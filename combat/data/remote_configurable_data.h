#pragma once
// A data asset holding one tuning record whose authored values the
// configuration documents replace at login (or, on the match server, with
// each roster): the sub-object under the asset's `key`, member names being
// the record's field names. Members that are absent keep their value.
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/log/logger.h"
#include "platform/scene/data_asset.h"

namespace cv {

template <typename T>
class RemoteConfigurableData : public DataAsset {
 public:
  RemoteConfigurableData() = default;
  explicit RemoteConfigurableData(std::string configKey, T authored = {})
      : key(std::move(configKey)), config_(std::move(authored)) {}

  std::string key;
  bool overrideEnabled = true;

  const T& RemoteConfig() const { return config_; }
  T& MutableConfig() { return config_; }
  bool Fetched() const { return fetched_; }

  void Load(T record) {
    config_ = std::move(record);
    fetched_ = true;
  }
  // Reads the member under `key` of the configuration documents. False (and
  // the record unchanged) when there is none or it does not fit the record.
  bool LoadFrom(const nlohmann::json& documents) {
    if (!overrideEnabled || !documents.is_object()) return false;
    auto it = documents.find(key);
    if (it == documents.end()) return false;
    try {
      T record = config_;
      from_json(*it, record);
      Load(std::move(record));
      return true;
    } catch (const std::exception& e) {
      Logger::Error(e, "[RemoteConfigurableData] Bad configuration for {0}", key);
      return false;
    }
  }

 private:
  T config_{};
  bool fetched_ = false;
};

}  // namespace cv
