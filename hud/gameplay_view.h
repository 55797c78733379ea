/*
 * Gathers the pieces of the match HUD in one view and offers them to game code through IPlayerHud.
 * Its buttons, labels and sub views are public fields filled by the template's build code, which
 * has to run before Setup or an accessor can make use of them. Setup then receives the jet as a
 * bundle of pointers, together with the consumables, the remote configs and a map texture id. From
 * there, input leaves through the events, and game code reaches in through the overrides, many of
 * which simply hand out one field as a PlayerHudSubView pointer.
 */
#pragma once
// The root of the in-match HUD. `Setup` binds it, once, to the local
// player's jet: from then on every control writes the jet's InputComponent
// and every element reads the jet's components each frame. The control
// scheme switch, the lives label and the health bar live here too.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/settings/settings.h"
#include "app/ui/view.h"
#include "hud/analog_stick_system.h"
#include "hud/enhancements_view.h"
#include "hud/fading_text.h"
#include "hud/flare_button.h"
#include "hud/gyro_system.h"
#include "hud/hp_view.h"
#include "hud/lever_system.h"
#include "hud/markers/alerts.h"
#include "hud/markers/radar_system.h"
#include "hud/markers/target_screen.h"
#include "hud/missile_button_view.h"
#include "hud/player_hud.h"
#include "hud/toast_manager.h"
#include "platform/core/event.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class Camera;
class IHudConsumables;
class RemoteConfigCollection;
class AnimationComponent;
class AnimationSystem;
class AutoShootSystem;
class JetCameraSystem;
class PlayerJetComponent;
class TeamComponent;
class PhysicsComponent;
class ScoreComponent;

// The local player's jet as the HUD binds to it. The animation and camera
// systems are for the target screen; the camera, when not given, is the
// jet camera's or else the scene's main one.
struct PlayerHudJet {
  // Plain pointers that own nothing and start as null, so a bundle can be filled in part; the
  // components must stay alive for as long as something reads them through it.
  AnimationComponent* animationComponent = nullptr;
  AnimationSystem* animationSystem = nullptr;
  InputComponent* inputComponent = nullptr;
  HealthComponent* healthComponent = nullptr;
  JetCameraSystem* jetCameraSystem = nullptr;
  AutoShootSystem* autoShootSystem = nullptr;
  FlareComponent* flareComponent = nullptr;
  JetMissileSystem* jetMissileSystem = nullptr;
  JetEnhancementSystem* jetEnhancementSystem = nullptr;
  MissileReloadComponent* missileReloadComponent = nullptr;
  Camera* mainCamera = nullptr;
  PlayerJetComponent* playerJetComponent = nullptr;
  TargetComponent* targetComponent = nullptr;
  TeamComponent* playerTeamComponent = nullptr;
  TargetableComponent* playerTargetableComponent = nullptr;
  PhysicsComponent* playerPhysicsComponent = nullptr;
  ScoreComponent* playerScoreComponent = nullptr;

  // The parts of a match jet (null: none of them).
  static PlayerHudJet Of(GameObject* jet, Camera* mainCamera = nullptr);
};

class GameplayView : public RegularView, public IPlayerHud {
 public:
  static constexpr float HudFadeAnimationDuration = 0.1f;

  Event<> OnRadarClicked;
  Event<> QuitGameplay;
  // The options (pause) button at the top.
  Event<> OnOptionsClicked;
  Event<> OnChangedController;
  Event<float> OnLeverValueChanged;
  // This event and the next two have matching Add and Remove pairs in the overrides below, so a
  // holder of the interface can listen to them. The events above have no such pair here and need
  // the concrete view.
  Event<> OnMissileSwitch;
  Event<> OnMissileButtonPressed;
  Event<> OnFlareUsed;

  // Authored with the template.
  Ref<Button> controlsButton, gyroButton, restartButton, deadCamInputBlocker;
  Ref<Text> controlsText, livesText;
  Ref<GameObject> lever;
  Ref<CanvasGroup> hud;
  Ref<Text> objectiveLabel;
  Ref<GameObject> targettingView;
  Ref<RectTransform> hudCanvasRect;
  // The cv:: prefix is needed because the class also has a method called AnalogStickSystem, which
  // hides the type's name in class scope. The same holds for the other prefixed fields;
  // EnhancementsView and GenericHudSubView share their names with no method and go without it.
  Ref<cv::AnalogStickSystem> analogStickSystem;
  Ref<cv::FlareButton> flareButton;
  Ref<cv::FadingText> missileName;
  Ref<cv::LeverSystem> leverSystem;
  Ref<cv::GyroSystem> gyro;
  Ref<GenericHudSubView> missileSwitchButton;
  Ref<cv::MissileButtonView> missileButtonView;
  Ref<cv::HpView> hpView;
  // These hold the sub view component, not the Button or Text itself. The template puts it on the
  // button's own object for options and quit, and on a node around the text for lives and
  // objective.
  Ref<GenericHudSubView> optionsButton, quitButton, livesLabel, objectiveView;
  Ref<EnhancementsView> enhancementsView;
  Ref<cv::TargetScreen> targetScreen;
  Ref<cv::DamageOverlay> damageOverlay;
  Ref<cv::ToastManager> toastManager;
  Ref<cv::RadarSystem> radarSystem;
  Ref<cv::MissileWarningView> missileWarningView;

