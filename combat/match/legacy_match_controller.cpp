/*
 * Runs one match from seating the players to the final score. Setup works through numbered guarded
 * steps that fit out the player's jet, the convoy and the bots, then starts a countdown with game
 * time frozen. Update waits for the countdown to expire, starts play through BeginMatch, and from
 * then on samples the connection, reports it and checks the convoy until EndMatch settles the
 * result. The flags done_ and running_ and the optional countdownEnd_ gate all of this, and a
 * failed step sets done_ for good. Damage events reach the scores through subscriptions, while the
 * online handlers add and remove other players' jets.
 */
#include "combat/match/legacy_match_controller.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "shell/core/game_utils.h"
#include "shell/log/logger.h"
#include "shell/log/match_analytics.h"
#include "shell/text/localization.h"
#include "combat/ai/jet_ai_system.h"
#include "combat/convoy/follow_path.h"
#include "combat/convoy/ship.h"
#include "combat/health/consumable_system.h"
#include "combat/health/enhancement_component.h"
#include "combat/health/health_component.h"
#include "combat/jets/flight_systems.h"
#include "combat/jets/jet_system.h"
#include "combat/match/score_component.h"
#include "combat/match/score_line.h"
#include "combat/sync/jet_sync.h"
#include "combat/jets/targeting.h"
#include "combat/visuals/gameplay_aircraft_visuals.h"
#include "combat/weapons/flare_component.h"
#include "combat/weapons/guns.h"
#include "combat/weapons/missile_reload_component.h"
#include "match/net/input_flush_system.h"
#include "match/net/net_time.h"
#include "platform/scene/time.h"

namespace cv {

namespace {

// One generator for the process, seeded on first use and shared by the interaction ids and the
// bots' flags. Draws are not synchronised, so callers must stay on one thread.
std::mt19937_64& LegacyRandom() {
  static std::mt19937_64 random{std::random_device{}()};
  return random;
}

// Builds a random identifier in the version 4 UUID layout from two 64-bit draws.
std::string NewLegacyInteractionId() {
  auto& random = LegacyRandom();
  const std::uint64_t a = random(), b = random();
  // 36 characters (8-4-4-4-12 digits and four dashes) plus the terminator.
  char text[37];
  // The literal 4 is the version digit, so only 12 random bits follow it. The fourth group keeps
  // 14 bits and forces the top two to binary 10: 0xffff becomes 0xbfff and 0x0000 becomes 0x8000.
  std::snprintf(text, sizeof text, "%08" PRIx32 "-%04" PRIx32 "-4%03" PRIx32 "-%04" PRIx32 "-%012llx",
                static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>((a >> 16) & 0xffff),
                static_cast<std::uint32_t>(a & 0x0fff), static_cast<std::uint32_t>(((b >> 48) & 0x3fff) | 0x8000),
                static_cast<unsigned long long>(b & 0xffffffffffffULL));
  return text;
}

// Health and jet systems sit on the same object, so one leads to the other. Null in gives null
// out, which lets callers pass empty references straight through.
JetSystemsController* JetOf(HealthComponent* health) {
  return health ? health->GetComponent<JetSystemsController>() : nullptr;
}

// Copies the name and team as they are now; later changes to the jet do not reach the copy. A
// missing component gives an empty name or Team::None.
DeathLogPlayer RecordOf(JetSystemsController& jet) {
  const auto* name = jet.GetComponent<NameComponent>();
  const auto* team = jet.GetTeamComponent();
  return {name ? name->playerName : std::string(), team ? team->team : Team::None};
}

}  // namespace

// ---- start-up ----

bool LegacyMatchController::Step(int number, const std::function<void()>& step) {
  // Once done_ is set no further step runs, so callers can simply return on false.
  if (done_) return false;
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    // The count-down froze the game: it must not stay frozen.
    Logger::Error(e, "[MatchController] Start-up step " + std::to_string(number) + " failed");
    Time::SetTimeScale(1.0f);
    // This also stops Update, so a half-prepared match neither counts down nor ends with a result.
    done_ = true;
    return false;
  }
}

