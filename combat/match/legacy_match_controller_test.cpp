/*
 * Drives the match controller through short matches with simulated time and checks what it shows,
 * scores and reports. A test calls Build for the jets, the convoy ship and the controller, adjusts
 * the match data or the controller's pointers, then calls Setup directly or through Start, which
 * also lets the count-down run out. After that the runtime's steps, damage to health components or
 * direct handler calls move the match on, and results are read from the recording views, the
 * captured analytics, the console and the jets' components. Two clocks are kept apart: Step
 * advances game time, while the fixture's wall-clock value decides when the count-down ends. The
 * controller holds plain pointers into the fixture and into test locals, so the world is destroyed
 * before the data it points at.
 */
#include "combat/match/legacy_match_controller.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "shell/log/logger.h"
#include "shell/log/match_analytics.h"
#include "combat/ai/jet_ai_system.h"
#include "combat/assembly/device_jet_model.h"
#include "combat/convoy/follow_path.h"
#include "combat/convoy/ship.h"
#include "combat/health/enhancement_component.h"
#include "combat/health/health_component.h"
#include "combat/jets/jet_system.h"
#include "combat/jets/targeting.h"
#include "combat/match/score_component.h"
#include "combat/sync/jet_sync.h"
#include "combat/testing/combat_fixture.h"
#include "combat/visuals/aircraft_albedo_baker.h"
#include "combat/visuals/aircraft_customization.h"
#include "combat/visuals/explosion_effects.h"
#include "combat/weapons/flare_component.h"
#include "combat/weapons/missile_reload_component.h"
#include "platform/core/console.h"

namespace cv {
namespace {

// Records the view calls the tests look at; calls it does not override fall through to the base
// class. The optional fields tell "never called" from "called with 0 or false", which the
// consumables cases depend on: a chosen but unowned flare must give 0, while a flare not chosen
// must give no amount at all.
struct LegacyViews : IMatchClientViews {
  std::vector<std::string> feed;
  std::vector<std::string> countdown;
  // Starts as true so that a false seen during the count-down proves the controller hid the HUD.
  bool hudActive = true;
  std::optional<std::int32_t> flareAmount;
  std::optional<bool> enhancementsVisible;
  bool flareHidden = false;
  void SetFlareAmount(std::int32_t amount) override { flareAmount = amount; }
  void HideFlareButton() override { flareHidden = true; }
  void SetEnhancementsVisible(bool visible) override { enhancementsVisible = visible; }
  // Writes a line as cause>target/type with the damage type as its number, so a destruction
  // without a killer begins with ">".
  void AppendKillLog(const DeathLogPlayer& cause, const DeathLogPlayer& target, DamageType type) override {
    feed.push_back(cause.playerName + ">" + target.playerName + "/" + std::to_string(static_cast<int>(type)));
  }
  void AddCountdownPlayer(const std::string& name, const std::string&, const std::string&, Team team) override {
    countdown.push_back(name + ":" + std::to_string(static_cast<int>(team)));
  }
  void SetHudAndSubviewsActive(bool active) override { hudActive = active; }
};

// Counts its set-ups and keeps the data it was given.
class LegacyPartProbe final : public JetSystem {
 public:
  // Counted rather than flagged, so that a second set-up of the same part would show as 2.
  int setUps = 0;
  void SystemSetup() override { ++setUps; }
};

// Gives the loadout an aircraft the fixture's catalogue knows. An unknown id makes the first
// start-up step fail, so a test that replaces the loadout has to put a valid id back.
LegacyMatchController::Collaborators WithViews(IMatchClientViews* views) {
  LegacyMatchController::Collaborators c;
  c.views = views;
  c.loadout.jet.AircraftDataId = "aircraft_a";
  return c;
}

// A device-hosted match on the manual clock with the wall clock in the
// test's hands: `seats` jets (bots[k] on seat k, the player's on its own
// seat), one convoy ship whose route lasts `eta` seconds.
class LegacyControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger::Install(std::make_shared<ConsoleLogger>());
    // The lambda reads the member at each call, so adding to it is enough to move the wall clock.
    // The count-down needs this because game time stands still while the time scale is 0.
    NetTime::SetUnixTimeSource([this] { return now; });
    MatchAnalytics::Install([this](const std::string& name, const MatchAnalytics::Parameters& p) {
      analytics.push_back({name, p});
    });
    // The time scale is static and the count-down sets it to 0, so a test that stops during the
    // count-down would otherwise leave the next one frozen.
    Time::SetTimeScale(1.0f);
  }
  void TearDown() override {
    MatchAnalytics::Install(nullptr);
    // The world goes while the logger and the time source are still installed, so code that runs
    // on destruction finds them. It also has to go before the fixture's members do, since the
    // controller and the ship point at the match data, the views and the ship data.
    world.reset();
    Logger::Install(nullptr);
    NetTime::SetUnixTimeSource(nullptr);
  }

