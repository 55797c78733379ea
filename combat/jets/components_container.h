#pragma once
// The scene-wide registry of live components by type. A GameComponent<T>
// joins ComponentsContainer<T> when it wakes and leaves when it is
// destroyed; enabling and disabling do not change registration.
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "shell/log/logger.h"
#include "platform/scene/game_object.h"

namespace cv {

namespace components_detail {
// "cv::TeamComponent" -> "TeamComponent".
std::string TypeName(const std::type_info& type);
}  // namespace components_detail

template <typename T>
class ComponentsContainer {
 public:
  static std::vector<T*>& List() {
    static std::vector<T*> list;
    return list;
  }

  static void AddComponent(T* component) { List().push_back(component); }

  static bool RemoveComponent(T* component) {
    auto& list = List();
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (*it == component) {
        list.erase(it);
        return true;
      }
    }
    return false;
  }

  // Throws (after logging) when none is registered: the caller's step is
  // abandoned rather than given an invented component.
  static T* First() {
    auto& list = List();
    if (list.empty()) {
      const std::string name = components_detail::TypeName(typeid(T));
      Logger::Error("[ComponentsContainer] No component found for type {0}", name);
      throw std::runtime_error("No component found for type " + name);
    }
    return list.front();
  }

  // Positions 0 .. N-1, N taken at the first step; each position is read when
  // it is reached, so a removal under way shifts later entries and may end
  // the walk early, and an addition is not visited.
  class ListIterator {
   public:
    class Iterator {
     public:
      using value_type = T*;
      using difference_type = std::ptrdiff_t;
      Iterator() = default;
      explicit Iterator(std::size_t count) : count_(count) {}
      T* operator*() const { return List()[index_]; }
      Iterator& operator++() {
        ++index_;
        return *this;
      }
      void operator++(int) { ++index_; }
      bool operator==(std::default_sentinel_t) const { return index_ >= count_ || index_ >= List().size(); }

     private:
      std::size_t index_ = 0;
      std::size_t count_ = 0;
    };
    Iterator begin() const { return Iterator(List().size()); }
    std::default_sentinel_t end() const { return {}; }
  };
  static ListIterator Iterate() { return {}; }
};

template <typename T>
class GameComponent : public Component {
 protected:
  void Awake() override {
    ComponentsContainer<T>::AddComponent(static_cast<T*>(this));
    registered_ = true;
  }
  void OnDestroy() override {
    if (registered_) ComponentsContainer<T>::RemoveComponent(static_cast<T*>(this));
    registered_ = false;
  }

 private:
  bool registered_ = false;
};

}  // namespace cv
