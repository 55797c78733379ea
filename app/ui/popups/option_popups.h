#pragma once
// Popups that let the player pick one entry of a list of texts: a column of
// option buttons (one may be marked as the current choice, some shown in
// red), or a column of toggles in one exclusive group. A choice closes the
// popup (0.5 s fade-out) and is reported to the caller only after the popup
// is gone, so the caller may present another screen from its callback.
// Closing by the backdrop or the close button reports nothing. Once closing,
// further taps are ignored.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/pools/ui_object_pool.h"
#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "platform/core/event.h"
#include "platform/math/color.h"
#include "platform/render/sprite.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

namespace ButtonOptionPopup {

struct ChooseOptionInfo {
  int OptionIndex = 0;
  std::string OptionTitle;
};

// One option row.
class OptionItem : public Component {
 public:
  Ref<Text> titleText;
  Ref<Button> button;
  Ref<Image> background;
  SpritePtr normalBg;
  SpritePtr selectedBg;
  SpritePtr redBg;
  Color redTextColor{0.9f, 0.2f, 0.2f, 1.0f};

  // Raised with this row on each click of its button.
  Event<OptionItem*> OnSelect;

  std::string Title() const { return titleText ? titleText->text() : std::string(); }
  void SetTitle(const std::string& title) {
    if (titleText) titleText->SetText(title);
  }
  void SetSelected(bool isSelected);
  void HighlightInRed();

 protected:
  void Awake() override;
};

}  // namespace ButtonOptionPopup

struct ButtonOptionPopupData {
  std::string PopupTitle;
  std::vector<std::string> OptionTitles;
  std::vector<std::string> RedOptions;  // may be empty
  int SelectedOptionIndex = -1;         // -1: none
  std::function<void(const ButtonOptionPopup::ChooseOptionInfo&)> OnChooseOption;  // optional
};

class ButtonOptionPopupView : public RegularView {
 public:
  Ref<CanvasGroup> canvasGroup;
  Ref<Text> titleText;
  Ref<Button> backdrop;
  Ref<Button> closeButton;
  Ref<Transform> optionItemParent;
  Ref<ButtonOptionPopup::OptionItem> optionItemTemplate;

  Event<> OnClose;
  Event<const ButtonOptionPopup::ChooseOptionInfo&> OnChooseOption;

  void Show();
  void Hide(std::function<void()> onCompletion);
  void SetTitle(const std::string& title);
  void SetOptionTitles(const std::vector<std::string>& optionTitles, int selectedOptionIndex,
                       const std::vector<std::string>& redOptions);
  // The rows made so far, in list order (the pool is made on first use).
  const std::vector<Ref<ButtonOptionPopup::OptionItem>>& OptionItems();

 protected:
  void Awake() override;

 private:
  UIObjectPool<ButtonOptionPopup::OptionItem>& Pool();
  void HandleOptionSelected(ButtonOptionPopup::OptionItem* item);
  void StackRows();

  std::shared_ptr<UIObjectPool<ButtonOptionPopup::OptionItem>> optionItemPool_;
  Tween fade_;
};

// What both option popups' controllers do: listen to the view while
// presented, fade out on close, and report a choice once the popup is gone.
template <typename TView, typename TInfo>
class OptionPopupViewController : public ViewControllerImplementation<TView> {
 public:
  explicit OptionPopupViewController(const TView* viewTemplate) : ViewControllerImplementation<TView>(viewTemplate) {}

 protected:
  void Present() override {
    auto* view = this->TView();
    if (!view) return;
    std::weak_ptr<ViewController> weak = this->weak_from_this();
    closeToken_ = view->OnClose.Add([weak] {
      if (auto self = std::static_pointer_cast<OptionPopupViewController>(weak.lock())) self->HandleClose();
    });
    chooseToken_ = view->OnChooseOption.Add([weak](const TInfo& info) {
      if (auto self = std::static_pointer_cast<OptionPopupViewController>(weak.lock())) self->HandleChooseOption(info);
    });
    view->Show();
  }