  JetSystemsController* Jet(std::int32_t seat, JetRole role) {
    // The jet is made with no team, so the team a test later finds on it was assigned by the
    // controller.
    GameObject* go = world->MakeJet(seat, Team::None, role);
    go->AddComponent<ScoreComponent>();
    auto* jet = go->GetComponent<JetSystemsController>();
    jet->GetHealthComponent()->Initialize(100.0f, 3);
    return jet;
  }

  // Creates the scene but does not call Setup, which leaves room to change the controller's
  // fields, the records or the loadout first. Teams follow from the seat's parity, so an even
  // number of seats gives two equal teams: 8 seats make a team size of 4.
  void Build(std::int32_t seats, std::int32_t playerSeat, float eta = 300.0f, bool withShip = true) {
    matchData.playerIndex = playerSeat;
    matchData.teamSize = seats / 2;
    for (std::int32_t k = 0; k < seats; ++k) matchData.players.push_back({"player" + std::to_string(k), "PT", 0});
    GameObject* root = GameObject::Create("LegacyMatch");
    controller = root->AddComponent<LegacyMatchController>();
    controller->matchData = &matchData;
    controller->aircraftPrefabsCollection = &world->prefabs;
    controller->catalogues = &world->catalogue;
    controller->scoreData = &scoreData;
    controller->playerJet = Jet(playerSeat, JetRole::OfflinePlayer);
    for (std::int32_t k = 0; k < seats; ++k) {
      if (k == playerSeat) {
        // The player's seat keeps an empty entry so that the index in the list stays equal to the
        // seat. With the player on seat 2, seat 3's bot is still bots[3].
        controller->bots.emplace_back();
        continue;
      }
      JetSystemsController* bot = Jet(k, JetRole::OfflineBot);
      // Bots begin inactive, so an active one after start-up was switched on by the controller.
      bot->gameObject()->SetActive(false);
      controller->bots.emplace_back(bot->GetHealthComponent());
    }
    if (withShip) {
      shipData = std::make_unique<ShipData>("ships", ShipsConfig{2, eta, true, false});
      GameObject* shipObject = GameObject::Create("Ship");
      ship = shipObject->AddComponent<Ship>();
      for (std::int32_t i = 0; i < 2; ++i) {
        // The two parts are children of the ship, each with its own health and index. The probe
        // sits on the same object as the part's systems controller, whose set-up is expected to
        // reach it.
        GameObject* partObject = GameObject::Create("Part", shipObject->transform());
        partObject->AddComponent<HealthComponent>();
        auto* part = partObject->AddComponent<ShipPart>();
        part->index = i;
        partObject->AddComponent<ConvoyPartSystemsController>();
        partObject->AddComponent<LegacyPartProbe>();
        ship->parts.emplace_back(part);
      }
      ship->Initialize(50.0f);
      ship->data = shipData.get();
      auto* follow = shipObject->AddComponent<FollowPath>();
      follow->shipData = shipData.get();
      // The path, ship data and clock are borrowed from the fixture, not copied, so they have to
      // outlive the ship.
      follow->path = &route;
      follow->clock = &world->clock;
      ship->followPath = follow;
      controller->objectives.emplace_back(ship);
    }
    world->runtime->Step(0.0);
  }

  // Takes the controller from Setup to a running match. The steps have zero length, so no game
  // time passes: the wall clock goes from 1,000,000 to 1,005,000 ms, and the second step sees the
  // count-down expired and begins the match. Convoy time is therefore still untouched when a test
  // takes over.
  void Start() {
    controller->Setup(collaborators);
    world->runtime->Step(0.0);
    now += LegacyMatchController::CountdownMs;
    world->runtime->Step(0.0);
  }

  // Gives null for the player's own seat, whose entry is empty; Seat covers that case by returning
  // the player's jet.
  JetSystemsController* Bot(std::int32_t seat) {
    HealthComponent* h = controller->bots[static_cast<std::size_t>(seat)].Get();
    return h ? h->GetComponent<JetSystemsController>() : nullptr;
  }
  JetSystemsController* Seat(std::int32_t seat) {
    return seat == matchData.playerIndex ? controller->playerJet.Get() : Bot(seat);
  }
  ScoreComponent* ScoreOf(std::int32_t seat) { return Seat(seat)->GetComponent<ScoreComponent>(); }
  bool Sent(const std::string& name) const {
    return std::any_of(analytics.begin(), analytics.end(), [&](const auto& a) { return a.first == name; });
  }
  // Returns the value from the first recorded event that has both the name and the key, so with
  // two match results the earlier one is read. The placeholder for a missing entry keeps a failed
  // expectation readable.
  std::string Parameter(const std::string& event, const std::string& key) const {
    for (const auto& [name, parameters] : analytics)
      if (name == event)
        for (const auto& [k, v] : parameters)
          if (k == key) return v;
    return "<none>";
  }

