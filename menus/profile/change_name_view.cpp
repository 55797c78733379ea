#include "menus/profile/change_name_view.h"

#include "app/ui/templates/view_template.h"
#include "platform/tween/tween_shortcuts.h"

namespace cv {

void ChangeNameView::Show(const std::string&, std::int64_t changePrice, bool canChangeForFree) {
  if (inputField) inputField->ActivateInputField();
  SetSubmitButtonText(changePrice, canChangeForFree);
  if (!canvasGroup) return;
  canvasGroup->SetAlpha(0.0f);
  DOFade(canvasGroup.Get(), 1.0f, ShowSeconds);
}

void ChangeNameView::SetSubmitButtonText(std::int64_t changePrice, bool canChangeForFree) {
  if (payText) payText->SetText(std::to_string(changePrice));
  if (paySection) paySection->SetActive(!canChangeForFree);
  if (submitText) submitText->SetActive(canChangeForFree);
}

void ChangeNameView::Hide(std::function<void()> onCompletion) {
  if (!canvasGroup) {
    gameObject()->SetActive(false);
    if (onCompletion) onCompletion();
    return;
  }
  Ref<GameObject> self(gameObject());
  DOFade(canvasGroup.Get(), 0.0f, HideSeconds).OnComplete([self, onCompletion] {
    if (self) self->SetActive(false);
    if (onCompletion) onCompletion();
  });
}

void ChangeNameView::SetErrorMessage(const std::string& message) {
  if (!messageText) return;
  messageText->SetText(message);
  messageText->SetColor(ErrorColor);
}

void ChangeNameView::SetInfoMessage(const std::string& message) {
  if (!messageText) return;
  messageText->SetText(message);
  messageText->SetColor(InfoColor);
}

void ChangeNameView::OnEnable() {
  RegularView::OnEnable();
  if (inputField)
    inputToken_ = inputField->onValueChanged.AddListener([this](const std::string& text) { OnInputChanged.Raise(text); });
  if (submitButton) submitToken_ = submitButton->onClick.AddListener([this] { OnSubmit.Raise(InputText()); });
  if (backdrop) backdropToken_ = backdrop->onClick.AddListener([this] { HandleCloseClicked(); });
}

void ChangeNameView::OnDisable() {
  RegularView::OnDisable();
  if (inputField) inputField->onValueChanged.RemoveListener(inputToken_);
  if (submitButton) submitButton->onClick.RemoveListener(submitToken_);
  if (backdrop) backdrop->onClick.RemoveListener(backdropToken_);
  inputToken_ = submitToken_ = backdropToken_ = 0;
}

void RegisterChangeNameViewTemplate() {
  RegisterViewTemplate<ChangeNameView>("ChangeNameView", [](GameObject& root, ChangeNameView& view) {
    Transform* t = root.transform();
    view.backdrop = ViewTemplate::AddBackdrop("Backdrop", t);
    RectTransform* panel = ViewTemplate::Node("Panel", t, {0.0f, 0.0f}, {800.0f, 420.0f});
    view.canvasGroup = panel->gameObject()->AddComponent<CanvasGroup>();
    Transform* p = panel->transform();
    // A dark card and a lighter field, so the light texts read on them.
    ViewTemplate::AddImage("Background", p, {0.0f, 0.0f}, {800.0f, 420.0f})->SetColor(Color(0.08f, 0.12f, 0.2f, 0.95f));
    RectTransform* field = ViewTemplate::Node("Input", p, {0.0f, 80.0f}, {600.0f, 90.0f});
    ViewTemplate::AddImage("Background", field->transform(), {0.0f, 0.0f}, {600.0f, 90.0f})
        ->SetColor(Color(0.25f, 0.3f, 0.4f, 1.0f));
    auto* input = field->gameObject()->AddComponent<InputField>();
    input->textComponent = ViewTemplate::AddText("Text", field->transform(), "", {0.0f, 0.0f}, {580.0f, 80.0f});
    input->contentType = InputField::ContentType::Standard;
    view.inputField = input;
    view.messageText = ViewTemplate::AddText("Message", p, "", {0.0f, -10.0f}, {700.0f, 60.0f});
    view.submitButton = ViewTemplate::AddButton("SubmitButton", p, "", {0.0f, -120.0f}, {320.0f, 90.0f});
    view.submitButton->SetInteractable(false);
    view.submitText = ViewTemplate::AddText("Free", view.submitButton->transform(), "OK", {0, 0}, {300, 80})->gameObject();
    RectTransform* pay = ViewTemplate::Node("Pay", view.submitButton->transform(), {0, 0}, {300, 80});
    view.paySection = pay->gameObject();
    view.payText = ViewTemplate::AddText("Price", pay->transform(), "", {0, 0}, {300, 80});
  });
}

}  // namespace cv
