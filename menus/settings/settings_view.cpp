/*
 * Builds the settings screen in code and translates between its controls, plain setting values and
 * outgoing events. The template builder at the end creates the widgets and fills the view's
 * references, which the setters and getters then check for null before use. A user's change
 * travels from the platform toggle to ToggleSetting, which redraws itself and raises
 * OnToggleChange, and from there to the handlers that the view attached in OnEnable, which raise
 * the view's own events. OnEnable keeps a token for each listener it adds and OnDisable uses those
 * tokens to detach them, so the two must stay paired. Exclusive choices lean on a shared
 * ToggleGroup, and the current value is read back from whichever toggle is on.
 */
#include "menus/settings/settings_view.h"

#include "menus/settings/setting_pickers.h"

#include "shell/text/localization.h"
#include "platform/render/sprite.h"
#include "app/ui/templates/view_template.h"
#include "platform/math/mathf.h"
#include "platform/scene/time.h"

namespace cv {

namespace {

// Replaces the alpha and keeps the red, green and blue the image already has; a missing image is
// skipped.
void SetAlpha(const Ref<Image>& image, float alpha) {
  if (!image) return;
  Color c = image->color();
  c.a = alpha;
  image->SetColor(c);
}

}  // namespace

// Uses the key and preprocess held at this moment, so changing either later shows no effect until
// the next enable.
void SettingsLabel::OnEnable() {
  if (auto* text = GetComponent<Text>()) text->SetText(LocalizationService::Localize(key, preprocess));
}

// Reads the built layout once. Changes made to the toggle before this point do not reach
// OnChanged, so the current state is picked up here by PlaceKnob(IsOn()).
void ToggleSetting::Start() {
  if (toggle) toggleToken_ = toggle->onValueChanged.AddListener([this](bool on) { OnChanged(on); });
  // The label starts 8 units right of whichever region is shown: the template's 64 wide check box
  // region gives 72, its 88 wide knob region gives 96.
  if (checkboxRegion)
    if (auto* r = checkboxRegion->GetComponent<RectTransform>()) checkboxLeftOffset = r->rect().width + 8.0f;
  if (knobRegion)
    if (auto* r = knobRegion->GetComponent<RectTransform>()) knobLeftOffset = r->rect().width + 8.0f;
  // The alphas are taken as the full "on" values before OnChanged can dim them; OnChanged scales
  // from these and not from the image's current alpha.
  if (knobBackgroundImage) knobBgAlpha = knobBackgroundImage->color().a;
  if (knobHandleImage) knobHandleAlpha = knobHandleImage->color().a;
  PlaceKnob(IsOn());
  // Jumps straight to the target, so the knob does not slide across when the row first appears.
  if (handle) handle->SetAnchoredPosition({knobPosition, handle->anchoredPosition().y});
}

// The listener captures this, so it has to be gone from the toggle before the component is.
void ToggleSetting::OnDestroy() {
  if (toggle && toggleToken_) toggle->onValueChanged.RemoveListener(toggleToken_);
  toggleToken_ = 0;
}

// Sets the target x only; Update does the moving. With the template's 64 wide track and 32 wide
// handle, on gives 64 - 32 = 32 and off gives 0. A missing track or handle also gives 0.
void ToggleSetting::PlaceKnob(bool isOn) {
  knobPosition = isOn && background && handle ? background->rect().width - handle->rect().width : 0.0f;
}

void ToggleSetting::OnChanged(bool isOn) {
  PlaceKnob(isOn);
  if (mode == ToggleMode::Knob) {
    // Scaling the stored alpha keeps repeated switching from fading the images further: a base of
    // 0.8 gives 0.2 when off and 0.8 again when on.
    const float factor = isOn ? 1.0f : OffAlpha;
    SetAlpha(knobBackgroundImage, knobBgAlpha * factor);
    SetAlpha(knobHandleImage, knobHandleAlpha * factor);
  }
  // Raised last, after the new knob target and alphas are in place. It is raised in both modes,
  // for turning off as well as on.
  OnToggleChange.Raise(isOn);
}

void ToggleSetting::Update() {
  if (mode == ToggleMode::Knob && handle) {
    const Vector2 at = handle->anchoredPosition();
    // Moves a fraction of the remaining distance per frame, so the knob eases out instead of
    // taking a fixed 0.1 seconds. At 60 frames a second the fraction is about 1/6: from 0 towards
    // 32 it goes to about 5.3, then about 9.8.
    handle->SetAnchoredPosition({Mathf::Lerp(at.x, knobPosition, Time::deltaTime() / KnobSlideSeconds), at.y});
  }
  // Applied each frame, so a change of mode at run time swaps the regions and moves the label's
  // left edge without further calls.
  const bool knob = mode == ToggleMode::Knob;
  if (knobRegion) knobRegion->SetActive(knob);
  if (checkboxRegion) checkboxRegion->SetActive(!knob);
  if (label) label->SetOffsetMin({knob ? knobLeftOffset : checkboxLeftOffset, label->offsetMin().y});
}

// Called at once by SetSelected and again each frame by Update, so a card that its group switches
// off also loses its lit background.
void ControlsSetting::ChangeBg(bool toggledOn) {
  if (selectedBg) selectedBg->SetActive(toggledOn);
  if (unselectedBg) unselectedBg->SetActive(!toggledOn);
}

// Exactly one of the two texts is left active. SetIsConnected calls this on each change, and the
// references may be null, in which case that part is skipped.
void AccountSyncButton::UpdateAppearance() {
  if (background) background->SetColor(isConnected_ ? connectedColor : unconnectedColor);
  if (connectedText) connectedText->SetActive(isConnected_);
  if (toConnectText) toConnectText->SetActive(!isConnected_);
}

// Turns one toggle on and leaves it to their shared group to turn the other off. Any value but 1,
// for example 2, selects dynamic.
void SettingsView::SetRadarType(std::int32_t value) {
  if (value == 1)
    Set(fixedRadarSetting, true);
  else
    Set(dynamicRadarSetting, true);
}

// The automatic toggle is not consulted: 2 is the answer whenever neither Asia nor North America
// is on, including when those toggles are missing.
std::int32_t SettingsView::ServerRegion() const {
  if (On(asiaServerSetting)) return 1;
  if (On(naServerSetting)) return 0;
  return 2;
}

// Uses the same numbers as ServerRegion. A value outside 0 to 2 matches none of the three toggles.
void SettingsView::SetServerRegion(std::int32_t value) {
  Set(asiaServerSetting, value == 1);
  Set(naServerSetting, value == 0);
  Set(automaticServerSetting, value == 2);
}

void SettingsView::SetIsAdvancedControlsActivated(bool value) {
  if (advancedControlsSetting) advancedControlsSetting->SetSelected(value);
  if (basicControlsSetting) basicControlsSetting->SetSelected(!value);
}

// Checks from the highest level down and falls back to 0, so low is also the answer when no level
// is on.
std::int32_t SettingsView::GraphicsLevel() const {
  if (On(highGraphicsSetting)) return 2;
  if (On(midGraphicsSetting)) return 1;
  return 0;
}

void SettingsView::SetGraphicsLevel(std::int32_t value) {
  Set(lowGraphicsSetting, value == 0);
  Set(midGraphicsSetting, value == 1);
  Set(highGraphicsSetting, value == 2);
}

// Anything but exactly 30 selects the 60 toggle, so a stored 120 reads back as 60 from
// TargetFramerate.
void SettingsView::SetTargetFramerate(std::int32_t value) {
  Set(thirtyFpsSetting, value == 30);
  Set(sixtyFpsSetting, value != 30);
}

// These texts are composed here and not by a SettingsLabel, so they keep the language of this call
// until it is made again.
void SettingsView::SetupGameInfos(const std::string& playerId, const std::string& buildNumber) {
  // An id shorter than the shown prefix is shown whole.
  if (playerIdText)
    playerIdText->SetText(LocalizationService::Localize("playerId") + ": " + playerId.substr(0, 8));
  if (buildNumberText) buildNumberText->SetText(LocalizationService::Localize("versionNumber") + ": " + buildNumber);
}

// Refills the list from scratch. If selectedLanguage is not among the options no index is set
// here, and if it appears twice the later entry wins.
void SettingsView::SetupLanguages(const std::vector<std::string>& languageOptions,
                                  const std::string& selectedLanguage) {
  if (!languageSelectionDropdown) return;
  languageSelectionDropdown->ClearOptions();
  // The options go in before the value, because the index refers to the new list.
  languageSelectionDropdown->AddOptions(languageOptions);
  // Setting the value without notifying keeps the fill from raising OnLanguageChange, as if the
  // user had picked a language.
  for (std::size_t i = 0; i < languageOptions.size(); ++i)
    if (languageOptions[i] == selectedLanguage) languageSelectionDropdown->SetValueWithoutNotify(static_cast<int>(i));
  // The caption is refreshed by hand, since the options have changed under it and the value was
  // set silently.
  languageSelectionDropdown->RefreshShownValue();
}

// Collects the tabs under tabsRegion, inactive ones included, and listens to their clicks. Each
// call adds listeners, so OnDisable must run before the next one or a click would be handled
// twice. It ends on the first tab found, so enabling the screen again does not return to the tab
// that was open before.
void SettingsView::SetupTabs() {
  tabsContentMap_ = {{generalTab.Get(), generalTabContent.Get()},
                     {graphicsTab.Get(), graphicsTabContent.Get()},
                     {controlsTab.Get(), controlsTabContent.Get()}};
  tabs_.clear();
  if (tabsRegion) {
    for (SettingsTab* tab : tabsRegion->GetComponentsInChildren<SettingsTab>(true)) {
      tabs_.push_back(tab);
      tabTokens_.push_back({&tab->OnClick, tab->OnClick.Add([this](SettingsTab* clicked) { SelectTab(clicked); })});
    }
  }
  if (!tabs_.empty()) SelectTab(tabs_.front());
}

// Marks the given tab and shows its content, hiding the rest. Selection follows tabs_ while
// content follows tabsContentMap_, so a new tab needs an entry in the map as well; without one,
// choosing it leaves the screen with no content.
void SettingsView::SelectTab(SettingsTab* tab) {
  for (SettingsTab* t : tabs_) t->SetSelected(t == tab);
  for (auto& [t, content] : tabsContentMap_)
    if (content) content->SetActive(t == tab);
}

// Null before SetupTabs has filled tabs_, or when none of them is selected.
SettingsTab* SettingsView::SelectedTab() const {
  for (SettingsTab* t : tabs_)
    if (t->IsSelected()) return t;
  return nullptr;
}

// Attaches the click handlers and keeps their tokens for ResetAccountSyncButtons. The Google
// button is wired as well, though hidden below.
void SettingsView::SetupAccountSyncButtons() {
  if (facebookSyncSetting && facebookSyncSetting->SyncButton())
    facebookToken_ = facebookSyncSetting->SyncButton()->onClick.AddListener([this] { HandleFacebookSetting(); });
  if (googleSyncSetting && googleSyncSetting->SyncButton())
    googleToken_ = googleSyncSetting->SyncButton()->onClick.AddListener([this] { HandleGoogleSetting(); });
  // Only the Facebook sign-in is offered.
  if (appleSyncSetting) appleSyncSetting->gameObject()->SetActive(false);
  if (googleSyncSetting) googleSyncSetting->gameObject()->SetActive(false);
}

// Undoes SetupAccountSyncButtons: detaches the clicks and makes the Apple and Google objects
// active again, so each enable starts from the same state.
void SettingsView::ResetAccountSyncButtons() {
  if (facebookSyncSetting && facebookSyncSetting->SyncButton())
    facebookSyncSetting->SyncButton()->onClick.RemoveListener(facebookToken_);
  if (appleSyncSetting) appleSyncSetting->gameObject()->SetActive(true);
  if (googleSyncSetting) googleSyncSetting->gameObject()->SetActive(true);
  if (googleSyncSetting && googleSyncSetting->SyncButton())
    googleSyncSetting->SyncButton()->onClick.RemoveListener(googleToken_);
  facebookToken_ = googleToken_ = 0;
}

void SettingsView::HandleAccountSyncSetting(bool isOn, ProviderType provider) {
  OnSettingChange.Raise();
  if (isOn)
    OnLoginSettingClick.Raise(provider);
  else
    OnLogoutSettingClick.Raise(provider);
}

// Records the address of the setting's event next to the token, so the setting must stay alive
// until OnDisable has removed the handler. A missing setting is skipped.
void SettingsView::Route(const Ref<ToggleSetting>& setting, std::function<void(bool)> handler) {
  if (!setting) return;
  toggleTokens_.push_back({&setting->OnToggleChange, setting->OnToggleChange.Add(std::move(handler))});
}

void SettingsView::OnEnable() {
  TopBarView::OnEnable();
  // This row was built without a key, so no SettingsLabel overwrites the name written here.
  if (automaticServerSetting)
    if (Text* text = automaticServerSetting->label.Get() ? automaticServerSetting->label->GetComponent<Text>() : nullptr)
      text->SetText(UIRegionName::GetRegionName(GameplayRegion::Automatic));
  SetupTabs();
  SetupAccountSyncButtons();
  // Carries no value: listeners read the new settings back through the view's getters. In an
  // exclusive group the toggle turning off reports too, so one choice can raise this twice.
  auto save = [this](bool) { OnSettingChange.Raise(); };
  for (const Ref<ToggleSetting>* t :
       {&autoCalibrateGyroSetting, &invertYAxisSetting, &stabilizeThrustLeverSetting, &sfxSetting,
        &thirtyFpsSetting, &sixtyFpsSetting, &automaticServerSetting, &naServerSetting, &asiaServerSetting,
        &dynamicRadarSetting, &fixedRadarSetting})
    Route(*t, save);
  // The save runs first, so the sound gate already knows the new setting.
  Route(musicSetting, [this](bool on) {
    OnSettingChange.Raise();
    OnMusicSettingChange.Raise(on);
  });
  // A level turning off raises nothing: the one turning on speaks for both.
  for (const Ref<ToggleSetting>* t : {&lowGraphicsSetting, &midGraphicsSetting, &highGraphicsSetting})
    Route(*t, [this](bool on) {
      if (!on) return;
      OnSettingChange.Raise();
      // The level is read back from the toggles, highest first, so the group must already have
      // switched the previous level off when this runs. Were high still on while low was being
      // chosen, this would report 2 and not 0.
      OnQualityLevelChange.Raise(static_cast<QualityLevel>(GraphicsLevel()));
    });
  if (languageSelectionDropdown)
    languageToken_ = languageSelectionDropdown->onValueChanged.AddListener([this](int index) {
      // Passes on the option's text rather than its index, reading the list as it is at the time
      // of the event. The range check covers an index that no longer fits the options.
      const auto& options = languageSelectionDropdown->options;
      if (index >= 0 && index < static_cast<int>(options.size())) OnLanguageChange.Raise(options[index].text);
    });
}

// Reverses OnEnable. The token lists are emptied after use, so the next enable starts fresh and no
// token is removed twice; the stored event pointers must still be valid here.
void SettingsView::OnDisable() {
  TopBarView::OnDisable();
  for (auto& [event, token] : tabTokens_) event->Remove(token);
  for (auto& [event, token] : toggleTokens_) event->Remove(token);
  tabTokens_.clear();
  toggleTokens_.clear();
  if (languageSelectionDropdown) languageSelectionDropdown->onValueChanged.RemoveListener(languageToken_);
  languageToken_ = 0;
  ResetAccountSyncButtons();
}

namespace {

const Color kLabelColour(0.93f, 0.95f, 0.98f, 1.0f);
const Color kHeadingColour(0.56f, 0.72f, 0.87f, 1.0f);
constexpr float kColumnWidth = 360.0f;
constexpr float kRowHeight = 60.0f;

// A label that takes its text from the strings when it is shown.
Text* Localized(Text* text, const char* key, LocalizationPreprocess preprocess = LocalizationPreprocess::None) {
  // Returns the same text so that calls can be nested. The key is copied into a std::string and so
  // must not be null; AddToggleSetting checks for that before calling.
  auto* label = text->gameObject()->AddComponent<SettingsLabel>();
  label->key = key;
  label->preprocess = preprocess;
  return text;
}

// A small heading over a group of rows.
Text* Heading(const std::string& name, Transform* parent, const char* key, Vector2 at) {
  Text* text = ViewTemplate::AddText(name, parent, "", at, {kColumnWidth, 34.0f});
  text->alignment = TextAnchor::MiddleLeft;
  text->SetFontSize(20);
  text->SetColor(kHeadingColour);
  return Localized(text, key, LocalizationPreprocess::AllUpperCase);
}

// One row: its panel, a switch (knob) or a check box at its left, then its label.
ToggleSetting* AddToggleSetting(const std::string& name, Transform* parent, Vector2 position, ToggleGroup* group,
                                const char* key, ToggleSetting::ToggleMode mode = ToggleSetting::ToggleMode::Knob) {
  Text* label = nullptr;
  Toggle* toggle = ViewTemplate::AddToggle(name, parent, "", position, {kColumnWidth, kRowHeight}, &label);
  if (group) toggle->SetGroup(group);
  auto* row = toggle->GetComponent<Image>();
  row->SetSprite(ViewTemplate::SlicedArt("settings_row"));
  row->type = Image::Type::Sliced;
  auto* setting = toggle->gameObject()->AddComponent<ToggleSetting>();
  setting->toggle = toggle;
  setting->mode = mode;
  Transform* t = toggle->transform();
  // Half the row's width to the left of its centre, -180. The 88 wide knob region centred at -180
  // + 44 = -136 therefore runs from -180 to -92, flush with the row's left edge.
  const float left = -kColumnWidth * 0.5f;

  // The switch: a track and a knob that slides along it.
  RectTransform* knobRegion = ViewTemplate::Node("Knob", t, {left + 44.0f, 0.0f}, {88.0f, kRowHeight});
  setting->knobRegion = knobRegion->gameObject();
  RectTransform* track = ViewTemplate::Node("Track", knobRegion->transform(), {4.0f, 0.0f}, {64.0f, 32.0f});
  setting->background = track;
  setting->knobBackgroundImage = track->gameObject()->AddComponent<Image>();
  setting->knobBackgroundImage->SetSprite(Sprite::Create("switch_track"));
  // The decorations take no pointer hits, which leaves them to the row's own image.
  setting->knobBackgroundImage->raycastTarget = false;
  RectTransform* handle = ViewTemplate::Node("Handle", track->transform(), {0.0f, 0.0f}, {32.0f, 32.0f});
  // Anchor and pivot sit at the track's left middle, so x = 0 puts the handle flush left and x =
  // 32 flush right. PlaceKnob's arithmetic depends on this.
  handle->SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
  handle->SetPivot({0.0f, 0.5f});
  setting->handle = handle;
  setting->knobHandleImage = handle->gameObject()->AddComponent<Image>();
  setting->knobHandleImage->SetSprite(Sprite::Create("switch_knob"));
  setting->knobHandleImage->raycastTarget = false;

  // The check box: a frame with the toggle's own mark inside.
  RectTransform* checkboxRegion = ViewTemplate::Node("Checkbox", t, {left + 32.0f, 0.0f}, {64.0f, kRowHeight});
  setting->checkboxRegion = checkboxRegion->gameObject();
  Image* box = ViewTemplate::AddImage("Box", checkboxRegion->transform(), {4.0f, 0.0f}, {34.0f, 34.0f});
  box->SetSprite(Sprite::Create("checkbox_box"));
  box->raycastTarget = false;
  if (Graphic* mark = toggle->graphic.Get()) {
    // The toggle still controls this mark after the move. Inside the box it is hidden along with
    // the check box region in knob mode.
    mark->transform()->SetParent(box->transform(), false);
    mark->rectTransform()->SetAnchoredPosition({0.0f, 0.0f});
    mark->rectTransform()->SetSizeDelta({30.0f, 30.0f});
    if (auto* image = dynamic_cast<Image*>(mark)) image->SetSprite(Sprite::Create("checkbox_mark"));
  }

  // The label fills the row right of the switch or box (its left edge set by the mode).
  RectTransform* text = label->rectTransform();
  // Stretched to the row's edges, so the offsets act as margins. The left one is a placeholder
  // that Update replaces: in a 360 wide row the label gets 360 - 96 - 12 = 252 with a knob and 360
  // - 72 - 12 = 276 with a check box.
  text->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
  text->SetOffsetMin({0.0f, 0.0f});
  text->SetOffsetMax({-12.0f, 0.0f});
  label->alignment = TextAnchor::MiddleLeft;
  label->SetFontSize(20);
  label->SetColor(kLabelColour);
  // A label without a key is written by the view (the automatic region names the closest).
  if (key) Localized(label, key);
  setting->label = text;
  return setting;
}

// A control scheme: a card, lit while chosen, with its name and what it does.
ControlsSetting* AddControlsSetting(const std::string& name, Transform* parent, Vector2 position, ToggleGroup* group,
                                    const char* titleKey, const char* hintKey) {
  const Vector2 size{kColumnWidth, 150.0f};
  Text* label = nullptr;
  Toggle* toggle = ViewTemplate::AddToggle(name, parent, "", position, size, &label);
  toggle->SetGroup(group);
  // The card's own image is made invisible because the two backgrounds supply the look. They
  // ignore the pointer, so this image remains the one to receive it.
  toggle->GetComponent<Image>()->SetColor(Color(1, 1, 1, 0));
  auto* setting = toggle->gameObject()->AddComponent<ControlsSetting>();
  setting->toggle = toggle;
  Image* selected = ViewTemplate::AddImage("SelectedBg", toggle->transform(), {0, 0}, size);
  selected->SetSprite(ViewTemplate::SlicedArt("settings_choice"));
  selected->type = Image::Type::Sliced;
  Image* unselected = ViewTemplate::AddImage("UnselectedBg", toggle->transform(), {0, 0}, size);
  unselected->SetSprite(ViewTemplate::SlicedArt("settings_row"));
  unselected->type = Image::Type::Sliced;
  for (Image* bg : {selected, unselected}) {
    bg->raycastTarget = false;
    // Moves each background behind the label and the mark, which were made earlier and would
    // otherwise be covered. The unselected one, handled second, ends up first.
    bg->transform()->SetAsFirstSibling();
  }
  setting->selectedBg = selected->gameObject();
  setting->unselectedBg = unselected->gameObject();
  // The toggle's mark, top right, while the card is chosen.
  if (Graphic* mark = toggle->graphic.Get()) {
    // Measured from the card's centre: 180 - 30 = 150 across and 75 - 30 = 45 up, which leaves 13
    // units between the 34 wide mark and the card's edges.
    mark->rectTransform()->SetAnchoredPosition({size.x * 0.5f - 30.0f, size.y * 0.5f - 30.0f});
    mark->rectTransform()->SetSizeDelta({34.0f, 34.0f});
    if (auto* image = dynamic_cast<Image*>(mark)) image->SetSprite(Sprite::Create("checkbox_mark"));
  }
  label->rectTransform()->SetAnchoredPosition({0.0f, 22.0f});
  label->rectTransform()->SetSizeDelta({size.x - 40.0f, 40.0f});
  label->SetFontSize(24);
  label->SetColor(kLabelColour);
  Localized(label, titleKey, LocalizationPreprocess::AllUpperCase);
  Text* hint = ViewTemplate::AddText("Hint", toggle->transform(), "", {0.0f, -26.0f}, {size.x - 40.0f, 40.0f});
  hint->SetFontSize(18);
  hint->SetColor(kHeadingColour);
  Localized(hint, hintKey);
  return setting;
}

// The two state labels lie on the same spot, and UpdateAppearance decides which of them is active.
AccountSyncButton* AddAccountSyncButton(const std::string& name, Transform* parent, Vector2 position,
                                        const char* connectKey, const char* connectedKey) {
  Text* own = nullptr;
  Button* button = ViewTemplate::AddButton(name, parent, "", position, {kColumnWidth, kRowHeight}, &own);
  // Its two state labels speak for it.
  own->gameObject()->SetActive(false);
  auto* sync = button->gameObject()->AddComponent<AccountSyncButton>();
  sync->button = button;
  sync->background = button->GetComponent<Image>();
  // Dark on the light button, as its own label would be.
  Text* connected = ViewTemplate::AddText("Connected", button->transform(), "", {0, 0}, {kColumnWidth - 20.0f, 50.0f});
  Text* toConnect = ViewTemplate::AddText("ToConnect", button->transform(), "", {0, 0}, {kColumnWidth - 20.0f, 50.0f});
  Localized(connected, connectedKey, LocalizationPreprocess::AllUpperCase);
  Localized(toConnect, connectKey, LocalizationPreprocess::AllUpperCase);
  for (Text* text : {connected, toConnect}) {
    text->SetColor(Color(0.2f, 0.2f, 0.2f, 1.0f));
    text->SetFontSize(20);
  }
  sync->connectedText = connected->gameObject();
  sync->toConnectText = toConnect->gameObject();
  // Run once the references are set, so the new button shows its unconnected colour and text from
  // the start.
  sync->UpdateAppearance();
  return sync;
}

// The node has no picture of its own; it exists to carry the group that exclusive toggles are
// given.
ToggleGroup* Group(const std::string& name, Transform* parent) {
  auto* group = ViewTemplate::Node(name, parent, {0, 0}, {10, 10})->gameObject()->AddComponent<ToggleGroup>();
  return group;
}

SettingsTab* AddTab(const std::string& name, Transform* parent, const char* tabId, const char* key, Vector2 at) {
  SettingsTab* tab = ViewTemplate::AddSettingsTab(name, parent, tabId, "", at, {280.0f, 64.0f});
  if (Text* title = tab->title.Get()) {
    title->SetFontSize(22);
    Localized(title, key, LocalizationPreprocess::AllUpperCase);
  }
  return tab;
}

// Small grey text at the foot of the screen.
Text* Footnote(const std::string& name, Transform* parent, Vector2 at, TextAnchor alignment) {
  Text* text = ViewTemplate::AddText(name, parent, "", at, {500.0f, 36.0f});
  text->alignment = alignment;
  text->SetFontSize(18);
  text->SetColor(kHeadingColour);
  return text;
}

}  // namespace

// Hands over the builder for the screen under the name "SettingsView". The builder fills in the
// references that the view's methods work through; one left out would not crash the setters, but
// its setting would silently stay at the getter's fallback.
void RegisterSettingsViewTemplate() {
  RegisterViewTemplate<SettingsView>("SettingsView", [](GameObject& root, SettingsView& view) {
    Transform* t = root.transform();
    ViewTemplate::AddPageBackdrop(t);
    view.topBar = AddTopBar("TopBar", t);
    RectTransform* tabs = ViewTemplate::Node("Tabs", t, {0.0f, 215.0f}, {900.0f, 64.0f});
    view.tabsRegion = tabs->gameObject();
    // The order of creation matters: SetupTabs opens the first tab it finds under this node, which
    // is meant to be General.
    view.generalTab = AddTab("General", tabs->transform(), "general", "settingsTabGeneral", {-300, 0});
    view.graphicsTab = AddTab("Graphics", tabs->transform(), "graphics", "settingsTabGraphics", {0, 0});
    view.controlsTab = AddTab("Controls", tabs->transform(), "controls", "settingsTabControls", {300, 0});

    // Three columns of 360 under the tabs, from y 170 down.
    const float x[] = {-400.0f, 0.0f, 400.0f};
    RectTransform* general = ViewTemplate::Node("General", t, {0.0f, -60.0f}, {1200.0f, 460.0f});
    // The three content nodes share the same position and size, so they would overlap if SelectTab
    // did not keep a single one active.
    view.generalTabContent = general->gameObject();
    Transform* g = general->transform();
    Heading("SoundHeading", g, "settingsSound", {x[0], 190});
    view.sfxSetting = AddToggleSetting("Sounds", g, {x[0], 145}, nullptr, "settingsSoundEffects");
    view.musicSetting = AddToggleSetting("Music", g, {x[0], 75}, nullptr, "settingsMusic");
    Heading("ServerHeading", g, "settingsServerRegion", {x[1], 190});
    ToggleGroup* region = Group("RegionGroup", g);
    using Mode = ToggleSetting::ToggleMode;
    // The null key leaves this label to SettingsView::OnEnable.
    view.automaticServerSetting = AddToggleSetting("Automatic", g, {x[1], 145}, region, nullptr, Mode::Checkbox);
    view.naServerSetting = AddToggleSetting("NorthAmerica", g, {x[1], 75}, region, "regionNorthAmerica", Mode::Checkbox);
    view.asiaServerSetting = AddToggleSetting("AsiaPacific", g, {x[1], 5}, region, "regionAsiaPacific", Mode::Checkbox);
    Heading("RadarHeading", g, "settingsRadar", {x[2], 190});
    ToggleGroup* radar = Group("RadarGroup", g);
    view.dynamicRadarSetting = AddToggleSetting("DynamicRadar", g, {x[2], 145}, radar, "settingsRadarDynamic", Mode::Checkbox);
    view.fixedRadarSetting = AddToggleSetting("FixedRadar", g, {x[2], 75}, radar, "settingsRadarFixed", Mode::Checkbox);

    Heading("LanguageHeading", g, "language", {x[0], -45});
    GameObject* languageNode = ViewTemplate::Node("Language", g, {x[0], -90}, {kColumnWidth, kRowHeight})->gameObject();
    Image* languagePanel = languageNode->AddComponent<Image>();
    languagePanel->SetSprite(ViewTemplate::SlicedArt("settings_row"));
    languagePanel->type = Image::Type::Sliced;
    Dropdown* language = languageNode->AddComponent<Dropdown>();
    language->targetGraphic = languagePanel;
    Text* caption = ViewTemplate::AddText("Label", language->transform(), "", {-10, 0}, {kColumnWidth - 60.0f, 50});
    caption->alignment = TextAnchor::MiddleLeft;
    caption->SetFontSize(20);
    caption->SetColor(kLabelColour);
    // The caption has no SettingsLabel, because the dropdown writes the chosen option into it.
    language->captionText = caption;
    ViewTemplate::AddImage("Arrow", language->transform(), {kColumnWidth * 0.5f - 30.0f, 0}, {28, 28})
        ->SetSprite(Sprite::Create("dropdown_arrow"));
    view.languageSelectionDropdown = language;

    Heading("AccountHeading", g, "settingsAccount", {x[2], -45});
    view.facebookSyncSetting =
        AddAccountSyncButton("FacebookSync", g, {x[2], -90}, "settingsConnectFacebook", "settingsFacebookConnected");
    // Hidden while shown (only Facebook is offered), in the same place.
    view.googleSyncSetting =
        AddAccountSyncButton("GoogleSync", g, {x[2], -160}, "settingsConnectGoogle", "settingsGoogleConnected");
    view.appleSyncSetting =
        AddAccountSyncButton("AppleSync", g, {x[2], -160}, "settingsConnectApple", "settingsAppleConnected");
    // The footnotes are 500 wide, so their centres are moved inwards by 70 to line up with the
    // columns: -330 - 250 = -580 is also the left edge of the first column, and 330 + 250 = 580
    // the right edge of the third.
    view.playerIdText = Footnote("PlayerId", g, {x[0] + 70.0f, -215}, TextAnchor::MiddleLeft);
    view.buildNumberText = Footnote("BuildNumber", g, {x[2] - 70.0f, -215}, TextAnchor::MiddleRight);

    RectTransform* graphics = ViewTemplate::Node("Graphics", t, {0.0f, -60.0f}, {1200.0f, 460.0f});
    view.graphicsTabContent = graphics->gameObject();
    Transform* gr = graphics->transform();
    Heading("QualityHeading", gr, "settingsQuality", {x[0], 190});
    ToggleGroup* quality = Group("QualityGroup", gr);
    view.lowGraphicsSetting = AddToggleSetting("Low", gr, {x[0], 145}, quality, "settingsQualityLow", Mode::Checkbox);
    view.midGraphicsSetting = AddToggleSetting("Medium", gr, {x[0], 75}, quality, "settingsQualityMedium", Mode::Checkbox);
    view.highGraphicsSetting = AddToggleSetting("High", gr, {x[0], 5}, quality, "settingsQualityHigh", Mode::Checkbox);
    Heading("FramerateHeading", gr, "settingsFramerate", {x[1], 190});
    ToggleGroup* fps = Group("FramerateGroup", gr);
    view.thirtyFpsSetting = AddToggleSetting("ThirtyFps", gr, {x[1], 145}, fps, "settingsFramerate30", Mode::Checkbox);
    view.sixtyFpsSetting = AddToggleSetting("SixtyFps", gr, {x[1], 75}, fps, "settingsFramerate60", Mode::Checkbox);

    RectTransform* controls = ViewTemplate::Node("Controls", t, {0.0f, -60.0f}, {1200.0f, 460.0f});
    view.controlsTabContent = controls->gameObject();
    Transform* c = controls->transform();
    Heading("SchemeHeading", c, "settingsControlScheme", {-200, 190});
    ToggleGroup* scheme = Group("SchemeGroup", c);
    // Two 360 wide cards centred at -200 and 200 leave a gap of 40 between them, unlike the
    // three-column rows below.
    view.basicControlsSetting = AddControlsSetting("BasicControls", c, {-200, 95}, scheme, "basicControlSystem",
                                                   "settingsBasicControlsHint");
    view.advancedControlsSetting = AddControlsSetting("AdvancedControls", c, {200, 95}, scheme, "hybridControlSystem",
                                                      "settingsHybridControlsHint");
    Heading("FlightHeading", c, "settingsFlight", {x[0], -45});
    // No group is passed for these three, so each can be switched on or off independently of the
    // others.
    view.autoCalibrateGyroSetting = AddToggleSetting("AutoCalibrateGyro", c, {x[0], -90}, nullptr, "settingsAutoCalibrateGyro");
    view.invertYAxisSetting = AddToggleSetting("InvertYAxis", c, {x[1], -90}, nullptr, "settingsInvertYAxis");
    view.stabilizeThrustLeverSetting =
        AddToggleSetting("SpringThrustLever", c, {x[2], -90}, nullptr, "settingsSpringThrustLever");
  });
}

}  // namespace cv
