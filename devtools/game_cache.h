#pragma once
// Persistent debug records: a data asset holding one plain record, shown in
// the console's caches panel, written as JSON with its fields in
// declaration order and kept in the settings store under
// "GameCache.<asset name>".
//
// T needs to_json/from_json for OrderedJson (CV_JSON_ORDERED_RECORD): the
// text it reads overwrites only the fields it names.
#include <any>
#include <string>
#include <vector>

#include "shell/log/logger.h"
#include "shell/settings/env_player_prefs.h"
#include "combat/data/aircraft_attributes.h"
#include "platform/core/event.h"
#include "platform/files/json.h"
#include "platform/scene/data_asset.h"

// For the records of a GameCache, inside a plain struct: JSON of the listed members in the order listed (in
// an OrderedJson, the declaration order stands in the text), read back with
// absent members kept and names matched without regard to letter case;
// anything but an object is refused (type_error 302).
#define CV_JSON_ORDERED_TO_(f) j[#f] = o.f;
#define CV_JSON_ORDERED_RECORD(Type, ...)                                                          \
  template <typename BasicJsonType,                                                                \
            ::nlohmann::detail::enable_if_t<::nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0> \
  friend void to_json(BasicJsonType& j, const Type& o) {                                           \
    j = BasicJsonType::object();                                                                   \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(CV_JSON_ORDERED_TO_, __VA_ARGS__))                    \
  }                                                                                                \
  template <typename BasicJsonType,                                                                \
            ::nlohmann::detail::enable_if_t<::nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0> \
  friend void from_json(const BasicJsonType& j, Type& o) {                                         \
    ::cv::json_detail::RequireObject(j, #Type);                                                    \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(CV_JSON_READ_MEMBER_, __VA_ARGS__))                   \
  }

namespace cv {

class IGameCache {
 public:
  virtual ~IGameCache() = default;
  virtual Event<>& OnDataChanged() = 0;
  virtual std::string Serialize() const = 0;
  // Text that is not a JSON object the record can read is logged and
  // changes nothing.
  virtual void Deserialize(const std::string& serialized) = 0;
  virtual std::any GetRawObject() const = 0;
  virtual void SaveToPlayerPrefs() = 0;
  virtual void LoadFromPlayerPrefs() = 0;
  // The asset's name: its tab's label and its settings key.
  virtual const std::string& CacheName() const = 0;
};

template <typename T>
class GameCache : public DataAsset, public IGameCache {
 public:
  static constexpr const char* KeyPrefix = "GameCache.";

  Event<>& OnDataChanged() override { return onDataChanged_; }
  const T& Data() const { return _data; }
  void SetData(T data) {
    _data = std::move(data);
    onDataChanged_.Raise();
  }

  std::string Serialize() const override {
    OrderedJson j = _data;
    return j.dump();
  }
  void Deserialize(const std::string& serialized) override { Apply(serialized, _data); }
  // A copy of the data with the text applied; the data itself stays.
  T NewDataObject(const std::string& serialized) const {
    T copy = _data;
    Apply(serialized, copy);
    return copy;
  }
  std::any GetRawObject() const override { return _data; }
  void SaveToPlayerPrefs() override { EnvPlayerPrefs::SetString(Key(), Serialize()); }
  void LoadFromPlayerPrefs() override {
    const std::string text = EnvPlayerPrefs::GetString(Key(), "");
    if (!text.empty()) Deserialize(text);
  }
  const std::string& CacheName() const override { return name(); }
  std::string Key() const { return KeyPrefix + name(); }

 private:
  // All or nothing: a bad member leaves the record as it was.
  void Apply(const std::string& serialized, T& target) const {
    const OrderedJson j = OrderedJson::parse(serialized, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      Logger::Error("[GameCache] {0}: not a JSON object, nothing read", name());
      return;
    }
    T updated = target;
    try {
      from_json(j, updated);
    } catch (const std::exception& e) {
      Logger::Error("[GameCache] {0}: {1}", name(), std::string(e.what()));
      return;
    }
    target = std::move(updated);
  }

  Event<> onDataChanged_;
  T _data{};
};

// The assets the caches panel offers.
struct PanelCacheData {
  std::vector<DataAsset*> GameCaches;  // IGameCache assets; another kind cannot be copied

  // Written as the assets' names; read back they name nothing (the list is authored).
  template <typename BasicJsonType>
  friend void to_json(BasicJsonType& j, const PanelCacheData& o) {
    j = BasicJsonType::object();
    j["GameCaches"] = BasicJsonType::array();
    for (DataAsset* c : o.GameCaches) j["GameCaches"].push_back(c ? c->name() : std::string());
  }
  template <typename BasicJsonType>
  friend void from_json(const BasicJsonType& j, PanelCacheData&) {
    json_detail::RequireObject(j, "PanelCacheData");
  }
};
class PanelCache final : public GameCache<PanelCacheData> {};

// Jet attributes to inspect and edit in the panel; the match reads neither field.
struct OverridableJetAttributesData {
  bool OverrideJetAttributes = false;
  cv::AircraftAttributes AircraftAttributes;
};
void to_json(OrderedJson& j, const OverridableJetAttributesData& o);
void from_json(const OrderedJson& j, OverridableJetAttributesData& o);
class OverridableJetAttributes final : public GameCache<OverridableJetAttributesData> {};

}  // namespace cv
