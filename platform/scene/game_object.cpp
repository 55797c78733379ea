/*
 * Runs the life of game objects and their components, from creation through activation and cloning
 * to destruction. Creating, activating or placing an object ends in Refresh, which compares the
 * state a component should have with the one it was last told and sends the callbacks that close
 * the gap. Enabled components sit in the runtime's behaviours list, with index lists per callback
 * round that are compacted lazily. Destroyed objects wait in the graveyard, and clones are
 * assembled in a scene that is never live before Place moves them out.
 */
#include "platform/scene/game_object.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/console.h"
#include "platform/scene/internal.h"

namespace cv {

// The Transform is wired by hand, since Attach relies on transform_ being set. isTransform_ keeps
// it out of Refresh, out of the component copying in CloneTree and from being destroyed on its
// own.
GameObject::GameObject(std::string name) : Object(std::move(name)) {
  auto t = std::make_unique<Transform>();
  t->gameObject_ = this;
  t->transform_ = t.get();
  t->isTransform_ = true;
  transform_ = t.get();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
  Scene* scene = parent ? parent->gameObject()->scene() : SceneInternals::CreationTarget();
  GameObject* go = SceneInternals::NewObject(std::move(name), scene, parent);
  SceneInternals::RefreshTree(go);
  return go;
}

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = transform_; t; t = t->parent())
    if (!t->gameObject()->activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  SceneInternals::RefreshTree(this);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component* c = component.get();
  c->gameObject_ = this;
  c->transform_ = transform_;
  components_.push_back(std::move(component));
  // Cached lookups must go before Refresh, because Awake may run inside it and look up the
  // component just added.
  lookups_.clear();
  SceneInternals::Refresh(c);
}

// ---- lifecycle ----

RuntimeState* SceneInternals::TryState() {
  Runtime* rt = Runtime::Current();
  return rt ? &rt->state() : nullptr;
}

RuntimeState& SceneInternals::State() {
  Runtime* rt = Runtime::Current();
  if (!rt) throw std::logic_error("No scene runtime is running");
  return rt->state();
}

Scene* SceneInternals::CreationTarget() {
  auto& s = State();
  if (!s.building.empty()) return s.building.back();
  if (s.active && s.active->isLoaded()) return s.active;
  // No scene loaded yet: objects go to an untitled scene, as at program start.
  Scene* scene = NewScene("Untitled");
  scene->loaded_ = true;
  scene->live_ = true;
  s.loaded.push_back(scene);
  s.active = scene;
  return scene;
}

Scene* SceneInternals::NewScene(std::string name) {
  auto& s = State();
  auto scene = std::make_unique<Scene>();
  scene->name_ = std::move(name);
  scene->handle_ = s.nextSceneHandle++;
  s.scenes.push_back(std::move(scene));
  return s.scenes.back().get();
}

GameObject* SceneInternals::NewObject(std::string name, Scene* scene, Transform* parent) {
  auto* go = new GameObject(std::move(name));
  go->scene_ = scene;
  if (parent) AttachChild(go, parent);
  else AttachRoot(go, scene);
  return go;
}

bool SceneInternals::IsLive(const GameObject* go) { return go->scene_ && go->scene_->live_ && go->IsAlive(); }

void SceneInternals::LogCallbackError(Component* c, const char* what, const char* message) {
  std::string owner = c && c->gameObject() ? c->gameObject()->name() : std::string("?");
  Console::LogError(std::string("[Scene] Exception in ") + what + " of '" + owner + "': " + message);
}

std::uint64_t GameObject::HierarchyGeneration() {
  return SceneInternals::hierarchyGeneration + SceneInternals::parentGeneration;
}

