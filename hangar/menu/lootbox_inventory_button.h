#pragma once
// The main menu's lootbox button: idle, ready to open, or counting down the
// unlocking box's time left in its side tray.
#include "platform/core/event.h"
#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/text/date_time.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class LootboxInventoryButton : public Component {
 public:
  Ref<Button> button;
  Ref<Image> background;
  Ref<Image> icon;
  Ref<GameObject> rightTrayPanel;
  Ref<Text> rightTrayText;
  SpritePtr backgroundHighlighted, backgroundNormal, iconHighlighted, iconNormal;
  // The default value: no countdown.
  DateTime unlocksAt;

  Event<> OnClickAction;

  void SetupIdle();
  void SetupOpen();
  void SetupUnlocking(DateTime unlockTime);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;

 private:
  void SetHighlighted(bool highlighted);
  void WriteCountdown();
  EventToken clickToken_ = 0;
};

}  // namespace cv
