#pragma once
// A game object: a named node of a scene with a Transform and components in
// attachment order. Made with GameObject::Create (it belongs to its parent's
// scene, else to the scene being built, else to the active scene) and
// removed with Destroy.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace cv {

class Scene;

class GameObject final : public Object {
 public:
  static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
  ~GameObject() override;
  // Grows whenever any object gets a parent or changes it, or a component
  // wakes: the components a walk of a tree finds stay the same until it
  // grows, but for those destroyed since (their handles read dead).
  static std::uint64_t HierarchyGeneration();

  Transform* transform() const { return transform_; }
  Scene* scene() const { return scene_; }

  bool activeSelf() const { return activeSelf_; }
  // Active itself and all its parents.
  bool activeInHierarchy() const;
  void SetActive(bool active);

  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  // Constructs T with the arguments, attaches it last and, on an active
  // object of a loaded scene, runs its Awake and OnEnable before returning.
  template <typename T, typename... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component");
    static_assert(!std::is_same_v<T, Transform>, "every game object has its Transform already");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    if constexpr (std::is_copy_constructible_v<T>) {
      SetCloneFn(*raw, [](const Component& c) -> std::unique_ptr<Component> {
        return std::make_unique<T>(static_cast<const T&>(c));
      });
    }
    Attach(std::move(component));
    return raw;
  }

  // First component of type T (or derived), in attachment order.
  template <typename T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // GetComponent remembered until the object's components change, for the
  // paths that ask the same objects for the same types every frame (layout).
  template <typename T>
  T* GetComponentCached() const {
    static const char kType = 0;  // one address per T
    for (const auto& [type, found] : lookups_)
      if (type == &kType) return static_cast<T*>(found);
    T* found = GetComponent<T>();
    lookups_.emplace_back(&kType, found);
    return found;
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // This object first, then its children depth-first; inactive objects only
  // with includeInactive.
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* child : transform_->children_)
      if (auto* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  // This object first, then its parents.
  template <typename T>
  T* GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
      if (auto* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
  }

  int componentCount() const { return static_cast<int>(components_.size()); }
  Component* GetComponentAt(int index) const { return components_[static_cast<std::size_t>(index)].get(); }

 private:
  friend struct SceneInternals;
  friend class Transform;
  explicit GameObject(std::string name);
  static void SetCloneFn(Component& c, Component::CloneFn fn) { c.cloneFn_ = fn; }
  void Attach(std::unique_ptr<Component> component);
  template <typename T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (const auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (Transform* child : transform_->children_) child->gameObject()->CollectInChildren(out, includeInactive);
  }

  std::vector<std::unique_ptr<Component>> components_;  // [0] is the Transform
  // GetComponentCached's answers; emptied whenever components_ changes or
  // one of them is marked destroyed.
  mutable std::vector<std::pair<const void*, void*>> lookups_;
  Transform* transform_ = nullptr;
  Scene* scene_ = nullptr;
  bool activeSelf_ = true;
  int layer_ = 0;
};

template <typename T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <typename T> T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <typename T> std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
template <typename T> T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }

// Deep copy of `original` with its children and components, under `parent`
// (keeping the original's local pose), or as a root of the active scene (at
// the original's world pose). Ref<T> members of the copied components that
// pointed into the original hierarchy point into the copy. The copy's root is
// named "<name>(Clone)".
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
// The copy's component that corresponds to `original`.
template <typename T, std::enable_if_t<std::is_base_of_v<Component, T>, int> = 0>
T* Instantiate(const T* original, Transform* parent = nullptr);

Component* InstantiateComponentHierarchy(const Component* original, Transform* parent);
template <typename T, std::enable_if_t<std::is_base_of_v<Component, T>, int>>
T* Instantiate(const T* original, Transform* parent) {
  return static_cast<T*>(InstantiateComponentHierarchy(original, parent));
}

}  // namespace cv
