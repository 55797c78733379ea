#pragma once
// The main menu's small scene components: the community shortcuts (their
// addresses are settings), a fading toast, the rotating sky and the legacy
// start button.
#include <string>

#include "platform/core/event.h"
#include "platform/render/material.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/tween/tween.h"
#include "platform/ui/event_system.h"
#include "platform/ui/selectable.h"

namespace cv {

class CommunityLinks {
 public:
  static constexpr const char* RedditUrlKey = "community.redditUrl";
  static constexpr const char* FacebookUrlKey = "community.facebookUrl";
  static constexpr const char* WhatsAppUrlKey = "community.whatsAppUrl";

  // Opens the address stored under `key` in the platform's browser. Only
  // web links are opened: a missing or other address is logged and dropped.
  static void Open(const char* key);
};

class CommunityShortcutsWidget : public Component {
 public:
  Ref<Button> redditButton, facebookButton;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  EventToken redditToken_ = 0, facebookToken_ = 0;
};

// Opens the WhatsApp group invitation from the button on its own object.
class WhatsAppIcon : public Component {
 protected:
  void Start() override;
};

// The text on the same object fades in, stays two seconds and fades out.
class MenuToast : public Component {
 public:
  Sequence sequence;
  void Fade();
};

class SkyRotation : public Component {
 public:
  float RotateSpeed = 1.2f;  // degrees per second
  MaterialPtr skyMaterial;

 protected:
  void Update() override;
};

class StartButton : public Component, public IPointerDownHandler {
 public:
  static constexpr const char* kScene = "BriefingScene";
  void OnPointerDown(PointerEventData& e) override;
};

}  // namespace cv
