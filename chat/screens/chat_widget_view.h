#pragma once
// A collapsible lobby widget with a preview of the last chat message and the
// count of new ones. No screen sets it up or listens to it yet.
#include <string>

#include "platform/core/event.h"
#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace cv {

class Button;
class GameObject;
class Image;
class RectTransform;
class Text;

class ChatWidgetView : public Component {
 public:
  // {0} the sender's name, {1} the room.
  static constexpr const char* PreviewTemplate = "<color=#FFF6A7>{0}</color> <color=#FFFFFF44>| {1}:</color>";
  static constexpr float ToggleSeconds = 0.25f;

  Ref<RectTransform> widgetContainer;
  float sizeOpen = 885.0f;
  float sizeClosed = 150.0f;
  Ref<Image> arrowImage;
  Ref<Button> mainButton, toggleButton;
  Ref<GameObject> emptyPreviewPanel, previewPanel;
  Ref<Image> flagImage, rankImage;
  Ref<Text> textPlayerNameAndChannel, textPreview, textAmountNewMessages;
  Event<> OnChatWidgetClick;

  bool expanded() const { return expanded_; }
  bool transitioning() const { return transitioning_; }

  void Setup(bool setOpen);
  void SetEmptyPreview();
  // The sender's name and the message show as typed.
  void SetPreviewMessage(const std::string& senderName, const std::string& message, const SpritePtr& flag,
                         const SpritePtr& rank, const std::string& channel);
  void SetAmountNewMessages(int unreadMessages);
  void Toggle();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetArrow(float x);

  bool expanded_ = false;
  bool transitioning_ = false;
  EventToken mainToken_ = 0, toggleToken_ = 0;
};

}  // namespace cv
