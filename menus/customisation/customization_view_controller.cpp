/*
 * Connects the customisation view's buttons, tabs and card strips to a decal strategy and a
 * paint-job strategy, and passes the looks they ask for to the hangar jet. The constructor works
 * out the aircraft and its attribute values but builds no strategy; Present does that, then
 * subscribes to the view and the caches, fills both strips and opens a tab. Dismiss undoes the
 * subscriptions and keeps the strategies. Callbacks hold the screen weakly, so a late one cannot
 * touch a destroyed screen. A purchase travels from the strategy to the price check here, along
 * with the request to run if it goes ahead.
 */
#include "menus/customisation/customization_view_controller.h"

#include "shell/log/logger.h"
#include "app/ui/popups/generic_popup.h"
#include "hangar/menu/hangar_jet.h"
#include "hangar/scene/hangar_controller.h"
#include "platform/core/routine.h"
#include "platform/render/texture.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace cv {
namespace {

// Null once the screen has been destroyed. The downcast is unchecked, so the weak pointer must
// come from a CustomizationViewController. Holding the result keeps the screen alive until the
// callback returns.
std::shared_ptr<CustomizationViewController> LockScreen(const std::weak_ptr<ViewController>& weak) {
  return std::static_pointer_cast<CustomizationViewController>(weak.lock());
}

// Once the confirmation has gone: the popup of a refused purchase.
Routine PresentPurchaseFailedWhenFree(std::weak_ptr<ViewController> weak) {
  // Each pass locks the screen afresh, so the wait ends by itself if the screen is destroyed
  // before the confirmation closes.
  while (auto screen = LockScreen(weak)) {
    if (!screen->IsPresentingViewController()) {
      // A factory that returns no popup ends the routine as well, without a retry.
      if (auto popup = screen->Factory().CreatePurchaseResultPopup(LocalizationService::Localize("purchaseFailed")))
        screen->PresentViewController(popup);
      co_return;
    }
    // The strong reference must go before the suspension; held across it, the waiting routine
    // would keep the screen alive from frame to frame.
    screen.reset();
    co_await NextFrame();
  }
}

}  // namespace

CustomizationViewController::CustomizationViewController(
    const CustomizationView* viewTemplate, ISceneWireframe& wireframe, ViewControllerFactory& factory,
    MetagameConfigCollection& configs, MetagameCacheCollection caches, FlagCollection& flags,
    const DecalCollection* decals, const PaintJobCollection* paintJobs, LeagueCollection& leagues,
    MetagameRequestorCollection requestors, HangarController* hangar)
    : TopBarViewControllerImplementation(viewTemplate, ScreenTitleKey, wireframe, factory, std::move(caches), configs,
                                         flags, leagues),
      hangarController(hangar),
      decalCollection(decals),
      paintJobCollection(paintJobs),
      requestorCollection(std::move(requestors)) {
  // Either lookup can fail: there may be no aircraft cache or selection, or the catalogue may lack
  // the id. currentAircraft then stays empty, BuildStrategies builds nothing and Present stops
  // after the base class's part.
  const MetagameAircraft* selected = cacheCollection.Aircrafts ? cacheCollection.Aircrafts->SelectedAircraft() : nullptr;
  const Aircraft* entry = selected ? configs.aircraftData.GetAircraftById(selected->AircraftId) : nullptr;
  if (!entry) {
    Logger::Error("[CustomizationViewController] The selected aircraft {0} is not in the catalogue",
                  selected ? selected->AircraftId : std::string());
    return;
  }
  currentAircraft = *entry;
  maxAircraftAttributeValues = configs.aircraftData.GetAttributesMaxValues();
  Aircraft::Levels levels;
  for (const auto& [part, level] : selected->Upgrades) levels.emplace(part, level);
  // The sole assignment of this value, so the attribute bars start from the upgrade levels held
  // when the screen was made.
  upgradedAircraftAttributes = entry->GetUpgradedAttributes(levels);
}

// Runs from Present because weak_from_this yields an empty pointer inside the constructor, before
// a shared_ptr owns the screen. decalActions doubles as the "already built" mark, so presenting
// again keeps both strategies and their state.
void CustomizationViewController::BuildStrategies() {
  CustomizationView* view = TView();
  if (decalActions || !view || !currentAircraft) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  CustomizationContext context;
  context.caches = cacheCollection;
  context.configs = configCollection;
  context.requestors = requestorCollection;
  context.view = view;
  context.aircraft = *currentAircraft;
  context.changeCustomizationCallback = [weak](const std::vector<const Decal*>& decals, SpritePtr paintJob) {
    if (auto self = LockScreen(weak)) self->ChangeCustomizations(decals, std::move(paintJob));
  };
  context.selectedCallback = [weak] {
    if (auto self = LockScreen(weak)) self->OnDecalSelected();
  };
  decalActions = std::make_unique<DecalActions>(context, decalCollection);
  // The same context serves both strategies with just this callback changed, so that choosing a
  // paint job moves the camera to a different focus than choosing a decal.
  context.selectedCallback = [weak] {
    if (auto self = LockScreen(weak)) self->OnPaintJobSelected();
  };
  paintJobActions = std::make_unique<PaintJobActions>(context, paintJobCollection);
  currentCustomizationActions = decalActions.get();
  view->SetupAircraftData(*currentAircraft, upgradedAircraftAttributes, maxAircraftAttributeValues);
}

