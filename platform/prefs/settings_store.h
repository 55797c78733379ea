#pragma once
// The persistent key-value settings store: ints, floats and strings by key,
// held in memory and written to one JSON file in the app-data folder by an
// explicit Save (atomic: the file holds the old or the new store, never a
// mix). A key holds one value; reading it as another kind gives the default.
// A file that does not parse is logged and kept aside as "<file>.corrupt".
// Main thread only.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace cv {

class SettingsStore {
 public:
  // Loads the file when it exists.
  explicit SettingsStore(std::filesystem::path file);

  // The process store in Files::AppDataPath()/"settings.json", opened on first use.
  static SettingsStore& Instance();
  // Forgets the process store (tests); the next Instance() opens it again.
  static void ResetInstance();

  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);

  // Writes the store when it changed since the last load or save. Logs and
  // returns false when the write fails; the file keeps its old content.
  bool Save();
  // Drops unsaved changes and reads the file again.
  void Reload();

  const std::filesystem::path& File() const { return file_; }
  bool HasUnsavedChanges() const { return dirty_; }

 private:
  using Value = std::variant<int, float, std::string>;
  void Load();

  std::filesystem::path file_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
};

}  // namespace cv
