/*
 * Declares a view that holds no rules about names or prices: its owner pushes the texts and the
 * submit state in, and learns of typing, submitting and closing through three events.
 */
#pragma once
// The change name popup's view: the name field, the submit button with the
// free or paid label, and one line of information or error.
#include <cstdint>
#include <functional>
#include <string>

#include "app/ui/view.h"
#include "platform/core/event.h"
#include "platform/math/color.h"
#include "platform/ui/canvas.h"
#include "platform/ui/input_field.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class ChangeNameView : public RegularView {
 public:
  static constexpr float ShowSeconds = 0.5f;
  // With a canvas group, Hide's completion comes only after this second; without one it comes at
  // once.
  static constexpr float HideSeconds = 1.0f;

  Ref<CanvasGroup> canvasGroup;
  Ref<InputField> inputField;
  Ref<Button> submitButton;
  Ref<Text> messageText;
  // Shown for a free change; paySection takes its place for a paid one.
  Ref<GameObject> submitText;
  Ref<Text> payText;
  Ref<GameObject> paySection;
  Ref<Button> backdrop;
  Color ErrorColor{1.0f, 0.0f, 0.0f, 1.0f};
  Color InfoColor{1.0f, 1.0f, 1.0f, 1.0f};

  // Carries the text in the field at the click, not checked by the view.
  Event<const std::string&> OnSubmit;
  Event<> OnClose;
  Event<const std::string&> OnInputChanged;

  // The button itself holds this state, so no separate flag can fall out of step. Without a button
  // it is false.
  bool CanSubmit() const { return submitButton && submitButton->interactable(); }
  void SetCanSubmit(bool can) {
    if (submitButton) submitButton->SetInteractable(can);
  }
  std::string InputText() const { return inputField ? inputField->text() : std::string(); }
  // Sets the field without raising OnInputChanged again.
  void SetInputText(const std::string& text) {
    if (inputField) inputField->SetTextWithoutNotify(text);
  }

  void Show(const std::string& currentPlayerName, std::int64_t changePrice, bool canChangeForFree);
  void SetSubmitButtonText(std::int64_t changePrice, bool canChangeForFree);
  void Hide(std::function<void()> onCompletion);
  void SetErrorMessage(const std::string& message);
  void SetInfoMessage(const std::string& message);
  void HandleClose() { OnClose.Raise(); }
  void HandleCloseClicked() { OnClose.Raise(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  EventToken inputToken_ = 0, submitToken_ = 0, backdropToken_ = 0;
};

void RegisterChangeNameViewTemplate();

}  // namespace cv
