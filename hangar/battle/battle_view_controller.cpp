/*
 * Runs the battle screen: it keeps the fuel gauge and the loadout strips in step with the metagame
 * caches and turns the view's events into other screens or a match. Present subscribes to caches
 * and view, draws the strips and opens on the online tab; Dismiss removes those subscriptions.
 * Start has to pass an energy check, and now and then an equip reminder, before matchmaking opens.
 * A practice press instead fills the shared match data with the player and the bots and loads the
 * match scene.
 */
#include "hangar/battle/battle_view_controller.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/factory/view_controller_factory.h"
#include "app/log/logger.h"
#include "app/model/game_data.h"
#include "app/services/analytics.h"
#include "app/settings/env_player_prefs.h"
#include "app/text/localization.h"
#include "app/time/app_date_time.h"
#include "app/ui/popups/generic_popup.h"
#include "combat/ai/bot_power_calculator.h"
#include "match/flow/match_data.h"
#include "menus/inventory/consumable_caps.h"
#include "menus/inventory/inventory_view_controller.h"
#include "metagame/cache/metagame_consumables_cache.h"
#include "platform/core/routine.h"
#include "platform/scene/scene.h"
#include "platform/text/format.h"

namespace cv {

namespace {
// The order matters: UpdateEquipConsumablesReminder pairs these entries with the hint bubbles by
// index, and the first category that can take more is the one hinted at.
constexpr std::array<ConsumableType, 3> kCategories{ConsumableType::Missile, ConsumableType::Countermeasure,
                                                    ConsumableType::Enhancement};

std::string Upper(const char* key) { return LocalizationService::Localize(key, LocalizationPreprocess::AllUpperCase); }

// Waits until the controller presents nothing, then for the end of that frame, and runs the
// callback. If the controller is destroyed meanwhile, the wait ends too, but the last lock fails
// and the callback is dropped. The parameters are taken by value because the routine outlives the
// call that started it, and references would dangle.
Routine WaitForPopupClose(std::weak_ptr<ViewController> weak, std::function<void()> callback) {
  // Named, not a temporary in the co_await: GCC 12 destroys such a
  // temporary twice, and this one holds a weak reference.
  const auto closed = [weak] {
    auto self = weak.lock();
    return !self || !self->IsPresentingViewController();
  };
  co_await WaitUntil(closed);
  co_await WaitForEndOfFrame();
  if (weak.lock() && callback) callback();
}
}  // namespace

// consumables_ is cast from the member caches_, not from the parameter, which has been moved from
// by then. This relies on caches_ being declared before consumables_ in the class.
BattleViewController::BattleViewController(const BattleView* viewTemplate, ISceneWireframe* wireframe,
                                           ViewControllerFactory* vcFactory, MetagameCacheCollection cacheCollection,
                                           const RemoteConfigCollection* configCollection,
                                           const ConsumableCollection* consumableCollection, MatchData* matchData,
                                           RandomSource* random)
    : ViewControllerImplementation(viewTemplate),
      wireframe_(wireframe),
      vcFactory_(vcFactory),
      caches_(std::move(cacheCollection)),
      consumables_(std::dynamic_pointer_cast<MetagameConsumablesCache>(caches_.Consumables)),
      configs_(configCollection),
      consumableCollection_(consumableCollection),
      matchData_(matchData),
      random_(random) {
  // The cast gives null when the cache is absent or of another type. The screen still works then,
  // with empty loadouts and no equip reminder.
  if (!consumables_) Logger::Error("[BattleViewController] No consumables cache");
}

// Returns a reference, either into the cache or to a shared empty vector, so callers can loop
// without a null check. Copy the result before changing the loadout.
const std::vector<std::string>& BattleViewController::Loadout(ConsumableType type) const {
  static const std::vector<std::string> none;
  if (!consumables_) return none;
  switch (type) {
    case ConsumableType::Missile: return consumables_->MissileLoadout();
    case ConsumableType::Countermeasure: return consumables_->CountermeasureLoadout();
    default: return consumables_->EnhancementLoadout();
  }
}

// Anything that is not a missile or a countermeasure counts as an enhancement, as in the other
// switches on the type.
LoadoutView* BattleViewController::Strip(ConsumableType type) const {
  BattleView* view = TView();
  if (!view) return nullptr;
  switch (type) {
    case ConsumableType::Missile: return view->missileLoadoutView;
    case ConsumableType::Countermeasure: return view->countermeasureLoadoutView;
    default: return view->enhancementLoadoutView;
  }
}

// Both the strips and the practice match data limit amounts through this, so the player takes
// along the number that was shown.
std::int32_t BattleViewController::Cap(ConsumableType type, const std::string& itemId) const {
  return ConsumableCaps::MaxPerMatch(configs_, type, itemId);
}

void BattleViewController::Present() {
  BattleView* view = TView();
  if (!view) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The cache observers reach the controller through a weak pointer, so a callback that comes
  // after it is gone does nothing.
  auto self = [weak] { return std::static_pointer_cast<BattleViewController>(weak.lock()); };
  if (caches_.Energy)
    energyToken_ = caches_.Energy->AddCacheObserverCallback({this, "OnEnergyCacheChanged"},
                                                            [self](const IMetagameEnergyCache&) {
                                                              if (auto s = self()) s->UpdateFuelTank();
                                                            });
  if (caches_.Consumables)
    consumablesToken_ = caches_.Consumables->AddCacheObserverCallback(
        {this, "OnConsumablesCacheChanged"}, [self](const IMetagameConsumablesCache& cache) {
          if (auto s = self()) s->UpdateLoadouts(cache);
        });
  viewTokens_.clear();
  // Unlike the cache observers, these handlers capture this directly, so Dismiss has to remove
  // them before the controller is destroyed.
  auto bind = [this](Event<>& event, void (BattleViewController::*handler)()) {
    viewTokens_.emplace_back(&event, event.Add([this, handler] { (this->*handler)(); }));
  };
  bind(view->OnCancelClicked, &BattleViewController::HandleCancelClicked);
  bind(view->OnOfflineClicked, &BattleViewController::HandleOfflineClicked);
  bind(view->OnOnlineClicked, &BattleViewController::HandleOnlineClicked);
  bind(view->OnStartClicked, &BattleViewController::HandleStartClicked);
  // Attack and defend share one handler that takes the side as an argument, which bind cannot pass
  // on.
  viewTokens_.emplace_back(&view->OnPracticeAttackClicked,
                           view->OnPracticeAttackClicked.Add([this] { HandlePracticeClicked(true); }));
  viewTokens_.emplace_back(&view->OnPracticeDefendClicked,
                           view->OnPracticeDefendClicked.Add([this] { HandlePracticeClicked(false); }));
  bind(view->OnFuelClicked, &BattleViewController::HandleFuelClicked);
  stripTokens_.clear();
  auto bindStrip = [this](LoadoutView* strip, void (BattleViewController::*handler)(int)) {
    if (strip)
      stripTokens_.emplace_back(&strip->OnSlotClicked,
                                strip->OnSlotClicked.Add([this, handler](int i) { (this->*handler)(i); }));
  };
  bindStrip(view->missileLoadoutView, &BattleViewController::HandleMissileItemClicked);
  bindStrip(view->countermeasureLoadoutView, &BattleViewController::HandleCountermeasureItemClicked);
  bindStrip(view->enhancementLoadoutView, &BattleViewController::HandleEnhancementItemClicked);
  // Drawn once here, so the strips are filled without waiting for the cache to change.
  if (caches_.Consumables) UpdateLoadouts(*caches_.Consumables);
  // Selects the starting layout and, through UpdateFuelTank, fills the gauge for the first time.
  HandleOnlineClicked();
}

void BattleViewController::Dismiss() {
  if (caches_.Energy && energyToken_) caches_.Energy->RemoveObserverCallback(energyToken_);
  if (caches_.Consumables && consumablesToken_) caches_.Consumables->RemoveObserverCallback(consumablesToken_);
  // Zero means no observer, so a second Dismiss has nothing left to remove.
  energyToken_ = consumablesToken_ = 0;
  for (auto& [event, token] : viewTokens_) event->Remove(token);
  for (auto& [event, token] : stripTokens_) event->Remove(token);
  viewTokens_.clear();
  stripTokens_.clear();
}

void BattleViewController::HandleOfflineClicked() {
  if (TView()) TView()->SetActions(MatchType::Offline);
}

// Refreshes the gauge as well, since the fuel button that carries it is visible in this layout
// only.
void BattleViewController::HandleOnlineClicked() {
  if (TView()) TView()->SetActions(MatchType::Online);
  UpdateFuelTank();
}

// The solid fill shows what one match would leave, the blinking fill what is there now. With 7 of
// 10 charges and 2 per match they are 0.5 and 0.7; with 1 charge the solid part stops at 0 instead
// of going negative.
void BattleViewController::UpdateFuelTank() {
  FuelTankView* tank = TView() ? TView()->FuelView() : nullptr;
  const auto& energy = caches_.Energy;
  if (!tank || !energy) return;
  // Without an energy config the cost counts as 0, and both fills come out equal.
  const int perMatch = configs_ && configs_->Energy() ? configs_->Energy()->ChargesPerMatch() : 0;
  tank->SetupWithTenCharges();
  tank->ZeroFill();
  const float max = static_cast<float>(energy->MaxCharges());
  // Protects the divisions below; the gauge then stays at the zero fill just set.
  if (max <= 0.0f) return;
  const int charges = energy->Charges();
  tank->SetFillRatio(static_cast<float>(std::max(0, charges - perMatch)) / max);
  tank->SetBlinkingFillRatio(static_cast<float>(charges) / max);
}

// Redraws the strips and removes loadout entries of which nothing can be taken along. For a
// loadout of A, B and C with no B left, A goes to slot 0, C to slot 1, and index 1 is removed from
// the cache afterwards.
void BattleViewController::UpdateLoadouts(const IMetagameConsumablesCache& cache) {
  if (!consumableCollection_) return;
  for (ConsumableType type : kCategories) {
    LoadoutView* strip = Strip(type);
    if (!strip) continue;
    strip->SetAllEmpty();
    // This has to be a copy: Loadout returns a reference into the cache, which the removals below
    // change.
    const std::vector<std::string> loadout = Loadout(type);
    std::vector<std::size_t> unowned;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < loadout.size(); ++i) {
      // Taking the smaller number means that an item with a cap of 0 is dropped like one the
      // player has run out of.
      const std::int32_t amount = std::min(cache.GetAmount(loadout[i]), Cap(type, loadout[i]));
      if (amount == 0) {
        unowned.push_back(i);
        continue;
      }
      // Shown where it stands once the unowned ones before it are gone.
      const Consumable* entry = consumableCollection_->GetById(loadout[i]);
      if (entry && shown < strip->Slots().size() && strip->Slots()[shown])
        strip->Slots()[shown]->SetConsumable(*entry, amount, "");
      // Advances even when the catalogue lacks the item, which leaves its slot empty. Slot numbers
      // thus keep matching the loadout's indices after the removals.
      ++shown;
    }
    // Last first, so the earlier indices still name their entries.
    for (auto it = unowned.rbegin(); consumables_ && it != unowned.rend(); ++it) {
      switch (type) {
        case ConsumableType::Missile: consumables_->RemoveMissileFromLoadout(*it); break;
        case ConsumableType::Countermeasure: consumables_->RemoveCountermeasureFromLoadout(*it); break;
        default: consumables_->RemoveEnhancementFromLoadout(*it); break;
      }
    }
    strip->UnselectItems();
  }
}

