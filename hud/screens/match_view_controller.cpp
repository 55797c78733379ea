/*
 * Builds the match's sub-screens around the HUD, gives itself to the scene's match controller as
 * its views, and turns the controller's events into screen changes and cache updates. Setup makes
 * the sub-screens first and starts the controller last, so calls coming back from it find their
 * targets; a sub-screen without a template is simply skipped by the forwarding methods. A lootbox
 * can come before or after the result, so it is either kept in receivedLootbox_ or shown at once.
 * An online result changes the player's caches, while a practice result changes only the display.
 * Dismissal and destruction both release the controller.
 */
#include "hud/screens/match_view_controller.h"

#include <cmath>
#include <limits>

#include "app/data/league_collection.h"
#include "app/factory/view_controller_factory.h"
#include "shell/log/logger.h"
#include "shell/log/match_analytics.h"
#include "app/model/lootbox_collection.h"
#include "app/model/metagame_config_collection.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/settings/settings.h"
#include "combat/health/consumable_system.h"
#include "combat/health/health_component.h"
#include "combat/data/jet_health_data.h"
#include "combat/jets/components_container.h"
#include "combat/jets/jet_system.h"
#include "combat/match/match_controller_client.h"
#include "combat/match/score_component.h"
#include "match/flow/match_data.h"
#include "metagame/data/economy_data.h"
#include "hud/screens/death_log_data.h"
#include "metagame/data/item_data.h"
#include "platform/render/camera.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"

