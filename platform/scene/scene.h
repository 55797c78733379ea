#pragma once
// Scenes are built in code: a scene name maps to a builder that creates the
// scene's objects with their authored values. While a builder runs, the
// scene is not yet loaded: components get no callbacks, so the builder can
// wire references after AddComponent. When the builder returns, the scene is
// loaded and its objects are awakened and enabled in hierarchy order; Start
// follows before their first Update.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/event.h"
#include "platform/scene/game_object.h"

namespace cv {

class Scene {
 public:
  const std::string& name() const { return name_; }
  bool isLoaded() const { return loaded_; }
  // Unique for the runtime's lifetime.
  int handle() const { return handle_; }
  int rootCount() const { return static_cast<int>(roots_.size()); }
  const std::vector<GameObject*>& GetRootGameObjects() const { return roots_; }
  // A new root object of this scene.
  GameObject* CreateGameObject(std::string name = "GameObject");

 private:
  friend struct SceneInternals;
  friend class Runtime;
  std::string name_;
  int handle_ = 0;
  bool loaded_ = false;
  bool live_ = false;  // callbacks run for its objects
  std::vector<GameObject*> roots_;
};

enum class LoadSceneMode { Single, Additive };

// The global background-loading level; a load's share of the per-frame
// loading work grows with it.
enum class ThreadPriority { Low = 0, BelowNormal = 1, Normal = 2, High = 4 };

// A background scene load or unload. Progress grows from 0 while the scene
// is prepared; the scene is built and made live when its turn comes
// (operations complete in the order they were started), then progress is 1,
// isDone is true and the completion callbacks run.
class AsyncOperation {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  // Among the operations still preparing, higher priorities get work first.
  int priority() const { return priority_; }
  void SetPriority(int priority) { priority_ = priority; }
  // While false, a load waits at progress 0.9 without completing (and holds
  // back later operations).
  bool allowSceneActivation() const { return allowActivation_; }
  void SetAllowSceneActivation(bool allow) { allowActivation_ = allow; }
  // Called once on completion; when already done, called at once.
  void OnCompleted(std::function<void(AsyncOperation&)> callback);
  // The loaded scene (null for unloads and before completion).
  Scene* scene() const { return scene_; }
  const std::string& sceneName() const { return sceneName_; }

 private:
  friend struct SceneInternals;
  friend class SceneManager;
  std::string sceneName_;
  LoadSceneMode mode_ = LoadSceneMode::Additive;
  bool unload_ = false;
  Scene* target_ = nullptr;  // scene to unload
  Scene* scene_ = nullptr;
  float progress_ = 0.0f;
  int work_ = 0;
  int priority_ = 0;
  bool allowActivation_ = true;
  bool done_ = false;
  std::vector<std::function<void(AsyncOperation&)>> callbacks_;
};

using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;
using SceneBuilder = std::function<void(Scene&)>;

// Scene loading and lookup, on the current runtime.
class SceneManager {
 public:
  // The builder registry is process-wide; registering a name again replaces it.
  static void RegisterScene(std::string name, SceneBuilder builder);
  static bool IsRegistered(std::string_view name);
  static void UnregisterAll();

  // Builds and loads the scene now. Single unloads every other loaded scene
  // first (objects kept with DontDestroyOnLoad stay). Null (logged) for a
  // name without builder.
  static Scene* LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  static AsyncOperationPtr LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single,
                                          std::function<void(AsyncOperation&)> onCompleted = {});
  // Destroys the scene's objects now; false when it is not loaded or is the last loaded scene.
  static bool UnloadScene(Scene* scene);
  static bool UnloadScene(std::string_view name);
  static AsyncOperationPtr UnloadSceneAsync(Scene* scene, std::function<void(AsyncOperation&)> onCompleted = {});
  static AsyncOperationPtr UnloadSceneAsync(std::string_view name, std::function<void(AsyncOperation&)> onCompleted = {});

  // The scene new objects go to; the first loaded scene unless set.
  static Scene* GetActiveScene();
  static bool SetActiveScene(Scene* scene);
  // A loaded scene of that name (the first loaded when several are), else null.
  static Scene* GetSceneByName(std::string_view name);
  // Loaded scenes, in load order (the DontDestroyOnLoad scene not counted).
  static int sceneCount();
  static Scene* GetSceneAt(int index);
  // Moves a root object (with its children) to another loaded scene.
  static void MoveGameObjectToScene(GameObject* object, Scene* scene);

  static ThreadPriority backgroundLoadingPriority();
  static void SetBackgroundLoadingPriority(ThreadPriority priority);

  static Event<Scene*, LoadSceneMode>& sceneLoaded();
  static Event<Scene*>& sceneUnloaded();
};

// Lookups over every loaded scene (the DontDestroyOnLoad scene included),
// depth-first in scene and hierarchy order. Components of inactive objects
// count only with includeInactive; disabled components count.
std::vector<Component*> FindAllComponents(bool includeInactive);
template <typename T>
T* FindObjectOfType(bool includeInactive = false) {
  for (Component* c : FindAllComponents(includeInactive))
    if (auto* t = dynamic_cast<T*>(c)) return t;
  return nullptr;
}
template <typename T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  std::vector<T*> out;
  for (Component* c : FindAllComponents(includeInactive))
    if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
  return out;
}
// A root object of a loaded scene by name, or a path "Root/Child/Leaf".
GameObject* FindGameObject(std::string_view path);

}  // namespace cv