// Can be called repeatedly: OnEnable and OnDisable go out only when the wanted state differs from
// enableCalled_. Flags are set before their callbacks, so a callback that toggles the component
// re-enters here and sees the new state. A component disabled from the start on an active object
// gets Awake alone; enabling it later brings OnEnable without a second Awake.
void SceneInternals::Refresh(Component* c) {
  if (c->isTransform_) return;
  GameObject* go = c->gameObject_;
  bool objectActive = !c->destroyed_ && IsLive(go) && go->activeInHierarchy();
  if (!c->awoken_ && objectActive) {
    c->awoken_ = true;
    // A lone root (a bullet) changes no laid-out tree.
    if (go->transform_->parent_ || !go->transform_->children_.empty()) ++hierarchyGeneration;
    Call(c, "Awake", [c] { c->Awake(); });
    // Awake may have deactivated or destroyed the object, so the answer is worked out again before
    // OnEnable is considered.
    objectActive = !c->destroyed_ && IsLive(go) && go->activeInHierarchy();
  }
  bool want = objectActive && c->enabled_ && c->awoken_;
  if (want && !c->enableCalled_) {
    c->enableCalled_ = true;
    Register(c);
    Call(c, "OnEnable", [c] { c->OnEnable(); });
  } else if (!want && c->enableCalled_) {
    c->enableCalled_ = false;
    Unregister(c);
    if (auto* s = TryState()) s->routines.StopAll(c);
    Call(c, "OnDisable", [c] { c->OnDisable(); });
  }
}

void SceneInternals::RefreshTree(GameObject* go) {
  // Objects and components are copied into lists first, since callbacks may add, move or destroy
  // some. The checks below skip what died on the way; with a runtime, the graveyard takes over its
  // memory.
  std::vector<GameObject*> tree;
  CollectTree(go, tree);
  for (GameObject* o : tree) {
    if (!o->IsAlive()) continue;
    std::vector<Component*> comps;
    for (auto& c : o->components_) comps.push_back(c.get());
    for (Component* c : comps)
      if (!c->destroyed_) Refresh(c);
  }
}

void SceneInternals::ParentChanged(GameObject* go) {
  std::vector<GameObject*> tree;
  CollectTree(go, tree);
  for (Component* c : LiveComponents(tree))
    if (!c->destroyed_) Call(c, "OnTransformParentChanged", [c] { c->OnTransformParentChanged(); });
}

void SceneInternals::CollectTree(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (Transform* child : go->transform_->children_) CollectTree(child->gameObject(), out);
}

std::vector<Component*> SceneInternals::LiveComponents(const std::vector<GameObject*>& tree) {
  std::vector<Component*> comps;
  for (GameObject* o : tree)
    for (auto& c : o->components_)
      if (!c->destroyed_ && !c->isTransform_) comps.push_back(c.get());
  return comps;
}

void SceneInternals::Register(Component* c) {
  auto* s = TryState();
  if (!s) return;
  // behaviours and callbacks are parallel, and registryIndex_ is the slot in both. Bit r of the
  // callbacks byte puts the slot into rounds[r]: with only bits 0 and 2 set, it joins rounds 0 and
  // 2. Enabling again later takes a new slot at the end.
  c->registryIndex_ = static_cast<int>(s->behaviours.size());
  s->behaviours.push_back(c);
  const auto callbacks = static_cast<std::uint8_t>(kEveryCallback & ~c->lacks_);
  s->callbacks.push_back(callbacks);
  for (int r = 0; r < RuntimeState::kRounds; ++r)
    if (callbacks & (1u << r)) s->rounds[r].push_back(static_cast<std::uint32_t>(c->registryIndex_));
}

void SceneInternals::Lacks(Component* c, std::uint8_t callback) {
  c->lacks_ |= callback;
  auto* s = TryState();
  if (!s || c->registryIndex_ < 0) return;
  const auto i = static_cast<std::size_t>(c->registryIndex_);
  if (i < s->behaviours.size() && s->behaviours[i] == c) {
    // The slot stays in its round list until the next rebuild and is counted stale once, since a
    // repeated call finds the bit already clear. lacks_ outlives disabling, so Register leaves the
    // component out of that round from then on.
    if (s->callbacks[i] & callback) ++s->staleEntries;
    s->callbacks[i] &= static_cast<std::uint8_t>(~callback);
  }
}

void SceneInternals::Unregister(Component* c) {
  auto* s = TryState();
  if (!s || c->registryIndex_ < 0) return;
  // A null hole leaves later behaviours in their slots, so their registryIndex_ and the indexes in
  // the round lists stay right until CompactBehaviours closes it.
  s->behaviours[static_cast<std::size_t>(c->registryIndex_)] = nullptr;
  c->registryIndex_ = -1;
  ++s->behaviourHoles;
}

