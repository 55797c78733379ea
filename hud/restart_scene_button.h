#pragma once
// A button of the match scenes that starts the scene again: a press loads
// the active scene anew by its name.
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/scene.h"
#include "platform/ui/event_system.h"

namespace cv {

class RestartSceneButton final : public Component, public IPointerDownHandler {
 public:
  void OnPointerDown(PointerEventData&) override {
    if (Scene* active = SceneManager::GetActiveScene()) {
      const std::string name = active->name();
      SceneManager::LoadScene(name);
    }
  }
};

}  // namespace cv
