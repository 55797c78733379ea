#pragma once
// The customisation screen: decals and paint jobs for the aircraft selected
// when the screen was made, with a live preview on the hangar aircraft. Each
// tab is a strategy (DecalActions, PaintJobActions); the screen routes the
// action button, the tabs and purchases to the strategy of the shown tab.
// Prices are shown, checked and charged at the player's tier; a refused
// purchase is rolled back by the purchase requestor and shows "purchaseFailed".
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/factory/customization_tabs.h"
#include "app/ui/topbar/top_bar_view_controller.h"
#include "menus/customisation/customization_actions.h"
#include "menus/customisation/customization_view.h"

namespace cv {

class HangarController;

class CustomizationViewController final : public TopBarViewControllerImplementation<CustomizationView>,
                                         public ICustomizationTabs {
 public:
  static constexpr const char* ScreenTitleKey = "customize";

  CustomizationViewController(const CustomizationView* viewTemplate, ISceneWireframe& wireframe,
                              ViewControllerFactory& factory, MetagameConfigCollection& configs,
                              MetagameCacheCollection caches, FlagCollection& flags,
                              const DecalCollection* decalCollection, const PaintJobCollection* paintJobCollection,
                              LeagueCollection& leagues, MetagameRequestorCollection requestors,
                              HangarController* hangarController);

  // Also called by the player profile right after presenting the screen.
  void HandleDecalTabClick() override;
  void HandlePaintJobTabClick() override;
  void HandleSelectionClick();
  void HandleUnselectClick();
  void HandlePurchaseClick();
  void PurchaseCustomization(const std::string& name, const PurchaseInfo& purchaseInfo,
                             std::function<void()> requestAction);
  void ChangeCustomizations(const std::vector<const Decal*>& decals, SpritePtr paintJob);
  void OnDecalSelected();
  void OnPaintJobSelected();
  SpritePtr GetCurrentPaintJobSprite() const;
  std::vector<const Decal*> GetCurrentAircraftDecals() const;
  void ShowSelectionNotAllowedErrorPopup();

  DecalActions* Decals() const { return decalActions.get(); }
  PaintJobActions* PaintJobs() const { return paintJobActions.get(); }
  bool ShowsDecals() const { return currentCustomizationActions == decalActions.get(); }
  // What the last preview asked the hangar aircraft to show.
  const std::vector<const Decal*>& PreviewedDecals() const { return previewDecals_; }
  const SpritePtr& PreviewedPaintJob() const { return previewPaintJob_; }
  ViewControllerFactory& Factory() const { return *vcFactory; }

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  void BuildStrategies();
  void OnCacheUpdated(ICustomizationActions& actions);
  void PresentPurchaseFailed();

  HangarController* hangarController;
  const DecalCollection* decalCollection;
  const PaintJobCollection* paintJobCollection;
  MetagameRequestorCollection requestorCollection;
  std::optional<Aircraft> currentAircraft;
  AircraftAttributes maxAircraftAttributeValues;
  AircraftAttributes upgradedAircraftAttributes;
  std::unique_ptr<DecalActions> decalActions;
  std::unique_ptr<PaintJobActions> paintJobActions;
  ICustomizationActions* currentCustomizationActions = nullptr;
  std::vector<const Decal*> previewDecals_;
  SpritePtr previewPaintJob_;

  std::vector<std::pair<Event<>*, EventToken>> viewTokens_;
  std::vector<std::pair<Event<int>*, EventToken>> stripTokens_;
};

}  // namespace cv
