/*
 * SetupView is the centre: Present calls it after subscribing, and a player cache notification
 * calls it again, so the bar is rewritten from current values instead of patched. An energy
 * notification takes a shorter path and rewrites just the fuel tank. Callbacks hold a weak pointer
 * to the controller, so one that arrives after its destruction does nothing. Present and Dismiss
 * must alternate, because Dismiss works from the tokens and hidden canvases that Present recorded.
 */
#pragma once
// The base of every menu screen with the header strip. It fills the bar from
// the player caches when presented and on every change of the player or
// energy cache, and routes the eleven buttons to virtual handlers that open
// the matching screens through the factory. A presented controller holds one
// subscription per cache and bar event; a dismissed one holds none.
//
// Screens that are themselves a button's target (the profile, the store, the
// ranks screen) override its handler to do nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/data/flag_collection.h"
#include "app/data/league_collection.h"
#include "app/factory/view_controller_factory.h"
#include "app/helpers/purchase_utils.h"
#include "shell/log/logger.h"
#include "app/model/metagame_caches.h"
#include "app/model/metagame_config_collection.h"
#include "shell/text/localization.h"
#include "app/ui/overlays.h"
#include "app/ui/topbar/top_bar.h"
#include "app/ui/view_controller_implementation.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "platform/core/routine.h"

namespace cv {

// T is the screen's concrete view. Bar() returns null while there is no view, so the methods that
// use the bar test it first.
template <typename T>
class TopBarViewControllerImplementation : public ViewControllerImplementation<T> {
  static_assert(std::is_base_of_v<TopBarView, T>, "a top bar screen's view derives from TopBarView");

 public:
  TopBarViewControllerImplementation(const T* viewTemplate, const std::string& viewTitleKey,
                                     ISceneWireframe& wireframe, ViewControllerFactory& vcFactory,
                                     MetagameCacheCollection cacheCollection,
                                     MetagameConfigCollection& configCollection, FlagCollection& flags,
                                     LeagueCollection& leagues)
      : ViewControllerImplementation<T>(viewTemplate),
        wireframe(&wireframe),
        vcFactory(&vcFactory),
        cacheCollection(std::move(cacheCollection)),
        configCollection(&configCollection),
        flags(&flags),
        leagues(&leagues) {
    ChangeViewTitle(viewTitleKey);
  }

  // Retitles the screen; derived screens call it when their content changes.
  void ChangeViewTitle(const std::string& viewTitleKey) {
    // The localized text is kept in a field because SetupView writes it on each refresh. Without a
    // bar only the field changes, and the title appears at the next SetupView.
    viewTitle = LocalizationService::Localize(viewTitleKey, LocalizationPreprocess::AllUpperCase);
    if (TopBar* bar = Bar()) bar->SetViewTitle(viewTitle);
  }

  const std::string& ViewTitle() const { return viewTitle; }

 protected:
  using Self = TopBarViewControllerImplementation<T>;

  // A screen with the header strip fills the screen: presented over another
  // screen it hides that one (its header too) until it goes.
  void Present() override {
    ViewController* parent = this->parentViewController();
    // A root screen is not its parent's child and hides nothing. The returned canvases are kept so
    // that Dismiss restores those and no others: with three screens stacked, dismissing the top
    // one reveals the middle one and leaves the root hidden.
    if (parent && parent->PresentedViewController() == this) hiddenBelow_ = this->HideUpwards();
    SubscribeCallbacks();
    SetupView();
  }

  void Dismiss() override {
    ViewController::ShowAgain(hiddenBelow_);
    // Ends a pending AsyncCurrencyClick, so a dismissed screen does not open the store a few
    // frames later.
    if (T* view = this->TView()) view->StopAllRoutines();
    UnsubscribeCallbacks();
  }

  virtual void SetupView() {
    TopBar* bar = Bar();
    const IMetagamePlayerCache* player = cacheCollection.Player.get();
    if (!bar || !player) return;
    const std::string& clanTag = cacheCollection.Clan ? cacheCollection.Clan->Tag() : kNoClanTag;
    // An unknown country code gives null, and the name is then set without a flag sprite.
    const FlagData* flag = flags->GetByCountryCode(player->CountryCode());
    bar->SetPlayerName(player->Name(), clanTag, flag ? flag->Sprite() : nullptr);
    if (cacheCollection.Energy) bar->SetEnergy(*cacheCollection.Energy);
    bar->SetViewTitle(viewTitle);
    bar->SetPlayerCurrencies(player->HardCurrency(), player->SoftCurrency());

    const League& league = player->League();
    // A tier missing from the collection leaves the league part of the bar as it was.
    if (const LeagueData* data = leagues->GetById(league.TierId)) {
      bar->SetLeague(*data, leagues->GetDivisionSprite(league.Division), league.Division,
                     configCollection->leaguesData.GetLeagueEndDateTime());
    }

    if (const Rank* rank = player->Rank()) {
      float fill = 1.0f;
      // A configured ladder with two ranks at one XP has no span to fill.
      const Rank* next = configCollection->rankData.GetNext(*rank);
      if (next && next->XpNeeded > rank->XpNeeded) {
        // For example, with ranks at 100 and 300 and a player at 160 XP, this is 60 / 200 = 0.3.
        // The casts come before the division, since integers would give 0. Without a next rank the
        // fill stays 1.
        fill = static_cast<float>(player->XP() - rank->XpNeeded) /
               static_cast<float>(next->XpNeeded - rank->XpNeeded);
      }
      bar->SetPlayerRank(*rank, fill);
    }

    // Runs last, when the bar is already filled, and again on each refresh while the flag is set.
    // That repetition is what retries a result that could not be shown earlier.
    if (player->LeagueChanged()) HandleLeagueChanged();
  }

