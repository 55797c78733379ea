/*
 * Fills a popup from its style and button data, then turns a click into an action and, where
 * allowed, a close. Setup wires the controls to HandleClick, which runs the chosen action and
 * raises OnActionTaken; the controller subscribes to that event in Present, and on it fades the
 * view out and dismisses itself when the fade ends. A popup given no close action is not closed by
 * its own controls: its buttons run their actions and it stays up.
 */
#include "app/ui/popups/generic_popup.h"

#include "app/ui/popups/popup_fade.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

void GenericPopupView::SetupCommon(const GenericPopupStyle& style, std::function<void()> onClose) {
  // Must be read before the next line moves onClose away. It decides whether backdrop and close
  // button respond, and whether a click on any control closes the popup.
  isCloseable_ = static_cast<bool>(onClose);
  onClose_ = std::move(onClose);
  for (Button* control : {backdrop.Get(), closeButton.Get()}) {
    if (!control) continue;
    control->SetInteractable(isCloseable_);
    control->onClick.AddListener([this] { HandleClick(onClose_); });
  }
  if (titleContainer) titleContainer->SetActive(!style.title().empty());
  if (titleText) titleText->SetText(style.title());
  if (messageText) messageText->SetText(style.text());
}

// The listener keeps the data pointer and reads the action at click time, so data must stay valid
// as long as the button can be clicked; callers pass members of this view. The button colour
// doubles as an index into buttonColors, and an index past the end leaves the sprite as it is.
void GenericPopupView::SetupButton(Button* button, Text* label, const GenericPopupButtonData* data) {
  if (!button) return;
  const auto index = static_cast<std::size_t>(data->buttonColor());
  if (auto* image = button->GetComponent<Image>(); image && index < buttonColors.size())
    image->SetSprite(buttonColors[index]);
  button->onClick.AddListener([this, data] { HandleClick(data->action()); });
  if (label) label->SetText(data->text());
}

void GenericPopupView::SetupWithSingleButton(const GenericPopupStyle& style, const GenericPopupButtonData& button,
                                             std::function<void()> onClose) {
  SetupCommon(style, std::move(onClose));
  if (oneButtonContainer) oneButtonContainer->SetActive(true);
  if (twoButtonContainer) twoButtonContainer->SetActive(false);
  // Copied into the member first, because the listener will point at this copy, not at the
  // caller's argument.
  singleButton_ = button;
  SetupButton(oneButtonComponent.Get(), oneButtonText.Get(), &singleButton_);
}

void GenericPopupView::SetupWithTwoButtons(const GenericPopupStyle& style, const GenericPopupButtonData& leftButton,
                                           const GenericPopupButtonData& rightButton, std::function<void()> onClose) {
  SetupCommon(style, std::move(onClose));
  if (oneButtonContainer) oneButtonContainer->SetActive(false);
  if (twoButtonContainer) twoButtonContainer->SetActive(true);
  leftButton_ = leftButton;
  rightButton_ = rightButton;
  SetupButton(leftButtonComponent.Get(), leftButtonText.Get(), &leftButton_);
  SetupButton(rightButtonComponent.Get(), rightButtonText.Get(), &rightButton_);
}

void GenericPopupView::HandleClick(const std::function<void()>& action) {
  if (!isCloseable_) {
    if (action) action();
    return;
  }
  // Only the first click counts: a tap on the left button followed by one on the backdrop during
  // the fade runs the left action alone.
  if (actionTaken_) return;
  actionTaken_ = true;
  // A copy: the action may replace the button data it came from.
  if (auto run = action) run();
  // Raised even when the action is empty, so a button without one still closes the popup.
  OnActionTaken.Raise();
}

void GenericPopupView::UpdateMessage(const std::string& text) {
  if (messageText) messageText->SetText(text);
}

// The fade is kept so that Hide can pass it to the fade-out.
void GenericPopupView::Show() { fade_ = PopupFadeIn(canvasGroup.Get()); }

void GenericPopupView::Hide(std::function<void()> onCompletion) {
  PopupFadeOutAndHide(gameObject(), canvasGroup.Get(), fade_, std::move(onCompletion));
}

void GenericPopupViewController::SetupSingleButton(const GenericPopupStyle& style,
                                                   const GenericPopupButtonData& mainButton,
                                                   std::function<void()> closeAction) {
  if (auto* view = TView()) view->SetupWithSingleButton(style, mainButton, std::move(closeAction));
}

void GenericPopupViewController::SetupTwoButtons(const GenericPopupStyle& style,
                                                 const GenericPopupButtonData& leftButton,
                                                 const GenericPopupButtonData& rightButton,
                                                 std::function<void()> closeAction) {
  if (auto* view = TView()) view->SetupWithTwoButtons(style, leftButton, rightButton, std::move(closeAction));
}

void GenericPopupViewController::UpdateText(const std::string& text) {
  if (auto* view = TView()) view->UpdateMessage(text);
}

void GenericPopupViewController::Present() {
  auto* view = TView();
  if (!view) return;
  // A weak reference keeps the subscription from holding the controller alive or calling it once
  // it is gone.
  std::weak_ptr<ViewController> weak = weak_from_this();
  actionTaken_ = view->OnActionTaken.Add([weak] {
    if (auto self = std::static_pointer_cast<GenericPopupViewController>(weak.lock())) self->CloseView();
  });
  view->Show();
}

void GenericPopupViewController::Dismiss() {
  if (auto* view = TView()) view->OnActionTaken.Remove(actionTaken_);
  actionTaken_ = 0;
}

void GenericPopupViewController::CloseView() {
  auto* view = TView();
  if (!view) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  view->Hide([weak] {
    if (auto self = std::static_pointer_cast<GenericPopupViewController>(weak.lock())) self->SelfDismiss();
  });
}

}  // namespace cv