void SceneInternals::CompactBehaviours() {
  auto& s = State();
  // Compacting costs a pass over every behaviour; waiting until a quarter
  // are dead keeps that to a small share of a frame's walk.
  const std::size_t dead = s.behaviourHoles + s.staleEntries;
  // With 100 behaviours, 24 dead entries give 96 and nothing happens; 25 give 100 and the lists
  // are compacted.
  if (dead == 0 || dead * 4 < s.behaviours.size()) return;
  if (s.behaviourHoles == 0) {
    RebuildRounds(s);
    return;
  }
  // In place, from the first hole: the lists keep their storage from frame
  // to frame, and what lies before the hole keeps its place.
  std::size_t kept = 0;
  while (kept < s.behaviours.size() && s.behaviours[kept]) ++kept;
  // The startedBelow boundary has to follow the slots as they shift. Take A, null, B, C with
  // startedBelow 3: kept and the new boundary begin at 1. B moves to slot 1 and, coming from below
  // 3, raises the boundary to 2. C moves to slot 2 and leaves it there, so A and B are still the
  // ones below.
  std::size_t startedBelow = std::min(kept, s.startedBelow);
  for (std::size_t i = kept; i < s.behaviours.size(); ++i) {
    Component* c = s.behaviours[i];
    if (!c) continue;
    c->registryIndex_ = static_cast<int>(kept);
    s.behaviours[kept] = c;
    s.callbacks[kept] = s.callbacks[i];
    ++kept;
    if (i < s.startedBelow) startedBelow = kept;
  }
  s.behaviours.resize(kept);
  s.callbacks.resize(kept);
  s.startedBelow = startedBelow;
  s.behaviourHoles = 0;
  RebuildRounds(s);
}

// Needs lists without holes, because Unregister leaves a hole's callbacks byte set. Walking the
// slots upwards keeps each round in registration order.
void SceneInternals::RebuildRounds(RuntimeState& s) {
  for (auto& round : s.rounds) round.clear();
  for (std::size_t i = 0; i < s.callbacks.size(); ++i) {
    const std::uint8_t callbacks = s.callbacks[i];
    if (callbacks == 0) continue;
    for (int r = 0; r < RuntimeState::kRounds; ++r)
      if (callbacks & (1u << r)) s.rounds[r].push_back(static_cast<std::uint32_t>(i));
  }
  s.staleEntries = 0;
}

void SceneInternals::CallStart(Component* c) {
  c->started_ = true;
  Call(c, "Start", [c] { c->Start(); });
}

// ---- hierarchy ----

void SceneInternals::Detach(GameObject* go) {
  // Cuts only the link to the parent or to the scene's root list; children stay attached and
  // scene_ is kept. It must run while scene_ still names the scene whose roots hold the object.
  Transform* t = go->transform_;
  if (t->parent_) {
    auto& list = t->parent_->children_;
    list.erase(std::remove(list.begin(), list.end(), t), list.end());
    t->parent_ = nullptr;
    t->Moved();
  } else if (go->scene_) {
    auto& roots = go->scene_->roots_;
    roots.erase(std::remove(roots.begin(), roots.end(), go), roots.end());
  }
}

void SceneInternals::AttachRoot(GameObject* go, Scene* scene) {
  go->transform_->parent_ = nullptr;
  go->transform_->Moved();
  if (scene) scene->roots_.push_back(go);
}

void SceneInternals::AttachChild(GameObject* go, Transform* parent) {
  go->transform_->parent_ = parent;
  go->transform_->Moved();
  parent->children_.push_back(go->transform_);
  ++hierarchyGeneration;
}

void SceneInternals::SetSceneTree(GameObject* go, Scene* scene) {
  go->scene_ = scene;
  for (Transform* child : go->transform_->children_) SetSceneTree(child->gameObject(), scene);
}

// ---- destruction ----

void SceneInternals::DestroyNow(Object* object) {
  if (!object->IsAlive()) return;
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    DestroyGameObject(go);
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    if (c->isTransform_) {
      Console::LogError("[Scene] A Transform cannot be destroyed; destroy its game object");
      return;
    }
    DestroyComponent(c);
  }
}

