#pragma once
// Pools over copies of a template: each element is the T component of an
// inactive copy of the template's object, activated by Get and deactivated by
// Release. Elements are Refs, so a copy destroyed elsewhere reads as empty
// instead of dangling. The shortest forms make maxSize copies at once.
#include "app/ui/pools/object_pool.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"

namespace cv {

class PoolFactory {
 public:
  template <typename T>
  using Pool = ObjectPool<Ref<T>>;

  template <typename T>
  static Pool<T> TemplatePool(const T* templ, int maxSize) {
    return TemplatePool(templ, static_cast<Transform*>(nullptr), maxSize);
  }
  template <typename T>
  static Pool<T> TemplatePool(const T* templ, Transform* templateParent, int maxSize) {
    return TemplatePool(templ, templateParent, maxSize, maxSize);
  }
  template <typename T>
  static Pool<T> TemplatePool(const T* templ, int defaultCapacity, int maxSize) {
    return TemplatePool(templ, static_cast<Transform*>(nullptr), defaultCapacity, maxSize);
  }
  template <typename T>
  static Pool<T> TemplatePool(const T* templ, Transform* templateParent, int defaultCapacity, int maxSize) {
    return TemplatePool(templ, templateParent, true, defaultCapacity, maxSize);
  }
  template <typename T>
  static Pool<T> TemplatePool(const T* templ, bool collectionCheck, int defaultCapacity, int maxSize) {
    return TemplatePool(templ, static_cast<Transform*>(nullptr), collectionCheck, defaultCapacity, maxSize);
  }
  template <typename T>
  static Pool<T> TemplatePool(const T* templ, Transform* templateParent, bool collectionCheck, int defaultCapacity,
                              int maxSize) {
    Ref<T> source(const_cast<T*>(templ));
    Ref<Transform> parent(templateParent);
    return Pool<T>(
        [source, parent]() -> Ref<T> {
          if (!source) return nullptr;
          // The scene runtime keeps no object listing or saved scenes, so the
          // copy needs no hiding flags: inactive is all it takes.
          T* copy = Instantiate(source.Get(), parent.Get());
          if (copy) copy->gameObject()->SetActive(false);
          return copy;
        },
        [](Ref<T>& element) {
          if (element) element->gameObject()->SetActive(true);
        },
        [](Ref<T>& element) {
          if (element) element->gameObject()->SetActive(false);
        },
        [](Ref<T>& element) {
          if (element) Destroy(element->gameObject());
        },
        collectionCheck, defaultCapacity, maxSize);
  }
};

}  // namespace cv
