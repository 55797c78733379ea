#pragma once
// A growing list of copies of a list-item template under one parent, of which
// the first n are shown. Items keep their index across calls and are never
// destroyed by the pool (they go with the parent); callers address items by
// list index.
#include <functional>
#include <utility>
#include <vector>

#include "platform/scene/game_object.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace cv {

template <typename T>
class UIObjectPool {
 public:
  using InstantiatedFn = std::function<void(T*)>;

  // Starts with the T items found on the parent and its active descendants,
  // wired through onComponentInstantiated like the items made later.
  UIObjectPool(const T* templ, Transform* parentTransform, InstantiatedFn onComponentInstantiated = {})
      : template_(const_cast<T*>(templ)),
        parentTransform_(parentTransform),
        onComponentInstantiated_(std::move(onComponentInstantiated)) {
    if (parentTransform)
      for (T* item : parentTransform->gameObject()->template GetComponentsInChildren<T>(false)) components_.push_back(item);
    for (auto& item : components_)
      if (onComponentInstantiated_ && item) onComponentInstantiated_(item.Get());
  }

  const std::vector<Ref<T>>& GetComponents() const { return components_; }

  void SetNumberOfActiveComponents(int numberOfActiveComponents) {
    while (static_cast<int>(components_.size()) < numberOfActiveComponents) {
      T* copy = template_ ? Instantiate(template_.Get(), parentTransform_.Get()) : nullptr;
      if (!copy) return;
      components_.push_back(copy);
      if (onComponentInstantiated_) onComponentInstantiated_(copy);
    }
    for (std::size_t i = 0; i < components_.size(); ++i)
      if (components_[i]) components_[i]->gameObject()->SetActive(static_cast<int>(i) < numberOfActiveComponents);
  }

 private:
  Ref<T> template_;
  Ref<Transform> parentTransform_;
  std::vector<Ref<T>> components_;  // creation order, never shrinking
  InstantiatedFn onComponentInstantiated_;
};

}  // namespace cv