void SceneInternals::DestroyGameObject(GameObject* go) {
  std::vector<GameObject*> tree;
  CollectTree(go, tree);
  // Leave the hierarchy first, so that callbacks see the object gone from its parent.
  const std::vector<Component*> comps = LiveComponents(tree);
  // All are marked before the first callback, so a Refresh or DestroyComponent set off by one
  // finds the whole tree already going away. OnDisable is sent across the tree before the first
  // OnDestroy, and components that never awoke get neither.
  for (Component* c : comps) c->destroyed_ = true;
  for (GameObject* o : tree) o->lookups_.clear();
  for (Component* c : comps) {
    if (c->enableCalled_) {
      c->enableCalled_ = false;
      Unregister(c);
      if (auto* s = TryState()) s->routines.StopAll(c);
      Call(c, "OnDisable", [c] { c->OnDisable(); });
    }
  }
  for (Component* c : comps)
    if (c->awoken_) Call(c, "OnDestroy", [c] { c->OnDestroy(); });
  for (GameObject* o : tree) {
    for (auto& c : o->components_) SetLife(c.get(), nullptr);
    SetLife(o, nullptr);
  }
  Detach(go);
  // Parents do not own their children: each node is released on its own.
  auto* s = TryState();
  for (GameObject* o : tree) {
    o->scene_ = nullptr;
    // Deletion waits because loops further up the stack, such as the one in RefreshTree, may still
    // hold these pointers. Without a runtime there is no graveyard and the object goes at once.
    if (s) s->graveyard.emplace_back(o);
    else delete o;
  }
}

void SceneInternals::DestroyComponent(Component* c) {
  if (c->destroyed_) return;
  c->destroyed_ = true;
  c->gameObject_->lookups_.clear();
  if (c->enableCalled_) {
    c->enableCalled_ = false;
    Unregister(c);
    if (auto* s = TryState()) s->routines.StopAll(c);
    Call(c, "OnDisable", [c] { c->OnDisable(); });
  }
  if (c->awoken_) Call(c, "OnDestroy", [c] { c->OnDestroy(); });
  SetLife(c, nullptr);
  GameObject* go = c->gameObject_;
  // Searched for only now, since the callbacks may have added or removed components and
  // invalidated an earlier iterator.
  auto it = std::find_if(go->components_.begin(), go->components_.end(),
                         [c](const auto& p) { return p.get() == c; });
  if (it == go->components_.end()) return;
  std::unique_ptr<Component> owned = std::move(*it);
  go->components_.erase(it);
  go->lookups_.clear();
  if (auto* s = TryState()) s->graveyard.push_back(std::move(owned));
}

void SceneInternals::ReleaseGraveyard() {
  auto& s = State();
  // Destructors may destroy more; loop until settled.
  while (!s.graveyard.empty()) {
    // Moving the batch out first means destructors that destroy more push into an empty graveyard,
    // not the vector being cleared; the next pass picks those up.
    auto batch = std::move(s.graveyard);
    s.graveyard.clear();
    batch.clear();
  }
}

// ---- cloning ----

namespace {

GameObject* CloneNode(const GameObject* original, std::map<const Object*, Object*>& map, Scene* scene,
                      Transform* parent) {
  GameObject* copy = SceneInternals::NewObject(original->name(), scene, parent);
  copy->SetLayer(original->layer());
  if (!original->activeSelf()) copy->SetActive(false);  // not live yet: no callbacks
  Transform* t = copy->transform();
  const Transform* o = original->transform();
  t->SetLocalPosition(o->localPosition());
  t->SetLocalRotation(o->localRotation());
  t->SetLocalScale(o->localScale());
  map[original] = copy;
  map[o] = t;
  return copy;
}

}  // namespace