void LegacyMatchController::Setup(Collaborators collaborators) {
  // Only the first call counts; a second one leaves the collaborators and seats untouched.
  if (setUp_) return;
  setUp_ = true;
  collaborators_ = std::move(collaborators);
  views_ = collaborators_.views ? collaborators_.views : &noViews_;
  analyticsInteractionId_ = NewLegacyInteractionId();
  SetUpSeats();
}

void LegacyMatchController::ReleaseViews(const IMatchClientViews* views) {
  // Only the views in use are let go; a call with another pointer changes nothing.
  if (views_ == views) views_ = &noViews_;
}

// A jet flies a loadout: its systems take the loadout's data, the new model
// is what others aim at and the health is the aircraft's.
void LegacyMatchController::FlyJetData(JetSystemsController& jet, const MatchJetData& loadout) {
  // The throw is the failure signal: it fails the start-up step that called, or makes
  // HandleCreateJet drop the remote jet.
  if (!aircraftPrefabsCollection || !catalogues) throw std::runtime_error("no aircraft catalogues");
  const GameplayJetDataFactory factory(*aircraftPrefabsCollection, *catalogues);
  std::shared_ptr<GameplayJetData> data = factory.CreateGameplayJetData(loadout);
  // Setup comes before the visuals are read below, because the aim point has to be the transform
  // of the model this loadout brings.
  jet.Setup(data);
  if (auto* targetable = jet.GetComponent<TargetableComponent>())
    if (GameplayAircraftVisualsController* visuals = jet.GetAircraftVisualsController())
      targetable->center = visuals->GetJetTransform();
  if (HealthComponent* health = jet.GetHealthComponent())
    health->Initialize(data->totalAttributes.Durability, health->Lives());
}

// The jet of the player's loadout; an aircraft the catalogues do not know
// fails the step.
void LegacyMatchController::SetUpPlayerJet(JetSystemsController& own) { FlyJetData(own, collaborators_.loadout.jet); }

// The loadout's consumables, each capped per match by the configuration.
void LegacyMatchController::SetUpConsumables(JetSystemsController& own) {
  const Loadout& loadout = collaborators_.loadout;
  // Keeps "no entry" apart from "owns 0". Flares and missiles treat both as 0, while enhancements
  // skip an id that has no entry.
  const auto owned = [&loadout](const std::string& id) -> std::optional<std::int32_t> {
    auto it = loadout.owned.find(id);
    return it == loadout.owned.end() ? std::nullopt : std::optional<std::int32_t>(it->second);
  };
  const std::string flareId = flareData ? flareData->ConsumableId() : FlareConfig{}.ConsumableId;
  if (std::find(loadout.countermeasures.begin(), loadout.countermeasures.end(), flareId) !=
      loadout.countermeasures.end()) {
    const std::int32_t cap = flareData ? flareData->MaxPerMatch() : FlareConfig{}.MaxPerMatch;
    // Owning 5 with a cap of 3 gives 3; an equipped flare without an owned entry gives 0, and the
    // view is told 0 instead of hiding the button.
    const std::int32_t amount = std::min(owned(flareId).value_or(0), cap);
    if (auto* flares = own.GetComponent<FlareComponent>()) flares->amount = amount;
    views_->SetFlareAmount(amount);
  } else {
    views_->HideFlareButton();
  }
  if (auto* reload = own.GetComponent<MissileReloadComponent>()) {
    const std::int32_t cap = missileData ? missileData->MaxPerMatch() : MissileConfig{}.MaxPerMatch;
    // Every equipped missile gets a slot in loadout order, even with amount 0.
    for (const std::string& id : loadout.missiles) reload->slots.emplace_back(id, std::min(owned(id).value_or(0), cap));
  }
  if (loadout.enhancements.empty()) {
    views_->SetEnhancementsVisible(false);
    return;
  }
  if (auto* enhancements = own.GetComponent<EnhancementComponent>())
    for (const std::string& id : loadout.enhancements) {
      const std::optional<std::int32_t> amount = owned(id);
      // No owned entry means the enhancement is not added at all, unlike a missile, which keeps an
      // empty slot.
      if (!amount) continue;
      const Enhancement* record = enhancementData ? enhancementData->GetEnhancementById(id) : nullptr;
      // An id without a configuration record is capped at 0, so it is added but cannot bring any
      // uses.
      enhancements->AddConsumable(id, std::min(*amount, record ? record->MaxPerMatch : 0));
    }
  // Shown as soon as the loadout lists an enhancement, even if the loop above added none.
  views_->SetEnhancementsVisible(true);
}