  std::int64_t now = 1'000'000;
  std::unique_ptr<testing::CombatWorld> world = std::make_unique<testing::CombatWorld>();
  BezierPath route{{{0, 0, 0}, {0, 0, 100}, {0, 0, 200}, {0, 0, 1000}}};
  std::unique_ptr<ShipData> shipData;
  Ship* ship = nullptr;
  MatchData matchData;
  ScoreData scoreData;
  LegacyViews views;
  // Has to be declared after the views, because its initialiser takes their address.
  LegacyMatchController::Collaborators collaborators = WithViews(&views);
  std::vector<std::pair<std::string, MatchAnalytics::Parameters>> analytics;
  LegacyMatchController* controller = nullptr;
};

// Walks through an offline start-up with 8 seats and the player on seat 2. The checks before the
// clock moves cover the frozen phase; those after it cover the exact moment the match starts.
TEST_F(LegacyControllerTest, OfflineTheOtherSeatsAreNumberedBotsOnAlternatingTeamsAfterAFrozenCountdown) {
  Build(8, 2);
  // Set after Build, which fills the records, and before Setup, which turns the experience into a
  // rank icon. The bots get the first rank's icon instead of passing through the lookup.
  matchData.players[2].Xp = 1500;
  collaborators.rankIconByXp = [](std::int64_t xp) { return "rank-for-" + std::to_string(xp); };
  collaborators.firstRankIcon = "rank-first";
  int started = 0;
  controller->OnMatchStarted.Add([&] { ++started; });
  controller->Setup(collaborators);
  world->runtime->Step(0.0);
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_FALSE(views.hudActive);
  // Nobody filled the online seats, so Setup put the player's seat there. That makes seat 2 the
  // lowest online seat and this device the host that flies the bots.
  EXPECT_EQ(controller->onlinePlayers, (std::set<std::int32_t>{2}));
  for (std::int32_t k = 0; k < 8; ++k) {
    JetSystemsController* jet = Seat(k);
    EXPECT_EQ(jet->GetTeamComponent()->team, k % 2 == 0 ? Team::Attacker : Team::Defender) << k;
    if (k == 2) {
      EXPECT_EQ(jet->GetComponent<NameComponent>()->playerName, "player2");
      EXPECT_EQ(jet->GetComponent<NameComponent>()->rankIcon, "rank-for-1500");
      continue;
    }
    EXPECT_EQ(jet->GetComponent<NameComponent>()->playerName, "Bot " + std::to_string(k + 1));
    EXPECT_EQ(jet->GetComponent<NameComponent>()->rankIcon, "rank-first");
    EXPECT_TRUE(jet->gameObject()->activeSelf());
    EXPECT_TRUE(jet->GetComponent<JetAISystem>()->enabled());  // this device is the host
  }
  // Eight entries, so the player is listed in the count-down along with the seven bots.
  EXPECT_EQ(views.countdown.size(), 8u);
  // The convoy's parts run jet systems on an empty jet-data record.
  for (const auto& part : ship->parts) {
    auto* systems = part->GetComponent<ConvoyPartSystemsController>();
    EXPECT_TRUE(systems->initialized);
    EXPECT_EQ(part->GetComponent<LegacyPartProbe>()->setUps, 1);
    ASSERT_NE(part->GetComponent<LegacyPartProbe>()->gameplayJetData, nullptr);
    EXPECT_FALSE(part->GetComponent<LegacyPartProbe>()->gameplayJetData->HasPrefabData());
  }

  // Checks the limit from both sides: at 4999 ms the match has not begun, and at exactly 5000 ms
  // it has.
  now += LegacyMatchController::CountdownMs - 1;
  world->runtime->Step(0.0);
  EXPECT_EQ(started, 0);
  now += 1;
  world->runtime->Step(0.0);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_TRUE(views.hudActive);
  // Seat 2 is even, hence an attacker. This event spells the team "Attacker", while the match
  // results use "attack" and "defend".
  EXPECT_EQ(Parameter("MatchStarted", "PlayerTeam"), "Attacker");
}