namespace cv {

namespace {

// Returns null after logging when the template is absent. Callers test the pointer, so a missing
// template costs one sub-screen and not the whole match.
template <typename C, typename V>
std::shared_ptr<C> MakeSubScreen(const char* templateName) {
  const V* source = Templates::Get<V>(templateName);
  if (!source) {
    Logger::Error("[MatchViewController] No template {0}", templateName);
    return nullptr;
  }
  return std::make_shared<C>(source);
}

// A float bonus as a whole number, towards zero; beyond the 64-bit range it
// stays at its end rather than wrapping.
std::int64_t TruncateSaturating(float value) {
  // NaN goes first: both comparisons below are false for it, and casting it to an integer is
  // undefined.
  if (std::isnan(value)) return 0;
  // Just under 2^63, which is about 9.223e18, so any value that passes both checks fits the cast.
  constexpr float limit = 9.2e18f;
  if (value >= limit) return std::numeric_limits<std::int64_t>::max();
  if (value <= -limit) return std::numeric_limits<std::int64_t>::min();
  // The cast drops the fraction: 12.9 gives 12 and -12.9 gives -12.
  return static_cast<std::int64_t>(value);
}

}  // namespace

// The match data is borrowed from the factory's catalogues and may be null.
MatchViewController::MatchViewController(const GameplayView* viewTemplate, ViewControllerFactory& factory,
                                         std::shared_ptr<const IHudConsumables> consumables)
    : GameplayViewController(viewTemplate, factory, std::move(consumables)), matchData_(factory.catalogues().match) {}

// Missing match data counts as practice, so without it no energy is used, no respawn is charged
// and no result is applied.
bool MatchViewController::Online() const { return matchData_ && matchData_->matchType == MatchType::Online; }

// Prices are looked up by this tier, so without a player cache they are those of tier 1.
std::int32_t MatchViewController::PlayerTier() const {
  return cacheCollection.Player ? cacheCollection.Player->Tier() : 1;
}

// Null when there is no configuration or no purchasable data. Callers must check, because the
// price display and the charge both depend on it.
const Product* MatchViewController::InstantRespawnProduct() const {
  const PurchasableData* purchasables = configCollection ? configCollection->Purchasables() : nullptr;
  return purchasables ? purchasables->GetProductById(InstantRespawnProductId) : nullptr;
}

void MatchViewController::InternalSetup() {
  // Energy is spent as the screen is set up, before the controller is even looked for. Practice
  // costs none.
  if (Online() && cacheCollection.Energy) cacheCollection.Energy->ConsumePvPEnergy();
  if (GameObject* jet = playerJet.Get()) {
    // Looked up once and kept for the whole match. Without a player jet these stay empty, so each
    // later use checks Get() first.
    playerTeamComponent_ = jet->GetComponent<TeamComponent>();
    playerHealthComponent_ = jet->GetComponent<HealthComponent>();
    playerConsumableSystem_ = jet->GetComponent<ConsumableSystem>();
    playerIdComponent_ = jet->GetComponent<IdComponent>();
  }
  GameplayView* hud = TView();

  // The full map and ping line join with their screens.
  shipProgression_ = std::dynamic_pointer_cast<ShipProgressionViewController>(
      viewControllerFactory.CreateShipProgressionViewController());
  if (shipProgression_) {
    if (ShipProgressionView* bar = shipProgression_->TView()) {
      if (configCollection) bar->_playerHealthData = configCollection->PlayerHealth();
      if (hud) hud->AddToHudSubviews(bar->gameObject());
    }
    AttachViewController(shipProgression_);
  } else {
    Logger::Error("[MatchViewController] No convoy bar");
  }
  if (auto* view = Templates::Get<DeathLogView>("DeathLogView")) {
    // Takes the team found above, so the jet's components must be looked up before the feed is
    // made.
    deathLog_ = std::make_shared<DeathLogViewController>(view, playerTeamComponent_.Get());
    if (DeathLogView* feed = deathLog_->TView()) {
      if (const DeathLogData* data = configCollection ? configCollection->DeathLog() : nullptr) {
        feed->MaxElementCount = data->MaxElementCount();
        feed->Duration = data->Duration();
      }
      if (hud) hud->AddToHudSubviews(feed->gameObject());
    }
    AttachViewController(deathLog_);
  }
  if (auto* view = Templates::Get<TimerView>("TimerView")) {
    // The countdown is sized for both teams: a team size of 4 gives 8 players. Without match data
    // it is 0.
    timer_ = std::make_shared<TimerViewController>(view, matchData_ ? 2 * matchData_->teamSize : 0);
    AttachViewController(timer_);
  }
  respawn_ = MakeSubScreen<RespawnViewController, RespawnView>("RespawnView");
  if (respawn_) {
    AttachViewController(respawn_);
    if (RespawnView* view = respawn_->TView()) {
      // Stays hidden until HandlePlayerStartRespawn shows it.
      view->Hide();
      // Practice removes the price. Online the price comes from the product at the player's tier;
      // without a product the error is logged and no price is set up.
      if (!Online()) view->SetupPractice();
      else if (const Product* product = InstantRespawnProduct()) view->Setup(*product, PlayerTier());
      else Logger::Error("[MatchViewController] No product {0}", InstantRespawnProductId);
    }
  }
  scoreTable_ = MakeSubScreen<ScoreTableViewController, ScoreTableView>("ScoreTableView");
  if (scoreTable_) AttachViewController(scoreTable_);
  if (ShipProgressionView* bar = ShipProgression())
    progressionPressedToken_ = bar->OnProgressionPressed.Add([this] {
      // The table is looked up at the press and not captured, so a press without a table does
      // nothing.
      if (ScoreTableView* table = ScoreTable()) table->Show();
    });
  if (auto* view = Templates::Get<MatchEndView>("MatchEndView")) {
    ViewControllerFactory* factory = &viewControllerFactory;
    // The maker captures the factory and not this screen, so it relies only on the factory staying
    // alive.
    matchEnd_ = std::make_shared<MatchEndViewController>(view, [factory] { return factory->CreateRankUpViewController(); });
    AttachViewController(matchEnd_);
    if (MatchEndView* end = matchEnd_->TView()) {
      // Kept inactive until OnMatchEnded activates it. The two subscriptions below can be made
      // meanwhile, since they need only the view.
      end->gameObject()->SetActive(false);
      scoreboardClosedToken_ = end->OnScoreboardViewClosed.Add([this] { HideScoreboard(); });
      continueToken_ = end->OnContinueClick.Add([this] { ReturnToMenu(); });
    }
  }
  fullMap_ = std::dynamic_pointer_cast<FullMapViewController>(viewControllerFactory.CreateFullMapViewController());
  if (fullMap_) {
    // Also needs the player's team from above; the component is null when there is no jet.
    fullMap_->Setup(playerTeamComponent_.Get(), Camera::main(), RadarType::FullMap, RadarMapTextureId());
    AttachViewController(fullMap_);
    // fullMap_ is used unchecked in the handler because the subscription is made only when the map
    // exists.
    if (hud) radarToken_ = hud->OnRadarClicked.Add([this] { fullMap_->ShowView(); });
  }
  if (RespawnView* view = Respawn())
    instantRespawnToken_ = view->OnInstantRespawnClick.Add([this] { HandleInstantRespawn(); });
  if (Settings::DisplayMatchPing) {
    ping_ = std::dynamic_pointer_cast<PingViewController>(viewControllerFactory.CreatePingViewController());
    if (ping_) AttachViewController(ping_);
  }
  // The full map and the scoreboard cover the HUD and its sub-screens (the
  // map's background takes every tap around it; the convoy bar and the kill
  // feed, one above the HUD, would otherwise draw over the table's rows as
  // they were enabled later). The scoreboard shows beside the respawn screen
  // and under the match end; their buttons stay above its overlay and the map.
  // The match's popups stand above all of these (PresentOverMatch).
  if (fullMap_) fullMap_->SetStackOrder(StackOrder() + 2);
  if (scoreTable_) scoreTable_->SetStackOrder(StackOrder() + 2);
  // The casts give both pointers one type, as the braced list needs. An absent sub-screen gives
  // null and is skipped.
  for (ViewController* over : {static_cast<ViewController*>(respawn_.get()), static_cast<ViewController*>(matchEnd_.get())})
    if (over) over->SetStackOrder(StackOrder() + 3);
  // Must stay last: Initialize hands this screen to the controller, which may call into the
  // sub-screens from then on.
  SetupMatchController();
}

void MatchViewController::SetupMatchController() {
  matchController_ = FindObjectOfType<MatchControllerClient>();
  MatchControllerClient* controller = matchController_.Get();
  if (!controller) {
    Logger::Error("[MatchViewController] No match controller in the match scene");
    return;
  }
  // All four subscriptions come before Initialize, so an event raised while the controller starts
  // is not missed. Each token is kept for LeaveMatchController.
  startedToken_ = controller->OnMatchStarted.Add([this] { OnMatchStarted(); });
  endedToken_ = controller->OnMatchEnded.Add(
      [this](Team winner, const protos::EndMatchPlayerInfo& info) { OnMatchEnded(winner, info); });
  disconnectedToken_ = controller->OnDisconnected.Add([this] { OnDisconnected(); });
  lootboxToken_ = controller->OnLootboxReceived.Add(
      [this](const std::string& id, const std::string& quality) { OnLootboxReceived(id, quality); });
  // Without a player cache the controller still starts, with the default player values.
  MatchControllerClient::Player player;
  if (const auto& cache = cacheCollection.Player) {
    player.playerId = cache->PlayerId();
    player.countryCode = cache->CountryCode();
  }
  controller->Initialize(this, player);
}

void MatchViewController::Dismiss() {
  // The handlers capture this screen, so they are removed here while the sub-screens' views can
  // still be reached. A view that is already gone is skipped.
  if (ShipProgressionView* bar = ShipProgression()) bar->OnProgressionPressed.Remove(progressionPressedToken_);
  if (MatchEndView* end = MatchEnd()) {
    end->OnScoreboardViewClosed.Remove(scoreboardClosedToken_);
    end->OnContinueClick.Remove(continueToken_);
  }
  if (RespawnView* view = Respawn()) view->OnInstantRespawnClick.Remove(instantRespawnToken_);
  if (GameplayView* hud = TView()) hud->OnRadarClicked.Remove(radarToken_);
  LeaveMatchController();
  GameplayViewController::Dismiss();
}

MatchViewController::~MatchViewController() { LeaveMatchController(); }

// Can be called twice, as happens when a dismissed screen is later destroyed: the first call
// empties matchController_, so the second finds nothing to remove.
void MatchViewController::LeaveMatchController() {
  if (MatchControllerClient* controller = matchController_.Get()) {
    controller->OnMatchStarted.Remove(startedToken_);
    controller->OnMatchEnded.Remove(endedToken_);
    controller->OnDisconnected.Remove(disconnectedToken_);
    controller->OnLootboxReceived.Remove(lootboxToken_);
    // Goes with Initialize: the controller must not keep this screen as its views once the screen
    // has left.
    controller->ReleaseViews(this);
  }
  matchController_ = Ref<MatchControllerClient>();
}

void MatchViewController::OnMatchStarted() {
  ScoreTableView* table = ScoreTable();
  if (!table) return;
  // The rows come from the score components listed at this moment, which is why the table is
  // filled at the start event and not during setup.
  std::vector<ScoreComponent*> scores = ComponentsContainer<ScoreComponent>::List();
  // Without the player's id component, index 0 is passed as the player's own.
  table->Setup(playerIdComponent_.Get() ? playerIdComponent_->jetIndex : 0, playerTeamComponent_.Get(), scores);
}

void MatchViewController::HandlePlayerStartRespawn(const DamageSource& source) {
  if (GameplayView* hud = TView()) {
    hud->SetTargettingView(false);
    hud->HideEnhancementsButtonsPanel();
  }
  HealthComponent* health = playerHealthComponent_.Get();
  // The targeting view and the enhancement buttons go on any death, but the respawn screen needs a
  // life left. With Lives() at 0 the method ends here.
  if (!health || health->Lives() <= 0) return;
  RespawnView* view = Respawn();
  if (!view) return;
  // Without the player's id component this is -1, so a killer's index from 0 up is never taken for
  // the player's own.
  const std::int32_t ownIndex = playerIdComponent_.Get() ? playerIdComponent_->jetIndex : -1;
  // Stays empty when the player caused the death, or when the killer's jet or name is not found.
  // SetDeathCause then hides its label.
  std::string killer;
  if (source.jetIndex != ownIndex && Controller())
    if (JetSystemsController* jet = Controller()->GetJet(source.jetIndex))
      if (auto* name = jet->GetComponent<NameComponent>()) killer = name->playerName;
  view->SetDeathCause(killer);
  const JetHealthData* healthData = configCollection ? configCollection->PlayerHealth() : nullptr;
  // Set before Show, so the screen opens with the full time. Without health data it starts at
  // zero.
  view->SetTimer(healthData ? healthData->TimeToRespawn() : 0.0f);
  if (Online()) {
    const Product* product = InstantRespawnProduct();
    const auto& player = cacheCollection.Player;
    bool affordable = false;
    if (product && player) {
      const bool hard = product->Price.Currency().Type == CurrencyType::Hard;
      // Compares the balance in the product's own currency, and an exact match is enough: at a
      // price of 50, a balance of 50 enables the button and 49 leaves it disabled. Without a
      // product or a player cache it also stays disabled.
      affordable = (hard ? player->HardCurrency() : player->SoftCurrency()) >= product->Price.Value(PlayerTier());
    }
    view->Show(affordable);
  } else {
    // Practice respawns are free, so the button is always enabled.
    view->Show(true);
  }
  if (ScoreTableView* table = ScoreTable()) table->ShowRespawn(source);
}

void MatchViewController::HandlePlayerRespawned() {
  if (GameplayView* hud = TView()) hud->SetTargettingView(true);
  if (RespawnView* view = Respawn()) view->Hide();
  if (ScoreTableView* table = ScoreTable()) table->HideRespawn();
}

void MatchViewController::HandleInstantRespawn() {
  if (!Controller()) return;
  // The revival is asked for first, in both modes. The charge and the closing of the screen below
  // are for online matches only.
  Controller()->InstantRespawn();
  // Practice: the revival hides the screen.
  if (!Online()) return;
  // Online the price goes at once and the screen closes without waiting for
  // the server, which revives the jet.
  const Product* product = InstantRespawnProduct();
  const auto& player = cacheCollection.Player;
  std::int64_t price = 0, before = 0;
  std::string currency;
  if (product && player) {
    price = product->Price.Value(PlayerTier());
    currency = product->Price.Currency().Type;
    const bool hard = currency == CurrencyType::Hard;
    // Read before the charge because the analytics report the balance before it: with 120 held and
    // a price of 50, 120 is reported and the cache ends at 70.
    before = hard ? player->HardCurrency() : player->SoftCurrency();
    if (hard) player->AddHardCurrency(-price, "");
    else player->AddSoftCurrency(-price, "");
  }
  if (GameplayView* hud = TView()) hud->SetTargettingView(true);
  if (RespawnView* view = Respawn()) view->Hide();
  if (ScoreTableView* table = ScoreTable()) table->HideRespawn();
  // Without a product or a player nothing was charged, so nothing is reported. The screen has
  // already closed by then.
  if (!product || !player) return;
  MatchAnalytics::InstantRespawn(Controller()->AnalyticsInteractionId(), price, currency, before,
                                 static_cast<std::int32_t>(Controller()->TimeLeft()));
}

// Quality must be set, since it is read without a check. A box without a catalogue entry shows its
// quality id as the name and no icon. The box goes to the cache even when there is no match-end
// view.
void MatchViewController::ShowLootbox(const MetagameLootbox& lootbox) {
  MatchEndView* end = MatchEnd();
  const LootboxCollection* lootboxes = viewControllerFactory.catalogues().lootboxes;
  const Lootbox* entry = lootboxes ? lootboxes->GetById(lootbox.Quality->Id()) : nullptr;
  if (end) end->SetupReceivedLootbox(entry ? entry->icon : nullptr, entry ? entry->GetBoxLocalizedName() : lootbox.Quality->Id());
  if (cacheCollection.Lootbox) cacheCollection.Lootbox->TryAddLootbox(lootbox);
}

void MatchViewController::OnLootboxReceived(const std::string& lootboxId, const std::string& quality) {
  MetagameLootbox lootbox;
  try {
    // If FromString throws, the box is dropped here, before it can be stored, shown or reported.
    lootbox = {lootboxId, &LootboxQuality::FromString(quality)};
  } catch (const std::exception& e) {
    Logger::Error("[MatchViewController] Lootbox {0} dropped: {1}", lootboxId, e.what());
    return;
  }
  // Once the match is done the result is already in hand, so the box shows at once. Before that it
  // waits for OnMatchEnded, and a further early box replaces the one waiting.
  if (Controller() && Controller()->Status() == MatchStatus::Done) ShowLootbox(lootbox);
  else receivedLootbox_ = lootbox;
  MatchAnalytics::ReceivedLootbox(quality);
}

// Fills the match-end view first, then hides the match, and changes the caches last. The order
// matters because the shown values are worked out from the caches as they were before the gains.
void MatchViewController::OnMatchEnded(Team winnerTeam, protos::EndMatchPlayerInfo info) {
  RemoveHealthSubscriptions();
  const TeamComponent* team = playerTeamComponent_.Get();
  // Without the player's team component the match counts as lost.
  const bool won = team && winnerTeam == team->team;
  MatchEndView* end = MatchEnd();
  if (end) end->gameObject()->SetActive(true);
  // Shared by the practice and online paths. Each calls it after the match-end view has been given
  // its result.
  auto hideMatch = [this] {
    SetHudAndSubviewsActive(false);
    if (RespawnView* view = Respawn()) view->Hide();
    if (ScoreTableView* table = ScoreTable()) table->SetupForMatchEnd();
  };
  if (!Online()) {
    if (end) end->PresentOffline(won);
    hideMatch();
    return;
  }
  // Saved before the check below, so the outcome is kept even when the result cannot be applied.
  EnvPlayerPrefs::SetWonLastBattle(won);
  const auto& player = cacheCollection.Player;
  if (!player || !configCollection) {
    Logger::Error("[MatchViewController] No player cache or configuration for the result");
    return;
  }
  const RankData& ranks = configCollection->rankData;
  // Read before AddXP below, as the view needs both ends of the gain: 950 with a gain of 100 goes
  // from 950 to 1050.
  const std::int64_t xpBefore = player->XP();
  const std::int64_t xpAfter = xpBefore + info.xpgain();
  const Rank* oldRank = ranks.GetByXp(xpBefore);
  const Rank* newRank = ranks.GetByXp(xpAfter);
  // The gains in 64 bits: the shown and the applied totals are one sum.
  std::int64_t hard = info.hardcurrencygain();
  std::int64_t soft = info.softcurrencygain();
  // Ranks are compared by address, as both come from the same table. With a rank starting at 1000,
  // going from 950 to 1050 gives two different ranks, so the new rank's rewards join the gains and
  // the energy is refilled.
  if (newRank && oldRank != newRank) {
    MatchAnalytics::RankUp(newRank->Id, xpAfter, player->TotalBattles());
    hard += newRank->HardCurrencyReward;
    soft += newRank->SoftCurrencyReward;
    if (cacheCollection.Energy) cacheCollection.Energy->Refill();
  }
  const League league = player->League();
  const std::int64_t leagueBonus = configCollection->leaguesData.GetByIndex(player->LeagueIndex()).SoftCurrencyMatchBonus;
  SpritePtr badge, division;
  if (const LeagueCollection* leagues = viewControllerFactory.catalogues().leagues) {
    // The badge and the division stay empty when their catalogue entries are missing.
    if (const LeagueData* data = leagues->GetById(league.TierId)) badge = data->Sprite();
    division = leagues->GetDivisionSprite(league.Division);
  }
  // Stays 0 without a clan, which makes the clan bonus 0.
  float factor = 0.0f;
  if (const auto& clan = cacheCollection.Clan; clan && clan->HasClan()) {
    const MetagameClan* playerClan = clan->PlayerClan();
    factor = configCollection->clanWarsData.GetClanLeagueBonus(playerClan ? playerClan->League : std::string());
  }
  // The bonus also covers the league bonus and any rank reward already in soft. With soft 203, a
  // league bonus of 50 and a factor of 0.25, 63.25 is cut to 63.
  const std::int64_t clanBonus = TruncateSaturating(factor * static_cast<float>(leagueBonus + soft));
  if (end) end->Setup(won, xpBefore, xpAfter, hard, soft, leagueBonus, clanBonus, &ranks, badge, division);
  hideMatch();

  const LootboxData* lootboxData = configCollection->lootboxData.Get();
  const auto& lootboxCache = cacheCollection.Lootbox;
  const bool slotsFull = lootboxData && lootboxCache &&
                         lootboxCache->lootboxes().size() >= static_cast<std::size_t>(std::max(0, lootboxData->InventoryLimit()));
  // After a win with full slots the view says so, and a waiting box is not added. In the other
  // cases a box that came early is shown and added now.
  if (won && slotsFull) {
    if (end) end->SetupLootboxSlotsFull();
  } else if (receivedLootbox_) {
    ShowLootbox(*receivedLootbox_);
  }

  // The same three parts the view was given: 203 + 63 + 50 adds 316.
  const std::int64_t softTotal = soft + clanBonus + leagueBonus;
  // All the player's changes sit between the start and the commit, so a new kind of gain belongs
  // inside this block.
  player->StartTransaction();
  player->AddXP(info.xpgain());
  player->AddHardCurrency(hard, "");
  player->AddSoftCurrency(softTotal, "");
  player->AddBattle(won);
  player->CommitAndNotify();
  if (cacheCollection.Consumables) {
    // Copies the message's map into a std::map for Consume.
    const std::map<std::string, std::int32_t> used(info.usedconsumables().begin(), info.usedconsumables().end());
    cacheCollection.Consumables->Consume(used);
  }
}

void MatchViewController::OnDisconnected() {
  if (auto popup = viewControllerFactory.CreateDisconnectedFromMatchPopup([this] { ReturnToMenu(); }))
    PresentOverMatch(popup);
}

void MatchViewController::QuitGameplay() {
  // Reported as the quit button is pressed, before the player confirms.
  if (Online() && requestorCollection.Consumable)
    if (ConsumableSystem* consumables = playerConsumableSystem_.Get()) {
      const std::map<std::string, std::int32_t> used(consumables->UsedConsumables().begin(),
                                                     consumables->UsedConsumables().end());
      requestorCollection.Consumable->Consume(used, {}, {});
    }
  ShowQuitMatchConfirmationPopup();
}

// Only practice stops: online the server's match runs on.
bool MatchViewController::PauseMatch(bool pause) {
  // Returns false when nothing was paused. Otherwise the jets' systems and the match clock take
  // the same state together, or time would run on while the jets stand still.
  MatchControllerClient* controller = Controller();
  if (Online() || !controller) return false;
  for (SystemsController* systems : ComponentsContainer<SystemsController>::Iterate()) systems->SetPause(pause);
  if (controller->clock) controller->clock->SetPause(pause);
  return true;
}

void MatchViewController::ReturnToMenu() {
  // Done while the controller is still held, before the base class leaves the screen.
  if (Controller()) Controller()->SetDone();
  GameplayViewController::ReturnToMenu();
}

void MatchViewController::HideScoreboard() {
  if (ScoreTableView* table = ScoreTable())
    if (GameObject* container = table->scoreTableContainer.Get()) container->SetActive(false);
}

// ---- the match controller's views ----

void MatchViewController::SetHudAndSubviewsActive(bool active) {
  if (GameplayView* hud = TView()) hud->SetHudAndSubviewsActive(active);
}

void MatchViewController::SetCountdownTeam(Team team) {
  if (TimerView* view = Timer()) view->SetTeam(team);
}

void MatchViewController::AddCountdownPlayer(const std::string& name, const std::string& clanTag,
                                             const std::string& flag, Team team) {
  if (TimerView* view = Timer()) view->AddPlayer(name, clanTag, flag, team);
}

void MatchViewController::CountDown(std::int64_t startTime) {
  countdownStart_ = startTime;
  if (TimerView* view = Timer()) view->CountDown(startTime);
}

void MatchViewController::HideCountdown() {
  if (TimerView* view = Timer()) view->gameObject()->SetActive(false);
}

void MatchViewController::SetObjectiveText(const std::string& text) {
  if (GameplayView* hud = TView()) hud->SetObjectiveText(text);
}

void MatchViewController::SetupConvoy(const std::vector<Ship*>& ships, float startingEta, std::int32_t playersPerTeam,
                                      Team ownTeam) {
  if (!shipProgression_) return;
  shipProgression_->Setup(ships);
  shipProgression_->SetStartingEta(startingEta);
  shipProgression_->SetPlayersPerTeam(playersPerTeam);
  shipProgression_->SetProgressionColor(ownTeam);
}

void MatchViewController::SetConvoyTimer(float timeLeft) {
  if (shipProgression_) shipProgression_->SetTimer(timeLeft);
}

void MatchViewController::OnJetDisabled(std::int32_t jetIndex, Team team, bool willRespawn) {
  if (ShipProgressionView* bar = ShipProgression()) bar->OnJetDisabled(jetIndex, team, willRespawn);
}

void MatchViewController::SetEnhancementsVisible(bool visible) {
  GameplayView* hud = TView();
  if (!hud) return;
  // Showing goes through the HUD's own setup of the available enhancements, while hiding only
  // turns off the menu button.
  if (visible) hud->SetupAvailableEnhancements();
  else if (PlayerHudSubView* button = hud->EnhancementsMenuButton()) button->SetVisibility(false);
}

void MatchViewController::SetFlareAmount(std::int32_t amount) {
  GameplayView* hud = TView();
  if (!hud) return;
  // At 0 or below the button is hidden and the number is left as it was. An amount of 3 goes to
  // the HUD.
  if (amount < 1) {
    if (PlayerHudSubView* button = hud->FlareButton()) button->SetVisibility(false);
  } else {
    hud->SetFlareAmount(amount);
  }
}

void MatchViewController::AppendKillLog(const DeathLogPlayer& cause, const DeathLogPlayer& target, DamageType type) {
  // An empty cause name means there is no killer to show, so the entry gets only its target and
  // damage type.
  if (DeathLogView* feed = DeathLog())
    feed->AppendLog(cause.playerName.empty() ? std::nullopt : std::optional<DeathLogPlayer>(cause), target, type);
}

void MatchViewController::SetPlayerQuitMatch(std::int32_t jetIndex) {
  if (ScoreTableView* table = ScoreTable()) table->SetPlayerQuitMatch(jetIndex);
}

void MatchViewController::UpdatePingAndFps(float ping, float fps) {
  // Null when the ping setting is off, so the controller can send its figures without knowing
  // about the setting.
  if (ping_) ping_->UpdatePingAndFps(ping, fps);
}

void MatchViewController::UpdateDebugInfo(const MatchDebugInfo& info) {
  if (ping_)
    ping_->UpdateDebugInfo(info.tick, info.time, info.rtt, info.rttStdDev, info.skew, info.lossPercent, info.bytesSent,
                           info.bytesReceived, info.rollbackCount, info.fineCount);
}

}  // namespace cv