// The order of the steps matters: step 1 fills `own`, which later steps dereference unchecked, and
// each failure returns before the next step can use what is missing.
void LegacyMatchController::SetUpSeats() {
  JetSystemsController* own = nullptr;
  // Falls back to 0 because this runs before step 1 has checked matchData.
  const std::int32_t playerIndex = matchData ? matchData->playerIndex : 0;
  // Turns a seat outside the roster into an exception, which the surrounding step reports as its
  // failure. It dereferences matchData, so it may only be used after step 1.
  const auto record = [this](std::int32_t seat) -> const MatchDataPlayer& {
    if (seat < 0 || static_cast<std::size_t>(seat) >= matchData->players.size())
      throw std::out_of_range("no matchmaking record for seat " + std::to_string(seat));
    return matchData->players[static_cast<std::size_t>(seat)];
  };
  if (!Step(1, [&] {
        if (!matchData) throw std::runtime_error("no match data");
        own = playerJet.Get();
        if (!own) throw std::runtime_error("no player jet");
        SetUpPlayerJet(*own);
      }))
    return;
  if (!Step(2, [&] {
        // The seat index is how damage sources are traced back to a jet (see ActiveJet), so it is
        // set before syncing is switched on.
        if (auto* id = own->GetComponent<IdComponent>()) id->jetIndex = playerIndex;
        EnableOn<JetSyncSystem>(own, true);
      }))
    return;
  if (!Step(3, [&] {
        const MatchDataPlayer& me = record(playerIndex);
        if (auto* name = own->GetComponent<NameComponent>()) {
          name->playerName = me.Name;
          name->flag = me.CountryCode;
          if (collaborators_.rankIconByXp) name->rankIcon = collaborators_.rankIconByXp(me.Xp);
        }
        if (auto* team = own->GetTeamComponent()) team->team = GetTeam(playerIndex);
      }))
    return;
  // The record is copied into the handler at this point, so the name and team from step 3 must
  // already be in place or the kill log would show blanks.
  if (!Step(4, [&] { Subscribe(*own, RecordOf(*own)); })) return;
  if (!Step(5, [&] { SetUpConsumables(*own); })) return;
  if (!Step(6, [&] {
        const MatchJetData& jet = collaborators_.loadout.jet;
        BakeCustomization(*own, jet.DecalIds, jet.PaintJobId, customizationTextures);
      }))
    return;
  const Team ownTeam = GetTeam(playerIndex);
  if (!Step(7, [&] {
        views_->SetCountdownTeam(ownTeam);
        views_->SetObjectiveText(LocalizationService::Localize(ownTeam == Team::Attacker ? "objectiveAttack" : "objectiveDefend"));
        // The longest time among the ships is shown at set-up: 120 and 300 give 300. CheckEnd
        // later uses the shortest, as the first arrival decides the match.
        float eta = 0.0f;
        for (Ship* ship : LiveShips(objectives))
          if (FollowPath* path = ship->followPath.Get()) eta = std::max(eta, path->Eta());
        views_->SetupConvoy(LiveShips(objectives), eta, matchData->teamSize, ownTeam);
      }))
    return;
  if (!Step(8, [&] {
        views_->SetHudAndSubviewsActive(false);
        // Freezes scaled game time for the countdown. Step 15 releases it, or Step does after a
        // failure.
        Time::SetTimeScale(0.0f);
      }))
    return;
  if (!Step(9, [&] {
        // Offline only the player's own seat counts as taken, so step 11 puts bots in all the
        // others. Online the set is used as it stands.
        if (!Online()) onlinePlayers = {playerIndex};
      }))
    return;
  if (!Step(10, [&] {
        for (Ship* ship : LiveShips(objectives))
          for (const Ref<ShipPart>& part : ship->parts)
            if (ShipPart* p = part.Get())
              if (auto* systems = p->GetComponent<ConvoyPartSystemsController>())
                systems->Setup(std::make_shared<EmptyGameplayJetData>());
      }))
    return;
  // Seat k and bots[k] belong together. A seat taken by a player only gets its countdown entry,
  // and its bot stays untouched until HandlePlayerDisconnected needs it.
  if (!Step(11, [&] {
        for (std::int32_t k = 0; k < static_cast<std::int32_t>(bots.size()); ++k) {
          const Team team = GetTeam(k);
          if (onlinePlayers.count(k)) {
            const MatchDataPlayer& player = record(k);
            views_->AddCountdownPlayer(player.Name, "", player.CountryCode, team);
            continue;
          }
          JetSystemsController* bot = JetOf(bots[static_cast<std::size_t>(k)].Get());
          if (!bot) continue;
          if (auto* name = bot->GetComponent<NameComponent>()) {
            if (!flagCollection.empty())
              name->flag = flagCollection[std::uniform_int_distribution<std::size_t>(0, flagCollection.size() - 1)(
                  LegacyRandom())];
            // Practice bots are numbered from one: seat 0 is "Bot 1".
            name->playerName = Online() ? GameUtils::GetRandomBotName() : "Bot " + std::to_string(k + 1);
            name->rankIcon = collaborators_.firstRankIcon;
          }
          if (auto* id = bot->GetComponent<IdComponent>()) id->jetIndex = k;
          if (auto* teamComponent = bot->GetTeamComponent()) teamComponent->team = team;
          // EnableBot copies the name and team for the kill log, so both are assigned above first.
          EnableBot(*bot, IsHost(playerIndex));
          const DeathLogPlayer r = RecordOf(*bot);
          views_->AddCountdownPlayer(r.playerName, "", bot->GetComponent<NameComponent>()
                                                           ? bot->GetComponent<NameComponent>()->flag
                                                           : std::string(),
                                     team);
        }
      }))
    return;
  if (!Step(12, [&] {
        // Finds the shooter by seat index. A negative index or a jet that is no longer active
        // earns nobody the point.
        const auto credit = [this](const DamageSource& source, bool objective) {
          JetSystemsController* jet = ActiveJet(source.jetIndex);
          if (!jet) return;
          if (ScoreComponent* score = jet->GetComponent<ScoreComponent>())
            objective ? score->IncrementObjectives() : score->IncrementTargets();
        };
        // The first handler counts a target and the second an objective; both feed the score in
        // EndMatch.
        StartShips(
            objectives, shipSubscriptions_, [credit](const DamageSource& s) { credit(s, false); },
            [credit](const DamageSource& s) { credit(s, true); });
      }))
    return;
  // Nothing follows this step, so its result is not checked.
  Step(13, [&] {
    // The end is an absolute clock time, in milliseconds, because summed frame times would stand
    // still while the time scale is 0.
    countdownEnd_ = NetTime::UnixTime() + CountdownMs;
    views_->CountDown(*countdownEnd_);
  });
}

