/*
 * Ties the store's state together: the sorted aircraft, the cards in the same order and one index
 * that serves both. The base class drives it through Present, SetupView and Dismiss, while the
 * public handlers are the entry points for clicks, strip moves and cache updates.
 */
#pragma once
// The aircraft store: every aircraft of the catalogue in store order (by
// tier, then the configured order list), its attributes, buying and
// equipping it; the card in focus is the aircraft the hangar shows.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/model/metagame_requestors.h"
#include "app/ui/topbar/top_bar_view_controller.h"
#include "combat/data/catalogues.h"
#include "menus/aircraft/aircraft_store_view.h"

namespace cv {

class AircraftPrefabsCollection;
class DecalCollection;
class HangarController;
class HangarJet;
class JetStoreOrderData;
class PaintJobCollection;

class AircraftStoreViewController final : public TopBarViewControllerImplementation<AircraftStoreView> {
 public:
  static constexpr const char* ScreenTitleKey = "hangar";
  // Tiers stay apart up to list position 98: in tier 1 that gives 98 + 100 = 198, below the 199 of
  // an unlisted tier 2 aircraft. Position 99 ties with it, and later ones sort behind it.
  static constexpr int TierOrderOffset = 100;

  AircraftStoreViewController(const AircraftStoreView* viewTemplate, ISceneWireframe& wireframe,
                              ViewControllerFactory& factory, MetagameConfigCollection& configs,
                              MetagameCacheCollection caches, FlagCollection& flags, LeagueCollection& leagues,
                              const DecalCollection* decals, const PaintJobCollection* paintJobs,
                              AircraftPrefabsCollection* aircraftModels, MetagameRequestorCollection requestors,
                              HangarController* hangarController);

  // The catalogue sorted by order(id) + Tier * TierOrderOffset, ties in
  // catalogue order; an aircraft missing from the order list counts -1.
  static std::vector<Aircraft> StoreOrder(const std::vector<Aircraft>& catalogue,
                                          const std::vector<std::string>& orderList);

  const std::vector<Aircraft>& OrderedAircrafts() const { return orderedAircrafts; }
  int CurrentAircraftIndex() const { return currentAircraftIndex; }
  const std::vector<Ref<AircraftItem>>& Cards() const { return aircraftItemsCompList; }

  void HandleItemSelected(int index);
  void HandleItemClicked(const std::string& itemId);
  void HandleEquipAircraftClick();
  void HandlePurchaseAircraftClick();
  void OnAircraftsCacheUpdated(const IMetagameAircraftsCache& cache);
  // Public for the routine outside the class that creates the popup of a refused purchase.
  ViewControllerFactory& Factory() const { return *vcFactory; }

 protected:
  void Present() override;
  void Dismiss() override;
  void SetupView() override;

 private:
  const Aircraft* Current() const;
  int UnlockedTier() const;
  bool ShouldNotifyItem(const Aircraft& aircraft) const;
  bool IsOwned(const std::string& id) const;
  void BuildCards();
  void RefreshAircraftCardsState();
  void SetupAircraft();
  void ShowInHangar(const Aircraft& aircraft);
  HangarJet* Jet();

  // Borrowed pointers, like the hangar's below: they may be null, and otherwise have to outlive
  // the screen.
  const DecalCollection* decalCollection;
  const PaintJobCollection* paintJobCollection;
  AircraftPrefabsCollection* aircraftModels;
  MetagameRequestorCollection requestorCollection;
  HangarController* hangarController;
  // Filled in the constructor and not changed afterwards, so a pointer from Current stays valid as
  // long as the screen.
  std::vector<Aircraft> orderedAircrafts;
  int currentAircraftIndex = 0;
  // Empty until BuildCards has run, which is how that method knows whether to build.
  std::vector<Ref<AircraftItem>> aircraftItemsCompList;
  AircraftAttributes maxAttributes;

  // Filled by Present and emptied by Dismiss. The strip's token is kept apart because its event
  // carries an index and has another type.
  std::vector<std::pair<Event<>*, EventToken>> viewTokens_;
  EventToken selectedToken_ = 0;
};

}  // namespace cv