// Asks for both a free slot and something unequipped to put into it, since either one alone gives
// the player nothing to do. A missing cache or catalogue counts as no.
bool BattleViewController::CanTakeMore(ConsumableType type) const {
  if (!consumables_ || !consumableCollection_) return false;
  const ConsumableLoadouts unequipped = consumables_->GetUnequippedConsumables(*consumableCollection_);
  switch (type) {
    case ConsumableType::Missile: return !consumables_->IsMissilesLoadoutFull() && !unequipped.Missiles.empty();
    case ConsumableType::Countermeasure:
      return !consumables_->IsCountermeasuresLoadoutFull() && !unequipped.Countermeasures.empty();
    default: return !consumables_->IsEnhancementsLoadoutFull() && !unequipped.Enhancements.empty();
  }
}

// Energy is checked first, so a player who cannot start is not asked about equipment. The reminder
// comes next, and only its decline button or a skipped reminder leads on to matchmaking.
void BattleViewController::HandleStartClicked() {
  if (!caches_.Energy || !caches_.Energy->HasEnoughEnergyForPvP()) {
    ShowNotEnoughEnergyPopup();
    return;
  }
  const bool canTakeMore = std::any_of(kCategories.begin(), kCategories.end(),
                                       [this](ConsumableType type) { return CanTakeMore(type); });
  const DateTime now = AppDateTime::UtcNow();
  // More than a full day, 86400 seconds, must have passed: after a reminder at 1000000 the next
  // can come from 1086401 on. With nothing left to equip, the stamp is not touched.
  if (EnvPlayerPrefs::LastConsumablesReminderTimestamp() < now.AddDays(-1.0).ToUnixTimeSeconds() && canTakeMore) {
    // Written first: declining still counts as the day's reminder.
    EnvPlayerPrefs::SetLastConsumablesReminderTimestamp(now.ToUnixTimeSeconds());
    std::weak_ptr<ViewController> weak = weak_from_this();
    CreateReminderPopup([weak] {
      if (auto self = std::static_pointer_cast<BattleViewController>(weak.lock())) self->StartOnlineMatch();
    });
    return;
  }
  StartOnlineMatch();
}

