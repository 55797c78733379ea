#pragma once
// Data assets: records authored with the scenes (catalogues, match data,
// tuning), registered by name and built once. Fields named in
// CV_DATA_FIELDS can be overridden from JSON whose member names are the
// field names; members that are absent leave their field as it is.
//
//   struct MatchData : DataAsset {
//     int teamSize = 4;
//     std::string host;
//     CV_DATA_FIELDS(teamSize, host)
//   };
//   DataAssets::Register<MatchData>("MatchData", [](MatchData& d) { d.teamSize = 3; });
//   DataAssets::Get<MatchData>("MatchData")->FromJson(R"({"host":"127.0.0.1"})");
//
// Plain records inside an asset get the same JSON form with CV_JSON_RECORD.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/math/math_json.h"

namespace cv {

class DataAsset {
 public:
  virtual ~DataAsset() = default;
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Overwrites the listed fields present in the JSON object. Malformed JSON,
  // a non-object or a member of the wrong type is logged and returns false;
  // fields read before the bad member keep their new values.
  bool FromJson(std::string_view json);
  bool FromJson(const char* json) { return FromJson(std::string_view(json)); }
  bool FromJson(const std::string& json) { return FromJson(std::string_view(json)); }
  bool FromJson(const nlohmann::json& json);
  nlohmann::json ToJson() const;

 protected:
  virtual void ReadJson(const nlohmann::json&) {}
  virtual void WriteJson(nlohmann::json&) const {}

 private:
  std::string name_;
};

#define CV_JSON_READ_FIELD_(f) ::cv::json_detail::Read(j, #f, f);
#define CV_JSON_WRITE_FIELD_(f) j[#f] = f;
#define CV_DATA_FIELDS(...)                                                                        \
 protected:                                                                                        \
  void ReadJson(const nlohmann::json& j) override {                                                \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(CV_JSON_READ_FIELD_, __VA_ARGS__))                    \
  }                                                                                                \
  void WriteJson(nlohmann::json& j) const override {                                               \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(CV_JSON_WRITE_FIELD_, __VA_ARGS__))                   \
  }                                                                                                \
                                                                                                   \
 public:

#define CV_JSON_RECORD_TO_(f) j[#f] = o.f;
#define CV_JSON_RECORD_FROM_(f) ::cv::json_detail::Read(j, #f, o.f);
// Inside a plain struct: JSON conversion of the listed members, absent ones
// kept, names matched without regard to letter case; anything but an object
// is refused (type_error). Reads any JSON type, so an ordered document keeps
// its order down to the dictionaries inside.
#define CV_JSON_RECORD(Type, ...)                                                                  \
  friend void to_json(nlohmann::json& j, const Type& o) {                                          \
    j = nlohmann::json::object();                                                                  \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(CV_JSON_RECORD_TO_, __VA_ARGS__))                     \
  }                                                                                                \
  template <typename BasicJsonType,                                                                \
            ::nlohmann::detail::enable_if_t<::nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0> \
  friend void from_json(const BasicJsonType& j, Type& o) {                                         \
    if (!j.is_object()) throw nlohmann::json::type_error::create(302, "a record must be an object", &j); \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(CV_JSON_RECORD_FROM_, __VA_ARGS__))                   \
  }

// The process-wide registry of data assets. Each is built on first Get (a
// default T filled by its author function, or from its JSON) and kept until
// the runtime ends (ReleaseInstances), so changes made at run time persist
// across scene loads.
class DataAssets {
 public:
  using Factory = std::function<std::unique_ptr<DataAsset>()>;

  template <typename T>
  static void Register(std::string name, std::function<void(T&)> author = {}) {
    static_assert(std::is_base_of_v<DataAsset, T>, "a data asset derives from DataAsset");
    RegisterFactory(std::move(name), [author]() -> std::unique_ptr<DataAsset> {
      auto asset = std::make_unique<T>();
      if (author) author(*asset);
      return asset;
    });
  }
  // Authored as JSON text.
  template <typename T>
  static void RegisterJson(std::string name, std::string json) {
    static_assert(std::is_base_of_v<DataAsset, T>, "a data asset derives from DataAsset");
    RegisterFactory(std::move(name), [json]() -> std::unique_ptr<DataAsset> {
      auto asset = std::make_unique<T>();
      asset->FromJson(json);
      return asset;
    });
  }
  static void RegisterFactory(std::string name, Factory factory);
  static bool IsRegistered(std::string_view name);

  // Null (logged) when the name is unknown or the asset is not a T.
  template <typename T>
  static T* Get(std::string_view name) {
    DataAsset* asset = GetAsset(name);
    if (!asset) return nullptr;
    T* typed = dynamic_cast<T*>(asset);
    if (!typed) LogWrongType(name);
    return typed;
  }
  static DataAsset* GetAsset(std::string_view name);

  // Drops the built instances (the next Get builds anew).
  static void ReleaseInstances();
  static void UnregisterAll();

 private:
  static void LogWrongType(std::string_view name);
};

}  // namespace cv
