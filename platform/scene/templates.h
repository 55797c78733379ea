#pragma once
// Named templates (prefabs, view templates): a builder makes the template's
// hierarchy once per runtime, outside every loaded scene and without
// callbacks; Instantiate copies it into a scene.
//
//   Templates::Register("ScoreRow", [](GameObject& root) {
//     auto* label = GameObject::Create("Label", root.transform());
//     root.AddComponent<ScoreRow>()->label = label->AddComponent<Text>();
//   });
//   ScoreRow* row = Templates::Instantiate<ScoreRow>("ScoreRow", listParent);
#include <functional>
#include <string>
#include <string_view>

#include "platform/scene/game_object.h"

namespace cv {

class Templates {
 public:
  using Builder = std::function<void(GameObject& root)>;

  // Registering a name again replaces its builder; an already built copy
  // stays (views keep pointers into it).
  static void Register(std::string name, Builder builder);
  // Replaces the builder and destroys the built copy, so the next use builds
  // with the new builder: for templates whose builder holds one match's data.
  // Nothing may keep a plain pointer into the old copy.
  static void Replace(std::string name, Builder builder);
  static bool IsRegistered(std::string_view name);
  static void UnregisterAll();

  // The template's root, built on first use; null (logged) for an unknown name.
  static GameObject* Get(std::string_view name);
  template <typename T>
  static T* Get(std::string_view name) {
    GameObject* root = Get(name);
    return root ? root->GetComponent<T>() : nullptr;
  }

  static GameObject* Instantiate(std::string_view name, Transform* parent = nullptr);
  // The copy's first T on its root; null when there is none.
  template <typename T>
  static T* Instantiate(std::string_view name, Transform* parent = nullptr) {
    GameObject* copy = Instantiate(name, parent);
    return copy ? copy->GetComponent<T>() : nullptr;
  }
};

}  // namespace cv
