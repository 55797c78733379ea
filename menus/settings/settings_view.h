#pragma once
// The settings screen's view: three tabs (general, graphics, controls), the
// toggles of the player settings in groups of exclusive choices, the player
// id and build, the language list and the account-sync buttons. It maps the
// toggles to setting values and routes their changes to its events; it
// stores nothing itself.
#include <map>
#include <string>
#include <vector>

#include "shell/settings/settings.h"
#include "shell/text/localization.h"
#include "app/ui/topbar/top_bar.h"
#include "app/widgets/settings_tab.h"
#include "metagame/account/login_providers.h"
#include "platform/core/event.h"
#include "platform/math/color.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

// A label of the screen whose text is the strings' text for its key, looked
// up each time it is shown (the strings may load after the screen is made).
class SettingsLabel : public Component {
 public:
  std::string key;
  LocalizationPreprocess preprocess = LocalizationPreprocess::None;

 protected:
  void OnEnable() override;
};

// A toggle drawn as a checkbox or a sliding knob.
class ToggleSetting : public Component {
 public:
  enum class ToggleMode { Checkbox = 0, Knob = 1 };
  static constexpr float KnobSlideSeconds = 0.1f;
  static constexpr float OffAlpha = 0.25f;

  Ref<Toggle> toggle;
  ToggleMode mode = ToggleMode::Knob;
  Ref<RectTransform> label;
  Ref<GameObject> checkboxRegion;
  Ref<GameObject> knobRegion;
  Ref<RectTransform> handle;
  Ref<RectTransform> background;
  Ref<Image> knobBackgroundImage;
  Ref<Image> knobHandleImage;
  float knobPosition = 0.0f;
  float checkboxLeftOffset = 0.0f;
  float knobLeftOffset = 0.0f;
  float knobBgAlpha = 1.0f;
  float knobHandleAlpha = 1.0f;

  Event<bool> OnToggleChange;

  bool IsOn() const { return toggle && toggle->isOn(); }
  void SetIsOn(bool on) {
    if (toggle) toggle->SetIsOn(on);
  }

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void OnChanged(bool isOn);
  void PlaceKnob(bool isOn);
  EventToken toggleToken_ = 0;
};

// A control-scheme choice: its own background shows whether it is chosen.
class ControlsSetting : public Component {
 public:
  Ref<Toggle> toggle;
  Ref<GameObject> selectedBg;
  Ref<GameObject> unselectedBg;

  bool IsSelected() const { return toggle && toggle->isOn(); }
  void SetSelected(bool on) {
    if (toggle) toggle->SetIsOn(on);
    ChangeBg(on);
  }
  void ChangeBg(bool toggledOn);

 protected:
  void Update() override { ChangeBg(IsSelected()); }
};

// The button of one sign-in provider, coloured and labelled by whether the
// account is linked to it.
class AccountSyncButton : public Component {
 public:
  Color unconnectedColor{1.0f, 1.0f, 1.0f, 1.0f};
  Color connectedColor{0.2f, 1.0f, 0.2f, 1.0f};
  Ref<Image> background;
  Ref<GameObject> connectedText;
  Ref<GameObject> toConnectText;
  Ref<Button> button;

  bool IsConnected() const { return isConnected_; }
  void SetIsConnected(bool connected) {
    isConnected_ = connected;
    UpdateAppearance();
  }
  Button* SyncButton() const { return button.Get(); }
  void UpdateAppearance();

 protected:
  void Awake() override { UpdateAppearance(); }

 private:
  bool isConnected_ = false;
};

class SettingsView : public TopBarView {
 public:
  enum class Tab { General, Graphics, Controls };

  Ref<Text> playerIdText;
  Ref<Text> buildNumberText;
  Ref<GameObject> tabsRegion;
  Ref<SettingsTab> generalTab, graphicsTab, controlsTab;
  Ref<GameObject> generalTabContent, graphicsTabContent, controlsTabContent;
  Ref<AccountSyncButton> appleSyncSetting, googleSyncSetting, facebookSyncSetting;
  Ref<ToggleSetting> autoCalibrateGyroSetting, invertYAxisSetting, stabilizeThrustLeverSetting;
  Ref<ToggleSetting> automaticServerSetting, naServerSetting, asiaServerSetting;
  Ref<ToggleSetting> dynamicRadarSetting, fixedRadarSetting;
  Ref<ToggleSetting> sfxSetting, musicSetting;
  Ref<ControlsSetting> basicControlsSetting, advancedControlsSetting;
  Ref<ToggleSetting> lowGraphicsSetting, midGraphicsSetting, highGraphicsSetting;
  Ref<ToggleSetting> thirtyFpsSetting, sixtyFpsSetting;
  Ref<Dropdown> languageSelectionDropdown;

