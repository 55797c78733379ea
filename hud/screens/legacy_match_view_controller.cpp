/*
 * Runs the match HUD over a LegacyMatchController found in the scene. SetupMatchController
 * subscribes to its start and end events, then hands it the loadout, country, region and rank
 * icons gathered from the caches, with this screen as its views. The end event switches from the
 * HUD to the end screen. Leaving, by Dismiss or by the destructor, removes both subscriptions and
 * calls ReleaseViews, because the handlers capture this screen. RegisterLegacyMatchScreen makes
 * this the screen the factory builds for gameplay.
 */
#include "hud/screens/legacy_match_view_controller.h"

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "app/model/game_data.h"
#include "app/model/metagame_config_collection.h"
#include "combat/jets/jet_components.h"
#include "hud/gameplay_view.h"
#include "hud/hud_consumables.h"
#include "hud/screens/score_table_view.h"
#include "metagame/requestors/closest_game_server_region_finder.h"
#include "shell/settings/settings.h"
#include "shell/log/logger.h"
#include "platform/scene/scene.h"

namespace cv {

namespace {

// The emblem's sprite name, as the rank's own picture is found.
std::string RankIconName(const Rank* rank) { return rank ? "Ranks/" + rank->Abbreviation : std::string(); }

// The region the player plays in, for analytics: the setting, or when it is
// automatic the closest one the finder found (none without a finder).
std::string LegacyAnalyticsRegion() {
  GameplayRegion region = Settings::GameplayRegion;
  if (region == GameplayRegion::Automatic)
    if (const ClosestGameServerRegionFinder* finder = ClosestGameServerRegionFinder::Instance())
      region = finder->ClosestRegion();
  // Any region not listed is reported as "Automatic": an automatic setting without a finder, and
  // also a finder's answer other than the two named here.
  switch (region) {
    case GameplayRegion::NorthAmerica: return "NorthAmerica";
    case GameplayRegion::AsiaPacific: return "AsiaPacific";
    default: return "Automatic";
  }
}

}  // namespace

// Covers a screen dropped without Dismiss. After a Dismiss the reference is already empty and
// nothing happens.
LegacyMatchViewController::~LegacyMatchViewController() { LeaveLegacyController(); }

LegacyMatchController::Collaborators LegacyMatchViewController::CollaboratorsFromCaches() const {
  LegacyMatchController::Collaborators c;
  LegacyMatchController::Loadout& loadout = c.loadout;
  // Any cache may be absent or have nothing selected; its part of the loadout then keeps its
  // default value.
  if (const auto& aircrafts = cacheCollection.Aircrafts)
    if (const MetagameAircraft* aircraft = aircrafts->SelectedAircraft()) {
      loadout.jet.AircraftDataId = aircraft->AircraftId;
      for (const auto& [part, level] : aircraft->Upgrades) loadout.jet.UpgradesMap[part] = level;
    }
  // A reference into the loadout, so it must be read after the block above has filled the id.
  // Decals and paint job are both looked up by it.
  const std::string& aircraftId = loadout.jet.AircraftDataId;
  if (const auto& decals = cacheCollection.Decals) loadout.jet.DecalIds = decals->GetSelectedAndActiveDecals(aircraftId);
  if (const auto& paintJobs = cacheCollection.PaintJobs)
    if (const MetagamePaintJob* paintJob = paintJobs->GetSelectedPaintJobForAircraft(aircraftId))
      loadout.jet.PaintJobId = paintJob->Id;
  if (const auto& consumables = cacheCollection.Consumables) {
    loadout.missiles = consumables->MissileLoadout();
    loadout.countermeasures = consumables->CountermeasureLoadout();
    loadout.enhancements = consumables->EnhancementLoadout();
    // Amounts are recorded only for ids that are in one of the three lists; an id the consumables
    // cache does not hold gets no entry in owned.
    for (const auto* ids : {&loadout.missiles, &loadout.countermeasures, &loadout.enhancements})
      for (const std::string& id : *ids)
        if (const MetagameConsumable* held = consumables->Get(id)) loadout.owned[id] = held->Amount();
  }
  if (const auto& player = cacheCollection.Player) c.countryCode = player->CountryCode();
  c.region = LegacyAnalyticsRegion();
  if (configCollection) {
    const RankData* ranks = &configCollection->rankData;
    // The callback keeps a pointer into configCollection, not a copy, so the collection must
    // outlive the controller's use of it. An XP value without a rank gives an empty name.
    c.rankIconByXp = [ranks](std::int64_t xp) { return RankIconName(ranks->GetByXp(xp)); };
    c.firstRankIcon = RankIconName(ranks->GetFirst());
  }
  return c;
}

void LegacyMatchViewController::SetFlareAmount(std::int32_t amount) {
  if (GameplayView* hud = TView()) hud->SetFlareAmount(amount);
}

void LegacyMatchViewController::HideFlareButton() {
  if (GameplayView* hud = TView())
    if (PlayerHudSubView* button = hud->FlareButton()) button->SetVisibility(false);
}

void LegacyMatchViewController::SetupConvoy(const std::vector<Ship*>& ships, float startingEta,
                                            std::int32_t playersPerTeam, Team ownTeam) {
  MatchViewController::SetupConvoy(ships, startingEta, playersPerTeam, ownTeam);
  if (ScoreTableView* table = ScoreTable()) table->SetPlayersPerTeam(playersPerTeam);
}

void LegacyMatchViewController::SetupMatchController() {
  legacyController_ = FindObjectOfType<LegacyMatchController>();
  LegacyMatchController* controller = legacyController_.Get();
  // Without a controller nothing is subscribed, HasMatchController answers false and the later
  // calls that go through the reference do nothing.
  if (!controller) {
    Logger::Error("[LegacyMatchViewController] No host-based match controller in the match scene");
    return;
  }
  // Both subscriptions come before Setup, so an event raised from inside Setup already reaches
  // this screen.
  legacyStartedToken_ = controller->OnMatchStarted.Add([this] { OnMatchStarted(); });
  legacyEndedToken_ = controller->OnMatchEnded.Add(
      [this](Team winner, std::int32_t, std::int32_t, std::int32_t) { HandleMatchEnded(winner); });
  LegacyMatchController::Collaborators collaborators = CollaboratorsFromCaches();
  collaborators.views = this;
  controller->Setup(std::move(collaborators));
}

void LegacyMatchViewController::HandleMatchEnded(Team winnerTeam) {
  RemoveHealthSubscriptions();
  // Without a jet or without its TeamComponent the result is shown as a defeat.
  const TeamComponent* team = playerJet ? playerJet->GetComponent<TeamComponent>() : nullptr;
  if (MatchEndView* end = MatchEnd()) {
    end->gameObject()->SetActive(true);
    end->PresentOffline(team && team->team == winnerTeam);
  }
  SetHudAndSubviewsActive(false);
  if (RespawnView* view = Respawn()) view->Hide();
  if (ScoreTableView* table = ScoreTable()) table->SetupForMatchEnd();
}

void LegacyMatchViewController::LeaveLegacyController() {
  if (LegacyMatchController* controller = legacyController_.Get()) {
    controller->OnMatchStarted.Remove(legacyStartedToken_);
    controller->OnMatchEnded.Remove(legacyEndedToken_);
    controller->ReleaseViews(this);
  }
  // Emptying the reference makes a second call harmless, as when the destructor follows Dismiss.
  legacyController_ = Ref<LegacyMatchController>();
}

void LegacyMatchViewController::Dismiss() {
  LeaveLegacyController();
  MatchViewController::Dismiss();
}

void LegacyMatchViewController::ReturnToMenu() {
  // The controller is marked done before the base goes back to the menu, since the reference is
  // lost once LeaveLegacyController has run.
  if (LegacyMatchController* controller = legacyController_.Get()) controller->ForceSetDone(true);
  MatchViewController::ReturnToMenu();
}

void RegisterLegacyMatchScreen(ScreenMakers& makers) {
  // Assigning replaces a maker set earlier, so the last registration decides which screen is
  // built. The result is null when the view template is missing.
  makers.Gameplay = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<GameplayView>("CreateGameplayViewController", "GameplayView");
    if (!view) return nullptr;
    return std::make_shared<LegacyMatchViewController>(
        view, factory, std::make_shared<ConsumableCatalogueLookup>(factory.catalogues().consumables));
  };
}

}  // namespace cv