void LegacyMatchController::BeginMatch() {
  // Cleared first so that Update leaves its countdown branch and cannot begin the match twice.
  countdownEnd_.reset();
  if (!Step(14, [&] {
        MatchAnalytics::MatchStarted(analyticsInteractionId_, Online(), collaborators_.region,
                                     TeamName(GetTeam(matchData->playerIndex)), collaborators_.countryCode);
      }))
    return;
  Step(15, [&] {
    running_ = true;
    timeCounter_ = 0.0f;
    frameCounter_ = 0;
    // The first status report is due one full period after the start, not at once.
    untilReport_ = StatusPeriod;
    // Listeners run while the time scale is still 0; game time is released last, once the HUD is
    // up.
    OnMatchStarted.Raise();
    views_->SetHudAndSubviewsActive(true);
    views_->HideCountdown();
    Time::SetTimeScale(1.0f);
  });
}

// Serves both phases, chosen by done_: during play the jet shoots by itself, afterwards shooting
// is off and the pilot switches to its end-of-match behaviour.
void LegacyMatchController::EnableComputerControl(JetSystemsController& jet) {
  EnableOn<AutoShootSystem>(&jet, !done_);
  EnableOn<BasicMoveSystem>(&jet, true);
  if (auto* ai = jet.GetComponent<JetAISystem>()) {
    ai->SetEnabled(true);
    if (done_) ai->SetEndedMatchBehavior();
  }
  EnableOn<JetSyncSystem>(&jet, true);
  // The flight model steps on the input snapshots the flush makes.
  EnableOn<InputFlushSystem>(&jet, true);
}

