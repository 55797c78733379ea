#include "menus/settings/settings_view.h"

#include "shell/text/localization.h"
#include "app/ui/templates/view_template.h"
#include "platform/math/mathf.h"
#include "platform/scene/time.h"

namespace cv {

namespace {

void SetAlpha(const Ref<Image>& image, float alpha) {
  if (!image) return;
  Color c = image->color();
  c.a = alpha;
  image->SetColor(c);
}

}  // namespace

void ToggleSetting::Start() {
  if (toggle) toggleToken_ = toggle->onValueChanged.AddListener([this](bool on) { OnChanged(on); });
  if (checkboxRegion)
    if (auto* r = checkboxRegion->GetComponent<RectTransform>()) checkboxLeftOffset = r->rect().width + 8.0f;
  if (knobRegion)
    if (auto* r = knobRegion->GetComponent<RectTransform>()) knobLeftOffset = r->rect().width + 8.0f;
  if (knobBackgroundImage) knobBgAlpha = knobBackgroundImage->color().a;
  if (knobHandleImage) knobHandleAlpha = knobHandleImage->color().a;
  PlaceKnob(IsOn());
  if (handle) handle->SetAnchoredPosition({knobPosition, handle->anchoredPosition().y});
}

void ToggleSetting::OnDestroy() {
  if (toggle && toggleToken_) toggle->onValueChanged.RemoveListener(toggleToken_);
  toggleToken_ = 0;
}

void ToggleSetting::PlaceKnob(bool isOn) {
  knobPosition = isOn && background && handle ? background->rect().width - handle->rect().width : 0.0f;
}

void ToggleSetting::OnChanged(bool isOn) {
  PlaceKnob(isOn);
  if (mode == ToggleMode::Knob) {
    const float factor = isOn ? 1.0f : OffAlpha;
    SetAlpha(knobBackgroundImage, knobBgAlpha * factor);
    SetAlpha(knobHandleImage, knobHandleAlpha * factor);
  }
  OnToggleChange.Raise(isOn);
}

void ToggleSetting::Update() {
  if (mode == ToggleMode::Knob && handle) {
    const Vector2 at = handle->anchoredPosition();
    handle->SetAnchoredPosition({Mathf::Lerp(at.x, knobPosition, Time::deltaTime() / KnobSlideSeconds), at.y});
  }
  const bool knob = mode == ToggleMode::Knob;
  if (knobRegion) knobRegion->SetActive(knob);
  if (checkboxRegion) checkboxRegion->SetActive(!knob);
  if (label) label->SetOffsetMin({knob ? knobLeftOffset : checkboxLeftOffset, label->offsetMin().y});
}

void ControlsSetting::ChangeBg(bool toggledOn) {
  if (selectedBg) selectedBg->SetActive(toggledOn);
  if (unselectedBg) unselectedBg->SetActive(!toggledOn);
}

void AccountSyncButton::UpdateAppearance() {
  if (background) background->SetColor(isConnected_ ? connectedColor : unconnectedColor);
  if (connectedText) connectedText->SetActive(isConnected_);
  if (toConnectText) toConnectText->SetActive(!isConnected_);
}

void SettingsView::SetRadarType(std::int32_t value) {
  if (value == 1)
    Set(fixedRadarSetting, true);
  else
    Set(dynamicRadarSetting, true);
}

std::int32_t SettingsView::ServerRegion() const {
  if (On(asiaServerSetting)) return 1;
  if (On(naServerSetting)) return 0;
  return 2;
}

void SettingsView::SetServerRegion(std::int32_t value) {
  Set(asiaServerSetting, value == 1);
  Set(naServerSetting, value == 0);
  Set(automaticServerSetting, value == 2);
}

void SettingsView::SetIsAdvancedControlsActivated(bool value) {
  if (advancedControlsSetting) advancedControlsSetting->SetSelected(value);
  if (basicControlsSetting) basicControlsSetting->SetSelected(!value);
}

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

void SettingsView::SetTargetFramerate(std::int32_t value) {
  Set(thirtyFpsSetting, value == 30);
  Set(sixtyFpsSetting, value != 30);
}

void SettingsView::SetupGameInfos(const std::string& playerId, const std::string& buildNumber) {
  // An id shorter than the shown prefix is shown whole.
  if (playerIdText)
    playerIdText->SetText(LocalizationService::Localize("playerId") + ": " + playerId.substr(0, 8));
  if (buildNumberText) buildNumberText->SetText(LocalizationService::Localize("versionNumber") + ": " + buildNumber);
}

void SettingsView::SetupLanguages(const std::vector<std::string>& languageOptions,
                                  const std::string& selectedLanguage) {
  if (!languageSelectionDropdown) return;
  languageSelectionDropdown->ClearOptions();
  languageSelectionDropdown->AddOptions(languageOptions);
  for (std::size_t i = 0; i < languageOptions.size(); ++i)
    if (languageOptions[i] == selectedLanguage) languageSelectionDropdown->SetValueWithoutNotify(static_cast<int>(i));
  languageSelectionDropdown->RefreshShownValue();
}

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

void SettingsView::SelectTab(SettingsTab* tab) {
  for (SettingsTab* t : tabs_) t->SetSelected(t == tab);
  for (auto& [t, content] : tabsContentMap_)
    if (content) content->SetActive(t == tab);
}

SettingsTab* SettingsView::SelectedTab() const {
  for (SettingsTab* t : tabs_)
    if (t->IsSelected()) return t;
  return nullptr;
}

void SettingsView::SetupAccountSyncButtons() {
  if (facebookSyncSetting && facebookSyncSetting->SyncButton())
    facebookToken_ = facebookSyncSetting->SyncButton()->onClick.AddListener([this] { HandleFacebookSetting(); });
  if (googleSyncSetting && googleSyncSetting->SyncButton())
    googleToken_ = googleSyncSetting->SyncButton()->onClick.AddListener([this] { HandleGoogleSetting(); });
  // Only the Facebook sign-in is offered.
  if (appleSyncSetting) appleSyncSetting->gameObject()->SetActive(false);
  if (googleSyncSetting) googleSyncSetting->gameObject()->SetActive(false);
}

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

void SettingsView::Route(const Ref<ToggleSetting>& setting, std::function<void(bool)> handler) {
  if (!setting) return;
  toggleTokens_.push_back({&setting->OnToggleChange, setting->OnToggleChange.Add(std::move(handler))});
}

void SettingsView::OnEnable() {
  TopBarView::OnEnable();
  SetupTabs();
  SetupAccountSyncButtons();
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
      OnQualityLevelChange.Raise(static_cast<QualityLevel>(GraphicsLevel()));
    });
  if (languageSelectionDropdown)
    languageToken_ = languageSelectionDropdown->onValueChanged.AddListener([this](int index) {
      const auto& options = languageSelectionDropdown->options;
      if (index >= 0 && index < static_cast<int>(options.size())) OnLanguageChange.Raise(options[index].text);
    });
}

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