void CustomizationViewController::Present() {
  TopBarViewControllerImplementation::Present();
  BuildStrategies();
  CustomizationView* view = TView();
  // One check covers both strategies, since BuildStrategies makes them together; the callbacks
  // below dereference them without testing again.
  if (!view || !decalActions) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The event's address is stored beside its token because Dismiss needs both to unsubscribe.
  auto on = [&](Event<>& event, void (CustomizationViewController::*handler)()) {
    viewTokens_.emplace_back(&event, event.Add([weak, handler] {
                               if (auto self = LockScreen(weak)) ((*self).*handler)();
                             }));
  };
  on(view->SelectClicked, &CustomizationViewController::HandleSelectionClick);
  on(view->PurchaseClicked, &CustomizationViewController::HandlePurchaseClick);
  on(view->DeselectClicked, &CustomizationViewController::HandleUnselectClick);
  on(view->DecalsTabClicked, &CustomizationViewController::HandleDecalTabClick);
  on(view->PaintJobsTabClicked, &CustomizationViewController::HandlePaintJobTabClick);
  // A strip reports the chosen index straight to its own strategy, whichever tab is current.
  if (view->decalScrollView)
    stripTokens_.emplace_back(&view->decalScrollView->ItemSelected, view->decalScrollView->ItemSelected.Add([weak](int i) {
      if (auto self = LockScreen(weak)) self->decalActions->ItemSelected(i);
    }));
  if (view->paintJobsScrollView)
    stripTokens_.emplace_back(&view->paintJobsScrollView->ItemSelected,
                              view->paintJobsScrollView->ItemSelected.Add([weak](int i) {
                                if (auto self = LockScreen(weak)) self->paintJobActions->ItemSelected(i);
                              }));
  // The pair of this and the name identifies the observer; Dismiss has to build the same key to
  // remove it.
  if (cacheCollection.Decals)
    cacheCollection.Decals->AddCacheObserverCallback(
        EventKey{this, "OnDecalsCacheUpdated"},
        [weak](const IMetagameDecalsCache&) {
          if (auto self = LockScreen(weak)) self->OnCacheUpdated(*self->decalActions);
        },
        true);
  if (cacheCollection.PaintJobs)
    cacheCollection.PaintJobs->AddCacheObserverCallback(
        EventKey{this, "OnPaintJobsCacheUpdated"},
        [weak](const IMetagamePaintJobsCache&) {
          if (auto self = LockScreen(weak)) self->OnCacheUpdated(*self->paintJobActions);
        },
        true);
  decalActions->SetupItemsList();
  paintJobActions->SetupItemsList();
  view->ShowDecals();
  // The decal strategy receives the equipped paint job before its tab is opened, the same order
  // that HandleDecalTabClick keeps.
  decalActions->SetCurrentPaintJob(GetCurrentPaintJobSprite());
  currentCustomizationActions->HandleTabClick();
}

void CustomizationViewController::Dismiss() {
  TopBarViewControllerImplementation::Dismiss();
  // The events are members of the view and its scroll views. Once the view has gone the stored
  // addresses no longer point to live events, so the tokens are then dropped without being used.
  if (TView()) {
    for (auto& [event, token] : viewTokens_) event->Remove(token);
    for (auto& [event, token] : stripTokens_) event->Remove(token);
  }
  viewTokens_.clear();
  stripTokens_.clear();
  if (cacheCollection.Decals) cacheCollection.Decals->RemoveObserverCallback(EventKey{this, "OnDecalsCacheUpdated"});
  if (cacheCollection.PaintJobs)
    cacheCollection.PaintJobs->RemoveObserverCallback(EventKey{this, "OnPaintJobsCacheUpdated"});
}

void CustomizationViewController::OnCacheUpdated(ICustomizationActions& actions) {
  // The hidden tab keeps its cards current; the preview, panel and slot row
  // belong to the shown one.
  if (&actions == currentCustomizationActions)
    actions.OnCacheUpdated();
  else
    actions.RefreshCardsState();
}

void CustomizationViewController::HandleDecalTabClick() {
  CustomizationView* view = TView();
  if (!decalActions || !view) return;
  // Taken from the cache and not from previewPaintJob_, so a paint job that was merely looked at
  // on the other tab is not what the decal strategy receives.
  decalActions->SetCurrentPaintJob(GetCurrentPaintJobSprite());
  currentCustomizationActions = decalActions.get();
  currentCustomizationActions->HandleTabClick();
  view->ShowDecals();
}

