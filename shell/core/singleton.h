#pragma once
// Find-or-create bases of the one-instance services that live as scene
// components. T is the concrete component itself; static state is per T.
//
//   Singleton<T>            finds its instance among the loaded components
//   AutoCreateSingleton<T>  ... or creates it as a new object named after T
//   AutoLoadSingleton<T>    ... or instantiates the template named after T
//   Manager<T> and the Auto variants: survive scene loads; a second one
//   created while one is stored raises "Duplicated manager".
//
// Main thread only. A derived class that overrides Awake, OnDestroy or
// OnApplicationQuit calls the base's version.
#include <stdexcept>
#include <string>

#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"

namespace cv {

// The full type name with its namespace ("cv::BuildInfo").
std::string FullTypeName(const std::type_info& type);

template <typename T>
class Singleton : public Component {
 public:
  // The stored instance; when it is missing or dead, the first T found in the
  // loaded scenes (or none), which is then stored.
  static T* Instance() {
    if (!instance_) instance_ = FindObjectOfType<T>();
    return instance_.Get();
  }
  static void SetInstance(T* value) { instance_ = value; }
  // Whether a live instance is stored; does not search.
  static bool IsValid() { return instance_.IsAlive(); }
  static void Clear() { instance_.Reset(); }
  // Destroys the stored instance's object now.
  static void Reset() {
    if (T* current = instance_.Get()) DestroyImmediate(current->gameObject());
    Clear();
  }

 protected:
  void OnDestroy() override {
    if (instance_.Get() == this) Clear();
  }

 private:
  static inline Ref<T> instance_;
};

template <typename T>
class AutoCreateSingleton : public Singleton<T> {
 public:
  static T* Instance() {
    if (T* found = Singleton<T>::Instance()) return found;
    Create();
    return Singleton<T>::Instance();
  }
  static void Create() {
    if (quitting_ || Singleton<T>::Instance()) return;
    GameObject* object = GameObject::Create(FullTypeName(typeid(T)));
    Singleton<T>::SetInstance(object->AddComponent<T>());
  }
  static bool IsQuitting() { return quitting_; }
  // Tests run several application lifetimes in one process.
  static void ResetQuitting() { quitting_ = false; }

 protected:
  void OnApplicationQuit() override { quitting_ = true; }

 private:
  static inline bool quitting_ = false;
};

template <typename T>
class AutoLoadSingleton : public Singleton<T> {
 public:
  static T* Instance() {
    if (T* found = Singleton<T>::Instance()) return found;
    Create();
    return Singleton<T>::Instance();
  }
  // Instantiates the template named after T; nothing when there is none or
  // it holds no T.
  static void Create() {
    if (quitting_ || Singleton<T>::Instance()) return;
    const std::string name = FullTypeName(typeid(T));
    if (!Templates::IsRegistered(name)) return;
    GameObject* tpl = Templates::Get(name);
    if (!tpl || !tpl->GetComponent<T>()) return;
    GameObject* copy = Instantiate(tpl);
    if (!copy) return;
    copy->SetName(name);
    Singleton<T>::SetInstance(copy->GetComponent<T>());
  }
  static void ResetQuitting() { quitting_ = false; }

 protected:
  void OnApplicationQuit() override { quitting_ = true; }

 private:
  static inline bool quitting_ = false;
};

namespace detail {
// The manager check, run from the creation callback: a second manager while
// one is stored is refused; otherwise the object survives scene loads.
template <typename T>
void ManagerAwake(Component& self) {
  if (Singleton<T>::IsValid() && Singleton<T>::Instance() != &self) throw std::logic_error("Duplicated manager");
  DontDestroyOnLoad(self.gameObject());
}
}  // namespace detail

template <typename T>
class Manager : public Singleton<T> {
 protected:
  void Awake() override { detail::ManagerAwake<T>(*this); }
};

template <typename T>
class AutoCreateManager : public AutoCreateSingleton<T> {
 protected:
  void Awake() override { detail::ManagerAwake<T>(*this); }
};

template <typename T>
class AutoLoadManager : public AutoLoadSingleton<T> {
 protected:
  void Awake() override { detail::ManagerAwake<T>(*this); }
};

}  // namespace cv