// Returns quietly while another screen is on top, which is why the reminder's callback has to wait
// until its popup has closed.
void BattleViewController::StartOnlineMatch() {
  if (!vcFactory_ || IsPresentingViewController()) return;
  AnalyticsService::Events().RequestedOnlineMatch();
  if (auto matchmaking = vcFactory_->CreateMatchmakingViewController()) PresentViewController(matchmaking);
}

// Neither button acts at once. Both hand their work to HandlePopupClose: declining runs onDecline,
// while equipping turns the hint bubbles on.
void BattleViewController::CreateReminderPopup(std::function<void()> onDecline) {
  if (!vcFactory_) return;
  auto popup = vcFactory_->CreateGenericPopupViewController();
  if (!popup) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto self = [weak] { return std::static_pointer_cast<BattleViewController>(weak.lock()); };
  popup->SetupTwoButtons({Upper("equip_reminder_title"), LocalizationService::Localize("equip_reminder_content")},
                         {GenericPopupButtonColor::White, Upper("battle_anyway"),
                          [self, onDecline] {
                            if (auto s = self()) s->HandlePopupClose(onDecline);
                          }},
                         {GenericPopupButtonColor::Green, Upper("equip_items"),
                          [self] {
                            if (auto s = self())
                              s->HandlePopupClose([self] {
                                if (auto t = self()) {
                                  // Set before the update, which clears the flag again if no
                                  // category can take more.
                                  t->isReminderOn_ = true;
                                  t->UpdateEquipConsumablesReminder();
                                }
                              });
                          }},
                         [] {});
  PresentViewController(popup);
}

