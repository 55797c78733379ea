#pragma once
// The system's message box: a title, a message and one or two coloured
// buttons over a backdrop, with an optional close action. It shows what it
// is given (callers pass localised texts), fades in over 0.5 s, and calls its
// caller back when a control is used.
//
// Whether a close action is given decides its behaviour. Closeable: the
// first click on any control (a button, the close button or the backdrop,
// which run the close action) runs that control's action, then the popup
// fades out over 0.5 s and dismisses itself; later clicks are ignored. Not
// closeable: the backdrop and close button do nothing, each button click runs
// its action again, and the popup stays.
//
//   auto popup = std::make_shared<GenericPopupViewController>(popupTemplate);
//   popup->SetupSingleButton({"Title", "Message"}, {GenericPopupButtonColor::Yellow, "OK", onOk}, onClose);
//   screen->PresentViewController(popup);
#include <array>
#include <functional>
#include <string>

#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "platform/core/event.h"
#include "platform/render/sprite.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {


enum class GenericPopupButtonColor : int { Original = 0, White = 1, Green = 2, Yellow = 3, Red = 4 };

class IGenericPopupStyle {
 public:
  virtual ~IGenericPopupStyle() = default;
  virtual const std::string& title() const = 0;
  virtual void SetTitle(std::string title) = 0;
  virtual const std::string& text() const = 0;
  virtual void SetText(std::string text) = 0;
};

struct GenericPopupStyle final : IGenericPopupStyle {
  GenericPopupStyle() = default;
  GenericPopupStyle(std::string title, std::string text) : titleValue(std::move(title)), textValue(std::move(text)) {}
  const std::string& title() const override { return titleValue; }
  void SetTitle(std::string t) override { titleValue = std::move(t); }
  const std::string& text() const override { return textValue; }
  void SetText(std::string t) override { textValue = std::move(t); }

  std::string titleValue;  // empty: no title part
  std::string textValue;
};

class IGenericPopupButtonData {
 public:
  virtual ~IGenericPopupButtonData() = default;
  virtual GenericPopupButtonColor buttonColor() const = 0;
  virtual void SetButtonColor(GenericPopupButtonColor color) = 0;
  virtual const std::string& text() const = 0;
  virtual void SetText(std::string text) = 0;
  virtual const std::function<void()>& action() const = 0;
  virtual void SetAction(std::function<void()> action) = 0;
};

struct GenericPopupButtonData final : IGenericPopupButtonData {
  GenericPopupButtonData() = default;
  GenericPopupButtonData(GenericPopupButtonColor color, std::string label, std::function<void()> onClick = {})
      : buttonColorValue(color), textValue(std::move(label)), actionValue(std::move(onClick)) {}
  GenericPopupButtonColor buttonColor() const override { return buttonColorValue; }
  void SetButtonColor(GenericPopupButtonColor c) override { buttonColorValue = c; }
  const std::string& text() const override { return textValue; }
  void SetText(std::string t) override { textValue = std::move(t); }
  const std::function<void()>& action() const override { return actionValue; }
  void SetAction(std::function<void()> a) override { actionValue = std::move(a); }

  GenericPopupButtonColor buttonColorValue = GenericPopupButtonColor::Original;
  std::string textValue;
  std::function<void()> actionValue;  // may be empty
};

class IGenericPopupViewController : public virtual IViewController {
 public:
  virtual void SetupSingleButton(const GenericPopupStyle& style, const GenericPopupButtonData& mainButton,
                                 std::function<void()> closeAction) = 0;
  virtual void SetupTwoButtons(const GenericPopupStyle& style, const GenericPopupButtonData& leftButton,
                               const GenericPopupButtonData& rightButton, std::function<void()> closeAction) = 0;
  // Replaces the message at once, also while the popup is shown.
  virtual void UpdateText(const std::string& text) = 0;
};

class GenericPopupView : public RegularView {
 public:
  // Button backgrounds, indexed by GenericPopupButtonColor.
  std::array<SpritePtr, 5> buttonColors;
  Ref<Button> backdrop;
  Ref<CanvasGroup> canvasGroup;
  Ref<GameObject> titleContainer;
  Ref<Text> titleText;
  Ref<Text> messageText;
  Ref<Button> closeButton;
  Ref<GameObject> oneButtonContainer;
  Ref<Button> oneButtonComponent;
  Ref<Text> oneButtonText;
  Ref<GameObject> twoButtonContainer;
  Ref<Button> leftButtonComponent;
  Ref<Text> leftButtonText;
  Ref<Button> rightButtonComponent;
  Ref<Text> rightButtonText;

  // Raised after the action of the first handled click of a closeable popup.
  Event<> OnActionTaken;

  void SetupWithSingleButton(const GenericPopupStyle& style, const GenericPopupButtonData& button,
                             std::function<void()> onClose);
  void SetupWithTwoButtons(const GenericPopupStyle& style, const GenericPopupButtonData& leftButton,
                           const GenericPopupButtonData& rightButton, std::function<void()> onClose);
  void UpdateMessage(const std::string& text);
  void SetCloseable(bool closeable) { isCloseable_ = closeable; }
  bool isCloseable() const { return isCloseable_; }
  bool actionTaken() const { return actionTaken_; }

  // Opacity 0, then a fade to 1.
  void Show();
  // A fade to 0, then the view is hidden, then onCompletion.
  void Hide(std::function<void()> onCompletion);

 private:
  void SetupCommon(const GenericPopupStyle& style, std::function<void()> onClose);
  void SetupButton(Button* button, Text* label, const GenericPopupButtonData* data);
  void HandleClick(const std::function<void()>& action);

  bool actionTaken_ = false;
  bool isCloseable_ = false;
  // Read at the moment of a click.
  GenericPopupButtonData singleButton_;
  GenericPopupButtonData leftButton_;
  GenericPopupButtonData rightButton_;
  std::function<void()> onClose_;
  Tween fade_;
};

class GenericPopupViewController : public ViewControllerImplementation<GenericPopupView>,
                                   public IGenericPopupViewController {
 public:
  explicit GenericPopupViewController(const GenericPopupView* viewTemplate)
      : ViewControllerImplementation(viewTemplate) {}

  void SetupSingleButton(const GenericPopupStyle& style, const GenericPopupButtonData& mainButton,
                         std::function<void()> closeAction) override;
  void SetupTwoButtons(const GenericPopupStyle& style, const GenericPopupButtonData& leftButton,
                       const GenericPopupButtonData& rightButton, std::function<void()> closeAction) override;
  void UpdateText(const std::string& text) override;

  // The popup closes only through its own controls.
  void Back() override {}

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  void CloseView();
  EventToken actionTaken_ = 0;
};

}  // namespace cv