  // Set by Setup.
  const IHudConsumables* consumableCollection = nullptr;
  Ref<HealthComponent> healthComponent;
  Ref<InputComponent> inputComponent;
  Ref<MissileReloadComponent> missileReloadComponent;
  Ref<JetEnhancementSystem> enhancementSystem;

  ControlScheme controlScheme = ControlScheme::Basic;
  std::int32_t currentLives = 0;
  std::vector<Ref<GameObject>> hudSubViews;

  // Consumables and configs come as plain pointers to const, so no ownership passes with them; the
  // caller keeps alive whatever the view holds on to, such as consumableCollection.
  void Setup(const PlayerHudJet& jet, const IHudConsumables* consumables, const RemoteConfigCollection* configs,
             const std::string& mapTextureId);
  void SetControlScheme(ControlScheme value);
  void SetTargettingView(bool isActive);
  void SetAnalogVisible(bool isVisible);
  void AddToHudSubviews(GameObject* subView);
  void HideEnhancementsButtonsPanel();
  // Only raises the event: the view does nothing else here, and leaving the match is up to the
  // listeners of QuitGameplay.
  void ReturnToMetagame() { QuitGameplay.Raise(); }

  // The controls button: the other scheme, then the tilt recalibrated.
  void SwitchControlScheme();

  // IPlayerHud.
  EventToken AddOnMissileButtonPressed(std::function<void()> handler) override;
  // Takes the token that the matching Add returned, since a std::function can't be compared to
  // find the handler again. A caller that drops the token has no way to unsubscribe through this
  // interface.
  void RemoveOnMissileButtonPressed(EventToken token) override;
  EventToken AddOnMissileSwitch(std::function<void()> handler) override;
  void RemoveOnMissileSwitch(EventToken token) override;
  EventToken AddOnFlareUsed(std::function<void()> handler) override;
  void RemoveOnFlareUsed(EventToken token) override;
  void SetObjectiveText(const std::string& objective) override;
  void SetMissileSlot(std::int32_t missileIndex) override;
  void SetFlareAmount(std::int32_t amount) override;
  void SetHudAndSubviewsActive(bool isVisible) override;
  void ResetAnalogStick() override;
  void FadeHudTo(float alphaValue) override;
  void SetupAvailableEnhancements() override;
  void SetLeverValue(float value) override;
  void SetOuterArrowConfig(const OuterArrowConfig& newConfig) override;
  // The conversion to PlayerHudSubView needs the complete type of each field, which is why the sub
  // views' headers are included above and not just forward declared. The caller gets a plain
  // pointer and must not delete it.
  PlayerHudSubView* TargetScreen() override { return targetScreen.Get(); }
  PlayerHudSubView* ToastManager() override { return toastManager.Get(); }
  PlayerHudSubView* DamageOverlay() override { return damageOverlay.Get(); }
  PlayerHudSubView* RadarSystem() override { return radarSystem.Get(); }
  PlayerHudSubView* MissileWarningView() override { return missileWarningView.Get(); }
  PlayerHudSubView* ObjectiveView() override { return objectiveView.Get(); }
  PlayerHudSubView* AnalogStickSystem() override { return analogStickSystem.Get(); }
  PlayerHudSubView* FlareButton() override { return flareButton.Get(); }
  // The interface names this one by its type, while the field names its use: it is the fading
  // label for the missile's name.
  PlayerHudSubView* FadingText() override { return missileName.Get(); }
  PlayerHudSubView* LeverSystem() override { return leverSystem.Get(); }
  PlayerHudSubView* GyroSystem() override { return gyro.Get(); }
  PlayerHudSubView* MissileButtonView() override { return missileButtonView.Get(); }
  PlayerHudSubView* MissileSwitchButton() override { return missileSwitchButton.Get(); }
  PlayerHudSubView* HpView() override { return hpView.Get(); }
  PlayerHudSubView* OptionsButton() override { return optionsButton.Get(); }
  PlayerHudSubView* QuitButton() override { return quitButton.Get(); }
  PlayerHudSubView* LivesLabel() override { return livesLabel.Get(); }
  // Returns the whole enhancements view, with its panels, and not just the menu button inside it;
  // hiding the result's object hides them all.
  PlayerHudSubView* EnhancementsMenuButton() override { return enhancementsView.Get(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void OnMissileSwitched();
  void Unsubscribe();

  // One token for each subscription, because a token identifies a single handler and is needed to
  // remove it later.
  EventToken controlsToken_ = 0, gyroToken_ = 0, restartToken_ = 0, optionsToken_ = 0;
  EventToken missileToken_ = 0, flareToken_ = 0, leverToken_ = 0, radarToken_ = 0;
};

}  // namespace cv