// The waiting routine runs on the view, so without a view the callback is dropped.
void BattleViewController::HandlePopupClose(std::function<void()> callback) {
  if (TView()) TView()->StartRoutine(WaitForPopupClose(weak_from_this(), std::move(callback)));
}

// Hides all the bubbles and then shows the one for the first category that can take more. With the
// missile loadout full and a countermeasure slot still to fill, only the second bubble appears.
void BattleViewController::UpdateEquipConsumablesReminder() {
  BattleView* view = TView();
  if (!view) return;
  const std::array<Ref<GameObject>*, 3> bubbles{&view->OnboardingBubbleMissiles,
                                                &view->OnboardingBubbleCountermeasures,
                                                &view->OnboardingBubbleEnhancements};
  for (auto* bubble : bubbles)
    if (*bubble) (*bubble)->SetActive(false);
  for (std::size_t i = 0; i < kCategories.size(); ++i) {
    if (!CanTakeMore(kCategories[i])) continue;
    if (*bubbles[i]) (*bubbles[i])->SetActive(true);
    return;
  }
  // Reached only when nothing more can be equipped. It ends the reminder, so later visits to the
  // inventory leave the bubbles alone.
  isReminderOn_ = false;
}

// Moves the hint on after each visit to the inventory: a category that has just been filled loses
// its bubble to the next one.
void BattleViewController::OnInventoryVcDismiss() {
  if (isReminderOn_) UpdateEquipConsumablesReminder();
}