  // Needs the earlier subscriptions to have been removed: a second call in a row would overwrite
  // the cache tokens, and the first ones could no longer be removed.
  virtual void SubscribeCallbacks() {
    std::weak_ptr<ViewController> weak = this->weak_from_this();
    if (cacheCollection.Player) {
      playerToken_ = cacheCollection.Player->AddCacheObserverCallback(
          EventKey{this, "OnPlayerCacheUpdated"}, [weak](const IMetagamePlayerCache& cache) {
            if (auto self = Lock(weak)) self->OnPlayerCacheUpdated(cache);
          });
    }
    if (cacheCollection.Energy) {
      energyToken_ = cacheCollection.Energy->AddCacheObserverCallback(
          EventKey{this, "OnEnergyCacheUpdated"}, [weak](const IMetagameEnergyCache& cache) {
            if (auto self = Lock(weak)) self->OnEnergyCacheUpdated(cache);
          });
    }
    TopBar* bar = Bar();
    if (!bar) return;
    auto on = [&](Event<>& event, void (Self::*handler)()) {
      // The event's address is stored with the token, because a token can be removed only from the
      // event that issued it. The call through a member pointer is still virtual, so a derived
      // screen's override runs.
      barTokens_.push_back({&event, event.Add([weak, handler] {
                              if (auto self = Lock(weak)) ((*self).*handler)();
                            })});
    };
    on(bar->OnBackButtonClicked, &Self::HandleBackClick);
    on(bar->OnSettingsButtonClicked, &Self::HandleSettingsClick);
    on(bar->OnChangeNameButtonClicked, &Self::HandleNameClick);
    on(bar->OnChangeFlagButtonClicked, &Self::HandleFlagClick);
    on(bar->OnRankingButtonClicked, &Self::HandleRankingClick);
    on(bar->OnSoftCurrencyButtonClicked, &Self::HandleCurrencyClick);
    on(bar->OnHardCurrencyButtonClicked, &Self::HandleCurrencyClick);
    on(bar->OnFuelButtonClicked, &Self::HandleFuelClick);
    on(bar->OnRanksButtonClicked, &Self::HandleRanksClick);
    on(bar->OnChatButtonClicked, &Self::HandleChatClick);
    on(bar->OnLeagueButtonClicked, &Self::HandleLeagueClick);
  }

  virtual void UnsubscribeCallbacks() {
    // A token of 0 means not subscribed, and the tokens are zeroed below, so a repeated call
    // removes nothing twice.
    if (cacheCollection.Player && playerToken_ != 0) cacheCollection.Player->RemoveObserverCallback(playerToken_);
    if (cacheCollection.Energy && energyToken_ != 0) cacheCollection.Energy->RemoveObserverCallback(energyToken_);
    playerToken_ = energyToken_ = 0;
    // The bar lives as long as the view; its events are gone with it.
    if (Bar()) {
      for (auto& [event, token] : barTokens_) event->Remove(token);
    }
    barTokens_.clear();
  }

  virtual void HandleBackClick() {
    // The hangar goes to the wireframe as a new root and not to PresentChild, so it replaces this
    // screen instead of covering it. If the factory's result is not a ViewController, nothing
    // happens.
    if (auto hangar = std::dynamic_pointer_cast<ViewController>(vcFactory->CreateHangarViewController()))
      wireframe->PresentViewController(hangar);
  }
  virtual void HandleSettingsClick() { PresentChild(vcFactory->CreateSettingsViewController()); }
  virtual void HandleNameClick() {
    if (cacheCollection.Player)
      PresentChild(vcFactory->CreatePlayerProfileViewController(cacheCollection.Player->PlayerId()));
  }
  virtual void HandleFlagClick() { PresentChild(vcFactory->CreateChangeFlagViewController()); }
  virtual void HandleRankingClick() { PresentChild(vcFactory->CreateLeaderboardViewController(LeaderboardType::Global)); }
  virtual void HandleLeagueClick() { PresentChild(vcFactory->CreateLeaderboardViewController(LeaderboardType::League)); }
  // Waits, a frame at a time, until this screen presents no child, then opens the store.
  virtual Routine AsyncCurrencyClick() {
    while (this->IsPresentingViewController()) co_await NextFrame();
    // Goes through the virtual handler, so a screen that overrides it also decides what this
    // delayed request does.
    HandleCurrencyClick();
  }
  virtual void HandleCurrencyClick() { PresentChild(vcFactory->CreateStoreViewController()); }
  virtual void HandleFuelClick() { PresentChild(vcFactory->CreateFuelDetailsViewController()); }
  virtual void HandleRanksClick() { PresentChild(vcFactory->CreateRanksViewController()); }
  virtual void HandleChatClick() {
    // The overlay belongs to the wireframe and leaves this screen free to present a child. It is
    // presented first because its controller is fetched right after.
    wireframe->PresentChatView();
    if (auto chat = wireframe->ChatViewController()) {
      std::weak_ptr<ViewController> weak = this->weak_from_this();
      chat->OnJoinClanClicked().Add([weak] {
        if (auto self = Lock(weak)) self->HandleJoinClanClick();
      });
    }
  }
  virtual void HandleLeagueChanged() {
    // Nothing is queued when a child is open; the flag in the cache serves as the reminder.
    if (!this->IsPresentingViewController()) PresentLeagueChangeViewController();
  }