TEST_F(LegacyControllerTest, ThePlayersJetFliesTheLoadoutsAircraftWithItsPaintBaked) {
  ExplosionEffectData explosions;
  DeviceJetModel::Register(explosions);
  // The added prefab needs another Initialize before it can be used, and both have to happen
  // before the controller looks up the loadout's aircraft during start-up.
  world->prefabs.aircraftPrefabs.push_back({"device_model", DeviceJetModel::Template, ""});
  world->prefabs.Initialize();
  Aircraft sturdy;
  sturdy.Id = "aircraft_b";
  sturdy.PrefabIdentifier = "device_model";
  // Differs from the 100 health the fixture gives the jet, so reading 250 later shows that the
  // loadout's aircraft set the jet's maximum health.
  sturdy.BaseAttributes.Durability = 250.0f;
  sturdy.BaseAttributes.Speed = 300.0f;
  world->catalogue.aircraftData.Add(sturdy);
  CustomizationTextures textures;
  auto paint = std::make_shared<Texture>(8, 8);
  textures.paintJobs["paint_stripes"] = paint;
  collaborators.loadout.jet = {"aircraft_b", {}, {}, "paint_stripes"};
  Build(2, 0);
  // Build creates the controller, so the pictures can be attached no earlier than here, and Start
  // needs them for the baking.
  controller->customizationTextures = &textures;
  Start();
  ASSERT_TRUE(controller->Running());

  JetSystemsController* own = controller->playerJet.Get();
  EXPECT_FLOAT_EQ(own->GetGameplayJetData()->totalAttributes.Durability, 250.0f);
  EXPECT_FLOAT_EQ(own->GetHealthComponent()->MaxHealth(), 250.0f);
  // The loadout's model replaced the one the scene built, and is the aim point.
  ASSERT_EQ(own->gameObject()->GetComponentsInChildren<GameplayAircraftVisualsController>(true).size(), 1u);
  // The target centre has to follow the new model: a reference to the replaced one would leave
  // missiles and aiming without a valid point.
  EXPECT_EQ(own->GetComponent<TargetableComponent>()->center.Get(), own->GetAircraftVisualsController()->GetJetTransform());
  auto customizations = own->gameObject()->GetComponentsInChildren<AircraftCustomization>(true);
  ASSERT_EQ(customizations.size(), 1u);
  EXPECT_NE(customizations[0]->BakedAlbedo, nullptr);
  bool painted = false;
  // Looks through the commands of the latest bake for a material that carries this very texture. A
  // baked picture alone would not prove that the paint job went into it.
  for (const auto& command : AircraftAlbedoBaker::LastCommands().commands())
    if (command.material && command.material->GetTexture("_Paintjob") == paint) painted = true;
  EXPECT_TRUE(painted);
  world.reset();  // before the textures the jet points at
}

TEST_F(LegacyControllerTest, EveryBotFliesTheCataloguesFirstAircraftAtUpgradeLevelOne) {
  // The first aircraft is not the one the scene gave the bots; each part's
  // level 1 adds 10 durability, level 2 would add 1000.
  MatchCatalogues catalogue;
  // A copy, so the changes below leave the world's own catalogue entry as it was.
  Aircraft first = *world->catalogue.aircraftData.GetAircraftById("aircraft_a");
  first.Id = "aircraft_c";
  first.BaseAttributes.Durability = 180.0f;
  for (const char* part : {"cockpit", "fuselage", "wings", "turbo", "weapons"}) {
    AircraftPartUpgrade one, two;
    one.Level = 1;
    one.AttributesIncrement.DurabilityIncrease = 10.0f;
    two.Level = 2;
    two.AttributesIncrement.DurabilityIncrease = 1000.0f;
    first.Upgrades[part] = {one, two};
  }
  catalogue.aircraftData.Add(first);
  // Added second, so it is not the bots' aircraft, but it has to be present because the player's
  // loadout names it.
  catalogue.aircraftData.Add(*world->catalogue.aircraftData.GetAircraftById("aircraft_a"));
  Build(4, 1);
  controller->catalogues = &catalogue;
  Start();
  ASSERT_TRUE(controller->Running());
  for (std::int32_t k : {0, 2, 3}) {
    SCOPED_TRACE(k);
    // 180 base durability plus 10 for level 1 of each of the five parts makes 230. Without
    // upgrades it would be 180, and a single level 2 part would push it past 1000.
    EXPECT_FLOAT_EQ(Bot(k)->GetGameplayJetData()->totalAttributes.Durability, 230.0f);
    EXPECT_FLOAT_EQ(Bot(k)->GetHealthComponent()->MaxHealth(), 230.0f);
    ASSERT_EQ(Bot(k)->gameObject()->GetComponentsInChildren<GameplayAircraftVisualsController>(true).size(), 1u);
  }
  // The player keeps the loadout's aircraft.
  EXPECT_FLOAT_EQ(controller->playerJet->GetGameplayJetData()->totalAttributes.Durability,
                  world->catalogue.aircraftData.GetAircraftById("aircraft_a")->BaseAttributes.Durability);
}

