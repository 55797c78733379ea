/*
 * Connects the HUD view to the local player's jet and turns the view's quit and options events
 * into popups over the match. Presenting fills the view, subscribes to it and to the jet's health,
 * then hands over to the derived screen; dismissing removes those subscriptions. A confirmed quit
 * dismisses the attached controllers and loads the two menu scenes, and the hangar is presented
 * once both are in.
 */
#include "hud/screens/gameplay_view_controller.h"

#include "app/factory/view_controller_factory.h"
#include "shell/log/logger.h"
#include "shell/text/localization.h"
#include "combat/health/health_component.h"
#include "combat/jets/components_container.h"
#include "combat/jets/jet_components.h"
#include "platform/render/camera.h"
#include "platform/scene/scene.h"

namespace cv {

GameplayViewController::GameplayViewController(const GameplayView* viewTemplate, ViewControllerFactory& factory,
                                               std::shared_ptr<const IHudConsumables> consumables)
    : ViewControllerImplementation(viewTemplate),
      wireframe(factory.wireframe()),
      viewControllerFactory(factory),
      requestorCollection(factory.requestorCollection()),
      cacheCollection(factory.cacheCollection()),
      configCollection(factory.configCollection()),
      consumableCollection(std::move(consumables)) {}

void GameplayViewController::Present() {
  SetupView();
  // Comes second so that the derived screen finds playerJet and healthComponent already filled.
  InternalSetup();
}

void GameplayViewController::SetupView() {
  GameplayView* view = TView();
  if (!view) return;
  PlayerJetComponent* own = ComponentsContainer<PlayerJetComponent>::First();
  GameObject* jet = own ? own->gameObject() : nullptr;
  if (!jet) Logger::Error("[GameplayViewController] No player jet in the match scene");
  playerJet = jet;
  // The view gets a plain pointer to the consumables, which consumableCollection keeps alive. This
  // and the two subscriptions below run without a jet too, so the player can still leave such a
  // match.
  view->Setup(PlayerHudJet::Of(jet, Camera::main()), consumableCollection.get(), configCollection, RadarMapTextureId());
  quitToken_ = view->QuitGameplay.Add([this] { QuitGameplay(); });
  optionsToken_ = view->OnOptionsClicked.Add([this] { ShowOptions(); });
  if (!jet) return;
  healthComponent = jet->GetComponent<HealthComponent>();
  if (HealthComponent* health = healthComponent.Get()) {
    destroyedToken_ = health->OnDestroyed.Add([this](const DamageSource& source) { HandlePlayerStartRespawn(source); });
    revivedToken_ = health->OnRevived.Add([this] { HandlePlayerRespawned(); });
  }
}

// Works after the health component is gone: the reference then reads null and just the tokens are
// cleared.
void GameplayViewController::RemoveHealthSubscriptions() {
  if (HealthComponent* health = healthComponent.Get()) {
    health->OnDestroyed.Remove(destroyedToken_);
    health->OnRevived.Remove(revivedToken_);
  }
  destroyedToken_ = revivedToken_ = 0;
}

void GameplayViewController::Dismiss() {
  if (GameplayView* view = TView()) {
    view->QuitGameplay.Remove(quitToken_);
    view->OnOptionsClicked.Remove(optionsToken_);
  }
  RemoveHealthSubscriptions();
}

void GameplayViewController::ShowQuitMatchConfirmationPopup() {
  auto popup = viewControllerFactory.CreateGenericPopupViewController();
  if (!popup) return;
  // Held weakly because the popup keeps this callback; a shared pointer inside it would keep the
  // popup alive through itself.
  std::weak_ptr<IGenericPopupViewController> weak = popup;
  auto back = [weak] {
    if (auto p = weak.lock()) p->Back();
  };
  popup->SetupTwoButtons(
      GenericPopupStyle(LocalizationService::Localize("quitMatch", LocalizationPreprocess::AllUpperCase),
                        LocalizationService::Localize("quitMatchConfirmationPhrase")),
      GenericPopupButtonData(GenericPopupButtonColor::White,
                             LocalizationService::Localize("no", LocalizationPreprocess::AllUpperCase), back),
      GenericPopupButtonData(GenericPopupButtonColor::Yellow,
                             LocalizationService::Localize("yes", LocalizationPreprocess::AllUpperCase),
                             [this, alive = std::weak_ptr<bool>(alive_)] {
                               // alive_ is owned by the controller alone, so the lock fails once
                               // the controller is gone and its members are not touched.
                               if (alive.lock()) ReturnToMenu();
                             }),
      back);
  PresentOverMatch(popup);
}

void GameplayViewController::ShowOptions() {
  // A tap while a popup is up must not pause again or stack a second menu.
  if (IsPresentingViewController()) return;
  if (!PauseMatch(true)) {
    QuitGameplay();
    return;
  }
  auto popup = viewControllerFactory.CreateGenericPopupViewController();
  if (!popup) {
    // Without a menu nothing would offer Resume, so the pause is undone.
    PauseMatch(false);
    return;
  }
  std::weak_ptr<IGenericPopupViewController> weak = popup;
  // Serves both the Resume button and the popup's own way back, so leaving the menu by either
  // restarts the match.
  auto resume = [this, weak, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    PauseMatch(false);
    if (auto p = weak.lock()) p->Back();
  };
  popup->SetupTwoButtons(
      GenericPopupStyle(LocalizationService::Localize("matchPaused", LocalizationPreprocess::AllUpperCase),
                        LocalizationService::Localize("matchPausedMessage")),
      GenericPopupButtonData(GenericPopupButtonColor::White,
                             LocalizationService::Localize("quitMatch", LocalizationPreprocess::AllUpperCase),
                             [this, alive = std::weak_ptr<bool>(alive_)] {
                               if (!alive.lock()) return;
                               // Undone before leaving, so that the pause is not carried into the
                               // menu.
                               PauseMatch(false);
                               ReturnToMenu();
                             }),
      GenericPopupButtonData(GenericPopupButtonColor::Yellow,
                             LocalizationService::Localize("resume", LocalizationPreprocess::AllUpperCase), resume),
      resume);
  PresentOverMatch(popup);
}

void GameplayViewController::PresentOverMatch(const std::shared_ptr<IViewController>& popup) {
  // Presenting sets the child's order, so the override has to follow it: with the match at 10 the
  // popup goes from 12 to 14, past the respawn and end screens at 13.
  PresentViewController(popup);
  // Presented children stand two above; the match's respawn and end screens
  // stand three above the match, and their words went over the popup.
  if (popup) popup->SetStackOrder(StackOrder() + 4);
}

void GameplayViewController::ReturnToMenu() {
  DismissAttachedControllers();
  ChangeToMetagameScene();
}

void GameplayViewController::ChangeToMetagameScene() {
  // Shared by both load callbacks: the first to finish brings it to 1 and returns, the second
  // brings it to 0 and goes on. They hold the factory and the wireframe, not this controller,
  // which may be gone by then, so those two have to outlive the loads.
  auto pending = std::make_shared<int>(2);
  ViewControllerFactory* factory = &viewControllerFactory;
  ISceneWireframe* frame = wireframe;
  // Whichever load completes last opens the hangar, once.
  auto loaded = [pending, factory, frame](AsyncOperation&) {
    if (--*pending != 0) return;
    if (!frame) {
      Logger::Error("[GameplayViewController] No scene wireframe for the hangar");
      return;
    }
    frame->SetActiveScene(HangarScene);
    factory->Refresh3DControllers();
    if (auto hangar = factory->CreateHangarViewController())
      frame->PresentViewController(std::dynamic_pointer_cast<ViewController>(hangar));
  };
  // Single replaces the scenes loaded so far, so it is asked for first and the additive scene then
  // joins it.
  SceneManager::LoadSceneAsync(HangarScene, LoadSceneMode::Single, loaded);
  SceneManager::LoadSceneAsync(MetagameScene, LoadSceneMode::Additive, loaded);
  if (const auto& clanWars = cacheCollection.ClanWars) clanWars->Invalidate();
}

}  // namespace cv
