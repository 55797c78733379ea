/*
 * Runs named groups of scene or asset bundle loads and reports their progress. AsyncLoader lists a
 * group in loadingGroups under its task name and executes it; the group starts its records through
 * the starter, keeps the running operations in a list and takes each off as it completes. When the
 * list runs empty, the group's callback removes the name, and once no group is left the background
 * loading priority returns to Normal. Progress is looked up by name, and a name that is not listed
 * counts as complete.
 */
#include "app/loading/async_loader.h"

#include <algorithm>

namespace cv {
namespace {

// Adapts a scene operation to the common load interface. A null operation counts as already
// finished: progress is 1, a priority is ignored and a completion callback runs at once, so a
// group still gets its report.
class SceneLoadOperation final : public AsyncLoadOperation {
 public:
  explicit SceneLoadOperation(AsyncOperationPtr op) : op_(std::move(op)) {}
  float progress() const override { return op_ ? op_->progress() : 1.0f; }
  void SetPriority(int priority) override {
    if (op_) op_->SetPriority(priority);
  }
  void OnCompleted(std::function<void()> callback) override {
    if (!op_) {
      callback();
      return;
    }
    // The wrapper drops the platform argument; group callbacks take none.
    op_->OnCompleted([callback = std::move(callback)](AsyncOperation&) { callback(); });
  }
  // A borrowed pointer, null when there was no scene operation; op_ keeps the ownership.
  AsyncOperation* sceneOperation() const override { return op_.get(); }

 private:
  AsyncOperationPtr op_;
};

// The same adapter for bundle requests. It has no null branch, so the request passed in must
// exist.
class AssetBundleLoadOperation final : public AsyncLoadOperation {
 public:
  explicit AssetBundleLoadOperation(AssetBundleRequestPtr request) : request_(std::move(request)) {}
  float progress() const override { return request_->progress(); }
  void SetPriority(int priority) override { request_->SetPriority(priority); }
  void OnCompleted(std::function<void()> callback) override {
    request_->OnCompleted([callback = std::move(callback)](AssetBundleRequest&) { callback(); });
  }
  AssetBundleRequest* assetBundle() const override { return request_.get(); }

