#pragma once
// Named completion fractions, 0 (nothing done) to 1 (done). Readers ask for
// the current fraction whenever they draw it; nothing is cached or timed.
// Progresses are shared: a map holds its entries by reference.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cv {

class ILoadProgress {
 public:
  virtual ~ILoadProgress() = default;
  // Absent for a progress that has no name (yet).
  virtual std::optional<std::string> LoadName() const = 0;
  virtual float LoadProgress() const = 0;
};

using LoadProgressPtr = std::shared_ptr<ILoadProgress>;

class ZeroLoadProgress final : public ILoadProgress {
 public:
  explicit ZeroLoadProgress(std::optional<std::string> loadName) : loadName_(std::move(loadName)) {}
  std::optional<std::string> LoadName() const override { return loadName_; }
  void SetLoadName(std::optional<std::string> name) { loadName_ = std::move(name); }
  float LoadProgress() const override { return 0.0f; }

 private:
  std::optional<std::string> loadName_;
};

class CompletedLoadProgress final : public ILoadProgress {
 public:
  explicit CompletedLoadProgress(std::optional<std::string> loadName) : loadName_(std::move(loadName)) {}
  std::optional<std::string> LoadName() const override { return loadName_; }
  void SetLoadName(std::optional<std::string> name) { loadName_ = std::move(name); }
  float LoadProgress() const override { return 1.0f; }

 private:
  std::optional<std::string> loadName_;
};

// Stands in for a progress that does not exist yet: handed out at once under
// its own name, it forwards to the real progress once Continue() made it.
class LoadProgressWrapper final : public ILoadProgress {
 public:
  using Continuation = std::function<LoadProgressPtr()>;
  LoadProgressWrapper(std::string loadName, Continuation continuation)
      : continuation_(std::move(continuation)), loadName_(std::move(loadName)) {}

  // Wraps the continuation's result, replacing any earlier one.
  void Continue() { loadProgress_ = continuation_ ? continuation_() : nullptr; }

  std::optional<std::string> LoadName() const override {
    if (loadProgress_)
      if (auto name = loadProgress_->LoadName()) return name;
    return loadName_;
  }
  float LoadProgress() const override { return loadProgress_ ? loadProgress_->LoadProgress() : 0.0f; }

 private:
  LoadProgressPtr loadProgress_;
  Continuation continuation_;
  std::string loadName_;
};

// What an AsyncLoadProgress reads of the async loader.
class IAsyncGroupProgressSource {
 public:
  virtual ~IAsyncGroupProgressSource() = default;
  // The group's fraction; 1 when no group of that name is loading.
  virtual float AsyncGroupLoadProgress(const std::string& groupName) const = 0;
};

class AsyncLoadProgress final : public ILoadProgress {
 public:
  AsyncLoadProgress(std::string asyncTaskName, std::shared_ptr<const IAsyncGroupProgressSource> asyncLoader)
      : asyncTaskName_(std::move(asyncTaskName)), asyncLoader_(std::move(asyncLoader)) {}
  std::optional<std::string> LoadName() const override { return asyncTaskName_; }
  float LoadProgress() const override {
    return asyncLoader_ ? asyncLoader_->AsyncGroupLoadProgress(asyncTaskName_) : 1.0f;
  }

 private:
  std::string asyncTaskName_;
  std::shared_ptr<const IAsyncGroupProgressSource> asyncLoader_;
};

// Progresses by name; reports the unweighted mean of its entries, so maps nest.
class LoadProgressMap final : public ILoadProgress {
 public:
  // The names must be distinct; a later one of the same name would replace
  // the earlier.
  explicit LoadProgressMap(const std::vector<LoadProgressPtr>& loads = {});

  // Replaces an entry of the same name.
  void AddLoadProgress(LoadProgressPtr loadProgress);

  std::optional<std::string> LoadName() const override { return std::string("LoadProgressMap"); }
  // Sum of the entries' fractions in map order divided by their count; 0 for
  // an empty map.
  float LoadProgress() const override;

  std::size_t Count() const { return loadings_.size(); }
  LoadProgressPtr Find(const std::string& name) const;

 private:
  std::vector<std::pair<std::string, LoadProgressPtr>> loadings_;  // insertion order
};

}  // namespace cv
