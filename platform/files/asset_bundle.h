#pragma once
// Background reads of packaged asset bundles. A request reads its file on a
// worker thread in chunks, so its progress grows from 0 to 1; queued requests
// with a higher priority are read first; completion (and the bytes) reach
// the main thread through MainThreadQueue. Paths are relative to the assets
// folder and are checked like every other asset name.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

class AssetBundleRequest {
 public:
  // Starts the read; the completion runs on the main thread, once.
  static std::shared_ptr<AssetBundleRequest> LoadFromFileAsync(std::string_view relativePath, int priority = 0);

  const std::string& path() const { return path_; }
  float progress() const { return progress_.load(); }
  bool isDone() const { return done_; }
  // Whether the file was read; false for a refused name or a read error.
  bool ok() const { return ok_; }
  const std::string& bytes() const { return bytes_; }
  // Among the requests still queued, higher priorities are read first.
  int priority() const { return priority_.load(); }
  void SetPriority(int priority) { priority_.store(priority); }
  // Called once on completion; when already done, called at once.
  void OnCompleted(std::function<void(AssetBundleRequest&)> callback);

  explicit AssetBundleRequest(std::string path, int priority) : path_(std::move(path)), priority_(priority) {}

 private:
  friend class AssetBundleReader;
  void Complete(bool ok, std::string bytes);

  std::string path_;
  std::atomic<float> progress_{0.0f};
  std::atomic<int> priority_{0};
  bool done_ = false;
  bool ok_ = false;
  std::string bytes_;
  std::vector<std::function<void(AssetBundleRequest&)>> callbacks_;
};

using AssetBundleRequestPtr = std::shared_ptr<AssetBundleRequest>;

}  // namespace cv
