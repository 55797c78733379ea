#pragma once
// The component at the root of each chest model template: the lid and the
// base, which the opening ceremony animates apart.
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"

namespace cv {

class LootboxModel final : public Component {
 public:
  Ref<GameObject> boxLid;
  Ref<GameObject> boxBase;

  GameObject* Lid() const { return boxLid.Get(); }
  GameObject* Base() const { return boxBase.Get(); }
};

}  // namespace cv