void LegacyMatchController::EnableBot(JetSystemsController& bot, bool isHost) {
  // Every bot flies the catalogue's first aircraft, upgrades at level 1,
  // without decals or paint.
  if (catalogues && !catalogues->aircraftData.Aircrafts().empty())
    FlyJetData(bot, {catalogues->aircraftData.Aircrafts().front().Id, AircraftData::DefaultAircraftUpgrades(), {}, ""});
  // The host computes the bots itself; on other devices the same bots are driven by
  // JetRemoteSystem.
  if (isHost) {
    EnableComputerControl(bot);
  } else {
    EnableOn<JetRemoteSystem>(&bot, true);
  }
  Subscribe(bot, RecordOf(bot));
  // Activated last, when loadout, control and subscription are all in place.
  bot.gameObject()->SetActive(true);
}

void LegacyMatchController::Subscribe(JetSystemsController& jet, const DeathLogPlayer& record) {
  // Read off the object: a jet that never was active has not looked it up yet.
  HealthComponent* health = jet.GetComponent<HealthComponent>();
  if (!health) return;
  Ref<HealthComponent> ref(health);
  // The handler keeps its own copy of the record, so the log can still name the victim if the
  // jet's components cannot be reached. It also captures this, which is why OnDestroy clears the
  // subscriptions.
  subscriptions_.On(health, &HealthComponent::OnDestroyed, [this, ref, record](const DamageSource& source) {
    HandleJetDestroyed(ref.Get(), record, source);
  });
}

// ---- the match ----

std::vector<JetSystemsController*> LegacyMatchController::ActiveJets() const {
  // The order is own jet, bots, remote jets, so ActiveJet returns the first in that order should
  // two share an index. Jets inactive in the hierarchy are left out.
  std::vector<JetSystemsController*> jets;
  const auto add = [&jets](JetSystemsController* jet) {
    if (jet && jet->gameObject()->activeInHierarchy()) jets.push_back(jet);
  };
  add(playerJet.Get());
  for (const auto& bot : bots) add(JetOf(bot.Get()));
  for (const auto& [id, jet] : _remoteJets) add(jet.Get());
  return jets;
}

JetSystemsController* LegacyMatchController::ActiveJet(std::int32_t jetIndex) const {
  // A negative index means that no jet caused the damage.
  if (jetIndex < 0) return nullptr;
  for (JetSystemsController* jet : ActiveJets()) {
    const auto* id = jet->GetComponent<IdComponent>();
    if (id && id->jetIndex == jetIndex) return jet;
  }
  return nullptr;
}

JetSystemsController* LegacyMatchController::RemoteJet(const std::string& id) const {
  // Uses find so that asking for an unknown id does not insert an empty entry.
  auto it = _remoteJets.find(id);
  return it == _remoteJets.end() ? nullptr : it->second.Get();
}

