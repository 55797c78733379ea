/*
 * Keeps settings in memory as a map from key to typed value; each getter looks up its key and
 * falls back to the caller's default when nothing usable is there.
 */
#include "app/settings/prefs_store.h"

namespace cv {

// A key holding another kind reads as the default, as the platform store does.
std::int32_t MemoryPrefsStore::GetInt(const std::string& key, std::int32_t defaultValue) {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  // get_if gives null instead of throwing, and nothing is converted: GetInt on a key that holds
  // the float 2.5 returns defaultValue, not 2.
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

}  // namespace cv