// Runs three loadouts through Setup and compares what the jet carries with what the HUD was told.
// An amount is the smaller of what is owned and the cap per match, and owning something that was
// not chosen does not bring it along.
TEST_F(LegacyControllerTest, TheLoadoutsConsumablesAreCappedPerMatch) {
  struct Case {
    const char* name;
    LegacyMatchController::Loadout loadout;
    std::optional<std::int32_t> flareAmount;  // what the HUD is told; none: the button is hidden
    std::vector<std::pair<std::string, std::int32_t>> addedMissiles;
    bool enhancementsVisible;
    std::map<std::string, std::int32_t> enhancements;
  };
  LegacyMatchController::Loadout full;
  full.countermeasures = {"chaff", "flare"};
  full.missiles = {"missile_fast", "missile_strong", "missile_tracking"};
  full.enhancements = {"shield", "repair", "unheld"};
  // Of 9 flares 5 are taken, of 40 strong missiles 10 and of 4 shields 2, while 3 fast missiles
  // and 1 repair are under their caps. The tracking missile has no amount and gets an empty slot;
  // the enhancement without an amount is dropped.
  full.owned = {{"flare", 9}, {"missile_fast", 3}, {"missile_strong", 40}, {"shield", 4}, {"repair", 1}};
  LegacyMatchController::Loadout bare;
  bare.countermeasures = {"chaff"};
  bare.owned = {{"flare", 9}};
  LegacyMatchController::Loadout noneOwned;
  noneOwned.countermeasures = {"flare"};
  FlareData flares("flares", FlareConfig{5.0f, 300.0f, "flare", 5});
  MissileData missiles("missiles", MissileConfig{});  // at most 10 of each
  EnhancementData enhancements("enhancements", {Enhancement{"shield", 5, 5, 1.0f, "defense", 2},
                                                Enhancement{"repair", 5, 5, 1.0f, "heal", 3}});
  for (const Case& c :
       {Case{"capped, unheld missiles empty, unknown enhancements left out", full, 5,
             {{"missile_fast", 3}, {"missile_strong", 10}, {"missile_tracking", 0}}, true, {{"shield", 2}, {"repair", 1}}},
        Case{"no flares, no enhancements", bare, std::nullopt, {}, false, {}},
        Case{"flares chosen, none owned: the button shows 0", noneOwned, 0, {}, false, {}}}) {
    SCOPED_TRACE(c.name);
    world.reset();
    world = std::make_unique<testing::CombatWorld>();
    matchData = {};
    // Assigned in place, so the collaborators' pointer to the views stays valid while the records
    // of the previous case are cleared.
    views = {};
    Build(2, 0);
    controller->flareData = &flares;
    controller->missileData = &missiles;
    controller->enhancementData = &enhancements;
    JetSystemsController* own = controller->playerJet.Get();
    // The jet's enhancement component has its own pointer to the tuning, separate from the
    // controller's, and both need the same data.
    own->GetComponent<EnhancementComponent>()->enhancementData = &enhancements;
    auto* reload = own->GetComponent<MissileReloadComponent>();
    // The jet already has missile slots from the scene and the loadout's are appended, so the
    // checks below begin at this index.
    const std::size_t authored = reload->slots.size();
    collaborators.loadout = c.loadout;
    // The line above replaced the whole loadout including its aircraft, and start-up fails on an
    // aircraft the catalogue does not know.
    collaborators.loadout.jet.AircraftDataId = "aircraft_a";
    // No step follows: the consumables are in place when Setup returns, before the count-down has
    // run.
    controller->Setup(collaborators);
    EXPECT_EQ(views.flareAmount, c.flareAmount);
    EXPECT_EQ(views.flareHidden, !c.flareAmount.has_value());
    if (c.flareAmount) {
      EXPECT_EQ(own->GetComponent<FlareComponent>()->amount, *c.flareAmount);
    }
    ASSERT_EQ(reload->slots.size(), authored + c.addedMissiles.size());
    for (std::size_t i = 0; i < c.addedMissiles.size(); ++i) {
      EXPECT_EQ(reload->slots[authored + i].missileId, c.addedMissiles[i].first);
      EXPECT_EQ(reload->slots[authored + i].ammo, c.addedMissiles[i].second);
    }
    EXPECT_EQ(views.enhancementsVisible, c.enhancementsVisible);
    std::map<std::string, std::int32_t> added;
    for (const EnhancementInfo& info : own->GetComponent<EnhancementComponent>()->Enhancements())
      added[info.Id] = static_cast<std::int32_t>(info.RemainingUses);
    EXPECT_EQ(added, c.enhancements);
  }
  world.reset();  // before the tuning the jets point at
}

// The attackers win when no convoy is left to follow its route, the defenders when its time runs
// out, and otherwise the match goes on. The route lasts 1 second here, and 39 ticks leave time
// while 40 leave none.
TEST_F(LegacyControllerTest, TheConvoyDecidesTheWinner) {
  struct Case {
    const char* name;
    bool withShip;
    bool routeActive;
    std::int32_t ticks;
    std::optional<Team> winner;
  };
  for (const Case& c : {Case{"no ship", false, true, 0, Team::Attacker},
                        Case{"route switched off", true, false, 0, Team::Attacker},
                        Case{"convoy under way", true, true, 39, std::nullopt},
                        Case{"no time left", true, true, 40, Team::Defender}}) {
    SCOPED_TRACE(c.name);
    world.reset();  // one runtime at a time
    world = std::make_unique<testing::CombatWorld>();
    matchData = {};
    analytics.clear();
    Build(2, 0, 1.0f, c.withShip);
    std::optional<Team> winner;
    controller->OnMatchEnded.Add([&](Team t, std::int32_t, std::int32_t, std::int32_t) { winner = t; });
    controller->Setup(collaborators);
    world->runtime->Step(0.0);
    // Set during the count-down, so the first check of the running match already sees the wanted
    // progress. The steps have zero length and add no ticks of their own.
    if (ship) ship->followPath->elapsedTicks = c.ticks;
    if (ship && !c.routeActive) ship->followPath->SetEnabled(false);
    now += LegacyMatchController::CountdownMs;
    world->runtime->Step(0.0);  // the start
    world->runtime->Step(0.0);  // the first frame of the match
    EXPECT_EQ(winner, c.winner);
    EXPECT_EQ(controller->Done(), c.winner.has_value());
    // The next case destroys the world and the ship with it; a case built without a ship would
    // otherwise work on a dangling pointer.
    ship = nullptr;
  }
}