void LegacyMatchController::HandleJetDestroyed(HealthComponent* health, const DeathLogPlayer& record,
                                               const DamageSource& source) {
  JetSystemsController* victim = JetOf(health);
  // Counted before the cases below, so every kind of death is included, crashes and losses without
  // a killer too.
  if (ScoreComponent* score = victim ? victim->GetComponent<ScoreComponent>() : nullptr) score->IncrementDeaths();
  if (source.jetIndex < 0) {
    views_->AppendKillLog({}, record, DamageType::None);
    return;
  }
  JetSystemsController* killer = ActiveJet(source.jetIndex);
  // A crash is credited to the jet itself: a death, as the match rules count
  // it, not a kill of its own.
  if (killer && killer == victim) {
    views_->AppendKillLog({}, record, source.damageType);
    return;
  }
  // A killer no longer active is logged with a blank record but the real damage type, and gets no
  // kill.
  views_->AppendKillLog(killer ? RecordOf(*killer) : DeathLogPlayer{}, record, source.damageType);
  if (ScoreComponent* score = killer ? killer->GetComponent<ScoreComponent>() : nullptr) {
    score->IncrementKills();
    // One flag for the whole match: the first killer with a score component gets the mark and
    // nobody after.
    if (!firstKill_) {
      score->firstKill = true;
      firstKill_ = true;
    }
  }
  const std::optional<std::int32_t> assistant = health ? health->GetAssistantJetIndex() : std::nullopt;
  // The killer cannot also assist: killer 3 with assistant 3 scores one kill and no assist.
  if (assistant && *assistant != source.jetIndex)
    if (JetSystemsController* helper = ActiveJet(*assistant))
      if (ScoreComponent* score = helper->GetComponent<ScoreComponent>()) score->IncrementAssists();
}

void LegacyMatchController::CheckEnd() {
  // Starting at infinity lets the first travelling ship set the value.
  eta_ = std::numeric_limits<float>::infinity();
  bool any = false;
  for (Ship* ship : LiveShips(objectives)) {
    FollowPath* path = ship->followPath.Get();
    // A ship whose path is missing or disabled no longer counts as travelling. When none is left,
    // the attackers win.
    if (!path || !path->isActiveAndEnabled()) continue;
    any = true;
    eta_ = std::min(eta_, path->Eta());
  }
  if (!any) {
    EndMatch(Team::Attacker);
    return;
  }
  views_->SetConvoyTimer(eta_);
  // The earliest arrival is enough for the defenders: times of 40 and 0 give 0 and end the match.
  if (!(eta_ > 0.0f)) EndMatch(Team::Defender);
}