ToggleSetting* AddToggleSetting(const std::string& name, Transform* parent, Vector2 position, ToggleGroup* group,
                                ToggleSetting::ToggleMode mode = ToggleSetting::ToggleMode::Knob) {
  Toggle* toggle = ViewTemplate::AddToggle(name, parent, name, position, {360.0f, 70.0f});
  if (group) toggle->SetGroup(group);
  auto* setting = toggle->gameObject()->AddComponent<ToggleSetting>();
  setting->toggle = toggle;
  setting->mode = mode;
  Transform* t = toggle->transform();
  RectTransform* knob = ViewTemplate::Node("Knob", t, {-140.0f, 0.0f}, {80.0f, 40.0f});
  setting->knobRegion = knob->gameObject();
  setting->background = knob;
  setting->knobBackgroundImage = knob->gameObject()->AddComponent<Image>();
  RectTransform* handle = ViewTemplate::Node("Handle", knob->transform(), {0.0f, 0.0f}, {40.0f, 40.0f});
  setting->handle = handle;
  setting->knobHandleImage = handle->gameObject()->AddComponent<Image>();
  setting->checkboxRegion = ViewTemplate::Node("Checkbox", t, {-160.0f, 0.0f}, {40.0f, 40.0f})->gameObject();
  return setting;
}

ControlsSetting* AddControlsSetting(const std::string& name, Transform* parent, Vector2 position, ToggleGroup* group) {
  Toggle* toggle = ViewTemplate::AddToggle(name, parent, name, position, {360.0f, 200.0f});
  toggle->SetGroup(group);
  auto* setting = toggle->gameObject()->AddComponent<ControlsSetting>();
  setting->toggle = toggle;
  setting->selectedBg = ViewTemplate::AddImage("SelectedBg", toggle->transform(), {0, 0}, {360, 200})->gameObject();
  setting->unselectedBg = ViewTemplate::AddImage("UnselectedBg", toggle->transform(), {0, 0}, {360, 200})->gameObject();
  return setting;
}

AccountSyncButton* AddAccountSyncButton(const std::string& name, Transform* parent, Vector2 position) {
  Button* button = ViewTemplate::AddButton(name, parent, "", position, {360.0f, 80.0f});
  auto* sync = button->gameObject()->AddComponent<AccountSyncButton>();
  sync->button = button;
  sync->background = button->GetComponent<Image>();
  // Dark on the light button, as its own label would be.
  Text* connected = ViewTemplate::AddText("Connected", button->transform(), "CONNECTED", {0, 0}, {340, 70});
  Text* toConnect = ViewTemplate::AddText("ToConnect", button->transform(), "CONNECT", {0, 0}, {340, 70});
  for (Text* text : {connected, toConnect}) text->SetColor(Color(0.2f, 0.2f, 0.2f, 1.0f));
  sync->connectedText = connected->gameObject();
  sync->toConnectText = toConnect->gameObject();
  sync->UpdateAppearance();
  return sync;
}

ToggleGroup* Group(const std::string& name, Transform* parent) {
  auto* group = ViewTemplate::Node(name, parent, {0, 0}, {10, 10})->gameObject()->AddComponent<ToggleGroup>();
  return group;
}

}  // namespace