void BattleViewController::ShowNotEnoughEnergyPopup() {
  if (!vcFactory_ || IsPresentingViewController()) return;
  auto popup = vcFactory_->CreateGenericPopupViewController();
  if (!popup) return;
  // The same fallback as in the gauge: without a config the message names a cost of 0.
  const int perMatch = configs_ && configs_->Energy() ? configs_->Energy()->ChargesPerMatch() : 0;
  const std::array<FormatArg, 1> args{FormatArg(std::to_string(perMatch))};
  // The popup's own button closes it.
  popup->SetupSingleButton(
      {Upper("notEnoughEnergyTitle"),
       LocalizationService::Localize("notEnoughEnergyMessage", LocalizationPreprocess::None, args)},
      {GenericPopupButtonColor::Yellow, Upper("ok")}, [] {});
  PresentViewController(popup);
}

void BattleViewController::OpenInventory(ConsumableType type, int loadoutIndex) {
  if (!vcFactory_ || IsPresentingViewController()) return;
  auto inventory = std::dynamic_pointer_cast<InventoryViewController>(vcFactory_->CreateInventoryViewController());
  if (!inventory) {
    Logger::Error("[BattleViewController] No inventory screen");
    return;
  }
  // The category and slot, and the dismiss hook after them, are set before the inventory is
  // presented, so it opens on the right page and its closing is not missed.
  switch (type) {
    case ConsumableType::Missile: inventory->ShowMissiles(loadoutIndex); break;
    case ConsumableType::Countermeasure: inventory->ShowCountermeasures(loadoutIndex); break;
    default: inventory->ShowEnhancements(loadoutIndex); break;
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  inventory->AfterDismiss.Add([weak] {
    if (auto self = std::static_pointer_cast<BattleViewController>(weak.lock())) self->OnInventoryVcDismiss();
  });
  PresentViewController(inventory);
}

void BattleViewController::HandleFuelClicked() {
  if (!vcFactory_ || IsPresentingViewController()) return;
  if (auto fuel = vcFactory_->CreateFuelDetailsViewController()) PresentViewController(fuel);
}

// Hands the hangar to the wireframe, whereas the fuel details and the inventory are presented by
// this controller itself.
void BattleViewController::HandleCancelClicked() {
  if (!vcFactory_ || !wireframe_) return;
  if (auto hangar = std::dynamic_pointer_cast<ViewController>(vcFactory_->CreateHangarViewController()))
    wireframe_->PresentViewController(hangar);
}

// Writes the player, then the bots, into the match data and loads the match scene, whose screen
// reads no arguments from here. The flag lets a single press through, so a second one cannot
// rebuild the data while the scene loads.
void BattleViewController::HandlePracticeClicked(bool isAttackMode) {
  if (startingMatch_) return;
  startingMatch_ = true;
  if (!matchData_) {
    Logger::Error("[BattleViewController] No match data to write the practice match into");
    return;
  }
  protos::MatchPlayer player;
  // A missing cache leaves the message's default values, so without a player the xp is 0, and the
  // bots below are computed from that.
  if (const auto& p = caches_.Player) {
    player.set_id(p->PlayerId());
    player.set_name(p->Name());
    player.set_xp(p->XP());
    player.set_countrycode(p->CountryCode());
  }
  player.set_attacker(isAttackMode);
  const MetagameAircraft* aircraft = caches_.Aircrafts ? caches_.Aircrafts->SelectedAircraft() : nullptr;
  const std::string aircraftId = aircraft ? aircraft->AircraftId : std::string();
  player.set_aircraftid(aircraftId);
  if (caches_.Clan) player.set_clantag(caches_.Clan->Tag());
  if (aircraft)
    for (const auto& [part, level] : aircraft->Upgrades) (*player.mutable_upgrades())[part] = level;
  for (ConsumableType type : kCategories) {
    auto* list = type == ConsumableType::Missile          ? player.mutable_missiles()
                 : type == ConsumableType::Countermeasure ? player.mutable_countermeasures()
                                                          : player.mutable_enhancements();
    // Without a consumables cache Loadout is empty, so the use of consumables_ inside the loop is
    // not reached.
    for (const std::string& id : Loadout(type)) {
      protos::Consumable* entry = list->Add();
      entry->set_itemid(id);
      entry->set_amount(std::min(consumables_->GetAmount(id), Cap(type, id)));
    }
  }
  if (caches_.Decals)
    for (const std::string& id : caches_.Decals->GetSelectedAndActiveDecals(aircraftId)) player.add_decalids(id);
  if (caches_.PaintJobs)
    if (const MetagamePaintJob* paintJob = caches_.PaintJobs->GetSelectedPaintJobForAircraft(aircraftId))
      player.set_paintjobid(paintJob->Id);

  matchData_->matchType = cv::MatchType::Offline;
  // Starts from a blank message, so players of an earlier match do not carry over. The player is
  // added first and the bots follow.
  matchData_->matchInfo = protos::MatchInfo();
  *matchData_->matchInfo.add_players() = player;

  // The player's xp sets the strength of the bots, and they carry the same xp themselves.
  const float botXp = static_cast<float>(player.xp());
  if (configs_ && configs_->Aircrafts() && configs_->Decals() && configs_->PaintJobs() &&
      configs_->BotPowerCalculation()) {
    for (int k = 0; k < BotCount; ++k) {
      // Each bot gets its own calculator, but all of them draw on the same random source.
      BotPowerCalculator calculator(*configs_->Aircrafts(), *configs_->Decals(), *configs_->PaintJobs(),
                                    *configs_->BotPowerCalculation(), random_);
      const BotPowerModifiers modifiers = calculator.CalculateModifiers(botXp);
      protos::MatchPlayer* bot = matchData_->matchInfo.add_players();
      // The loop counts from 0 and the names from 1, so the first is Bot1.
      const std::array<FormatArg, 1> number{FormatArg(std::to_string(k + 1))};
      bot->set_name(FormatComposite("Bot{0}", number));
      // The first bot flies for the other side; the sides alternate, three against three.
      bot->set_attacker((k % 2 == 1) == isAttackMode);
      bot->set_aircraftid(modifiers.AircraftId);
      for (const auto& [part, level] : modifiers.Upgrades) (*bot->mutable_upgrades())[part] = level;
      for (const std::string& id : modifiers.DecalIds) bot->add_decalids(id);
      bot->set_paintjobid(modifiers.PaintJobId);
      bot->set_xp(static_cast<std::int64_t>(std::lround(botXp)));
    }
  } else {
    Logger::Error("[BattleViewController] No bot settings: the practice match has no bots");
  }

  AnalyticsService::Events().RequestedPracticeMatch(isAttackMode ? "attack" : "defend");

  // The load ends after this method has returned, so the callback holds these two pointers and not
  // this, and does not need the controller to be alive. The wireframe and the factory themselves
  // must outlast the load.
  ISceneWireframe* wireframe = wireframe_;
  ViewControllerFactory* factory = vcFactory_;
  SceneManager::LoadSceneAsync(MatchScene, LoadSceneMode::Single, [wireframe, factory](AsyncOperation&) {
    if (!wireframe || !factory) {
      Logger::Error("[BattleViewController] No wireframe or factory to present the match screen");
      return;
    }
    wireframe->SetActiveScene(MatchScene);
    // The old screens go before the match screen is created and presented, so that this call
    // cannot take the new one with them.
    wireframe->Destroy();
    if (auto match = std::dynamic_pointer_cast<ViewController>(factory->CreateGameplayViewController()))
      wireframe->PresentViewController(match);
  });
}

}  // namespace cv
