/*
 * Builds, unloads and searches scenes, using builder functions registered by name. LoadScene works
 * at once, while the async calls queue operations that AdvanceAsync moves forward once per frame
 * and completes in start order. Both ways end in BuildScene or UnloadNow, which keep the loaded
 * list, the active scene and the load events in step. The lookups at the end walk the loaded
 * scenes first and the persistent scene last.
 */
#include "platform/scene/scene.h"

#include <algorithm>
#include <map>

#include "platform/core/console.h"
#include "platform/scene/internal.h"

namespace cv {
namespace {

// Units of background work a scene load needs; a frame grants as many units
// as the background-loading priority's level (at least one).
constexpr int kLoadWork = 4;

// The map is a function static, created on first use, so registration works even during static
// initialisation. It sits outside the runtime state, so registered builders outlast a runtime. The
// transparent comparator allows lookup by string_view without building a string.
std::map<std::string, SceneBuilder, std::less<>>& Builders() {
  static std::map<std::string, SceneBuilder, std::less<>> builders;
  return builders;
}

void RunCallbacks(AsyncOperation& op, std::vector<std::function<void(AsyncOperation&)>> callbacks) {
  for (auto& cb : callbacks) {
    // Each callback has its own try block, so one that throws a standard exception does not keep
    // the rest from running.
    try {
      cb(op);
    } catch (const std::exception& e) {
      Console::LogError(std::string("[SceneManager] Exception in a load completion of '") + op.sceneName() + "': " + e.what());
    }
  }
}

}  // namespace

GameObject* Scene::CreateGameObject(std::string name) {
  GameObject* go = SceneInternals::NewObject(std::move(name), this, nullptr);
  SceneInternals::RefreshTree(go);
  return go;
}

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> callback) {
  if (!callback) return;
  // On a finished operation the callback runs inside this call, and an exception from it reaches
  // the caller instead of being logged.
  if (done_) callback(*this);
  else callbacks_.push_back(std::move(callback));
}

// ---- builders ----

void SceneManager::RegisterScene(std::string name, SceneBuilder builder) { Builders()[std::move(name)] = std::move(builder); }

bool SceneManager::IsRegistered(std::string_view name) { return Builders().find(name) != Builders().end(); }

void SceneManager::UnregisterAll() { Builders().clear(); }

// ---- loading ----

void SceneInternals::MakeLive(Scene* scene) {
  scene->live_ = true;
  // Copied because waking a root can run callbacks that add, move or destroy roots. The test below
  // skips a root that has died or has moved to another scene in the meantime.
  auto roots = scene->roots_;
  for (GameObject* root : roots)
    if (root->IsAlive() && root->scene() == scene) RefreshTree(root);
}

Scene* SceneInternals::BuildScene(std::string_view name, LoadSceneMode mode) {
  auto& s = State();
  auto it = Builders().find(name);
  // The name is checked before anything is unloaded, so an unknown name leaves the current scenes
  // as they were.
  if (it == Builders().end()) {
    Console::LogError("[SceneManager] Scene '" + std::string(name) + "' is not registered");
    return nullptr;
  }
  // Copied so that code run by the unloads or by the builder itself can replace or clear
  // registrations without destroying the function in use.
  SceneBuilder builder = it->second;
  if (mode == LoadSceneMode::Single) {
    auto loaded = s.loaded;
    for (Scene* old : loaded) UnloadNow(old);
  }
  Scene* scene = NewScene(std::string(name));
  s.building.push_back(scene);
  try {
    builder(*scene);
  } catch (const std::exception& e) {
    // A builder that throws does not cancel the load. The scene goes on with whatever was created
    // up to then, and the caller gets it rather than null.
    Console::LogError("[SceneManager] Building scene '" + std::string(name) + "' failed: " + e.what());
  }
  s.building.erase(std::find(s.building.begin(), s.building.end(), scene));
  scene->loaded_ = true;
  s.loaded.push_back(scene);
  // An additive load takes over as active only when there is no loaded active scene.
  if (mode == LoadSceneMode::Single || !s.active || !s.active->isLoaded()) s.active = scene;
  // The scene is already listed and the active scene settled by now, so callbacks run while its
  // objects wake can look it up. Only afterwards do sceneLoaded subscribers hear of it.
  MakeLive(scene);
  s.sceneLoaded.Raise(scene, mode);
  return scene;
}

