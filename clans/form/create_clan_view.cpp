/*
 * Builds the clan form and stands between its widgets and the controller: clicks and typing become
 * events, and the setters write texts, colours and button states back. Both setups begin with
 * Reset, which hides the two submit buttons; then SetCost shows the create button or SetClanInfo
 * the edit button. The widget listeners live from OnEnable to OnDisable. The setters fill the
 * input fields without notifying, so they raise no change events of their own.
 */
#include "clans/form/create_clan_view.h"

#include "app/ui/templates/dark_buttons.h"
#include "app/ui/templates/view_template.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "platform/ui/rect_transform.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"

namespace cv {

namespace {

void ShowFormButton(const Ref<Button>& button, bool shown) {
  if (button) button->gameObject()->SetActive(shown);
}

// The background is the Image on the field's own object, where AddFormField puts it. Null if
// either is missing, and then there is nothing to colour.
Image* FieldBackground(InputField* field) { return field ? field->gameObject()->GetComponent<Image>() : nullptr; }

}  // namespace

void CreateClanView::Reset() {
  if (nameInput) nameInput->SetTextWithoutNotify("");
  if (descriptionInput) descriptionInput->SetTextWithoutNotify("");
  ShowFormButton(createButton, false);
  ShowFormButton(editButton, false);
}

void CreateClanView::SetupForCreate(const std::string& costValue, const std::string& costIconMesh,
                                    const ClanBadgeInfo& badge, const ClanBadgeCollection* badgeCollection) {
  // Has to come first, because it hides the button that SetCost shows.
  Reset();
  SetCost(costValue, costIconMesh);
  SetClanBadge(badge, badgeCollection);
}

// Also shows the button, so that it does not appear before it has a price. With a cost of "700"
// the label reads "CREATE", five spaces, the icon and "700".
void CreateClanView::SetCost(const std::string& costValue, const std::string& costIconMesh) {
  if (createButtonText)
    createButtonText->SetText(LocalizationService::Localize("create", LocalizationPreprocess::AllUpperCase) +
                              "     " + costIconMesh + costValue);
  ShowFormButton(createButton, true);
}

void CreateClanView::SetupForEdit(const MetagameClan& playerClan, const ClanBadgeCollection* badgeCollection) {
  // Done before SetClanInfo, since it would otherwise empty the texts and hide the edit button set
  // there.
  Reset();
  SetClanInfo(playerClan);
  SetClanBadge(playerClan.Badge, badgeCollection);
}

void CreateClanView::SetClanInfo(const MetagameClan& clan) {
  if (nameInput) {
    nameInput->SetTextWithoutNotify(clan.Name);
    nameInput->SetInteractable(false);
  }
  if (tagInput) {
    tagInput->SetTextWithoutNotify(clan.Tag);
    tagInput->SetInteractable(false);
  }
  if (descriptionInput) descriptionInput->SetTextWithoutNotify(clan.Description);
  // Option 1 stands for AutoJoin and option 0 for its opposite, so the widget must be given its
  // options in that order.
  if (autoJoinWidget) autoJoinWidget->SetSelectedIndex(clan.AutoJoin ? 1 : 0);
  ClearErrorState();
  ShowFormButton(editButton, true);
}

// Sets the stored badge and the preview together, so that the badge read from ClanBadge is the one
// the player sees.
void CreateClanView::SetClanBadge(const ClanBadgeInfo& badge, const ClanBadgeCollection* badgeCollection) {
  ClanBadge = badge;
  if (badgeView) badgeView->Setup("", badge, badgeCollection);
}

void CreateClanView::SetName(const std::string& name) {
  // A notifying write from a handler of OnNameInputChange would raise that same event again from
  // inside itself.
  if (nameInput) nameInput->SetTextWithoutNotify(name);
}

void CreateClanView::SetTag(const std::string& tag) {
  if (tagInput) tagInput->SetTextWithoutNotify(tag);
}

// Keeps the value for later and shows only the translated key, for example "de" behind the title
// "German".
void CreateClanView::SetLanguage(const LanguageConfig& language) {
  languageValue_ = language.Value;
  if (languageTitle) languageTitle->SetText(LocalizationService::Localize(language.Key));
}

// Locks both buttons, whichever is shown, so callers need not know the mode. A locked button stays
// visible.
void CreateClanView::LockButtons() {
  if (createButton) createButton->SetInteractable(false);
  if (editButton) editButton->SetInteractable(false);
}

void CreateClanView::UnlockButtons() {
  if (createButton) createButton->SetInteractable(true);
  if (editButton) editButton->SetInteractable(true);
}

void CreateClanView::SetInputFieldBg(InputField* field, bool valid) {
  if (Image* background = FieldBackground(field)) background->SetColor(valid ? normalInputFieldBg : invalidInputFieldBg);
}

void CreateClanView::ShowErrorMessage(const std::string& msg) {
  if (!errorMsg) return;
  errorMsg->SetText(msg);
  // An empty message hides the line, which is how ClearErrorState removes it.
  errorMsg->gameObject()->SetActive(!msg.empty());
}

// Resets all three fields, because the view does not remember which one was marked.
void CreateClanView::ClearErrorState() {
  SetInputFieldBg(nameInput.Get(), true);
  SetInputFieldBg(tagInput.Get(), true);
  SetInputFieldBg(descriptionInput.Get(), true);
  ShowErrorMessage("");
}

void CreateClanView::OnEnable() {
  TopBarView::OnEnable();
  fixedLabels.Localize();
  // Keeps each button with its token, so that OnDisable can remove exactly these listeners; unset
  // buttons are skipped.
  auto on = [this](const Ref<Button>& button, std::function<void()> action) {
    if (button) buttonTokens_.push_back({button.Get(), button->onClick.AddListener(std::move(action))});
  };
  on(randomizeBadgeButton, [this] { OnRandomizeBadge.Raise(); });
  on(editClanBadgeButton, [this] { OnEditBadge.Raise(); });
  on(languageButton, [this] { OnSelectLanguage.Raise(); });
  auto submit = [this] {
    // Cleared before the event is raised, so that marks set by the handler stay; the other way
    // round they would be wiped at once.
    ClearErrorState();
    OnSubmit.Raise();
  };
  on(createButton, submit);
  on(editButton, submit);
  if (nameInput) nameToken_ = nameInput->onValueChanged.AddListener([this](const std::string& text) {
    OnNameInputChange.Raise(text);
  });
  if (tagInput) tagToken_ = tagInput->onValueChanged.AddListener([this](const std::string& text) {
    OnTagInputChange.Raise(text);
  });
}

// Takes back what OnEnable added. Otherwise enabling the view again would add a second set of
// listeners, and one click would raise its event twice.
void CreateClanView::OnDisable() {
  for (auto& [selectable, token] : buttonTokens_)
    if (auto* button = dynamic_cast<Button*>(selectable)) button->onClick.RemoveListener(token);
  buttonTokens_.clear();
  if (nameInput) nameInput->onValueChanged.RemoveListener(nameToken_);
  if (tagInput) tagInput->onValueChanged.RemoveListener(tagToken_);
  nameToken_ = tagToken_ = 0;
  TopBarView::OnDisable();
}

namespace {

InputField* AddFormField(CreateClanView& view, const std::string& name, Transform* parent, const char* labelKey,
                         Vector2 position, Vector2 size) {
  // The label's centre lies 16 above the field's top edge. For a field 60 high at y 150 that is
  // 150 + 30 + 16 = 196, so a label 30 high ends at 181, just clear of the field's edge at 180.
  Text* label =
      ViewTemplate::AddText(name + "Label", parent, "", {position.x, position.y + size.y / 2.0f + 16.0f}, {size.x, 30.0f});
  label->alignment = TextAnchor::MiddleLeft;
  view.fixedLabels.Add(label, labelKey);
  RectTransform* field = ViewTemplate::Node(name, parent, position, size);
  field->gameObject()->AddComponent<Image>()->SetColor(Color(0.16f, 0.22f, 0.32f, 1.0f));
  auto* input = field->gameObject()->AddComponent<InputField>();
  // The text is 20 narrower and 8 lower than the field, which leaves 10 free at each side and 4
  // above and below.
  input->textComponent = ViewTemplate::AddText("Text", field->transform(), "", {0.0f, 0.0f}, {size.x - 20.0f, size.y - 8.0f});
  input->textComponent->alignment = TextAnchor::MiddleLeft;
  // What is typed, or a clan's own name, shows as it is: no markup.
  input->textComponent->supportRichText = false;
  return input;
}

}  // namespace

void RegisterCreateClanViewTemplate() {
  RegisterViewTemplate<CreateClanView>(CreateClanView::TemplateName, [](GameObject& root, CreateClanView& view) {
    Transform* t = root.transform();
    ViewTemplate::AddImage("Background", t, {0.0f, 0.0f}, {1280.0f, 720.0f})->SetColor(Color(0.06f, 0.09f, 0.15f, 1.0f));
    view.topBar = AddTopBar("TopBar", t);
    // Labels are created empty and only noted here with their keys; OnEnable fills them in.
    auto labelled = [&view](Text* text, const char* key) { view.fixedLabels.Add(text, key); };
    auto button = [&](const std::string& name, const char* key, Vector2 position, Vector2 size) {
      Text* text = nullptr;
      Button* made = ViewTemplate::AddButton(name, t, "", position, size, &text);
      if (text && key) labelled(text, key);
      return made;
    };
    // Left: the badge and its two buttons.
    RectTransform* badge = ViewTemplate::Node("Badge", t, {-420.0f, 90.0f}, {200.0f, 200.0f});
    view.badgeView = AddClanBadgeView(badge);
    view.randomizeBadgeButton = button("RandomizeBadgeButton", "randomizeBadge", {-420.0f, -50.0f}, {260.0f, 60.0f});
    view.editClanBadgeButton = button("EditBadgeButton", "editBadge", {-420.0f, -125.0f}, {260.0f, 60.0f});
    // Right: the texts and the choices.
    view.nameInput = AddFormField(view, "NameInput", t, "clanName", {-20.0f, 150.0f}, {420.0f, 60.0f});
    view.tagInput = AddFormField(view, "TagInput", t, "clanTag", {330.0f, 150.0f}, {200.0f, 60.0f});
    view.descriptionInput =
        AddFormField(view, "DescriptionInput", t, "clanDescription", {80.0f, 30.0f}, {620.0f, 100.0f});
    view.descriptionInput->lineType = InputField::LineType::MultiLineNewline;
    labelled(ViewTemplate::AddText("ClanTypeLabel", t, "", {-110.0f, -52.0f}, {260.0f, 30.0f}), "clanType");
    view.autoJoinWidget = ViewTemplate::AddOptionsWidget("ClanType", t, {-110.0f, -95.0f}, {360.0f, 60.0f});
    labelled(ViewTemplate::AddText("LanguageLabel", t, "", {270.0f, -52.0f}, {260.0f, 30.0f}), "clanLanguage");
    Text* languageLabel = nullptr;
    view.languageButton = ViewTemplate::AddButton("LanguageButton", t, "", {270.0f, -95.0f}, {260.0f, 60.0f}, &languageLabel);
    // Left out of the fixed labels, because SetLanguage writes this text.
    view.languageTitle = languageLabel;
    // The form's plain choices on the dark panel with light words.
    for (Button* choice : {view.languageButton.Get(), view.randomizeBadgeButton.Get(), view.editClanBadgeButton.Get()})
      DarkButtons::Dress(*choice);
    view.errorMsg = ViewTemplate::AddText("ErrorMessage", t, "", {80.0f, -160.0f}, {620.0f, 40.0f});
    view.errorMsg->SetColor(Color(1.0f, 0.4f, 0.35f, 1.0f));
    view.errorMsg->gameObject()->SetActive(false);
    Text* createLabel = nullptr;
    // Made without the helper above, since its label carries the price: as a fixed label it would
    // be overwritten on OnEnable.
    view.createButton = ViewTemplate::AddButton("CreateButton", t, "", {80.0f, -240.0f}, {420.0f, 80.0f}, &createLabel);
    view.createButton->gameObject()->GetComponent<Image>()->SetColor(Color(0.95f, 0.75f, 0.2f, 1.0f));
    view.createButtonText = createLabel;
    view.editButton = button("EditButton", "save", {80.0f, -240.0f}, {420.0f, 80.0f});
    view.editButton->gameObject()->GetComponent<Image>()->SetColor(Color(0.95f, 0.75f, 0.2f, 1.0f));
    // The two buttons share one place, so both start hidden until a setup shows the right one.
    view.createButton->gameObject()->SetActive(false);
    view.editButton->gameObject()->SetActive(false);
  });
}

}  // namespace cv