void LegacyMatchController::EndMatch(Team winnerTeam) {
  // Set before the jets are handed over below, because EnableComputerControl reads it to hold
  // fire.
  done_ = true;
  running_ = false;
  JetSystemsController* own = playerJet.Get();
  const ScoreComponent* score = own ? own->GetComponent<ScoreComponent>() : nullptr;
  const Team team = matchData ? GetTeam(matchData->playerIndex) : Team::None;
  const Scores noScores;
  const Scores& s = scoreData ? scoreData->RemoteConfig() : noScores;
  std::int32_t total = 0;
  if (score) {
    const std::int32_t k = score->Kills(), a = score->Assists(), streak = score->MaxStreak();
    const std::int32_t f = score->firstKill ? 1 : 0;
    // The losing side is paid for kills alone: 3 kills at a rate of 10 give 30, whatever the
    // streak, assists or first kill.
    if (winnerTeam != team) {
      total = k * (team == Team::Attacker ? s.AttackerScorePerKill : s.DefenderScorePerKill);
    } else if (team == Team::Attacker) {
      total = k * s.AttackerScorePerKill + f * s.AttackerScorePerFirstKill + streak * s.AttackerScorePerStreak +
              score->Targets() * s.AttackerScorePerTarget + score->Objectives() * s.AttackerScorePerObjective +
              a * s.AttackerScorePerAssist;
    } else {
      // Winning defenders are paid for what survives of the convoy, where winning attackers are
      // paid for what they destroyed themselves.
      const ConvoyRemains remains = CountConvoyRemains(objectives);
      total = k * s.DefenderScorePerKill + f * s.DefenderScorePerFirstKill + streak * s.DefenderScorePerStreak +
              remains.targets * s.DefenderScorePerTargetSecured + remains.ships * s.DefenderScorePerObjectiveSecured +
              a * s.DefenderScorePerAssist;
    }
  }
  // The player's jet flies on under computer control after the end, as the active bots do.
  if (own) EnableComputerControl(*own);
  for (const auto& bot : bots)
    if (JetSystemsController* jet = JetOf(bot.Get()); jet && jet->gameObject()->activeInHierarchy())
      EnableComputerControl(*jet);

  MatchAnalytics::Results results;
  results.isOnline = Online();
  results.team = team == Team::Attacker ? "attack" : "defend";
  results.hasWon = winnerTeam == team;
  results.playerScore = total;
  if (score) {
    results.didFirstKill = score->firstKill;
    results.jetsDestroyed = score->Kills();
    results.deaths = score->Deaths();
    results.targetsDestroyed = score->Targets();
    results.maxStreak = score->MaxStreak();
    results.assists = score->Assists();
  }
  results.instantRespawns = InstantRespawns;
  if (const auto* consumables = own ? own->GetComponent<ConsumableSystem>() : nullptr)
    results.usedConsumables = consumables->UsedConsumables();
  MatchAnalytics::MatchResults(analyticsInteractionId_, results);
  // Raised last, after the score is final, the jets are handed over and the results are reported.
  OnMatchEnded.Raise(winnerTeam, total, 0, s.MatchFinishedSoftCurrencyReward);
}

// Takes unscaled time, so a changed time scale does not distort the frame rate.
void LegacyMatchController::Sample(float realDeltaTime) {
  ++frameCounter_;
  timeCounter_ += realDeltaTime;
  if (timeCounter_ < pingFpsRefreshRate) return;
  // Divides by a thousand before display and reporting: 200 becomes 0.2.
  const float ping = NetTime::rtt / 1000.0f;
  const float fps = static_cast<float>(frameCounter_) / timeCounter_;
  pingValues_.push_back(ping);
  fpsValues_.push_back(fps);
  views_->UpdatePingAndFps(ping, fps);
  frameCounter_ = 0;
  // Subtracting keeps the overshoot: with a rate of 1, reaching 1.02 carries 0.02 into the next
  // sample.
  timeCounter_ -= pingFpsRefreshRate;
}

void LegacyMatchController::Report(float deltaTime) {
  untilReport_ -= deltaTime;
  if (untilReport_ > 0.0f) return;
  // Adding the period, not assigning it, keeps the schedule from drifting: 0.25 late makes the
  // next wait 0.25 shorter.
  untilReport_ += StatusPeriod;
  // A period without samples has no mean to report.
  if (pingValues_.empty() || fpsValues_.empty()) return;
  float ping = 0.0f, fps = 0.0f;
  for (float v : pingValues_) ping += v;
  for (float v : fpsValues_) fps += v;
  MatchAnalytics::MatchStatus(analyticsInteractionId_, ping / static_cast<float>(pingValues_.size()),
                              fps / static_cast<float>(fpsValues_.size()),
                              TeamName(GetTeam(matchData->playerIndex)));
  // Emptied so that each report averages only the samples since the last one.
  pingValues_.clear();
  fpsValues_.clear();
}

void LegacyMatchController::Update() {
  // While counting down nothing else runs, and the frame that begins the match also returns here,
  // so sampling and the end check start on the next frame.
  if (countdownEnd_ && !done_) {
    if (NetTime::UnixTime() >= *countdownEnd_) BeginMatch();
    return;
  }
  if (!running_ || done_) return;
  Sample(Time::unscaledDeltaTime());
  Report(Time::deltaTime());
  // Comes last because it may end the match.
  CheckEnd();
}

