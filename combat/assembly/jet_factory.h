#pragma once
// Assembly of a jet: one scene object with the jet's data components and
// every jet system, each with its data, the systems of its role enabled and
// the others off, its aircraft model made and its systems set up. It sits
// above jets/, weapons/, health/, sync/ and ai/, which it puts together, so
// that none of them needs another's assembly. See combat/README.md.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "combat/ai/jet_ai_logic.h"
#include "combat/assembly/jet_combat_systems.h"
#include "combat/jets/flight_systems.h"
#include "combat/jets/gameplay_jet_data.h"
#include "combat/jets/jet_system.h"
#include "combat/data/jet_tuning_data.h"
#include "combat/jets/targeting.h"
#include "combat/weapons/guns.h"
#include "match/net/clock.h"
#include "match/net/router.h"
#include "platform/core/random.h"

namespace cv {

class Physics;

enum class JetRole : std::int32_t {
  ServerPlayer,  // server, a connected player's jet: input from the network
  ServerBot,     // server, a computer seat (or a player who left): input made here
  DevicePlayer,  // device, the own jet: input made here and sent to the server
  DeviceRemote,  // device, every other jet: replayed from the server
  OfflinePlayer, // practice match, the own jet
  OfflineBot,    // practice match, the other jets
};

// Whether the role makes the jet's input on this machine (flush, auto-aim).
bool ProducesInputLocally(JetRole role);

// The tuning, clock and router every jet of a match shares (authored with
// the match scene). Everything here outlives the jets. A jet made without
// some record still works (tests leave what they do not exercise unset).
struct JetAssemblyContext {
  Clock* clock = nullptr;
  Router* router = nullptr;  // the match's router; none offline
  const JetMovementData* jetMovementData = nullptr;
  const BasicMoveData* basicMoveData = nullptr;
  const AdvancedMoveData* advancedMoveData = nullptr;
  const JetWeaponData* jetWeaponData = nullptr;
  const BulletData* bulletData = nullptr;
  float targetTolerance = 0.05f;
  // Ticks of input history; reaches past the own-jet reconciliation (netcode::RollbackDelay).
  std::int32_t rollbackLimit = 60;
  std::int32_t lives = 3;
  // Server: a connected player's bullets strike the lag-compensation echoes
  // (which every server jet records) instead of the jets.
  bool echoBulletsForPlayers = true;
  // Health, missiles, flares, enhancements (jet_combat_systems.h).
  JetCombatContext combat;
  // The computer pilot (every jet carries one, off until a controller flies it).
  const EnemyBehaviourData* enemyBehaviourData = nullptr;
  RandomSource* random = nullptr;  // the pilots' draws; process-wide when unset
};

struct JetSpec;
// Adds a jet's presentation (its animation, the own jet's camera) before the
// jet is set up; the device's match scene has one, the server none.
using JetPresentation = std::function<void(GameObject& jet, const JetSpec& spec)>;

struct JetSpec {
  std::int32_t jetIndex = 0;  // roster index
  Team team = Team::None;
  std::int32_t targetId = -1;  // scene-wide target id; -1 keeps it out of the pool
  JetRole role = JetRole::OfflineBot;
  std::int32_t peerId = -1;  // ServerPlayer: the owner's connection id
  std::string playerName;
  std::shared_ptr<GameplayJetData> data;
};

class JetFactory {
 public:
  // Names of the templates RegisterTemplates provides.
  static constexpr const char* DefaultModelTemplate = "JetModel";
  static constexpr const char* DefaultBulletTemplate = "Bullet";

  // A plain gameplay model (collider, 2 gun ports, 2 missile ports) and the
  // bullet (a small trigger sphere on layer "Bullet"). Scenes may register
  // their own under other names and point the data at them.
  static void RegisterTemplates(const BulletData* bulletData);
  // The plain gameplay model's hierarchy under `root` (RegisterTemplates'
  // "JetModel"); richer models build on it.
  static GameplayAircraftVisualsController* BuildDefaultModel(GameObject& root);
  // Bullets never meet bullets; echoes meet only bullets.
  static void ConfigureLayers(Physics& physics);

  explicit JetFactory(JetAssemblyContext context) : context_(context) {}
  void SetPresentation(JetPresentation presentation) { presentation_ = std::move(presentation); }

  // The jet, at the origin: the caller places it (SpawnPointSystem) and then
  // calls Reset on its JetPhysicsSystem.
  GameObject* CreateJet(const JetSpec& jetSpec) const;

  // Switches the role's systems on and the others off, the replication
  // systems included (ApplyReplicationRole). The computer pilot stays as it
  // is: the match controllers fly it. Call again when a seat changes hands
  // (a player leaves or comes back).
  static void ApplyRole(GameObject& jet, JetRole role, Router* router, std::int32_t peerId, bool echoBullets = true);

 private:
  JetAssemblyContext context_;
  JetPresentation presentation_;
};

}  // namespace cv