void RegisterSettingsViewTemplate() {
  RegisterViewTemplate<SettingsView>("SettingsView", [](GameObject& root, SettingsView& view) {
    Transform* t = root.transform();
    view.topBar = AddTopBar("TopBar", t);
    RectTransform* tabs = ViewTemplate::Node("Tabs", t, {0.0f, 220.0f}, {900.0f, 80.0f});
    view.tabsRegion = tabs->gameObject();
    view.generalTab = ViewTemplate::AddSettingsTab("General", tabs->transform(), "general", "general", {-300, 0}, {280, 80});
    view.graphicsTab = ViewTemplate::AddSettingsTab("Graphics", tabs->transform(), "graphics", "graphics", {0, 0}, {280, 80});
    view.controlsTab = ViewTemplate::AddSettingsTab("Controls", tabs->transform(), "controls", "controls", {300, 0}, {280, 80});

    RectTransform* general = ViewTemplate::Node("General", t, {0.0f, -60.0f}, {1200.0f, 460.0f});
    view.generalTabContent = general->gameObject();
    Transform* g = general->transform();
    view.sfxSetting = AddToggleSetting("Sounds", g, {-400, 180}, nullptr);
    view.musicSetting = AddToggleSetting("Music", g, {-400, 100}, nullptr);
    ToggleGroup* region = Group("RegionGroup", g);
    view.automaticServerSetting = AddToggleSetting("Automatic", g, {0, 180}, region, ToggleSetting::ToggleMode::Checkbox);
    view.naServerSetting = AddToggleSetting("NorthAmerica", g, {0, 100}, region, ToggleSetting::ToggleMode::Checkbox);
    view.asiaServerSetting = AddToggleSetting("AsiaPacific", g, {0, 20}, region, ToggleSetting::ToggleMode::Checkbox);
    ToggleGroup* radar = Group("RadarGroup", g);
    view.dynamicRadarSetting = AddToggleSetting("DynamicRadar", g, {400, 180}, radar, ToggleSetting::ToggleMode::Checkbox);
    view.fixedRadarSetting = AddToggleSetting("FixedRadar", g, {400, 100}, radar, ToggleSetting::ToggleMode::Checkbox);
    GameObject* languageNode = ViewTemplate::Node("Language", g, {-400, -60}, {360, 70})->gameObject();
    languageNode->AddComponent<Image>();
    Dropdown* language = languageNode->AddComponent<Dropdown>();
    language->captionText = ViewTemplate::AddText("Label", language->transform(), "", {0, 0}, {340, 60});
    view.languageSelectionDropdown = language;
    view.facebookSyncSetting = AddAccountSyncButton("FacebookSync", g, {0, -100});
    view.googleSyncSetting = AddAccountSyncButton("GoogleSync", g, {0, -190});
    view.appleSyncSetting = AddAccountSyncButton("AppleSync", g, {400, -190});
    view.playerIdText = ViewTemplate::AddText("PlayerId", g, "", {-400, -200}, {400, 50});
    view.buildNumberText = ViewTemplate::AddText("BuildNumber", g, "", {400, -100}, {400, 50});

    RectTransform* graphics = ViewTemplate::Node("Graphics", t, {0.0f, -60.0f}, {1200.0f, 460.0f});
    view.graphicsTabContent = graphics->gameObject();
    Transform* gr = graphics->transform();
    ToggleGroup* quality = Group("QualityGroup", gr);
    view.lowGraphicsSetting = AddToggleSetting("Low", gr, {-300, 120}, quality, ToggleSetting::ToggleMode::Checkbox);
    view.midGraphicsSetting = AddToggleSetting("Medium", gr, {0, 120}, quality, ToggleSetting::ToggleMode::Checkbox);
    view.highGraphicsSetting = AddToggleSetting("High", gr, {300, 120}, quality, ToggleSetting::ToggleMode::Checkbox);
    ToggleGroup* fps = Group("FramerateGroup", gr);
    view.thirtyFpsSetting = AddToggleSetting("ThirtyFps", gr, {-150, -40}, fps, ToggleSetting::ToggleMode::Checkbox);
    view.sixtyFpsSetting = AddToggleSetting("SixtyFps", gr, {150, -40}, fps, ToggleSetting::ToggleMode::Checkbox);

    RectTransform* controls = ViewTemplate::Node("Controls", t, {0.0f, -60.0f}, {1200.0f, 460.0f});
    view.controlsTabContent = controls->gameObject();
    Transform* c = controls->transform();
    ToggleGroup* scheme = Group("SchemeGroup", c);
    view.basicControlsSetting = AddControlsSetting("BasicControls", c, {-200, 100}, scheme);
    view.advancedControlsSetting = AddControlsSetting("AdvancedControls", c, {200, 100}, scheme);
    view.autoCalibrateGyroSetting = AddToggleSetting("AutoCalibrateGyro", c, {-400, -120}, nullptr);
    view.invertYAxisSetting = AddToggleSetting("InvertYAxis", c, {0, -120}, nullptr);
    view.stabilizeThrustLeverSetting = AddToggleSetting("SpringThrustLever", c, {400, -120}, nullptr);
  });
}

}  // namespace cv