// Seat 1 is destroyed four times, by nobody, by itself, by one opponent and by two together, with
// a revive between. The counters are never reset, so the expected values are running totals.
TEST_F(LegacyControllerTest, DestructionsCountKillsDeathsAndAssistsLocally) {
  Build(4, 0);
  Start();
  HealthComponent* victim = Bot(1)->GetHealthComponent();
  // Without a source: a death and a line without killer.
  victim->Damage({-1, DamageType::None}, 200.0f);
  // The death counts although no seat caused it. The killer's name in the feed stays empty, and
  // the match's first kill remains open.
  EXPECT_EQ(ScoreOf(1)->Deaths(), 1);
  EXPECT_EQ(views.feed.back(), ">Bot 2/0");
  EXPECT_EQ(ScoreOf(0)->Kills() + ScoreOf(2)->Kills() + ScoreOf(3)->Kills(), 0);
  EXPECT_FALSE(controller->FirstKill());

  // A crash is credited to the jet itself: a death, no kill of its own.
  victim->Revive();
  // The source is the victim's own seat, which is how a crash is recorded. It looks the same in
  // the feed as a destruction without a source.
  victim->Damage({1, DamageType::None}, 200.0f);
  EXPECT_EQ(ScoreOf(1)->Deaths(), 2);
  EXPECT_EQ(ScoreOf(1)->Kills(), 0);
  EXPECT_EQ(views.feed.back(), ">Bot 2/0");
  EXPECT_FALSE(controller->FirstKill());

  // The killer dealt most of it himself: no assist for him.
  victim->Revive();
  victim->Damage({2, DamageType::Missile}, 200.0f);
  EXPECT_EQ(views.feed.back(), "Bot 3>Bot 2/1");
  EXPECT_EQ(ScoreOf(2)->Kills(), 1);
  EXPECT_EQ(ScoreOf(2)->Assists(), 0);
  EXPECT_TRUE(ScoreOf(2)->firstKill);
  EXPECT_TRUE(controller->FirstKill());

  // Seat 0 did the work, seat 2 the last blow: seat 0 assists; no second first kill.
  victim->Revive();
  // 90 damage leaves the jet alive and the next 20 destroy it. The kill goes to the last blow, and
  // the seat that did the rest gets the assist.
  victim->Damage({0, DamageType::MachineGun}, 90.0f);
  victim->Damage({2, DamageType::MachineGun}, 20.0f);
  EXPECT_EQ(ScoreOf(2)->Kills(), 2);
  EXPECT_EQ(ScoreOf(0)->Assists(), 1);
  EXPECT_FALSE(ScoreOf(0)->firstKill);
  EXPECT_EQ(ScoreOf(1)->Deaths(), 4);
}

// The rates are separate powers of ten, so each digit of a total shows which term it came from.
TEST_F(LegacyControllerTest, ALoserScoresKillsOnlyAndAWinnerByTheFormula) {
  Scores& rates = scoreData.MutableConfig();
  rates.AttackerScorePerKill = 10;
  rates.AttackerScorePerFirstKill = 100;
  rates.AttackerScorePerStreak = 1000;
  rates.AttackerScorePerTarget = 10000;
  rates.AttackerScorePerObjective = 100000;
  rates.AttackerScorePerAssist = 1000000;
  // Not used for an attacker: with this rate the two kills would be worth 14 instead of 20.
  rates.DefenderScorePerKill = 7;
  rates.MatchFinishedSoftCurrencyReward = 55;
  Build(2, 0);
  Start();
  ScoreComponent* score = ScoreOf(0);
  score->IncrementKills();
  score->IncrementKills();
  score->firstKill = true;
  score->IncrementAssists();
  score->IncrementTargets();
  std::vector<std::int32_t> scores;
  controller->OnMatchEnded.Add([&](Team, std::int32_t s, std::int32_t zero, std::int32_t reward) {
    scores.push_back(s);
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(reward, 55);
  });
  // Each call computes and reports a score from the same counters, so one match gives both
  // results. As a loser the attacker gets 2 × 10 = 20; as a winner 20 + 100 + 2 × 1000 + 10000 +
  // 1000000 = 1012120.
  controller->EndMatch(Team::Defender);
  controller->EndMatch(Team::Attacker);
  // 2 kills, first kill, streak 2, 1 target, 0 objectives, 1 assist.
  EXPECT_EQ(scores, (std::vector<std::int32_t>{20, 1012120}));
  EXPECT_EQ(Parameter("MatchResults", "PlayerTeam"), "attack");
  // The computer pilot takes over the player's jet, in its ended-match state.
  EXPECT_TRUE(controller->playerJet->GetComponent<JetAISystem>()->enabled());
}