 private:
  AssetBundleRequestPtr request_;
};

}  // namespace

// Both scene kinds get a wrapper even if the scene manager returns no operation. The final null is
// reached only by a value outside the enumerators, and ExecuteAll skips such a result.
AsyncLoadOperationPtr StartPlatformLoad(AsyncLoadKind kind, const std::string& uri) {
  switch (kind) {
    case AsyncLoadKind::SceneAdditive:
      return std::make_shared<SceneLoadOperation>(SceneManager::LoadSceneAsync(uri, LoadSceneMode::Additive));
    case AsyncLoadKind::SceneUnload:
      return std::make_shared<SceneLoadOperation>(SceneManager::UnloadSceneAsync(uri));
    case AsyncLoadKind::AssetBundle:
      return std::make_shared<AssetBundleLoadOperation>(AssetBundleRequest::LoadFromFileAsync(uri));
  }
  return nullptr;
}

// Groups

AsyncOperationGroup::AsyncOperationGroup(AsyncLoadKind kind, GroupCallback onGroupCompleted_,
                                         std::vector<AsyncOperationData> operationData_, AsyncLoadStarter starter)
    : onGroupCompleted(std::move(onGroupCompleted_)),
      operationData(std::move(operationData_)),
      kind_(kind),
      starter_(std::move(starter)) {
  operations.reserve(operationData.size());
}

// Works in two passes: the first starts and lists the loads, the second subscribes to them. The
// result has one slot per record in record order, with null where the starter gave nothing, so
// slot i belongs to operationData[i].
std::vector<AsyncLoadOperationPtr> AsyncOperationGroup::ExecuteAll() {
  std::vector<AsyncLoadOperationPtr> started(operationData.size());
  for (std::size_t i = 0; i < operationData.size(); ++i) {
    AsyncLoadOperationPtr operation = starter_(kind_, operationData[i].Uri);
    if (!operation) continue;
    operations.push_back(operation);
    started[i] = operation;
    operation->SetPriority(operationData[i].Priority);
  }
  // Subscribed once all are listed: a load that is already done reports at
  // once and must not end the group before its siblings are in it.
  for (std::size_t i = 0; i < started.size(); ++i) {
    if (!started[i]) continue;
    // Weak both ways: the operation keeps this callback, so a strong
    // reference to itself (or to the group) would never be freed.
    std::weak_ptr<AsyncOperationGroup> self = weak_from_this();
    std::weak_ptr<AsyncLoadOperation> weakOperation = started[i];
    // The index is captured because operations shrinks as loads finish, so a position in that list
    // would not identify the record. The locked pointer keeps the group alive through the call,
    // since the group callback may erase the loader's reference to it.
    started[i]->OnCompleted([this, self, weakOperation, i] {
      auto keep = self.lock();
      AsyncLoadOperationPtr operation = weakOperation.lock();
      if (!keep || !operation) return;
      OnOperationCompleted(operation, i);
    });
  }
  return started;
}

void AsyncOperationGroup::OnOperationCompleted(const AsyncLoadOperationPtr& operation, std::size_t record) {
  auto it = std::find(operations.begin(), operations.end(), operation);
  // A second report for the same operation finds nothing and ends here, so the callbacks run once
  // per load.
  if (it == operations.end()) return;
  // Taken off before the callbacks, so Progress no longer counts it and the emptiness test below
  // is right. With two loads, the first completion leaves one and the second triggers the group
  // callback, after its own record callback.
  operations.erase(it);
  AsyncLoadOperation& finished = *operation;
  if (operationData[record].OnCompleted) operationData[record].OnCompleted(finished);
  if (operations.empty() && onGroupCompleted) onGroupCompleted(*this);
}

// Averages only the operations still listed: 0.5 and 0.9 give 0.7, and once the second has
// completed and left the list the result is 0.5. The early return also avoids dividing by zero.
float AsyncOperationGroup::Progress() const {
  if (operations.empty()) return 1.0f;
  float sum = 0.0f;
  for (const auto& op : operations) sum += op->progress();
  return sum / static_cast<float>(operations.size());
}

// Loader

void AsyncLoader::Start(const std::string& name, const std::shared_ptr<AsyncOperationGroup>& group) {
  // Listed before it runs, because loads that are done already can end the group inside Execute,
  // and the erase in its callback must find the entry. A name already in use gets the new group in
  // place of the old one.
  loadingGroups[name] = group;
  group->Execute();
}

LoadProgressPtr AsyncLoader::Progress(const std::string& name) {
  // shared_from_this requires that the loader is itself owned by a shared_ptr.
  return std::make_shared<AsyncLoadProgress>(name, shared_from_this());
}

LoadProgressPtr AsyncLoader::LoadSceneAsyncHighPriority(const std::string& asyncTaskName,
                                                        AsyncOperationData operation) {
  // Set before the load starts and without looking at the current level, unlike the bundle path,
  // which compares first.
  SceneManager::SetBackgroundLoadingPriority(ThreadPriority::High);
  LoadSceneAsync(asyncTaskName, {std::move(operation)});
  return Progress(asyncTaskName);
}

LoadProgressPtr AsyncLoader::LoadSceneAsyncNormalPriority(const std::string& asyncTaskName,
                                                          AsyncOperationData operation) {
  SceneManager::SetBackgroundLoadingPriority(ThreadPriority::Normal);
  LoadSceneAsync(asyncTaskName, {std::move(operation)});
  return Progress(asyncTaskName);
}

void AsyncLoader::LoadSceneAsync(const std::string& asyncTaskName, std::vector<AsyncOperationData> operations) {
  // The loader owns the group and the group owns this callback, so a strong reference back to the
  // loader would form a cycle.
  std::weak_ptr<AsyncLoader> self = weak_from_this();
  auto group = std::make_shared<SceneAsyncAdditiveOperationGroup>(
      [self, asyncTaskName](AsyncOperationGroup&) {
        if (auto loader = self.lock()) {
          // Erased first, since ResetLoadingPriority acts only on an empty map and would otherwise
          // still see this group.
          loader->loadingGroups.erase(asyncTaskName);
          loader->ResetLoadingPriority();
        }
      },
      std::move(operations), starter_);
  Start(asyncTaskName, group);
}

// The three public bundle variants differ only in the level they pass on; the shared overload
// decides whether that level is applied.
LoadProgressPtr AsyncLoader::LoadAssetBundlesAsyncHighPriority(const std::string& asyncTaskName,
                                                               GroupCallback onLoadedOperations,
                                                               std::vector<AsyncOperationData> operations) {
  return LoadAssetBundlesAsync(ThreadPriority::High, asyncTaskName, std::move(onLoadedOperations),
                               std::move(operations));
}

LoadProgressPtr AsyncLoader::LoadAssetBundlesAsyncNormalPriority(const std::string& asyncTaskName,
                                                                 GroupCallback onLoadedOperations,
                                                                 std::vector<AsyncOperationData> operations) {
  return LoadAssetBundlesAsync(ThreadPriority::Normal, asyncTaskName, std::move(onLoadedOperations),
                               std::move(operations));
}

LoadProgressPtr AsyncLoader::LoadAssetBundlesAsyncLowPriority(const std::string& asyncTaskName,
                                                              GroupCallback onLoadedOperations,
                                                              std::vector<AsyncOperationData> operations) {
  return LoadAssetBundlesAsync(ThreadPriority::Low, asyncTaskName, std::move(onLoadedOperations),
                               std::move(operations));
}

LoadProgressPtr AsyncLoader::LoadAssetBundlesAsync(ThreadPriority priority, const std::string& asyncTaskName,
                                                   GroupCallback onLoadedOperations,
                                                   std::vector<AsyncOperationData> operations) {
  // A lower request never lowers the level.
  if (static_cast<int>(priority) >= static_cast<int>(SceneManager::backgroundLoadingPriority())) {
    SceneManager::SetBackgroundLoadingPriority(priority);
  }
  LoadAssetBundlesAsync(asyncTaskName, std::move(onLoadedOperations), std::move(operations));
  return Progress(asyncTaskName);
}

void AsyncLoader::LoadAssetBundlesAsync(const std::string& asyncTaskName, GroupCallback onLoadedAllOperations,
                                        std::vector<AsyncOperationData> operations) {
  std::weak_ptr<AsyncLoader> self = weak_from_this();
  auto group = std::make_shared<AssetBundleAsyncOperationGroup>(
      [self, asyncTaskName, onLoadedAllOperations = std::move(onLoadedAllOperations)](AsyncOperationGroup& done) {
        // Runs while the name is still listed and the group is alive, so the receiver can read the
        // finished group; its operation list is empty by then and progress reads 1.
        if (onLoadedAllOperations) onLoadedAllOperations(done);
        if (auto loader = self.lock()) {
          loader->loadingGroups.erase(asyncTaskName);
          loader->ResetLoadingPriority();
        }
      },
      std::move(operations), starter_);
  Start(asyncTaskName, group);
}

float AsyncLoader::AsyncGroupLoadProgress(const std::string& asyncTaskName) const {
  auto it = loadingGroups.find(asyncTaskName);
  // An unknown name and a finished one look the same here, as the entry is erased on completion.
  return it == loadingGroups.end() ? 1.0f : it->second->Progress();
}

void AsyncLoader::ResetLoadingPriority() {
  // With two groups running, the first to finish leaves the level as it is and the last one
  // restores Normal, so a raised level lasts until all listed work is done.
  if (loadingGroups.empty()) SceneManager::SetBackgroundLoadingPriority(ThreadPriority::Normal);
}

}  // namespace cv