  Event<ProviderType> OnLoginSettingClick;
  Event<ProviderType> OnLogoutSettingClick;
  Event<const std::string&> OnLanguageChange;
  Event<bool> OnMusicSettingChange;
  Event<QualityLevel> OnQualityLevelChange;
  Event<> OnSettingChange;

  bool AutoCalibrateGyro() const { return On(autoCalibrateGyroSetting); }
  void SetAutoCalibrateGyro(bool v) { Set(autoCalibrateGyroSetting, v); }
  bool InvertYAxis() const { return On(invertYAxisSetting); }
  void SetInvertYAxis(bool v) { Set(invertYAxisSetting, v); }
  bool SpringThrustLever() const { return On(stabilizeThrustLeverSetting); }
  void SetSpringThrustLever(bool v) { Set(stabilizeThrustLeverSetting, v); }
  bool SoundsActivated() const { return On(sfxSetting); }
  void SetSoundsActivated(bool v) { Set(sfxSetting, v); }
  bool MusicActivated() const { return On(musicSetting); }
  void SetMusicActivated(bool v) { Set(musicSetting, v); }
  // 1 fixed, else 0 (a stored full map shows as dynamic).
  std::int32_t RadarType() const { return On(fixedRadarSetting) ? 1 : 0; }
  void SetRadarType(std::int32_t value);
  // 1 Asia, 0 North America, else 2 (automatic).
  std::int32_t ServerRegion() const;
  void SetServerRegion(std::int32_t value);
  bool IsAdvancedControlsActivated() const { return advancedControlsSetting && advancedControlsSetting->IsSelected(); }
  void SetIsAdvancedControlsActivated(bool value);
  // 2 high, 1 medium, else 0.
  std::int32_t GraphicsLevel() const;
  void SetGraphicsLevel(std::int32_t value);
  // 30 when the 30 fps toggle is on, else 60.
  std::int32_t TargetFramerate() const { return On(thirtyFpsSetting) ? 30 : 60; }
  void SetTargetFramerate(std::int32_t value);
  bool FacebookConnected() const { return Linked(facebookSyncSetting); }
  void SetFacebookConnected(bool v) { Link(facebookSyncSetting, v); }
  bool GoogleConnected() const { return Linked(googleSyncSetting); }
  void SetGoogleConnected(bool v) { Link(googleSyncSetting, v); }
  bool AppleConnected() const { return Linked(appleSyncSetting); }
  void SetAppleConnected(bool v) { Link(appleSyncSetting, v); }

  void SetupGameInfos(const std::string& playerId, const std::string& buildNumber);
  void SetupLanguages(const std::vector<std::string>& languageOptions, const std::string& selectedLanguage);
  void SetupTabs();
  void SelectTab(SettingsTab* tab);
  SettingsTab* SelectedTab() const;

  void SetupAccountSyncButtons();
  void ResetAccountSyncButtons();
  void HandleFacebookSetting() { HandleAccountSyncSetting(true, ProviderType::Facebook); }
  void HandleGoogleSetting() { HandleAccountSyncSetting(true, ProviderType::GooglePlay); }
  void HandleAppleSetting() { HandleAccountSyncSetting(true, ProviderType::SignInWithApple); }
  void HandleAccountSyncSetting(bool isOn, ProviderType provider);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  static bool On(const Ref<ToggleSetting>& t) { return t && t->IsOn(); }
  static void Set(const Ref<ToggleSetting>& t, bool v) {
    if (t) t->SetIsOn(v);
  }
  static bool Linked(const Ref<AccountSyncButton>& b) { return b && b->IsConnected(); }
  static void Link(const Ref<AccountSyncButton>& b, bool v) {
    if (b) b->SetIsConnected(v);
  }
  void Route(const Ref<ToggleSetting>& setting, std::function<void(bool)> handler);

  std::vector<SettingsTab*> tabs_;
  std::map<SettingsTab*, GameObject*> tabsContentMap_;
  std::vector<std::pair<Event<SettingsTab*>*, EventToken>> tabTokens_;
  std::vector<std::pair<Event<bool>*, EventToken>> toggleTokens_;
  EventToken facebookToken_ = 0, googleToken_ = 0, languageToken_ = 0;
};

void RegisterSettingsViewTemplate();

}  // namespace cv