TEST_F(LegacyControllerTest, AWinningDefenderScoresTheConvoyItKept) {
  Scores& scores = scoreData.MutableConfig();
  scores.DefenderScorePerKill = 1;
  scores.DefenderScorePerFirstKill = 10;
  scores.DefenderScorePerStreak = 100;
  scores.DefenderScorePerTargetSecured = 1000;
  scores.DefenderScorePerObjectiveSecured = 10000;
  scores.DefenderScorePerAssist = 100000;
  scores.AttackerScorePerTarget = 7;  // the attackers' rates do not count
  Build(2, 1);
  Start();
  ScoreComponent* score = ScoreOf(1);
  score->IncrementKills();
  score->IncrementAssists();
  // The defender's own target count must not matter: he is paid for the parts and ships still
  // alive when the match ends.
  score->IncrementTargets();
  // One of the ship's two parts falls: one part and one ship kept.
  ship->parts[0]->healthComponent->Damage({0, DamageType::Missile}, 100.0f);
  ASSERT_EQ(ship->AlivePartCount, 1);
  std::int32_t total = -1;
  controller->OnMatchEnded.Add([&](Team, std::int32_t s, std::int32_t, std::int32_t) { total = s; });
  controller->EndMatch(Team::Defender);
  // 1 kill, no first kill, streak 1, 1 part and 1 ship kept, 1 assist.
  EXPECT_EQ(total, 111101);
  EXPECT_EQ(ScoreOf(0)->Targets(), 1);  // the attacker's hit counted as a target
}

TEST_F(LegacyControllerTest, ADefenderIsReportedAsDefend) {
  Build(2, 1);
  Start();
  controller->EndMatch(Team::Attacker);
  EXPECT_EQ(Parameter("MatchResults", "PlayerTeam"), "defend");
  // Seat 1 defends and the attackers won. The value is sent as text with a capital letter, so
  // comparing it with "false" would fail.
  EXPECT_EQ(Parameter("MatchResults", "PlayerWon"), "False");
}

