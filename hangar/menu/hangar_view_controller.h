/*
 * Declares the main menu's controller, which sits between the caches, the hangar scene and the
 * screen factory. The base class supplies the view, the caches and the top bar; the overrides add
 * the hub's own subscriptions and first fill. Services passed as raw pointers are borrowed, not
 * owned, and must outlive the controller.
 */
#pragma once
// The hub: the main menu over the 3D hangar. It shows the selected aircraft
// with its paint and decals, focuses the orbit camera on it, keeps its
// widgets current from the caches and opens every other root screen through
// the factory and the scene wireframe.
#include <memory>
#include <vector>

#include "app/model/chat_client.h"
#include "app/model/metagame_client.h"
#include "app/model/metagame_requestors.h"
#include "app/ui/topbar/top_bar_view_controller.h"
#include "combat/data/catalogues.h"
#include "hangar/menu/hangar_jet.h"
#include "hangar/menu/hangar_view.h"

namespace cv {

class HangarController;
class LootboxCollection;
class DecalCollection;
class PaintJobCollection;

class HangarViewController : public TopBarViewControllerImplementation<HangarView> {
 public:
  // Time between presenting the hub and connecting the chat client.
  static constexpr float kChatConnectDelaySeconds = 0.15f;

  HangarViewController(const HangarView* viewTemplate, std::shared_ptr<IMetagameClient> client,
                       std::shared_ptr<IChatClient> chatClient, IAppDelegate* appDelegate, ISceneWireframe& wireframe,
                       ViewControllerFactory& factory, MetagameCacheCollection caches,
                       MetagameConfigCollection& configs, MetagameRequestorCollection requestors,
                       LeagueCollection& leagues, LootboxCollection* lootboxes, FlagCollection& flags,
                       DecalCollection* decals, PaintJobCollection* paintJobs, ClanBadgeCollection* badges,
                       HangarController* hangarController);

  const std::vector<Aircraft>& OrderedAircrafts() const { return orderedAircrafts; }
  // Position in OrderedAircrafts(). It is 0 before Present and also for an empty catalogue, so
  // check that the list has entries before indexing with it.
  int CurrentAircraftIndex() const { return currentAircraftIndex; }

  void HideLeaderboardPodium();
  void ShowLeaderboardPodium();

 protected:
  void Present() override;
  void SubscribeCallbacks() override;
  void UnsubscribeCallbacks() override;
  // The hub does nothing on a back click.
  void HandleBackClick() override {}

 private:
  void OnLeaderboardsChanged(const IMetagameLeaderboardsCache& cache);
  void RefreshLootboxButton();
  void OnQuestsChanged(const IMetagameQuestsCache& cache);
  void OnClanWarsChanged(const IMetagameClanWarsCache& cache);
  void SetupClanWarsWidget();
  void ShowSelectedAircraft();
  HangarJet* Jet();

  void HandleBattle();
  void HandleStore();
  void HandleAircraft();
  void HandleUpgrade();
  void HandleLootbox();
  void HandleClan();
  void HandleQuests();
  void HandleDecals();
  void HandleClanWars();
  void PresentRoot(ViewControllerPtr screen);

  std::shared_ptr<IMetagameClient> client;
  std::shared_ptr<IChatClient> chatClient;
  IAppDelegate* appDelegate;
  // May be null; the camera, the scene's lootbox and the fallback jet are then skipped.
  HangarController* hangarController;
  MetagameRequestorCollection requestorCollection;
  LootboxCollection* lootboxCollection;
  DecalCollection* decalCollection;
  PaintJobCollection* paintJobCollection;
  ClanBadgeCollection* clanBadgeCollection;
  // Sorted once in the constructor and not changed afterwards, so currentAircraftIndex stays
  // valid.
  std::vector<Aircraft> orderedAircrafts;
  int currentAircraftIndex = 0;

  // View and scene events with the tokens to remove them. Cache observers are not listed here, as
  // they are removed by key.
  std::vector<std::pair<Event<>*, EventToken>> viewTokens_;
};

}  // namespace cv
