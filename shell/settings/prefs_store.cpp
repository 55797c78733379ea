/*
 * Two key-value stores behind one interface. The in-memory store finds a key in a map of variants
 * and checks which kind it holds, while the platform store keeps no values of its own and forwards
 * each call to a SettingsStore. Two platform stores over the same SettingsStore therefore share
 * their data.
 */
#include "shell/settings/prefs_store.h"

#include "platform/prefs/settings_store.h"

namespace cv {

// A key holding another kind reads as the default, as the platform store does.
std::int32_t MemoryPrefsStore::GetInt(const std::string& key, std::int32_t defaultValue) {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  // get_if gives null when the variant holds another kind, and nothing is converted: after
  // SetInt(key, 1), GetFloat(key, 5) returns 5 although HasKey(key) is true.
  auto* v = std::get_if<std::int32_t>(&it->second);
  return v ? *v : defaultValue;
}

float MemoryPrefsStore::GetFloat(const std::string& key, float defaultValue) {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  auto* v = std::get_if<float>(&it->second);
  return v ? *v : defaultValue;
}

std::string MemoryPrefsStore::GetString(const std::string& key, const std::string& defaultValue) {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  auto* v = std::get_if<std::string>(&it->second);
  return v ? *v : defaultValue;
}

PlatformPrefsStore::PlatformPrefsStore() = default;
// A store given to the constructor is borrowed, not owned, so it must outlive this object. Without
// one, the process store is asked for at each use and never during construction.
SettingsStore& PlatformPrefsStore::Store() { return store_ ? *store_ : SettingsStore::Instance(); }
std::int32_t PlatformPrefsStore::GetInt(const std::string& key, std::int32_t d) { return Store().GetInt(key, d); }
void PlatformPrefsStore::SetInt(const std::string& key, std::int32_t v) { Store().SetInt(key, v); }
float PlatformPrefsStore::GetFloat(const std::string& key, float d) { return Store().GetFloat(key, d); }
void PlatformPrefsStore::SetFloat(const std::string& key, float v) { Store().SetFloat(key, v); }
std::string PlatformPrefsStore::GetString(const std::string& key, const std::string& d) {
  return Store().GetString(key, d);
}
void PlatformPrefsStore::SetString(const std::string& key, const std::string& v) { Store().SetString(key, v); }
bool PlatformPrefsStore::HasKey(const std::string& key) { return Store().HasKey(key); }
void PlatformPrefsStore::DeleteKey(const std::string& key) { Store().DeleteKey(key); }
void PlatformPrefsStore::DeleteAll() { Store().DeleteAll(); }
// Writes the whole store, raw keys included, atomically.
void PlatformPrefsStore::Save() { Store().Save(); }

}  // namespace cv
