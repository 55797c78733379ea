#pragma once
// The in-match HUD's screen: binds the HUD to the local player's jet,
// follows the jet's destruction and revival, asks before quitting and goes
// back to the hangar. The online and practice match screen and the
// tutorial's derive from it.
#include <memory>
#include <string>

#include "app/model/metagame_caches.h"
#include "app/model/metagame_requestors.h"
#include "app/ui/view_controller_implementation.h"
#include "hud/gameplay_view.h"
#include "match/flow/damage_source.h"
#include "platform/core/event.h"

namespace cv {

class ViewControllerFactory;
class ISceneWireframe;
class MetagameConfigCollection;
class IHudConsumables;
class HealthComponent;

class GameplayViewController : public ViewControllerImplementation<GameplayView> {
 public:
  static constexpr const char* HangarScene = "HangarScene";
  static constexpr const char* MetagameScene = "MetagameScene";

  GameplayViewController(const GameplayView* viewTemplate, ViewControllerFactory& factory,
                         std::shared_ptr<const IHudConsumables> consumables);

  virtual std::string RadarMapTextureId() const { return "MatchMap"; }
  void ShowQuitMatchConfirmationPopup();
  void ChangeToMetagameScene();

 protected:
  void Present() override;
  void Dismiss() override;

  virtual void InternalSetup() = 0;
  virtual void QuitGameplay() { ShowQuitMatchConfirmationPopup(); }
  // The options button: a match that can stop (practice) pauses under its
  // menu, Resume or Quit; one that cannot (online) asks to quit, as the
  // quit button does.
  virtual void ShowOptions();
  // Stops or restarts the match's clock and jets; false when this match
  // cannot stop.
  virtual bool PauseMatch(bool /*pause*/) { return false; }
  // The quit popup's "yes".
  virtual void ReturnToMenu();
  // A popup over the match stands above every screen of the match, the
  // respawn and end screens included.
  void PresentOverMatch(const std::shared_ptr<IViewController>& popup);
  virtual void HandlePlayerStartRespawn(const DamageSource& source) = 0;
  virtual void HandlePlayerRespawned() = 0;

  // The health subscriptions of SetupView; none once removed.
  void RemoveHealthSubscriptions();

  ISceneWireframe* wireframe = nullptr;
  ViewControllerFactory& viewControllerFactory;
  MetagameRequestorCollection requestorCollection;
  MetagameCacheCollection cacheCollection;
  MetagameConfigCollection* configCollection = nullptr;
  std::shared_ptr<const IHudConsumables> consumableCollection;
  Ref<HealthComponent> healthComponent;
  Ref<GameObject> playerJet;

 private:
  void SetupView();

  EventToken quitToken_ = 0, optionsToken_ = 0, destroyedToken_ = 0, revivedToken_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cv
