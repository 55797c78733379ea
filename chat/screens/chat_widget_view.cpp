#include "chat/screens/chat_widget_view.h"

#include "platform/scene/game_object.h"
#include "platform/text/format.h"
#include "platform/tween/tween_shortcuts.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

void ChatWidgetView::OnEnable() {
  if (mainButton) mainToken_ = mainButton->onClick.AddListener([this] { OnChatWidgetClick.Raise(); });
  if (toggleButton) toggleToken_ = toggleButton->onClick.AddListener([this] { Toggle(); });
}

void ChatWidgetView::OnDisable() {
  if (mainButton) mainButton->onClick.RemoveListener(mainToken_);
  if (toggleButton) toggleButton->onClick.RemoveListener(toggleToken_);
  mainToken_ = toggleToken_ = 0;
}

void ChatWidgetView::SetArrow(float x) {
  if (!arrowImage) return;
  RectTransform* rt = arrowImage->GetComponent<RectTransform>();
  const Vector3 scale = rt->localScale();
  rt->SetLocalScale({x, scale.y, scale.z});
}

void ChatWidgetView::Setup(bool setOpen) {
  expanded_ = setOpen;
  if (widgetContainer)
    widgetContainer->SetSizeDelta({setOpen ? sizeOpen : sizeClosed, widgetContainer->sizeDelta().y});
  SetArrow(setOpen ? -1.0f : 1.0f);
  if (textPreview) textPreview->SetText("");
}

void ChatWidgetView::Toggle() {
  if (transitioning_) return;
  transitioning_ = true;
  const float target = expanded_ ? sizeClosed : sizeOpen;
  SetArrow(expanded_ ? 1.0f : -1.0f);
  if (!widgetContainer) {
    transitioning_ = false;
    expanded_ = !expanded_;
    return;
  }
  DOSizeDelta(widgetContainer.Get(), {target, widgetContainer->sizeDelta().y}, ToggleSeconds).OnComplete([this] {
    transitioning_ = false;
    expanded_ = !expanded_;
  });
}

void ChatWidgetView::SetEmptyPreview() {
  if (emptyPreviewPanel) emptyPreviewPanel->SetActive(true);
  if (previewPanel) previewPanel->SetActive(false);
}

void ChatWidgetView::SetPreviewMessage(const std::string& senderName, const std::string& message,
                                       const SpritePtr& flag, const SpritePtr& rank, const std::string& channel) {
  if (emptyPreviewPanel) emptyPreviewPanel->SetActive(false);
  if (previewPanel) previewPanel->SetActive(true);
  if (flagImage) flagImage->SetSprite(flag);
  if (rankImage) rankImage->SetSprite(rank);
  if (textPlayerNameAndChannel)
    textPlayerNameAndChannel->SetText(Format(PreviewTemplate, RichText::Escape(senderName), RichText::Escape(channel)));
  if (textPreview) {
    textPreview->supportRichText = false;
    textPreview->SetText(message);
  }
}

void ChatWidgetView::SetAmountNewMessages(int unreadMessages) {
  if (!textAmountNewMessages) return;
  textAmountNewMessages->gameObject()->SetActive(unreadMessages > 0);
  textAmountNewMessages->SetText(unreadMessages <= 9 ? "+" + std::to_string(unreadMessages) : std::string("+"));
}

}  // namespace cv
