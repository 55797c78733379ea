/*
 * Draws the change name popup and turns its widgets' signals into the view's events. Typing raises
 * OnInputChanged, the submit button raises OnSubmit and the backdrop raises OnClose. No name is
 * checked here: a listener answers by setting the text, the message and the submit state. The
 * template registered at the end builds the widgets these methods work on.
 */
#include "menus/profile/change_name_view.h"

#include "app/ui/templates/dark_buttons.h"
#include "app/ui/templates/fixed_labels.h"
#include "app/ui/templates/view_template.h"
#include "platform/render/sprite.h"
#include "platform/tween/tween_shortcuts.h"

namespace cv {

// The current name is not used, so the field is not filled with it. The field is activated at
// once, before the fade begins.
void ChangeNameView::Show(const std::string&, std::int64_t changePrice, bool canChangeForFree) {
  if (inputField) inputField->ActivateInputField();
  SetSubmitButtonText(changePrice, canChangeForFree);
  if (!canvasGroup) return;
  canvasGroup->SetAlpha(0.0f);
  DOFade(canvasGroup.Get(), 1.0f, ShowSeconds);
}

// Exactly one of the two labels is switched on. The price is written in both cases and stays
// hidden with its section when the change is free.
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
  // The fade takes a second and the object may be destroyed in that time, so the lambda tests a
  // Ref instead of capturing this. The completion runs either way.
  Ref<GameObject> self(gameObject());
  DOFade(canvasGroup.Get(), 0.0f, HideSeconds).OnComplete([self, onCompletion] {
    if (self) self->SetActive(false);
    if (onCompletion) onCompletion();
  });
}

// Errors and information share one text, so the newer message replaces the older and each setter
// must also set the colour.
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
  // The text is read at the click, so listeners get the field as SetInputText last left it.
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
    // Only the panel fades; the backdrop is its sibling and lies outside the group.
    view.canvasGroup = panel->gameObject()->AddComponent<CanvasGroup>();
    Transform* p = panel->transform();
    // The game's dark card with a title on its lit top, and a darker field
    // with a hint while it is empty, so the light texts read on them.
    Image* card = ViewTemplate::AddImage("Background", p, {0.0f, 0.0f}, {800.0f, 420.0f});
    card->SetSprite(DarkButtons::Panel());
    // Sliced drawing keeps the sprite's corners unstretched at the card's size.
    card->type = Image::Type::Sliced;
    Text* title = ViewTemplate::AddText("Title", p, "", {0.0f, 165.0f}, {600.0f, 56.0f});
    title->SetFontSize(30);
    title->fontStyle = FontStyle::Bold;
    title->SetColor(Color(0.93f, 0.95f, 0.98f, 1.0f));
    RectTransform* field = ViewTemplate::Node("Input", p, {0.0f, 60.0f}, {600.0f, 90.0f});
    Image* well = ViewTemplate::AddImage("Background", field->transform(), {0.0f, 0.0f}, {600.0f, 90.0f});
    well->SetSprite(ViewTemplate::SlicedArt("settings_row"));
    well->type = Image::Type::Sliced;
    auto* input = field->gameObject()->AddComponent<InputField>();
    input->textComponent = ViewTemplate::AddText("Text", field->transform(), "", {0.0f, 0.0f}, {580.0f, 80.0f});
    input->textComponent->SetFontSize(30);
    Text* hint = ViewTemplate::AddText("Placeholder", field->transform(), "Your new name", {0.0f, 0.0f}, {580.0f, 80.0f});
    hint->SetFontSize(26);
    hint->fontStyle = FontStyle::Italic;
    hint->SetColor(Color(0.6f, 0.66f, 0.75f, 1.0f));
    input->placeholder = hint;
    input->contentType = InputField::ContentType::Standard;
    view.inputField = input;
    view.messageText = ViewTemplate::AddText("Message", p, "", {0.0f, -30.0f}, {700.0f, 60.0f});
    view.messageText->SetFontSize(20);
    view.submitButton = ViewTemplate::AddButton("SubmitButton", p, "", {0.0f, -130.0f}, {320.0f, 90.0f});
    view.submitButton->GetComponent<Image>()->SetSprite(ViewTemplate::SlicedArt("tab_panel_selected"));
    // Disabled until a listener accepts an input through SetCanSubmit, so a field nobody has typed
    // in cannot be submitted.
    view.submitButton->SetInteractable(false);
    Text* free = ViewTemplate::AddText("Free", view.submitButton->transform(), "", {0, 0}, {300, 80});
    FixedLabels& labels = root.AddComponent<FixedLabelsOnEnable>()->labels;
    labels.Add(title, "nameChange", LocalizationPreprocess::AllUpperCase);
    labels.Add(free, "ok", LocalizationPreprocess::AllUpperCase);
    free->SetFontSize(28);
    free->fontStyle = FontStyle::Bold;
    view.submitText = free->gameObject();
    // Lies over the free label at the same place and size, which is why SetSubmitButtonText must
    // hide one of the two.
    RectTransform* pay = ViewTemplate::Node("Pay", view.submitButton->transform(), {0, 0}, {300, 80});
    view.paySection = pay->gameObject();
    view.payText = ViewTemplate::AddText("Price", pay->transform(), "", {0, 0}, {300, 80});
    view.payText->SetFontSize(28);
    view.payText->fontStyle = FontStyle::Bold;
  });
}

}  // namespace cv
