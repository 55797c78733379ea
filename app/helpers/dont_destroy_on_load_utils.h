#pragma once
// Put on an authored object to keep it across scene loads.
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"

namespace cv {

class DontDestroyOnLoadUtils final : public Component {
 protected:
  void Awake() override { DontDestroyOnLoad(gameObject()); }
};

}  // namespace cv
