#pragma once
#include <cstdint>
// Runtime internals shared by the scene implementation files. Not for game code.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "platform/scene/clock.h"
#include "platform/scene/game_object.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"

namespace cv {

struct RuntimeState {
  std::unique_ptr<FrameClock> clock;
  ManualClock* manualClock = nullptr;
  RealClock* realClock = nullptr;
  int targetFrameRate = -1;
  int vSyncCount = 0;

  // Time.
  double time = 0.0;
  double unscaledTime = 0.0;
  double fixedTime = 0.0;
  double fixedUnscaledTime = 0.0;
  double deltaTime = 0.0;
  double unscaledDeltaTime = 0.0;
  double fixedDeltaTime = 0.02;
  double maximumDeltaTime = 1.0 / 3.0;
  double timeScale = 1.0;
  double accumulator = 0.0;
  int frameCount = 0;
  bool inFixedStep = false;
  bool inFrame = false;

  // Scenes: every scene ever made stays allocated (unloaded ones read as
  // not loaded) so a Scene* never dangles during the runtime's life.
  std::vector<std::unique_ptr<Scene>> scenes;
  std::vector<Scene*> loaded;  // load order, without the persistent scene
  Scene* active = nullptr;
  Scene* persistent = nullptr;  // "DontDestroyOnLoad"
  Scene* templates = nullptr;   // built templates; never live
  std::vector<Scene*> building;  // creation target while builders run
  int nextSceneHandle = 1;
  std::vector<AsyncOperationPtr> asyncOps;  // start order
  ThreadPriority loadingPriority = ThreadPriority::Normal;
  Event<Scene*, LoadSceneMode> sceneLoaded;
  Event<Scene*> sceneUnloaded;
  std::map<std::string, GameObject*, std::less<>> builtTemplates;

  // Enabled, active components in enable order; null slots are compacted at frame end.
  std::vector<Component*> behaviours;
  // Beside each behaviour, the per-frame callbacks it may have (all until
  // its type is seen to lack one): most components have none of them.
  std::vector<std::uint8_t> callbacks;
  // For each per-frame callback (by bit: fixed, update, late, GUI), the
  // indices into behaviours that may have it, ascending: a frame walks these
  // rather than every behaviour. A superset between compactions (slots that
  // emptied or were seen to lack the callback stay until then), so the frame
  // still reads callbacks[i] and behaviours[i].
  static constexpr int kRounds = 4;
  std::vector<std::uint32_t> rounds[kRounds];
  // Emptied slots, and round entries of a behaviour seen to lack the
  // callback: the walk skips both, so the lists are compacted and the rounds
  // rebuilt only once these are a fair share of them (bullets come and go
  // every tick; a rebuild each frame cost more than the skips).
  std::size_t behaviourHoles = 0;
  std::size_t staleEntries = 0;
  // Every behaviour below this index has started (or left).
  std::size_t startedBelow = 0;

  struct PendingDestroy {
    Ref<Object> ref;
    double due;
  };
  std::vector<PendingDestroy> pendingDestroy;
  std::vector<std::unique_ptr<Object>> graveyard;

  RoutineScheduler routines;
  bool quit = false;
  bool quitRaised = false;
  int exitCode = 0;
  bool paused = false;
  bool focused = true;
  bool batchMode = false;
};

struct SceneInternals {
  // Grows whenever an object gets a parent or a component wakes: what a
  // laid-out tree (the interface's canvases) must be laid out again after.
  static inline std::uint64_t hierarchyGeneration = 0;
  // Grows whenever an object's parent changes, a move to the root included:
  // what a kept layout rectangle depends on.
  static inline std::uint64_t parentGeneration = 0;

  static RuntimeState& State();
  static RuntimeState* TryState();

  // Where a new object without parent goes: the scene being built, else the active scene.
  static Scene* CreationTarget();
  static GameObject* NewObject(std::string name, Scene* scene, Transform* parent);
  static Scene* NewScene(std::string name);

  // Brings one component (or every component of a subtree) in line with its
  // object's state: Awake, OnEnable or OnDisable as needed.
  static void Refresh(Component* c);
  static void RefreshTree(GameObject* go);
  // OnTransformParentChanged for every live component of go and below it.
  static void ParentChanged(GameObject* go);
  static bool IsLive(const GameObject* go);

  // Per-frame callbacks, as bits of RuntimeState::callbacks.
  static constexpr std::uint8_t kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4, kOnGUI = 8, kEveryCallback = 15;
  // The type of c has no such callback: the runtime stops calling it.
  static void Lacks(Component* c, std::uint8_t callback);

  static void Register(Component* c);
  static void Unregister(Component* c);
  static void CompactBehaviours();
  static void RebuildRounds(RuntimeState& s);

  // Hierarchy bookkeeping (no callbacks).
  static void Detach(GameObject* go);
  static void AttachRoot(GameObject* go, Scene* scene);
  static void AttachChild(GameObject* go, Transform* parent);
  static void SetSceneTree(GameObject* go, Scene* scene);
  static void CollectTree(GameObject* go, std::vector<GameObject*>& out);
  // The components of the tree not destroyed, Transforms left out.
  static std::vector<Component*> LiveComponents(const std::vector<GameObject*>& tree);

  static void DestroyNow(Object* object);
  static void DestroyGameObject(GameObject* go);
  static void DestroyComponent(Component* c);
  static void ReleaseGraveyard();

  // Loads a scene: runs its builder with the scene not live, then makes it live.
  static Scene* BuildScene(std::string_view name, LoadSceneMode mode);
  static void UnloadNow(Scene* scene);
  static void AdvanceAsync();
  static void MakeLive(Scene* scene);

  // A copy of the hierarchy in the (never live) staging scene; `map` gets
  // original → copy for objects, transforms and components.
  static GameObject* CloneTree(const GameObject* original, std::map<const Object*, Object*>& map);
  // Moves a staged copy under parent (or to the scene's roots) and brings it to life.
  static void Place(GameObject* root, Transform* parent, Scene* scene);

  static bool& ComponentDestroyed(Component* c) { return c->destroyed_; }
  static void SetLife(Object* o, Object* value) { o->life_->object = value; }

  template <typename F>
  static void Call(Component* c, const char* what, F&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      LogCallbackError(c, what, e.what());
    } catch (...) {
      LogCallbackError(c, what, "unknown exception");
    }
  }
  static void LogCallbackError(Component* c, const char* what, const char* message);

  // Lifecycle calls for the runtime (the callbacks are protected).
  static void CallStart(Component* c);
  static void CallFixedUpdate(Component* c) { Call(c, "FixedUpdate", [c] { c->FixedUpdate(); }); }
  static void CallUpdate(Component* c) { Call(c, "Update", [c] { c->Update(); }); }
  static void CallLateUpdate(Component* c) { Call(c, "LateUpdate", [c] { c->LateUpdate(); }); }
  static void CallOnGUI(Component* c) { Call(c, "OnGUI", [c] { c->OnGUI(); }); }
  static void CallPause(Component* c, bool p) { Call(c, "OnApplicationPause", [c, p] { c->OnApplicationPause(p); }); }
  static void CallFocus(Component* c, bool f) { Call(c, "OnApplicationFocus", [c, f] { c->OnApplicationFocus(f); }); }
  static void CallQuit(Component* c) { Call(c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); }); }
  static bool Started(const Component* c) { return c->started_; }
  static bool Awoken(const Component* c) { return c->awoken_; }
};

}  // namespace cv
