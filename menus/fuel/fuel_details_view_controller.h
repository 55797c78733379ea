#pragma once
// The fuel popup: the player's tank, the time until the next free charge and
// a refill for diamonds through the energy requestor. The price shown is the
// one the requestor checks and charges: the refill product's Value at the
// player's tier.
#include <memory>
#include <string>

#include "app/model/metagame_caches.h"
#include "app/model/metagame_requestors.h"
#include "app/ui/view_controller_implementation.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "menus/fuel/fuel_details_view.h"

namespace cv {

class RemoteConfigCollection;

class FuelDetailsViewController : public ViewControllerImplementation<FuelDetailsView> {
 public:
  FuelDetailsViewController(const FuelDetailsView* viewTemplate, IBasicViewControllerFactory* factory,
                            MetagameCacheCollection cacheCollection, MetagameRequestorCollection requestorCollection,
                            const RemoteConfigCollection* configCollection);

  void SetupView();
  void Back() override { HandleCloseView(); }
  void HandleCloseView();
  void OnCacheUpdated(const IMetagameEnergyCache& cache);
  void HandleTimePassed();
  void HandleBuyRefill();
  void ShowMetagamePurchaseErrorPopup(const std::string& text);
  // What the offer shows, checks and charges; below zero when the refill
  // product is missing from the catalogue.
  long long RefillPrice() const;

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  IBasicViewControllerFactory* factory_;
  MetagameCacheCollection caches_;
  MetagameRequestorCollection requestors_;
  const RemoteConfigCollection* configs_;
  // The refill button is blocked while its request runs; every answer unblocks it.
  void SetRefillRunning(bool running);

  bool presented_ = false;
  bool refillRunning_ = false;
  bool closing_ = false;
  EventToken cacheToken_ = 0, closeToken_ = 0, timeToken_ = 0, buyToken_ = 0;
};

}  // namespace cv