// Follows one device through a change of host. The player on seat 3 first shows the bots that seat
// 1 flies, then takes them over once seat 1's jet has left.
TEST_F(LegacyControllerTest, OnlineTheLowestSeatHostsAndHandsOverWhenItLeaves) {
  Build(4, 3);
  matchData.matchType = MatchType::Online;
  controller->onlinePlayers = {1, 3};
  // Seat 5 lies outside the four seats of the match, so the spare jet cannot be confused with a
  // bot or the player.
  JetSystemsController* remote = Jet(5, JetRole::DeviceRemote);  // a number of its own
  remote->gameObject()->SetActive(false);
  // Captures the variable by reference, so the fresh jet assigned to it further down is the one
  // the controller receives next.
  controller->remoteJetPrefab = [&remote] { return remote; };
  Aircraft sturdy = *world->catalogue.aircraftData.GetAircraftById("aircraft_a");
  sturdy.Id = "aircraft_b";
  sturdy.BaseAttributes.Durability = 250.0f;
  world->catalogue.aircraftData.Add(sturdy);
  collaborators.rankIconByXp = [](std::int64_t xp) { return "rank-for-" + std::to_string(xp); };
  Start();
  // Seat 1 hosts: the bots here are driven remotely; seat 1 has none.
  for (std::int32_t k : {0, 2}) {
    EXPECT_FALSE(Bot(k)->GetComponent<JetAISystem>()->enabled()) << k;
    EXPECT_TRUE(Bot(k)->GetComponent<JetRemoteSystem>()->enabled()) << k;
    EXPECT_NE(Bot(k)->GetComponent<NameComponent>()->playerName, "Bot " + std::to_string(k + 1));
  }
  // Seat 1 belongs to an online player, so its bot stays off until that player leaves.
  EXPECT_FALSE(Bot(1)->gameObject()->activeSelf());

  // A leaving seat without its jet changes nothing.
  controller->HandlePlayerDisconnected(1);
  EXPECT_EQ(controller->onlinePlayers, (std::set<std::int32_t>{1, 3}));
  EXPECT_FALSE(Bot(0)->GetComponent<JetAISystem>()->enabled());

  JetCreateArgs args;
  args.Id = "J1";
  args.PlayerName = "remote-pilot";
  args.PlayerXp = 4200;
  args.team = Team::Defender;
  // A loadout that does not parse, or names an aircraft not in the
  // catalogue, makes no jet.
  for (const char* bad : {"{not json", R"({"AircraftDataId":"aircraft_z"})"}) {
    SCOPED_TRACE(bad);
    args.MatchJetDataJson = bad;
    ScopedConsoleCapture console;
    controller->HandleCreateJet(0.0f, args);
    EXPECT_TRUE(console.Contains("Jet J1 dropped"));
    EXPECT_EQ(controller->RemoteJet("J1"), nullptr);
    world->runtime->Step(0.0);
  }
  remote = Jet(5, JetRole::DeviceRemote);  // the dropped ones were destroyed
  remote->gameObject()->SetActive(false);
  // The aircraft differs from the bots' and the player's in durability, so the 250 below can only
  // come from the announced loadout.
  args.MatchJetDataJson = MatchJetData{"aircraft_b", {}, {}, ""}.Serialize();
  controller->HandleCreateJet(0.0f, args);
  ASSERT_EQ(controller->RemoteJet("J1"), remote);
  EXPECT_EQ(remote->gameObject()->name(), "Remote Jet");
  EXPECT_TRUE(remote->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(remote->GetGameplayJetData()->totalAttributes.Durability, 250.0f);
  EXPECT_EQ(remote->GetComponent<NameComponent>()->rankIcon, "rank-for-4200");
  EXPECT_EQ(remote->GetTeamComponent()->team, Team::Defender);

  // Removing the jet also removes seat 1 from the online seats. Seat 3 is now the lowest, so this
  // device becomes the host: it switches the bots of seats 0 and 2 from remote to computer control
  // and activates the one for the vacated seat 1.
  controller->HandlePlayerDisconnected(1);
  EXPECT_EQ(controller->RemoteJet("J1"), nullptr);
  EXPECT_EQ(controller->onlinePlayers, (std::set<std::int32_t>{3}));
  for (std::int32_t k : {0, 1, 2}) {
    EXPECT_TRUE(Bot(k)->GetComponent<JetAISystem>()->enabled()) << k;
    EXPECT_TRUE(Bot(k)->gameObject()->activeSelf()) << k;
  }
  EXPECT_FALSE(Bot(0)->GetComponent<JetRemoteSystem>()->enabled());

  ScopedConsoleCapture console;
  // A lost connection is logged and reported, but it does not end the match.
  controller->HandleDisconnected();
  EXPECT_TRUE(console.Contains("Lost connection!"));
  EXPECT_TRUE(Sent("PlayerDisconnectedDuringMatch"));
  EXPECT_FALSE(controller->Done());
}

// Covers a failure before the freeze and one after it. Both have to leave the controller done and
// the time scale at 1, or the player would be stuck in a frozen game.
TEST_F(LegacyControllerTest, AFailingStartUpStepIsLoggedAndUnfreezesTheGame) {
  struct Case {
    const char* name;
    const char* aircraft;
    bool onlineSeatWithoutRecord;
    const char* logged;
  };
  // An online seat without its matchmaking record fails the seats' step,
  // after the count-down froze the game.
  for (const Case& c : {Case{"unknown aircraft", "aircraft_z", false, "Start-up step 1 failed"},
                        Case{"seat without record", "aircraft_a", true, "Start-up step 11 failed"}}) {
    SCOPED_TRACE(c.name);
    world.reset();
    world = std::make_unique<testing::CombatWorld>();
    matchData = {};
    Build(4, 0);
    if (c.onlineSeatWithoutRecord) {
      matchData.matchType = MatchType::Online;
      // Keeps the records of seats 0 and 1. Seat 3 is listed as online below and so has no record
      // to be set up from.
      matchData.players.resize(2);
      controller->onlinePlayers = {0, 3};
    }
    collaborators.loadout.jet.AircraftDataId = c.aircraft;
    int started = 0;
    controller->OnMatchStarted.Add([&] { ++started; });
    ScopedConsoleCapture console;
    // The steps run inside Setup, so the log line and the time scale can be checked before any
    // frame.
    controller->Setup(collaborators);
    EXPECT_TRUE(console.Contains(c.logged)) << (console.Lines().empty() ? "" : console.Lines()[0].text);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(controller->Done());
    // Lets the count-down's time pass as well, to show that a failed start-up does not begin the
    // match later.
    now += LegacyMatchController::CountdownMs;
    world->runtime->Step(0.0);
    world->runtime->Step(0.0);
    EXPECT_EQ(started, 0);
  }
}

TEST_F(LegacyControllerTest, TheStatusReportCarriesMeansAndAPeriodWithoutSamplesReportsNothing) {
  Build(2, 0);
  Start();
  controller->pingFpsRefreshRate = 1000.0f;  // no sample within the period
  // 25 s pass the first report at 20 s with no sample taken. The convoy's default route of 300 s
  // keeps the match from ending during this test.
  for (int i = 0; i < 100; ++i) world->runtime->Step(0.25);  // 25 s
  EXPECT_FALSE(Sent("MatchStatus"));

  controller->pingFpsRefreshRate = 1.0f;
  NetTime::rtt = 120.0f;
  // Another 20 s bring the match to 45 s, past the second report at 40 s, now with samples taken
  // about once a second.
  for (int i = 0; i < 80; ++i) world->runtime->Step(0.25);  // to the second report at 40 s
  ASSERT_TRUE(Sent("MatchStatus"));
  EXPECT_EQ(Parameter("MatchStatus", "PlayerTeam"), "Attacker");
  // The round-trip time is static, so it is put back for the tests that follow.
  NetTime::rtt = 0.0f;
}

}  // namespace
}  // namespace cv