  void Dismiss() override {
    if (auto* view = this->TView()) {
      view->OnClose.Remove(closeToken_);
      view->OnChooseOption.Remove(chooseToken_);
    }
    closeToken_ = chooseToken_ = 0;
  }

  std::function<void(const TInfo&)> OnChooseOption;

 private:
  void HandleClose() {
    auto* view = this->TView();
    if (!view || closing_) return;
    closing_ = true;
    std::weak_ptr<ViewController> weak = this->weak_from_this();
    view->Hide([weak] {
      if (auto self = std::static_pointer_cast<OptionPopupViewController>(weak.lock())) self->SelfDismiss();
    });
  }

  void HandleChooseOption(const TInfo& info) {
    if (closing_) return;
    HandleClose();
    // Reported during the dismissal, once the popup is gone.
    this->AfterDismiss.Add([callback = OnChooseOption, info] {
      if (callback) callback(info);
    });
  }

  EventToken closeToken_ = 0;
  EventToken chooseToken_ = 0;
  bool closing_ = false;
};

class ButtonOptionPopupViewController
    : public OptionPopupViewController<ButtonOptionPopupView, ButtonOptionPopup::ChooseOptionInfo> {
 public:
  explicit ButtonOptionPopupViewController(const ButtonOptionPopupView* viewTemplate)
      : OptionPopupViewController(viewTemplate) {}

  void SetupView(const ButtonOptionPopupData& data);
};

namespace ToggleOptionPopup {

struct ChooseOptionInfo {
  int OptionIndex = 0;
};

class OptionItem : public Component {
 public:
  Ref<Text> titleText;
  Ref<Toggle> toggle;

  // Raised with this row on every change of its toggle's state.
  Event<OptionItem*> OnSelect;

  std::string Title() const { return titleText ? titleText->text() : std::string(); }
  void SetTitle(const std::string& title) {
    if (titleText) titleText->SetText(title);
  }
  bool IsOn() const { return toggle && toggle->isOn(); }
  void SetIsOn(bool on) {
    if (toggle) toggle->SetIsOn(on);
  }
  void SetToggleGroup(ToggleGroup* group) {
    if (toggle) toggle->SetGroup(group);
  }

 protected:
  void Awake() override;
};

}  // namespace ToggleOptionPopup

struct ToggleOptionPopupData {
  std::string PopupTitle;
  std::vector<std::string> OptionTitles;
  int SelectedOptionIndex = -1;
  std::function<void(const ToggleOptionPopup::ChooseOptionInfo&)> OnChooseOption;  // optional
};

class ToggleOptionPopupView : public RegularView {
 public:
  Ref<CanvasGroup> canvasGroup;
  Ref<Text> titleText;
  Ref<Button> backdrop;
  Ref<Button> closeButton;
  Ref<Transform> optionItemParent;
  Ref<ToggleOptionPopup::OptionItem> optionItemTemplate;
  Ref<ToggleGroup> toggleGroup;

  Event<> OnClose;
  Event<const ToggleOptionPopup::ChooseOptionInfo&> OnChooseOption;

  void Show();
  void Hide(std::function<void()> onCompletion);
  void SetTitle(const std::string& title);
  void SetOptionTitles(const std::vector<std::string>& optionTitles, int selectedOptionIndex);
  const std::vector<Ref<ToggleOptionPopup::OptionItem>>& OptionItems();

 protected:
  void Awake() override;

 private:
  UIObjectPool<ToggleOptionPopup::OptionItem>& Pool();
  void HandleOptionSelected(ToggleOptionPopup::OptionItem* item);

  std::shared_ptr<UIObjectPool<ToggleOptionPopup::OptionItem>> optionItemPool_;
  Tween fade_;
};

class ToggleOptionPopupViewController
    : public OptionPopupViewController<ToggleOptionPopupView, ToggleOptionPopup::ChooseOptionInfo> {
 public:
  explicit ToggleOptionPopupViewController(const ToggleOptionPopupView* viewTemplate)
      : OptionPopupViewController(viewTemplate) {}

  void SetupView(const ToggleOptionPopupData& data);
};

}  // namespace cv
