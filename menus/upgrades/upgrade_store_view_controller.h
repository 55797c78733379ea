#pragma once
// The upgrade store: the five parts of the equipped aircraft, each with its
// ladder of levels. Buying the next level starts a timed delivery at once
// (the screen creates its record); while it runs the button offers to skip
// the time left for diamonds, at a price that falls as the time runs out;
// once ready it claims the level. One upgrade delivery per aircraft. The
// hangar camera flies to the part in focus.
//
// A refused purchase or skip is rolled back (the delivery record removed
// here, the charge by the purchase requestor; a skip puts level and diamonds
// back itself), then the error popup shows and its closing opens a new hub.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/metagame_requestors.h"
#include "app/ui/topbar/top_bar_view_controller.h"
#include "combat/data/catalogues.h"
#include "menus/upgrades/upgrade_store_view.h"

namespace cv {

class HangarController;

class UpgradeStoreViewController final : public TopBarViewControllerImplementation<UpgradeStoreView> {
 public:
  static constexpr const char* ScreenTitleKey = "upgrades";

  UpgradeStoreViewController(const UpgradeStoreView* viewTemplate, ViewControllerFactory& factory,
                             MetagameConfigCollection& configs, MetagameCacheCollection caches, FlagCollection& flags,
                             LeagueCollection& leagues, HangarController* hangarController,
                             MetagameRequestorCollection requestors, ISceneWireframe& wireframe);

  const std::vector<std::string>& AircraftParts() const { return aircraftParts; }
  int CurrentIndex() const { return currentIndex; }
  const std::vector<Ref<AircraftItem>>& Cards() const { return aircraftPartsCompList; }
  ViewControllerFactory& Factory() const { return *vcFactory; }

  void HandleItemSelected(int index);
  void HandleItemClicked(const std::string& partId);
  void HandleOnUpgrade(const std::string& upgradeId);
  void HandleOnClaim(const std::string& upgradeId);
  void HandleOnSkipDeliveryTime(const std::string& upgradeId, std::int64_t cost);
  void HandleUpgradeFailure(const std::string& errorCode, const MetagameMetadata& errorMetadata);
  void OnPendingDeliveriesCacheUpdated(const IMetagamePendingDeliveriesCache& cache);
  // A new hub as the root screen, in place of this one.
  void ReturnToHub();

 protected:
  void Present() override;
  void Dismiss() override;
  void SetupView() override;

 private:
  void SetAircraftData();
  void SetViewData();
  void BuildCards();
  void RefreshAircraftPartsCardsState();
  bool ShouldNotifyPart(const std::string& part) const;
  const std::vector<AircraftPartUpgrade>* Ladder(const std::string& part) const;
  int Level(const std::string& part) const;
  // The level after the current one, none at the top or without a ladder.
  const AircraftPartUpgrade* NextLevel(const std::string& part) const;
  void SetPartView(const std::string& part);
  std::string CurrentPart() const;

  HangarController* hangarController;
  MetagameRequestorCollection requestorCollection;
  AircraftAttributes maxAttributes;
  // A copy of the catalogue entry: the view reads it between set-ups.
  std::optional<Aircraft> equippedAircraft;
  Aircraft::Levels upgradeLevels;
  std::vector<std::string> aircraftParts;
  int currentIndex = 0;
  std::vector<Ref<AircraftItem>> aircraftPartsCompList;
  std::vector<RectTransform*> aircraftPartsRectList;
  std::optional<MetagamePendingDelivery> pendingDelivery;
  // A skip or claim sent and not yet answered: its level is already raised
  // locally, so a second tap would raise it twice.
  std::string requestInFlight_;

  std::vector<std::pair<Event<const std::string&>*, EventToken>> idTokens_;
  EventToken skipToken_ = 0, selectedToken_ = 0;
};

}  // namespace cv
