/*
 * Connects the in-flight HUD to one jet and passes the player's actions on as events.
 * PlayerHudJet::Of collects the jet's components, Setup hands them to the sub views together with
 * the match's records or the built-in tuning, and small methods then let the owner change single
 * parts. What a sub view reports, such as a missile press or a lever move, is raised again here,
 * so listeners need not know the parts. Parts are tested for null before use, so a layout may
 * leave some out.
 */
#include "hud/gameplay_view.h"

#include <cctype>

#include "shell/config/remote_config.h"
#include "shell/log/logger.h"
#include "shell/text/localization.h"
#include "combat/jets/flight_systems.h"
#include "combat/jets/jet_components.h"
#include "combat/match/score_component.h"
#include "combat/visuals/animation_component.h"
#include "combat/visuals/animation_system.h"
#include "combat/visuals/jet_camera.h"
#include "platform/render/camera.h"
#include "combat/weapons/guns.h"
#include "hud/hud_consumables.h"
#include "platform/tween/tween_shortcuts.h"

namespace cv {

// Looks up the jet's components once, so that the sub views can be handed theirs without
// searching. Without a jet, only the given camera is filled in.
PlayerHudJet PlayerHudJet::Of(GameObject* jet, Camera* mainCamera) {
  PlayerHudJet parts;
  parts.mainCamera = mainCamera;
  if (!jet) return parts;
  parts.animationComponent = jet->GetComponent<AnimationComponent>();
  parts.animationSystem = jet->GetComponent<AnimationSystem>();
  parts.jetCameraSystem = jet->GetComponent<JetCameraSystem>();
  // The camera is chosen in order: the one given, the jet's own, then the first main camera
  // component in the container that has a Camera.
  if (!parts.mainCamera && parts.jetCameraSystem) parts.mainCamera = parts.jetCameraSystem->camera();
  if (!parts.mainCamera)
    for (MainCameraComponent* main : ComponentsContainer<MainCameraComponent>::Iterate())
      if (!parts.mainCamera) parts.mainCamera = main->GetComponent<Camera>();
  parts.inputComponent = jet->GetComponent<InputComponent>();
  parts.healthComponent = jet->GetComponent<HealthComponent>();
  parts.autoShootSystem = jet->GetComponent<AutoShootSystem>();
  parts.flareComponent = jet->GetComponent<FlareComponent>();
  parts.jetMissileSystem = jet->GetComponent<JetMissileSystem>();
  parts.jetEnhancementSystem = jet->GetComponent<JetEnhancementSystem>();
  parts.missileReloadComponent = jet->GetComponent<MissileReloadComponent>();
  parts.playerJetComponent = jet->GetComponent<PlayerJetComponent>();
  parts.targetComponent = jet->GetComponent<TargetComponent>();
  parts.playerTeamComponent = jet->GetComponent<TeamComponent>();
  parts.playerTargetableComponent = jet->GetComponent<TargetableComponent>();
  parts.playerPhysicsComponent = jet->GetComponent<PhysicsComponent>();
  parts.playerScoreComponent = jet->GetComponent<ScoreComponent>();
  return parts;
}

namespace {
// The tuning the template is authored with, until the match's records replace it.
const GyroData& AuthoredGyro() {
  // A function static lives until the program ends, so views may keep its address.
  static const GyroData data;
  return data;
}
const FlareData& AuthoredFlare() {
  static const FlareData data{"PlayerFlare"};
  return data;
}
// Builds the localization key by lower-casing the first word: Hybrid gives hybridControlSystem,
// and any other scheme gives basicControlSystem.
std::string SchemeKey(ControlScheme scheme) {
  std::string name = scheme == ControlScheme::Hybrid ? "Hybrid" : "Basic";
  // The cast to unsigned char is required: tolower is undefined for negative char values.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name + "ControlSystem";
}
}  // namespace

void GameplayView::Setup(const PlayerHudJet& jet, const IHudConsumables* consumables,
                         const RemoteConfigCollection* configs, const std::string& mapTextureId) {
  // Logged but not fatal: the rest of the HUD is still set up without an input.
  if (!jet.inputComponent) Logger::Error("[GameplayView] The HUD has no own jet: the controls steer nothing");
  healthComponent = jet.healthComponent;
  inputComponent = jet.inputComponent;
  missileReloadComponent = jet.missileReloadComponent;
  enhancementSystem = jet.jetEnhancementSystem;
  consumableCollection = consumables;
  // `configs` may be null, and each record in it may be missing; either way the screen keeps the
  // value it had.
  if (auto* targets = targetScreen.Get()) {
    // The match's records, where it has them, over the authored ones.
    if (configs && configs->PlayerCamera()) targets->cameraData = configs->PlayerCamera();
    if (configs && configs->Convoys()) targets->shipData = configs->Convoys();
    if (configs && configs->PlayerWeapons()) targets->jetWeaponData = configs->PlayerWeapons();
    targets->Setup(jet.playerJetComponent, nullptr, jet.targetComponent, jet.autoShootSystem, jet.animationSystem,
                   jet.playerTeamComponent, jet.mainCamera);
  }
  if (auto* radar = radarSystem.Get()) {
    if (configs && configs->Radar()) radar->data = configs->Radar();
    radar->Setup(jet.playerTeamComponent, jet.mainCamera, Settings::RadarType, mapTextureId);
  }
  if (auto* overlay = damageOverlay.Get()) overlay->Setup(jet.healthComponent);

  // Taken from y because the stick measures its ring by height; 1 leaves canvas units as pixels.
  const float canvasScale = hudCanvasRect.Get() ? hudCanvasRect->localScale().y : 1.0f;
  if (auto* stick = analogStickSystem.Get()) stick->Setup(jet.inputComponent, canvasScale);

  if (auto* flares = flareButton.Get()) {
    // The button keeps this pointer and reads it in its Update, so the record has to live as long
    // as the button.
    const FlareData* flareData = configs && configs->PlayerFlare() ? configs->PlayerFlare() : &AuthoredFlare();
    flares->flareData = flareData;
    const auto flare = FindHudConsumable(consumables, flareData->ConsumableId());
    // The address of the local `flare` is good only for this call; the button takes the icon from
    // it and does not keep the pointer.
    flares->Setup(flare ? &*flare : nullptr, jet.inputComponent, jet.flareComponent, jet.playerTargetableComponent);
    flareToken_ = flares->OnFlareUsed.Add([this] { OnFlareUsed.Raise(); });
  }
  if (auto* throttle = leverSystem.Get()) throttle->Setup(jet.inputComponent);
  if (auto* bar = hpView.Get()) bar->Setup(jet.healthComponent);
  if (auto* toasts = toastManager.Get())
    toasts->Setup(jet.playerTargetableComponent, jet.jetMissileSystem, jet.playerPhysicsComponent,
                  jet.playerTeamComponent, jet.playerScoreComponent);
  if (auto* missiles = missileButtonView.Get()) {
    missiles->Setup(jet.inputComponent, jet.missileReloadComponent, jet.targetComponent, jet.jetMissileSystem,
                    [this] { OnMissileSwitched(); });
    missileToken_ = missiles->OnMissileButtonPressed.Add([this] { OnMissileButtonPressed.Raise(); });
  }
  if (auto* tilt = gyro.Get()) {
    tilt->data = configs && configs->Gyro() ? configs->Gyro() : &AuthoredGyro();
    if (!tilt->inputComponent.Get()) tilt->inputComponent = jet.inputComponent;
  }
  if (auto* warning = missileWarningView.Get()) {
    warning->targetableComponent = jet.playerTargetableComponent;
    // Unlike the button, the warning keeps its own flare data when the match has no record.
    if (configs && configs->PlayerFlare()) warning->flareData = configs->PlayerFlare();
  }
  // Objects added earlier are forgotten, so AddToHudSubviews has to be called after Setup.
  hudSubViews.clear();
  SetControlScheme(Settings::DefaultControlScheme);
  // The lever is listened to last, so a change it raises during a first Setup is not passed on.
  if (auto* throttle = leverSystem.Get())
    leverToken_ = throttle->OnLeverValueChanged.Add([this](float t) { OnLeverValueChanged.Raise(t); });
}

// Handed to the missile button as its switch callback. It shows the missile's icon, colour and
// name if the slot is valid and the catalogue knows the missile, and raises OnMissileSwitch in any
// case.
void GameplayView::OnMissileSwitched() {
  cv::MissileButtonView* missiles = missileButtonView.Get();
  MissileReloadComponent* reload = missileReloadComponent.Get();
  // With two slots, indexes 0 and 1 pass; -1 and 2 leave the icon and the name as they are.
  if (missiles && reload && missiles->currentSlotIndex >= 0 &&
      missiles->currentSlotIndex < static_cast<std::int32_t>(reload->slots.size())) {
    const std::string& missileId = reload->slots[static_cast<std::size_t>(missiles->currentSlotIndex)].missileId;
    if (const auto missile = FindHudConsumable(consumableCollection, missileId)) {
      missiles->ChangeMissileIconAndColor(missile->flatIcon, missile->flatColor);
      if (cv::FadingText* name = missileName.Get()) name->ShowText(missile->localizedName);
    } else {
      Logger::Error("[GameplayView] The missile {0} is not in the consumable catalogue", missileId);
    }
  }
  OnMissileSwitch.Raise();
}

// On screen the two schemes differ in the gyro button and the label; both show the lever. Without
// an input the HUD still changes, but no scheme is written for the jet.
void GameplayView::SetControlScheme(ControlScheme value) {
  InputComponent* input = inputComponent.Get();
  switch (value) {
    case ControlScheme::Hybrid:
      if (input) input->buffer.inputScheme = InputScheme::Hybrid;
      if (gyroButton.Get()) gyroButton->gameObject()->SetActive(true);
      if (lever.Get()) lever->SetActive(true);
      break;
    case ControlScheme::Basic:
      if (input) input->buffer.inputScheme = InputScheme::Basic;
      if (gyroButton.Get()) gyroButton->gameObject()->SetActive(false);
      if (lever.Get()) lever->SetActive(true);
      break;
  }
  if (Text* label = controlsText.Get())
    label->SetText(LocalizationService::Localize(SchemeKey(value), LocalizationPreprocess::AllUpperCase));
  controlScheme = value;
}

// Flips between the two schemes, calibrates the gyro whichever way the switch went, and raises the
// event last, when the new scheme is already in place.
void GameplayView::SwitchControlScheme() {
  SetControlScheme(controlScheme == ControlScheme::Hybrid ? ControlScheme::Basic : ControlScheme::Hybrid);
  if (cv::GyroSystem* tilt = gyro.Get()) {
    if (Settings::AutoCalibrateGyro)
      tilt->Calibrate();
    else
      tilt->CalibrateToDefault();
  }
  OnChangedController.Raise();
}

void GameplayView::SetTargettingView(bool isActive) {
  if (GameObject* view = targettingView.Get()) view->SetActive(isActive);
}

void GameplayView::SetAnalogVisible(bool isVisible) {
  if (cv::AnalogStickSystem* stick = analogStickSystem.Get()) stick->gameObject()->SetActive(isVisible);
}

void GameplayView::AddToHudSubviews(GameObject* subView) { hudSubViews.emplace_back(subView); }

void GameplayView::HideEnhancementsButtonsPanel() {
  if (EnhancementsView* panel = enhancementsView.Get()) panel->HideButtonsPanel();
}

// The returned token is what the matching Remove call needs, so the caller must keep it.
EventToken GameplayView::AddOnMissileButtonPressed(std::function<void()> handler) {
  return OnMissileButtonPressed.Add(std::move(handler));
}
void GameplayView::RemoveOnMissileButtonPressed(EventToken token) { OnMissileButtonPressed.Remove(token); }
EventToken GameplayView::AddOnMissileSwitch(std::function<void()> handler) {
  return OnMissileSwitch.Add(std::move(handler));
}
void GameplayView::RemoveOnMissileSwitch(EventToken token) { OnMissileSwitch.Remove(token); }
EventToken GameplayView::AddOnFlareUsed(std::function<void()> handler) { return OnFlareUsed.Add(std::move(handler)); }
void GameplayView::RemoveOnFlareUsed(EventToken token) { OnFlareUsed.Remove(token); }

void GameplayView::SetObjectiveText(const std::string& objective) {
  if (Text* label = objectiveLabel.Get()) label->SetText(objective);
}

// Sets the index only: icon, name and OnMissileSwitch come from OnMissileSwitched, not from here.
void GameplayView::SetMissileSlot(std::int32_t missileIndex) {
  if (cv::MissileButtonView* missiles = missileButtonView.Get()) missiles->currentSlotIndex = missileIndex;
}

// Needed for the first count, because the button itself updates the number only on a shot.
void GameplayView::SetFlareAmount(std::int32_t amount) {
  if (cv::FlareButton* flares = flareButton.Get()) flares->SetAmount(amount);
}

void GameplayView::SetHudAndSubviewsActive(bool isVisible) {
  if (CanvasGroup* group = hud.Get()) group->gameObject()->SetActive(isVisible);
  for (const Ref<GameObject>& subView : hudSubViews)
    if (GameObject* go = subView.Get()) go->SetActive(isVisible);
}

void GameplayView::ResetAnalogStick() {
  if (cv::AnalogStickSystem* stick = analogStickSystem.Get()) stick->ResetAnalogStick();
}

// Changes the group's alpha over time; unlike SetHudAndSubviewsActive it deactivates nothing and
// does not walk hudSubViews.
void GameplayView::FadeHudTo(float alphaValue) {
  if (CanvasGroup* group = hud.Get()) DOFade(group, alphaValue, HudFadeAnimationDuration);
}

// Separate from Setup but dependent on it: the input, system and consumables are the ones stored
// there.
void GameplayView::SetupAvailableEnhancements() {
  if (EnhancementsView* panel = enhancementsView.Get())
    panel->Setup(inputComponent.Get(), enhancementSystem.Get(), consumableCollection);
}

void GameplayView::SetLeverValue(float value) {
  if (cv::LeverSystem* throttle = leverSystem.Get()) throttle->SetSliderValue(value);
}

void GameplayView::SetOuterArrowConfig(const OuterArrowConfig& newConfig) {
  if (cv::TargetScreen* targets = targetScreen.Get()) targets->SetOuterArrowConfig(newConfig);
}

void GameplayView::Update() {
  HealthComponent* health = healthComponent.Get();
  // The text is localized again only when the number of lives differs from the last one shown.
  if (!health || health->Lives() == currentLives) return;
  currentLives = health->Lives();
  const FormatArg args[] = {FormatArg(currentLives)};
  if (Text* label = livesText.Get()) label->SetText(LocalizationService::Localize("livesLeft", LocalizationPreprocess::None, args));
  if (currentLives <= 0) {
    if (Button* blocker = deadCamInputBlocker.Get()) blocker->gameObject()->SetActive(true);
    if (Text* label = livesText.Get()) label->gameObject()->SetActive(false);
  }
}

// Each token is kept so that Unsubscribe can remove exactly these handlers when the view is
// disabled. Otherwise a second enabling would add a second handler, and one click on the controls
// button would switch the scheme twice, back to where it was.
void GameplayView::OnEnable() {
  RegularView::OnEnable();
  if (Button* b = controlsButton.Get()) controlsToken_ = b->onClick.AddListener([this] { SwitchControlScheme(); });
  if (Button* b = gyroButton.Get())
    gyroToken_ = b->onClick.AddListener([this] {
      if (cv::GyroSystem* tilt = gyro.Get()) tilt->Calibrate();
    });
  if (Button* b = restartButton.Get()) restartToken_ = b->onClick.AddListener([this] { QuitGameplay.Raise(); });
  if (Button* b = optionsButton ? optionsButton->gameObject()->GetComponent<Button>() : nullptr)
    optionsToken_ = b->onClick.AddListener([this] { OnOptionsClicked.Raise(); });
  if (cv::RadarSystem* r = radarSystem.Get()) radarToken_ = r->OnClick.Add([this] { OnRadarClicked.Raise(); });
}

void GameplayView::OnDisable() {
  RegularView::OnDisable();
  Unsubscribe();
}

// A token of 0 means not subscribed. Setting the tokens back to 0 at the end makes a second call
// in a row do nothing.
void GameplayView::Unsubscribe() {
  if (Button* b = controlsButton.Get(); b && controlsToken_) b->onClick.RemoveListener(controlsToken_);
  if (Button* b = gyroButton.Get(); b && gyroToken_) b->onClick.RemoveListener(gyroToken_);
  if (Button* b = restartButton.Get(); b && restartToken_) b->onClick.RemoveListener(restartToken_);
  if (Button* b = optionsButton ? optionsButton->gameObject()->GetComponent<Button>() : nullptr; b && optionsToken_)
    b->onClick.RemoveListener(optionsToken_);
  if (cv::MissileButtonView* m = missileButtonView.Get(); m && missileToken_) m->OnMissileButtonPressed.Remove(missileToken_);
  if (cv::LeverSystem* l = leverSystem.Get(); l && leverToken_) l->OnLeverValueChanged.Remove(leverToken_);
  if (cv::RadarSystem* r = radarSystem.Get(); r && radarToken_) r->OnClick.Remove(radarToken_);
  controlsToken_ = gyroToken_ = restartToken_ = optionsToken_ = missileToken_ = leverToken_ = radarToken_ = 0;
}

}  // namespace cv