  void OnPlayerCacheUpdated(const IMetagamePlayerCache&) { SetupView(); }
  void OnEnergyCacheUpdated(const IMetagameEnergyCache&) {
    if (TopBar* bar = Bar(); bar && cacheCollection.Energy) bar->SetEnergy(*cacheCollection.Energy);
  }

  void HandleJoinClanClick() {
    // A screen that already has a child refuses another, so the deepest one in the chain presents
    // the join screen. With no child open, that is this screen.
    ViewController* top = this->TopPresentedViewController();
    if (!top) top = this;
    top->PresentViewController(vcFactory->CreateJoinClanViewController());
  }

  void PresentLeagueChangeViewController() { PresentChild(vcFactory->CreateLeagueChangeViewController()); }

  // For screens that sell: the popup of the missing amount, whose confirm
  // opens the store once the popup has gone.
  void HandleNotEnoughCurrency(const PurchaseInfo& purchaseInfo) {
    if (!cacheCollection.Player) return;
    const std::int64_t cost = purchaseInfo.Cost();
    const std::string type = purchaseInfo.Type();
    // Any type other than HardType is measured against the soft currency.
    const std::int64_t owned = type == PurchaseInfo::HardType ? cacheCollection.Player->HardCurrency()
                                                              : cacheCollection.Player->SoftCurrency();
    std::weak_ptr<ViewController> weak = this->weak_from_this();
    // A price of 50 with 30 owned asks for 20, so callers come here only when the player is short.
    // The confirm callback starts a routine on the view because the popup is still this screen's
    // child at that moment.
    auto popup = vcFactory->CreateNotEnoughCurrencyPopup(
        type, cost - owned,
        [weak] {
          if (auto self = Lock(weak))
            if (T* view = self->TView()) view->StartRoutine(self->AsyncCurrencyClick());
        },
        NoDecline());
    PresentChild(popup);
  }

  void HandleConfirmPurchase(const std::string& itemName, const PurchaseInfo& purchaseInfo,
                             std::function<void()> onConfirm) {
    PurchaseUtils::HandleConfirmPurchase(*this, *vcFactory, *configCollection, itemName, purchaseInfo,
                                         std::move(onConfirm));
  }

  TopBar* Bar() const {
    T* view = this->TView();
    return view ? view->TopBar() : nullptr;
  }

  // The constructor keeps the addresses of its reference arguments, so the wireframe, factory,
  // configs, flags and leagues must outlive this controller.
  ISceneWireframe* wireframe;
  ViewControllerFactory* vcFactory;
  MetagameCacheCollection cacheCollection;
  MetagameConfigCollection* configCollection;
  FlagCollection* flags;
  LeagueCollection* leagues;
  std::string viewTitle;

 private:
  // A static string, so the reference taken in SetupView has something lasting to bind to when
  // there is no clan cache.
  static inline const std::string kNoClanTag;

  // Gives null once the controller is gone. Otherwise the returned pointer keeps it alive until
  // the handler returns, even if that handler replaces this very screen.
  static std::shared_ptr<Self> Lock(const std::weak_ptr<ViewController>& weak) {
    return std::dynamic_pointer_cast<Self>(weak.lock());
  }
  static const std::function<void()>& NoDecline() {
    static const std::function<void()> none = [] {};
    return none;
  }
  // A null child is ignored, so handlers can pass on the factory's result unchecked.
  void PresentChild(ViewControllerPtr child) {
    if (child) this->PresentViewController(std::move(child));
  }

  EventToken playerToken_ = 0;
  EventToken energyToken_ = 0;
  // The event pointers lead into the bar, so they are valid only while the view exists.
  std::vector<std::pair<Event<>*, EventToken>> barTokens_;
  // The canvases of the screens beneath that Present hid.
  std::vector<Ref<Canvas>> hiddenBelow_;
};

}  // namespace cv