void LegacyMatchController::OnDestroy() {
  // The handlers hold a plain pointer to this controller and must not outlive it.
  subscriptions_.Clear();
  shipSubscriptions_.Clear();
}

// ---- online ----

void LegacyMatchController::HandleCreateJet(float, const JetCreateArgs& args) {
  // Another device's word: a loadout that does not parse or names what the
  // catalogues do not know is dropped.
  MatchJetData loadout;
  if (!loadout.Deserialize(args.MatchJetDataJson)) {
    Logger::Error("[MatchController] Jet {0} dropped: its loadout does not parse", args.Id);
    return;
  }
  JetSystemsController* jet = remoteJetPrefab ? remoteJetPrefab() : nullptr;
  if (!jet) return;
  try {
    FlyJetData(*jet, loadout);
  } catch (const std::exception& e) {
    Logger::Error(e, "[MatchController] Jet {0} dropped", args.Id);
    // The jet already exists when its loadout fails, so it is removed here before it is ever
    // registered or activated.
    Destroy(jet->gameObject());
    return;
  }
  BakeCustomization(*jet, loadout.DecalIds, loadout.PaintJobId, customizationTextures);
  jet->gameObject()->SetName("Remote Jet");
  jet->transform()->SetPosition(args.Position);
  jet->transform()->SetRotation(args.Rotation);
  if (auto* name = jet->GetComponent<NameComponent>()) {
    name->playerName = args.PlayerName;
    name->flag = args.PlayerCountryCode;
    if (collaborators_.rankIconByXp) name->rankIcon = collaborators_.rankIconByXp(args.PlayerXp);
  }
  if (auto* team = jet->GetTeamComponent()) team->team = args.team;
  // Name and team are filled in above first, since the kill log keeps this copy.
  Subscribe(*jet, RecordOf(*jet));
  _remoteJets[args.Id] = Ref<JetSystemsController>(jet);
  jet->gameObject()->SetActive(true);
}

void LegacyMatchController::HandlePlayerDisconnected(std::int32_t playerIndex) {
  // Remote jets are filed under the id they were created with; this lookup expects "J" plus the
  // seat, so seat 3 is "J3".
  auto it = _remoteJets.find("J" + std::to_string(playerIndex));
  if (it == _remoteJets.end()) return;
  // Read before the erase, which invalidates the iterator.
  JetSystemsController* gone = it->second.Get();
  _remoteJets.erase(it);
  onlinePlayers.erase(playerIndex);
  if (gone) Destroy(gone->gameObject());
  const std::int32_t own = matchData ? matchData->playerIndex : 0;
  // Asked only after the leaver is out of both tables.
  const bool host = IsHost(own);
  if (host) {
    // Host hand-over: this device flies the computer pilots from now on.
    for (const auto& bot : bots) {
      JetSystemsController* jet = JetOf(bot.Get());
      if (!jet || !jet->gameObject()->activeInHierarchy()) continue;
      EnableComputerControl(*jet);
      // Switched off so that the remote system does not drive the jet alongside the computer
      // pilot.
      EnableOn<JetRemoteSystem>(jet, false);
    }
  }
  // The bot of the vacated seat takes the leaver's place. It was inactive in the loop above, so
  // EnableBot is what starts it, flown here on the host and remotely elsewhere.
  if (playerIndex >= 0 && static_cast<std::size_t>(playerIndex) < bots.size())
    if (JetSystemsController* bot = JetOf(bots[static_cast<std::size_t>(playerIndex)].Get())) EnableBot(*bot, host);
}

// Only records the loss; the match state is left alone and Update carries on.
void LegacyMatchController::HandleDisconnected() {
  Logger::Error("[MatchController] Lost connection!");
  MatchAnalytics::PlayerDisconnectedDuringMatch(analyticsInteractionId_);
}

}  // namespace cv