void CustomizationViewController::HandlePaintJobTabClick() {
  CustomizationView* view = TView();
  if (!paintJobActions || !view) return;
  // The mirror of the decal tab: the equipped decals are handed over before the paint-job strategy
  // becomes current and handles the click.
  paintJobActions->SetCurrentDecals(GetCurrentAircraftDecals());
  currentCustomizationActions = paintJobActions.get();
  currentCustomizationActions->HandleTabClick();
  view->ShowPaintJobs();
}

void CustomizationViewController::HandleSelectionClick() {
  if (!currentCustomizationActions) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The strategy decides whether the item can be equipped; the screen supplies just the popup to
  // show when no slot is available.
  currentCustomizationActions->Select([weak] {
    if (auto self = LockScreen(weak)) self->ShowSelectionNotAllowedErrorPopup();
  });
}

void CustomizationViewController::HandleUnselectClick() {
  if (currentCustomizationActions) currentCustomizationActions->Unselect();
}

void CustomizationViewController::HandlePurchaseClick() {
  if (!currentCustomizationActions) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The first callback brings the price together with the request to run after confirmation. The
  // second reports a failure, and writes its log line even when the screen has gone.
  currentCustomizationActions->Purchase(
      [weak](const std::string& name, const PurchaseInfo& info, std::function<void()> action) {
        if (auto self = LockScreen(weak)) self->PurchaseCustomization(name, info, std::move(action));
      },
      [weak](const std::string& code, const MetagameMetadata&) {
        Logger::Error("[CustomizationViewController] The purchase failed: {0}", code);
        if (auto self = LockScreen(weak)) self->PresentPurchaseFailed();
      });
}

void CustomizationViewController::PresentPurchaseFailed() {
  // The confirmation may still be up when the refusal arrives, so a routine waits for it to close
  // instead of presenting at once. Without a view no routine starts and no popup appears.
  if (CustomizationView* view = TView()) view->StartRoutine(PresentPurchaseFailedWhenFree(weak_from_this()));
}

void CustomizationViewController::PurchaseCustomization(const std::string& name, const PurchaseInfo& purchaseInfo,
                                                        std::function<void()> requestAction) {
  if (!cacheCollection.Player) return;
  // Shown, checked, confirmed and charged: the value at the player's tier.
  const PurchaseInfo charged = purchaseInfo.ChargedAt(cacheCollection.Player->Tier());
  // requestAction travels on only when the player can pay; in the other case it is dropped, so no
  // purchase request is made.
  if (cacheCollection.Player->CanPurchase(charged))
    HandleConfirmPurchase(name, charged, std::move(requestAction));
  else
    HandleNotEnoughCurrency(charged);
}

void CustomizationViewController::ChangeCustomizations(const std::vector<const Decal*>& decals, SpritePtr paintJob) {
  // Recorded before the jet is looked for, so PreviewedDecals and PreviewedPaintJob tell what was
  // asked for even when the scene has no jet. A null paint job reaches the jet as a null texture.
  previewDecals_ = decals;
  previewPaintJob_ = paintJob;
  if (HangarJet* jet = FindObjectOfType<HangarJet>(true))
    jet->ChangeCustomization(decals, paintJob ? paintJob->texture() : nullptr);
}

void CustomizationViewController::OnDecalSelected() {
  if (hangarController && hangarController->CameraFocusManager)
    hangarController->CameraFocusManager->ChangeFocusToCustomizationsDecal();
}

void CustomizationViewController::OnPaintJobSelected() {
  if (hangarController && hangarController->CameraFocusManager)
    hangarController->CameraFocusManager->ChangeFocusToCustomizationsPaintJob();
}

// Null stands for "no paint job equipped" as well as for a missing aircraft, cache, catalogue or
// sprite; callers cannot tell these apart.
SpritePtr CustomizationViewController::GetCurrentPaintJobSprite() const {
  if (!currentAircraft || !cacheCollection.PaintJobs || !paintJobCollection) return nullptr;
  const MetagamePaintJob* selected = cacheCollection.PaintJobs->GetSelectedPaintJobForAircraft(currentAircraft->Id);
  return selected ? paintJobCollection->GetPaintJobSpriteById(selected->Id) : nullptr;
}

std::vector<const Decal*> CustomizationViewController::GetCurrentAircraftDecals() const {
  if (!currentAircraft || !cacheCollection.Decals || !decalCollection) return {};
  return decalCollection->BuildListByIds(cacheCollection.Decals->GetSelectedAndActiveDecals(currentAircraft->Id));
}

void CustomizationViewController::ShowSelectionNotAllowedErrorPopup() {
  auto popup = vcFactory->CreateGenericPopupViewController();
  popup->SetupSingleButton(
      {LocalizationService::Localize("customizationSelectionFailed"),
       LocalizationService::Localize("customizationNoSelectionSlotsAvailable")},
      {GenericPopupButtonColor::Yellow, LocalizationService::Localize("ok", LocalizationPreprocess::AllUpperCase), {}},
      [] {});
  PresentViewController(popup);
}

}  // namespace cv