void SceneInternals::UnloadNow(Scene* scene) {
  auto& s = State();
  // Unloading a scene that is no longer loaded does nothing and raises no second event.
  if (!scene->loaded_) return;
  auto roots = scene->roots_;
  for (GameObject* root : roots)
    if (root->IsAlive()) DestroyGameObject(root);
  scene->loaded_ = false;
  scene->live_ = false;
  scene->roots_.clear();
  s.loaded.erase(std::remove(s.loaded.begin(), s.loaded.end(), scene), s.loaded.end());
  // The active role passes to the first scene in the loaded list, or to none when the list is
  // empty.
  if (s.active == scene) s.active = s.loaded.empty() ? nullptr : s.loaded.front();
  // Raised last, so subscribers see the scene already out of the list and its objects destroyed.
  s.sceneUnloaded.Raise(scene);
}

void SceneInternals::AdvanceAsync() {
  auto& s = State();
  if (s.asyncOps.empty()) return;
  // Preparation: the frame's work goes to the highest priorities first.
  std::vector<AsyncOperation*> preparing;
  for (auto& op : s.asyncOps)
    if (!op->unload_ && op->work_ < kLoadWork) preparing.push_back(op.get());
  // The stable sort keeps start order among operations of equal priority.
  std::stable_sort(preparing.begin(), preparing.end(),
                   [](AsyncOperation* a, AsyncOperation* b) { return a->priority_ > b->priority_; });
  int budget = std::max(1, static_cast<int>(s.loadingPriority));
  for (AsyncOperation* op : preparing) {
    // Leftover budget flows to the next operation. With a budget of 2, a first load at 3 of 4
    // units takes 1 and is ready, and the next one gets the other.
    int take = std::min(budget, kLoadWork - op->work_);
    op->work_ += take;
    budget -= take;
    // Work alone brings progress no further than 0.9, and 2 of 4 units gives 0.45. The last tenth
    // comes when the operation completes.
    op->progress_ = 0.9f * static_cast<float>(op->work_) / kLoadWork;
    if (budget == 0) break;
  }
  // Completion strictly in start order.
  while (!s.asyncOps.empty()) {
    AsyncOperationPtr op = s.asyncOps.front();
    // A load that is unfinished or not allowed to activate holds back everything queued behind it,
    // unloads included. An unload needs no work and passes as soon as it is first.
    if (!op->unload_ && (op->work_ < kLoadWork || !op->allowActivation_)) break;
    // Removed before it runs, so callbacks that queue more operations find a consistent list; the
    // local shared pointer keeps this one alive. An unload queued that way can complete in this
    // same pass, while a new load still needs its work.
    s.asyncOps.erase(s.asyncOps.begin());
    if (op->unload_) {
      // The target may have been unloaded since the request. The operation then completes without
      // unloading again.
      if (op->target_ && op->target_->isLoaded()) UnloadNow(op->target_);
    } else {
      // The name may have been unregistered since the request. The scene is then null, but the
      // operation still counts as done.
      op->scene_ = BuildScene(op->sceneName_, op->mode_);
    }
    op->progress_ = 1.0f;
    // Set before the callbacks, so an OnCompleted call made from one of them runs at once instead
    // of joining a list that is about to be cleared.
    op->done_ = true;
    RunCallbacks(*op, std::move(op->callbacks_));
    op->callbacks_.clear();
  }
}

Scene* SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
  return SceneInternals::BuildScene(name, mode);
}

AsyncOperationPtr SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode,
                                               std::function<void(AsyncOperation&)> onCompleted) {
  auto& s = SceneInternals::State();
  // An unknown name gives a null handle, and onCompleted is not called.
  if (!IsRegistered(name)) {
    Console::LogError("[SceneManager] Scene '" + std::string(name) + "' is not registered");
    return nullptr;
  }
  auto op = std::make_shared<AsyncOperation>();
  op->sceneName_ = std::string(name);
  op->mode_ = mode;
  if (onCompleted) op->callbacks_.push_back(std::move(onCompleted));
  // The queue shares ownership, so a caller may drop the returned handle and the load still
  // completes.
  s.asyncOps.push_back(op);
  return op;
}

bool SceneManager::UnloadScene(Scene* scene) {
  auto& s = SceneInternals::State();
  // The persistent scene is marked as loaded, so it needs a test of its own here.
  if (!scene || !scene->isLoaded() || scene == s.persistent) return false;
  if (s.loaded.size() <= 1) {
    Console::LogWarning("[SceneManager] The last loaded scene cannot be unloaded");
    return false;
  }
  SceneInternals::UnloadNow(scene);
  return true;
}

bool SceneManager::UnloadScene(std::string_view name) { return UnloadScene(GetSceneByName(name)); }

AsyncOperationPtr SceneManager::UnloadSceneAsync(Scene* scene, std::function<void(AsyncOperation&)> onCompleted) {
  auto& s = SceneInternals::State();
  if (!scene || !scene->isLoaded() || scene == s.persistent) return nullptr;
  auto op = std::make_shared<AsyncOperation>();
  op->sceneName_ = scene->name();
  op->unload_ = true;
  op->target_ = scene;
  if (onCompleted) op->callbacks_.push_back(std::move(onCompleted));
  s.asyncOps.push_back(op);
  return op;
}

