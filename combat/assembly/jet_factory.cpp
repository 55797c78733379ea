/*
 * Builds a jet in a fixed order: data components, the systems that read them, then input,
 * replication and the computer pilot. Only when these exist does the role switch systems on or
 * off, after which the presentation is added, the controller sets everything up, and the jet
 * becomes targetable. The role step can be run again on a living jet, because it looks its systems
 * up by type. The templates and collision rules are prepared separately, and the bullet template
 * keeps a pointer to the tuning record it was registered with.
 */
#include "combat/assembly/jet_factory.h"

#include "combat/ai/jet_ai_system.h"
#include "combat/assembly/replication_roles.h"
#include "combat/health/health_component.h"
#include "match/net/input_flush_system.h"
#include "match/net/input_remote_system.h"
#include "match/net/input_sync_system.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_layers.h"
#include "platform/scene/templates.h"
#include "platform/text/format.h"

namespace cv {

// Defined by exclusion, so a role added to the enum counts as local until it is listed here.
bool ProducesInputLocally(JetRole role) { return role != JetRole::ServerPlayer && role != JetRole::DeviceRemote; }

namespace {

// Slot names are the container's name plus an index from 0, so two slots under "GunPort" become
// "GunPort0" and "GunPort1". An empty list still gives a container, just without slots. The slots
// are created before the container component is added.
GameplayAircraftVisualContainer* Container(const char* name, Transform* parent, std::initializer_list<Vector3> slots) {
  auto* node = GameObject::Create(name, parent);
  int i = 0;
  for (const Vector3& p : slots) GameObject::Create(Format("{0}{1}", name, i++), node->transform())->transform()->SetLocalPosition(p);
  return node->AddComponent<GameplayAircraftVisualContainer>();
}

}  // namespace

// The collider and all four containers hang under the "Jet" node rather than the root, so they
// follow that node when it moves or turns. The same node is published as jetTransform, which
// CreateJet later uses as the target centre.
GameplayAircraftVisualsController* JetFactory::BuildDefaultModel(GameObject& root) {
  auto* visuals = root.AddComponent<GameplayAircraftVisualsController>();
  auto* jet = GameObject::Create("Jet", root.transform());
  auto* colliderObject = GameObject::Create("Collider", jet->transform());
  colliderObject->SetLayer(PhysicsLayer::Plane);
  auto* collider = colliderObject->AddComponent<CapsuleCollider>();
  collider->SetRadius(1.5f);
  collider->SetHeight(10.0f);
  collider->SetDirection(2);
  collider->SetIsTrigger(true);
  visuals->jetCollisionReference = colliderObject->AddComponent<CollisionReference>();
  visuals->jetTransform = jet->transform();
  visuals->gunPortsContainer = Container("GunPort", jet->transform(), {{-1.5f, 0.0f, 3.0f}, {1.5f, 0.0f, 3.0f}});
  visuals->missilePortsContainer = Container("MissilePort", jet->transform(), {{-2.0f, -0.5f, 0.0f}, {2.0f, -0.5f, 0.0f}});
  visuals->afterburnerContainer = Container("Afterburner", jet->transform(), {{0.0f, 0.0f, -5.0f}});
  // No slots, but the container exists, so the field is not left null.
  visuals->breakParticlesContainer = Container("Break", jet->transform(), {});
  return visuals;
}

void JetFactory::RegisterTemplates(const BulletData* bulletData) {
  // This builder captures nothing, so the same one suits any arena, unlike the bullet's below,
  // which holds the bulletData pointer and needs that record alive for as long as bullets are
  // built from it.
  Templates::Register(DefaultModelTemplate, [](GameObject& root) { BuildDefaultModel(root); });
  // Each arena registers it with its own records: replace the copy built for the last one.
  Templates::Replace(DefaultBulletTemplate, [bulletData](GameObject& root) {
    root.SetLayer(PhysicsLayer::Bullet);
    auto* sphere = root.AddComponent<SphereCollider>();
    sphere->SetIsTrigger(true);
    // Hundreds fly at once and every one moves every tick.
    sphere->SetIsProbe(true);
    // Without a record the collider keeps its default radius, and the movement system below
    // receives the null pointer.
    if (bulletData) sphere->SetRadius(bulletData->BulletColliderRadius());
    root.AddComponent<BulletComponent>();
    auto* movement = root.AddComponent<BulletMovementSystem>();
    movement->data = bulletData;
    // The gun sets the clock, advances the new bullet and then enables it.
    movement->SetEnabled(false);
  });
}

void JetFactory::ConfigureLayers(Physics& physics) {
  physics.IgnoreLayerCollision(PhysicsLayer::Bullet, PhysicsLayer::Bullet);
  // Echoes are for bullets only: a jet flying through one (its own, where it
  // was built) must not crash.
  physics.IgnoreLayerCollision(PhysicsLayer::Plane, PhysicsLayer::Echo);
  physics.IgnoreLayerCollision(PhysicsLayer::Echo, PhysicsLayer::Echo);
}

GameObject* JetFactory::CreateJet(const JetSpec& jetSpec) const {
  GameObject* jet = GameObject::Create(Format("Jet#{0}", jetSpec.jetIndex));

  // Data components first: the systems look them up when they wake.
  jet->AddComponent<IdComponent>()->jetIndex = jetSpec.jetIndex;
  jet->AddComponent<TeamComponent>()->team = jetSpec.team;
  jet->AddComponent<NameComponent>()->playerName = jetSpec.playerName;
  auto* input = jet->AddComponent<InputComponent>();
  // The same limit goes to the replication systems below, so the input history and replication are
  // built with one value.
  input->rollbackLimit = context_.rollbackLimit;
  input->SetClock(context_.clock);
  jet->AddComponent<PhysicsComponent>();
  jet->AddComponent<BasicMoveComponent>();
  jet->AddComponent<AnimationComponent>();
  jet->AddComponent<TargetComponent>();
  auto* health = jet->AddComponent<HealthComponent>();
  jet->AddComponent<MachineGunComponent>();
  // Decided once, from the role at creation. ApplyRole neither adds nor removes this component, so
  // a later change of role leaves it as it was.
  if (jetSpec.role == JetRole::DevicePlayer || jetSpec.role == JetRole::OfflinePlayer) jet->AddComponent<PlayerJetComponent>();

  // The jet systems, in the order they are set up.
  auto* controller = jet->AddComponent<JetSystemsController>();
  jet->AddComponent<JetPhysicsSystem>()->movementData = context_.jetMovementData;
  auto* basic = jet->AddComponent<BasicMoveSystem>();
  basic->jetMovementData = context_.jetMovementData;
  basic->basicMoveData = context_.basicMoveData;
  auto* hybrid = jet->AddComponent<HybridMoveSystem>();
  hybrid->jetMovementData = context_.jetMovementData;
  hybrid->advancedMoveData = context_.advancedMoveData;
  auto* targetSystem = jet->AddComponent<JetTargetSystem>();
  targetSystem->jetWeaponData = context_.jetWeaponData;
  targetSystem->tolerance = context_.targetTolerance;
  auto* autoShoot = jet->AddComponent<AutoShootSystem>();
  autoShoot->jetWeaponData = context_.jetWeaponData;
  autoShoot->bulletData = context_.bulletData;
  auto* gun = jet->AddComponent<MachineGunSystem>();
  gun->jetWeaponData = context_.jetWeaponData;
  gun->clock = context_.clock;
  AddJetCombatSystems(*jet, context_.combat, context_.clock, context_.jetWeaponData);

  // Input movers.
  jet->AddComponent<InputFlushSystem>()->SetClock(context_.clock);
  jet->AddComponent<InputSyncSystem>()->Initialize(jetSpec.jetIndex);
  jet->AddComponent<InputRemoteSystem>()->id = jetSpec.jetIndex;

  // Replication; the sync id is the seat index, the same on every machine.
  AddReplicationSystems(*jet, context_.clock, jetSpec.jetIndex, context_.jetWeaponData, context_.rollbackLimit);

  AttachJetAI(*jet, context_.jetWeaponData, context_.enemyBehaviourData, context_.random);

  // Must follow every AddComponent whose system it switches: it silently skips a system it cannot
  // find, which would then keep its initial enabled state.
  ApplyRole(*jet, jetSpec.role, context_.router, jetSpec.peerId, context_.echoBulletsForPlayers);

  if (presentation_) presentation_(*jet, jetSpec);
  controller->Setup(jetSpec.data);
  // A jet without data is still set up, but its health is not initialised here.
  if (jetSpec.data) health->Initialize(jetSpec.data->totalAttributes.Durability, context_.lives);

  // Targetable last: it joins the pool with the model's node as its centre.
  auto* targetable = jet->AddComponent<TargetableComponent>();
  // Kept off while the id and centre are filled in, so that enabling it at the end presents
  // complete values. If the model gave no visuals controller, the centre is left at its default.
  targetable->SetEnabled(false);
  targetable->id = jetSpec.targetId;
  if (GameplayAircraftVisualsController* visuals = controller->GetAircraftVisualsController())
    targetable->center = visuals->GetJetTransform();
  targetable->SetEnabled(true);
  return jet;
}

// Each switch is set both ways, so no state of the former role lingers. When a ServerPlayer
// becomes a ServerBot, flush and auto-shoot go on, the remote input goes off and the gun's echo
// flag clears. A caller that built the jet with echoes off must pass false again, since the
// default is true.
void JetFactory::ApplyRole(GameObject& jet, JetRole role, Router* router, std::int32_t peerId, bool echoBullets) {
  const bool local = ProducesInputLocally(role);
  if (auto* flush = jet.GetComponent<InputFlushSystem>()) flush->SetEnabled(local);
  if (auto* autoShoot = jet.GetComponent<AutoShootSystem>()) autoShoot->SetEnabled(local);
  if (auto* sync = jet.GetComponent<InputSyncSystem>()) {
    sync->router = router;
    // Narrower than local: an OfflinePlayer or a bot makes input too, but has no server to send it
    // to.
    sync->SetEnabled(role == JetRole::DevicePlayer && router);
  }
  if (auto* remote = jet.GetComponent<InputRemoteSystem>()) {
    // Off first for every role, so a reconnecting player's new peer id is set while the system is
    // disabled, and a ServerPlayer without a router stays off.
    remote->SetEnabled(false);
    if (role == JetRole::ServerPlayer && router) {
      remote->Initialize(router, peerId);
      remote->SetEnabled(true);
    }
  }
  // A connected player's bullets on the server strike the echoes.
  if (auto* gun = jet.GetComponent<MachineGunComponent>()) gun->echo = echoBullets && role == JetRole::ServerPlayer;
  ApplyReplicationRole(jet, role, router);
}

}  // namespace cv
