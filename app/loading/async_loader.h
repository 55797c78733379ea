#pragma once
// Named groups of background loads (additive scene loads, asset-bundle reads)
// with a progress per group, a callback per finished load and per finished
// group, and the runtime's background-loading level raised while they run.
// Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/load_progress.h"
#include "platform/files/asset_bundle.h"
#include "platform/scene/scene.h"

namespace cv {

// One running platform load, whatever its kind.
class AsyncLoadOperation {
 public:
  virtual ~AsyncLoadOperation() = default;
  virtual float progress() const = 0;
  virtual void SetPriority(int priority) = 0;
  // Once, on the main thread, when the load has finished.
  virtual void OnCompleted(std::function<void()> callback) = 0;
  // The scene load or asset-bundle read behind it; null for the other kind.
  virtual AsyncOperation* sceneOperation() const { return nullptr; }
  virtual AssetBundleRequest* assetBundle() const { return nullptr; }
};

using AsyncLoadOperationPtr = std::shared_ptr<AsyncLoadOperation>;

struct AsyncOperationData {
  AsyncOperationData(std::string path, int priority) : Uri(std::move(path)), Priority(priority) {}
  std::function<void(AsyncLoadOperation&)> OnCompleted;
  std::string Uri;
  int Priority = 0;
};

// Starts the platform load of one record; the loader's groups take one, so a
// test can run the groups on loads it drives itself.
enum class AsyncLoadKind { SceneAdditive, AssetBundle, SceneUnload };
using AsyncLoadStarter = std::function<AsyncLoadOperationPtr(AsyncLoadKind, const std::string& uri)>;
AsyncLoadOperationPtr StartPlatformLoad(AsyncLoadKind kind, const std::string& uri);

class AsyncOperationGroup : public std::enable_shared_from_this<AsyncOperationGroup> {
 public:
  virtual ~AsyncOperationGroup() = default;
  // Starts every record's load; the operations in record order.
  virtual std::vector<AsyncLoadOperationPtr> Execute() = 0;
  // The mean progress of the loads still running; 1 when none is.
  float Progress() const;

 protected:
  using GroupCallback = std::function<void(AsyncOperationGroup&)>;
  AsyncOperationGroup(AsyncLoadKind kind, GroupCallback onGroupCompleted, std::vector<AsyncOperationData> operationData,
                      AsyncLoadStarter starter);
  std::vector<AsyncLoadOperationPtr> ExecuteAll();

  std::vector<AsyncLoadOperationPtr> operations;
  GroupCallback onGroupCompleted;
  std::vector<AsyncOperationData> operationData;

 private:
  void OnOperationCompleted(const AsyncLoadOperationPtr& operation, std::size_t record);
  AsyncLoadKind kind_;
  AsyncLoadStarter starter_;
};

// The three kinds differ only in the load each record starts.
template <AsyncLoadKind Kind>
class KindOperationGroup final : public AsyncOperationGroup {
 public:
  KindOperationGroup(GroupCallback onGroupCompleted, std::vector<AsyncOperationData> operationData,
                     AsyncLoadStarter starter = StartPlatformLoad)
      : AsyncOperationGroup(Kind, std::move(onGroupCompleted), std::move(operationData), std::move(starter)) {}
  std::vector<AsyncLoadOperationPtr> Execute() override { return ExecuteAll(); }
};

using SceneAsyncAdditiveOperationGroup = KindOperationGroup<AsyncLoadKind::SceneAdditive>;
using AssetBundleAsyncOperationGroup = KindOperationGroup<AsyncLoadKind::AssetBundle>;
using SceneAsyncUnloadOperationGroup = KindOperationGroup<AsyncLoadKind::SceneUnload>;

class AsyncLoader final : public IAsyncGroupProgressSource, public std::enable_shared_from_this<AsyncLoader> {
 public:
  using GroupCallback = std::function<void(AsyncOperationGroup&)>;

  // Hand it out as a shared object: its progresses keep it.
  explicit AsyncLoader(AsyncLoadStarter starter = StartPlatformLoad) : starter_(std::move(starter)) {}

  LoadProgressPtr LoadSceneAsyncHighPriority(const std::string& asyncTaskName, AsyncOperationData operation);
  LoadProgressPtr LoadSceneAsyncNormalPriority(const std::string& asyncTaskName, AsyncOperationData operation);
  void LoadSceneAsync(const std::string& asyncTaskName, std::vector<AsyncOperationData> operations);

  LoadProgressPtr LoadAssetBundlesAsyncHighPriority(const std::string& asyncTaskName, GroupCallback onLoadedOperations,
                                                    std::vector<AsyncOperationData> operations);
  LoadProgressPtr LoadAssetBundlesAsyncNormalPriority(const std::string& asyncTaskName,
                                                      GroupCallback onLoadedOperations,
                                                      std::vector<AsyncOperationData> operations);
  LoadProgressPtr LoadAssetBundlesAsyncLowPriority(const std::string& asyncTaskName, GroupCallback onLoadedOperations,
                                                   std::vector<AsyncOperationData> operations);
  LoadProgressPtr LoadAssetBundlesAsync(ThreadPriority priority, const std::string& asyncTaskName,
                                        GroupCallback onLoadedOperations, std::vector<AsyncOperationData> operations);
  void LoadAssetBundlesAsync(const std::string& asyncTaskName, GroupCallback onLoadedAllOperations,
                             std::vector<AsyncOperationData> operations);

  float AsyncGroupLoadProgress(const std::string& asyncTaskName) const override;
  void ResetLoadingPriority();

 private:
  void Start(const std::string& name, const std::shared_ptr<AsyncOperationGroup>& group);
  LoadProgressPtr Progress(const std::string& name);

  AsyncLoadStarter starter_;
  std::map<std::string, std::shared_ptr<AsyncOperationGroup>> loadingGroups;
};

}  // namespace cv