AsyncOperationPtr SceneManager::UnloadSceneAsync(std::string_view name, std::function<void(AsyncOperation&)> onCompleted) {
  return UnloadSceneAsync(GetSceneByName(name), std::move(onCompleted));
}

Scene* SceneManager::GetActiveScene() { return SceneInternals::State().active; }

bool SceneManager::SetActiveScene(Scene* scene) {
  auto& s = SceneInternals::State();
  if (!scene || !scene->isLoaded() || scene == s.persistent) return false;
  s.active = scene;
  return true;
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
  // When several loaded scenes share a name, the one earliest in the list is returned.
  for (Scene* scene : SceneInternals::State().loaded)
    if (scene->name() == name) return scene;
  return nullptr;
}

int SceneManager::sceneCount() { return static_cast<int>(SceneInternals::State().loaded.size()); }

Scene* SceneManager::GetSceneAt(int index) {
  auto& loaded = SceneInternals::State().loaded;
  if (index < 0 || index >= static_cast<int>(loaded.size())) return nullptr;
  return loaded[static_cast<std::size_t>(index)];
}

void SceneManager::MoveGameObjectToScene(GameObject* object, Scene* scene) {
  if (!object || !object->IsAlive() || !scene || !scene->isLoaded()) return;
  if (object->transform()->parent()) {
    Console::LogError("[SceneManager] Only root objects can be moved to another scene");
    return;
  }
  if (object->scene() == scene) return;
  SceneInternals::Detach(object);
  SceneInternals::AttachRoot(object, scene);
  SceneInternals::SetSceneTree(object, scene);
  SceneInternals::RefreshTree(object);
}

ThreadPriority SceneManager::backgroundLoadingPriority() { return SceneInternals::State().loadingPriority; }
void SceneManager::SetBackgroundLoadingPriority(ThreadPriority priority) {
  // Takes effect the next time AdvanceAsync works out its budget, for loads already queued as
  // well.
  SceneInternals::State().loadingPriority = priority;
}

Event<Scene*, LoadSceneMode>& SceneManager::sceneLoaded() { return SceneInternals::State().sceneLoaded; }
Event<Scene*>& SceneManager::sceneUnloaded() { return SceneInternals::State().sceneUnloaded; }

// ---- lookups ----

namespace {

void Collect(GameObject* go, bool includeInactive, std::vector<Component*>& out) {
  // An inactive object cuts off its whole subtree. Since the walk starts at a root, testing
  // activeSelf at each level is enough to leave out everything inactive in the hierarchy.
  if (!includeInactive && !go->activeSelf()) return;
  for (int i = 1; i < go->componentCount(); ++i) {
    Component* c = go->GetComponentAt(i);
    if (c->IsAlive()) out.push_back(c);
  }
  for (Transform* child : go->transform()->children()) Collect(child->gameObject(), includeInactive, out);
}

std::vector<Scene*> SearchOrder() {
  auto& s = SceneInternals::State();
  std::vector<Scene*> scenes = s.loaded;
  // The persistent scene goes last, so a match in a loaded scene wins in FindGameObject.
  if (s.persistent) scenes.push_back(s.persistent);
  return scenes;
}

GameObject* FindByName(GameObject* go, std::string_view name) {
  if (!go->activeSelf()) return nullptr;
  // The object is tested before its children, and each child's subtree is searched fully before
  // the next child.
  if (go->name() == name) return go;
  for (Transform* child : go->transform()->children())
    if (GameObject* found = FindByName(child->gameObject(), name)) return found;
  return nullptr;
}

}  // namespace

std::vector<Component*> FindAllComponents(bool includeInactive) {
  std::vector<Component*> out;
  for (Scene* scene : SearchOrder())
    for (GameObject* root : scene->GetRootGameObjects()) Collect(root, includeInactive, out);
  return out;
}

GameObject* FindGameObject(std::string_view path) {
  // A name without a slash matches at any depth. With one, the first part must name a root:
  // "Door/Handle" looks for a root "Door" and then asks its transform for "Handle".
  auto slash = path.find('/');
  for (Scene* scene : SearchOrder()) {
    for (GameObject* root : scene->GetRootGameObjects()) {
      if (slash == std::string_view::npos) {
        if (GameObject* found = FindByName(root, path)) return found;
      } else if (root->activeSelf() && root->name() == path.substr(0, slash)) {
        Transform* t = root->transform()->Find(path.substr(slash + 1));
        // An inactive match does not end the search; later roots and scenes still get their turn.
        if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
      }
    }
  }
  return nullptr;
}

}  // namespace cv
