/*
 * Keeps typed settings in a map and moves them between memory and one JSON file. The constructor
 * and Reload both go through Load, which empties the map and fills it with the entries that pass
 * its checks. Getters and setters touch only the map; setters and effective deletes raise dirty_,
 * which Save reads to decide whether to write and clears after a successful write. A process-wide
 * store sits in a function-local slot and is created on first request.
 */
#include "platform/prefs/settings_store.h"

#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/core/console.h"
#include "platform/files/atomic_file.h"
#include "platform/files/files.h"
#include "platform/text/format.h"

namespace cv {

// File layout:
//   {"format": 1, "values": {"<key>": {"int": 5} | {"float": 1.5} | {"string": "text"}}}
// Floats that JSON cannot hold are written as the strings "NaN", "Infinity", "-Infinity".

namespace {

constexpr int kFormat = 1;

// A function-local static is built on first call, so the slot is usable even from another file's
// static initialisation.
std::unique_ptr<SettingsStore>& InstanceSlot() {
  static std::unique_ptr<SettingsStore> store;
  return store;
}

// Widening to double is exact, so the value narrows back to the same float on load: 0.1f is
// written as 0.10000000149011612 and reads back as 0.1f.
nlohmann::json FloatJson(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  return static_cast<double>(v);
}

// Reverses FloatJson. It returns false and leaves out alone for another JSON type or an unknown
// string, which makes Load skip the entry.
bool JsonFloat(const nlohmann::json& j, float& out) {
  if (j.is_number()) {
    out = static_cast<float>(j.get<double>());
    return true;
  }
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s == "NaN") out = NAN;
    else if (s == "Infinity") out = INFINITY;
    else if (s == "-Infinity") out = -INFINITY;
    else return false;
    return true;
  }
  return false;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) { Load(); }

SettingsStore& SettingsStore::Instance() {
  auto& slot = InstanceSlot();
  // The app-data path is read only when the slot is empty, so changing that path later has no
  // effect until ResetInstance.
  if (!slot) slot = std::make_unique<SettingsStore>(Files::AppDataPath() / "settings.json");
  return *slot;
}

// Destroys the store without saving: unsaved changes are lost and references obtained from
// Instance() dangle.
void SettingsStore::ResetInstance() { InstanceSlot().reset(); }

void SettingsStore::Load() {
  values_.clear();
  dirty_ = false;
  std::error_code ec;
  // Runs before the existence check, so leftovers are also handled when no settings file was ever
  // completed.
  RemoveStaleTemporaries(file_);
  if (!std::filesystem::exists(file_, ec)) return;
  if (!std::filesystem::is_regular_file(file_, ec)) {
    Console::LogError(Format("[Settings] Settings path {0} is not a file", file_.string()));
    return;
  }

  std::string error;
  auto text = ReadWholeFile(file_, &error);
  std::optional<nlohmann::json> doc;
  if (text) {
    try {
      doc = nlohmann::json::parse(*text);
      // The object test must come first, because operator[] with a key throws on other JSON types
      // such as arrays. On an object without "values" it inserts null, which then fails is_object
      // like any other wrong type.
      if (!doc->is_object() || !(*doc)["values"].is_object()) {
        error = "not a settings document";
        doc.reset();
      }
    } catch (const nlohmann::json::exception& e) {
      error = e.what();
    }
  }
  // Reached for a failed read, a parse error and a wrong document shape alike; error holds the
  // reason for the log.
  if (!doc) {
    // Keep the unreadable file for inspection instead of overwriting it at the next save.
    std::filesystem::path aside = file_;
    aside += ".corrupt";
    std::filesystem::rename(file_, aside, ec);
    Console::LogError(Format("[Settings] Settings file {0} could not be read ({1}); moved to {2}", file_.string(),
                             error, aside.string()));
    return;
  }
  for (auto& [key, entry] : (*doc)["values"].items()) {
    float f = 0;
    if (entry.is_object() && entry.size() == 1 && entry.contains("int") && entry["int"].is_number_integer()) {
      auto v = entry["int"].get<long long>();
      // An integer outside the int range is not clamped: 99999999999 exceeds 2147483647, so it
      // drops out of the chain to the warning below.
      if (v >= INT32_MIN && v <= INT32_MAX) {
        values_.emplace(key, static_cast<int>(v));
        continue;
      }
    } else if (entry.is_object() && entry.size() == 1 && entry.contains("float") && JsonFloat(entry["float"], f)) {
      values_.emplace(key, f);
      continue;
    } else if (entry.is_object() && entry.size() == 1 && entry.contains("string") && entry["string"].is_string()) {
      values_.emplace(key, entry["string"].get<std::string>());
      continue;
    }
    Console::LogWarning(Format("[Settings] Skipped malformed setting \"{0}\" in {1}", key, file_.string()));
  }
}

void SettingsStore::Reload() { Load(); }

bool SettingsStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void SettingsStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  // Deleting an absent key leaves dirty_ as it was, so it causes no needless write.
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void SettingsStore::DeleteAll() {
  // Must be tested before the clear, since afterwards the map is empty in every case.
  if (!values_.empty()) dirty_ = true;
  values_.clear();
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (auto* v = std::get_if<int>(&it->second)) return *v;
  return defaultValue;
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (auto* v = std::get_if<float>(&it->second)) return *v;
  return defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return std::string(defaultValue);
}

void SettingsStore::SetInt(std::string_view key, int value) {
  // Replaces the whole variant, so a key that held another kind becomes an int. The store counts
  // as changed even when the value is the same.
  values_.insert_or_assign(std::string(key), Value(value));
  dirty_ = true;
}

void SettingsStore::SetFloat(std::string_view key, float value) {
  values_.insert_or_assign(std::string(key), Value(value));
  dirty_ = true;
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), Value(std::string(value)));
  dirty_ = true;
}

bool SettingsStore::Save() {
  if (!dirty_) return true;
  nlohmann::json values = nlohmann::json::object();
  for (const auto& [key, value] : values_) {
    if (auto* i = std::get_if<int>(&value)) values[key] = {{"int", *i}};
    else if (auto* f = std::get_if<float>(&value)) values[key] = {{"float", FloatJson(*f)}};
    else values[key] = {{"string", std::get<std::string>(value)}};
  }
  nlohmann::json doc = {{"format", kFormat}, {"values", std::move(values)}};
  // With the replace handler, bytes that are not valid UTF-8 become U+FFFD; the default handler
  // would throw out of Save.
  std::string text = doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string error;
  if (!WriteFileAtomic(file_, text, &error)) {
    Console::LogError(Format("[Settings] Could not save settings: {0}", error));
    return false;
  }
  // Cleared only after the write succeeded, so a failed Save leaves the changes pending and the
  // next call tries again.
  dirty_ = false;
  return true;
}

}  // namespace cv