GameObject* SceneInternals::CloneTree(const GameObject* original, std::map<const Object*, Object*>& map) {
  // The copy is built in a scene that is never live, so no callbacks run
  // until it is complete and moved into place.
  auto& s = State();
  Scene* staging = s.templates;
  std::vector<std::pair<const GameObject*, GameObject*>> nodes;
  GameObject* root = CloneNode(original, map, staging, nullptr);
  nodes.push_back({original, root});
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // The pair is copied and the loop uses an index because push_back below may move the vector's
    // storage. Children join the end, so a parent is copied before its children.
    auto [from, to] = nodes[i];
    for (Transform* child : from->transform()->children()) {
      GameObject* c = CloneNode(child->gameObject(), map, staging, to->transform());
      nodes.push_back({child->gameObject(), c});
    }
  }
  detail::CloneRefs refs;
  // Cloning may nest, so the outer list is kept and put back on both exits. Otherwise tCloneRefs
  // would point at a dead local once this function ends.
  detail::CloneRefs* previous = std::exchange(detail::tCloneRefs, &refs);
  try {
    for (auto [from, to] : nodes) {
      for (auto& c : from->components_) {
        if (c->isTransform_ || c->destroyed_) continue;
        std::unique_ptr<Component> copy = c->Clone();
        if (!copy) {
          Console::LogError("[Scene] A component of '" + from->name() + "' cannot be cloned; it was left out");
          continue;
        }
        copy->gameObject_ = to;
        copy->transform_ = to->transform_;
        copy->cloneFn_ = c->cloneFn_;
        map[c.get()] = copy.get();
        to->components_.push_back(std::move(copy));
        to->lookups_.clear();
      }
    }
  } catch (...) {
    detail::tCloneRefs = previous;
    throw;
  }
  detail::tCloneRefs = previous;
  // Rebinding waits until the map is complete, since a component may refer to one copied after it.
  // If A refers to B and both are in the tree, A's copy ends up referring to B's copy; a target
  // outside the tree is not in the map and is kept.
  for (RefBase* ref : refs.refs) {
    Object* target = ref->GetObject();
    auto it = map.find(target);
    if (it != map.end()) ref->Rebind(it->second);
  }
  return root;
}

void SceneInternals::Place(GameObject* root, Transform* parent, Scene* scene) {
  // The order matters: Detach needs the old scene_ to find the right root list, while RefreshTree
  // needs the new one because IsLive reads it. A clone's first callbacks run from here.
  Detach(root);
  if (parent) AttachChild(root, parent);
  else AttachRoot(root, scene);
  SetSceneTree(root, parent ? parent->gameObject()->scene() : scene);
  RefreshTree(root);
}

namespace {

GameObject* InstantiateWithMap(const GameObject* original, Transform* parent, std::map<const Object*, Object*>& map) {
  Scene* scene = parent ? nullptr : SceneInternals::CreationTarget();
  GameObject* copy = SceneInternals::CloneTree(original, map);
  // Name and pose are set while the copy is still in the staging scene, so its Awake sees the
  // final values.
  copy->SetName(original->name() + "(Clone)");
  if (!parent) {
    // A root copy starts at the original's world pose.
    copy->transform()->SetLocalPosition(original->transform()->position());
    copy->transform()->SetLocalRotation(original->transform()->rotation());
    copy->transform()->SetLocalScale(original->transform()->lossyScale());
  }
  SceneInternals::Place(copy, parent, scene);
  return copy;
}

}  // namespace

GameObject* Instantiate(const GameObject* original, Transform* parent) {
  if (!original || !original->IsAlive()) {
    Console::LogError("[Scene] Instantiate of a destroyed or missing object");
    return nullptr;
  }
  std::map<const Object*, Object*> map;
  return InstantiateWithMap(original, parent, map);
}

GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
  if (!original || !original->IsAlive()) {
    Console::LogError("[Scene] Instantiate of a destroyed or missing object");
    return nullptr;
  }
  Scene* scene = parent ? nullptr : SceneInternals::CreationTarget();
  std::map<const Object*, Object*> map;
  GameObject* copy = SceneInternals::CloneTree(original, map);
  copy->SetName(original->name() + "(Clone)");
  SceneInternals::Detach(copy);
  // The parent is linked before the pose is set, so the pose is applied with that parent in place.
  // Callbacks still wait for Place, which links the copy again and gives it its scene.
  if (parent) SceneInternals::AttachChild(copy, parent);
  copy->transform()->SetPositionAndRotation(position, rotation);
  SceneInternals::Place(copy, parent, scene);
  return copy;
}

Component* InstantiateComponentHierarchy(const Component* original, Transform* parent) {
  if (!original || !original->IsAlive()) {
    Console::LogError("[Scene] Instantiate of a destroyed or missing object");
    return nullptr;
  }
  // The component's whole object tree is cloned, and the map then yields the counterpart of the
  // one asked for. The result is null if Clone returned nothing for it and it was left out.
  std::map<const Object*, Object*> map;
  InstantiateWithMap(original->gameObject(), parent, map);
  auto it = map.find(original);
  return it == map.end() ? nullptr : static_cast<Component*>(it->second);
}

}  // namespace cv
