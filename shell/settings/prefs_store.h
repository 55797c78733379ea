#pragma once
// The persistent key-value store as the settings facade sees it. The
// platform's file store implements it on the device; tests use the in-memory
// one.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace cv {

class IPrefsStore {
 public:
  virtual ~IPrefsStore() = default;
  virtual std::int32_t GetInt(const std::string& key, std::int32_t defaultValue) = 0;
  virtual void SetInt(const std::string& key, std::int32_t value) = 0;
  virtual float GetFloat(const std::string& key, float defaultValue) = 0;
  virtual void SetFloat(const std::string& key, float value) = 0;
  virtual std::string GetString(const std::string& key, const std::string& defaultValue) = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual bool HasKey(const std::string& key) = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  virtual void DeleteAll() = 0;
  // Writes every key, schemed and raw, to storage.
  virtual void Save() = 0;
};

class SettingsStore;

// The platform's settings file (the process store unless another is given).
class PlatformPrefsStore final : public IPrefsStore {
 public:
  PlatformPrefsStore();
  explicit PlatformPrefsStore(SettingsStore& store) : store_(&store) {}
  std::int32_t GetInt(const std::string& key, std::int32_t defaultValue) override;
  void SetInt(const std::string& key, std::int32_t value) override;
  float GetFloat(const std::string& key, float defaultValue) override;
  void SetFloat(const std::string& key, float value) override;
  std::string GetString(const std::string& key, const std::string& defaultValue) override;
  void SetString(const std::string& key, const std::string& value) override;
  bool HasKey(const std::string& key) override;
  void DeleteKey(const std::string& key) override;
  void DeleteAll() override;
  void Save() override;

 private:
  SettingsStore& Store();
  SettingsStore* store_ = nullptr;  // none: the process store, looked up per call
};

// Keeps values in memory and counts flushes: for tests and for programs that
// run without a data folder.
class MemoryPrefsStore final : public IPrefsStore {
 public:
  using Value = std::variant<std::int32_t, float, std::string>;

  std::int32_t GetInt(const std::string& key, std::int32_t defaultValue) override;
  void SetInt(const std::string& key, std::int32_t value) override { values_[key] = value; }
  float GetFloat(const std::string& key, float defaultValue) override;
  void SetFloat(const std::string& key, float value) override { values_[key] = value; }
  std::string GetString(const std::string& key, const std::string& defaultValue) override;
  void SetString(const std::string& key, const std::string& value) override { values_[key] = value; }
  bool HasKey(const std::string& key) override { return values_.count(key) != 0; }
  void DeleteKey(const std::string& key) override { values_.erase(key); }
  void DeleteAll() override { values_.clear(); }
  void Save() override {
    saved_ = values_;
    ++saves_;
  }

  int Saves() const { return saves_; }
  // What the last Save wrote: what survives a crash.
  const std::map<std::string, Value>& Saved() const { return saved_; }
  const std::map<std::string, Value>& Values() const { return values_; }

 private:
  std::map<std::string, Value> values_;
  std::map<std::string, Value> saved_;
  int saves_ = 0;
};

}  // namespace cv
