#pragma once
// Base of everything that lives in a scene (game objects and components), and
// the weak handle `Ref<T>` that reads as dead once its object is destroyed.
//
// Memory: destroyed objects leave the scene at once, but their memory is kept
// until the end of the frame, so a raw pointer held on the stack during a
// callback stays valid for the rest of that frame. Across frames, hold a Ref.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>

namespace cv {

class Object;
class RefBase;
class GameObject;
class Component;
class Transform;

namespace detail {
struct ObjectLife {
  Object* object = nullptr;  // null once destroyed
};
// Refs copied while a hierarchy is being cloned, to be pointed at the clones.
struct CloneRefs {
  std::unordered_set<RefBase*> refs;
};
// constinit: without it other files reach the variable through GCC's TLS
// wrapper function, whose address UBSan wrongly reports as null.
extern constinit thread_local CloneRefs* tCloneRefs;
}  // namespace detail

class Object {
 public:
  virtual ~Object() = default;

  // A component's name is its game object's.
  virtual const std::string& name() const { return name_; }
  virtual void SetName(std::string name) { name_ = std::move(name); }
  // False from the moment it is destroyed.
  bool IsAlive() const { return life_->object != nullptr; }
  std::uint64_t GetInstanceID() const { return instanceId_; }

 protected:
  Object();
  explicit Object(std::string name);
  // A copy is a new object: it gets its own life and id, and keeps the name.
  Object(const Object& other);
  Object& operator=(const Object&) = delete;

 private:
  friend class RefBase;
  friend struct SceneInternals;
  std::string name_;
  std::shared_ptr<detail::ObjectLife> life_;
  std::uint64_t instanceId_;
};

class RefBase {
 public:
  RefBase() = default;
  explicit RefBase(const Object* object) {
    if (object) life_ = object->life_;
  }
  RefBase(const RefBase& o) : life_(o.life_) { Track(); }
  RefBase(RefBase&& o) noexcept : life_(std::move(o.life_)) { Track(); }
  RefBase& operator=(const RefBase& o) {
    life_ = o.life_;
    Track();
    return *this;
  }
  RefBase& operator=(RefBase&& o) noexcept {
    life_ = std::move(o.life_);
    Track();
    return *this;
  }
  ~RefBase() {
    if (detail::tCloneRefs) detail::tCloneRefs->refs.erase(this);
  }

  Object* GetObject() const { return life_ && life_->object ? life_->object : nullptr; }
  bool IsAlive() const { return GetObject() != nullptr; }
  void Reset() { life_.reset(); }
  // Points the handle at another object (cloning remaps references this way).
  void Rebind(const Object* object) { life_ = object ? object->life_ : nullptr; }

 private:
  void Track() {
    if (detail::tCloneRefs) detail::tCloneRefs->refs.insert(this);
  }
  std::shared_ptr<detail::ObjectLife> life_;
};

// Weak handle to a scene object. Reads as null once the object is destroyed.
// Refs inside a component point at the clones when the component is cloned
// with its hierarchy (Instantiate), like the engine's authored references.
template <typename T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT
  Ref(T* object) : RefBase(object) {}  // NOLINT: a pointer converts to a handle
  template <typename U, std::enable_if_t<std::is_convertible_v<U*, T*>, int> = 0>
  Ref(const Ref<U>& o) : RefBase(o.Get()) {}  // NOLINT

  T* Get() const { return static_cast<T*>(GetObject()); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return IsAlive(); }
  operator T*() const { return Get(); }  // NOLINT: reads like the engine's null checks
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
};

// Destroys the object at the end of the frame, or after `delaySeconds` of
// scaled time. Destroying a game object destroys its children and components.
void Destroy(Object* object, float delaySeconds = 0.0f);
// Destroys now: OnDisable and OnDestroy run before this returns.
void DestroyImmediate(Object* object);
// Keeps a root game object (or the root of the given one) across single scene loads.
void DontDestroyOnLoad(Object* object);

}  // namespace cv
