/*
 * Creates one jet per role through JetFactory and checks what CreateJet leaves behind: which
 * systems are enabled, which routes are registered and whether each data record reached the system
 * that reads it. One test body serves the six roles. What differs between them comes from a table
 * of flags at the end, while the values written out in the body hold for all of them. The body
 * runs no step of its own, so nothing here depends on time passing.
 */
#include "combat/assembly/jet_factory.h"

#include <gtest/gtest.h>

#include "combat/ai/jet_ai_system.h"
#include "combat/health/consumable_system.h"
#include "combat/health/enhancement_component.h"
#include "combat/health/health_component.h"
#include "combat/health/jet_health_system.h"
#include "combat/sync/jet_rollback.h"
#include "combat/sync/jet_sync.h"
#include "combat/testing/combat_fixture.h"
#include "combat/weapons/jet_flare_system.h"
#include "combat/weapons/jet_missile_system.h"
#include "match/net/echo_system.h"
#include "match/net/input_flush_system.h"
#include "match/net/input_remote_system.h"
#include "match/net/input_sync_system.h"

namespace cv {
namespace {

// The table fills this by position. The flags are all bools, so one inserted in the middle would
// shift the later values of each row and still compile; add a new flag at the end or update every
// row with it.
struct RoleCase {
  JetRole role;
  bool flush, autoShoot, sync, remote, playerMarker;
  bool jetSync, jetRemote, echo, echoBullets;
};

class JetRoleTest : public ::testing::TestWithParam<RoleCase> {};

TEST_P(JetRoleTest, EachRoleGetsEverySystemOnceWithItsDataAndEnablesItsOwn) {
  testing::CombatWorld world;
  // The jet's systems keep plain pointers to this router and to the records below, so they have to
  // stay alive as long as the jet does.
  Router router;
  MissileData missiles{"missiles"};
  FlareData flares{"flares"};
  JetHealthData health{"health"};
  EnhancementData enhancements;
  EnemyBehaviourData behaviour;
  // A copy, so the router and records set here stay out of the fixture's own context.
  JetAssemblyContext context = world.context;
  context.router = &router;
  context.combat.missileData = &missiles;
  context.combat.flareData = &flares;
  context.combat.jetHealthData = &health;
  context.combat.enhancementData = &enhancements;
  context.enemyBehaviourData = &behaviour;
  JetFactory factory(context);
  JetSpec jetSpec;
  // The seat index and the target id differ on purpose of the checks: route names are built with 2
  // ("jet#2/sync"), the targetable pool is searched with 12, so swapping the two would fail.
  jetSpec.jetIndex = 2;
  jetSpec.targetId = 12;
  jetSpec.role = GetParam().role;
  jetSpec.peerId = 5;
  jetSpec.data = world.dataFactory->CreateGameplayJetData("aircraft_a", {}, {}, "");
  GameObject* jet = factory.CreateJet(jetSpec);

  EXPECT_EQ(jet->GetComponent<InputFlushSystem>()->enabled(), GetParam().flush);
  EXPECT_EQ(jet->GetComponent<AutoShootSystem>()->enabled(), GetParam().autoShoot);
  EXPECT_EQ(jet->GetComponent<InputSyncSystem>()->enabled(), GetParam().sync);
  EXPECT_EQ(jet->GetComponent<InputRemoteSystem>()->enabled(), GetParam().remote);
  // The route has to exist exactly when the remote input system is on. A route without its system,
  // or the reverse, fails here even if the enabled flag is right.
  EXPECT_EQ(router.HasRoute("input#2/sync"), GetParam().remote);
  // The marker is tested by its presence, not by an enabled flag: the other roles must not have
  // the component at all.
  EXPECT_EQ(jet->GetComponent<PlayerJetComponent>() != nullptr, GetParam().playerMarker);
  // Replication: the server publishes and records echoes, a device replays the other jets.
  EXPECT_EQ(jet->GetComponent<JetSyncSystem>()->enabled(), GetParam().jetSync);
  EXPECT_EQ(jet->GetComponent<JetRemoteSystem>()->enabled(), GetParam().jetRemote);
  // ApplyReplicationRole sets the router before it enables the remote system, and both of that
  // system's routes are expected as soon as the jet is created.
  EXPECT_EQ(router.HasRoute("jet#2/sync"), GetParam().jetRemote);
  EXPECT_EQ(router.HasRoute("jet#2/shootMissile"), GetParam().jetRemote);
  EXPECT_EQ(jet->GetComponent<EchoSystem>()->enabled(), GetParam().echo);
  // This flag does not simply follow the one above. ServerBot has its EchoSystem on but echo off
  // for its gun; only ServerPlayer has both.
  EXPECT_EQ(jet->GetComponent<MachineGunComponent>()->echo, GetParam().echoBullets);
  // Every jet flies, aims and shoots from its snapshots whatever its role.
  EXPECT_TRUE(jet->GetComponent<BasicMoveSystem>()->enabled());
  EXPECT_TRUE(jet->GetComponent<MachineGunSystem>()->enabled());
  // Looking up the target id must lead back to this very jet, not just to some targetable.
  EXPECT_EQ(TargetableComponent::Pool().Find(12), jet->GetComponent<TargetableComponent>());
  EXPECT_FLOAT_EQ(jet->GetComponent<HealthComponent>()->MaxHealth(), 100.0f);
  // Flight, lock and gun (6), missiles, flares, enhancements, health and
  // consumables (5), sync, remote and rollback (3), the pilot (1): each once.
  EXPECT_EQ(jet->GetComponent<JetSystemsController>()->jetSystems.size(), 15u);
  // The total of fifteen would still be right if one system were added twice and another left out,
  // so these types are counted one by one.
  EXPECT_EQ(jet->GetComponents<JetHealthSystem>().size(), 1u);
  EXPECT_EQ(jet->GetComponents<ConsumableSystem>().size(), 1u);
  EXPECT_EQ(jet->GetComponents<JetSyncSystem>().size(), 1u);
  EXPECT_EQ(jet->GetComponents<JetRemoteSystem>().size(), 1u);
  EXPECT_EQ(jet->GetComponents<EchoSystem>().size(), 1u);
  EXPECT_EQ(jet->GetComponents<JetRollbackSystem>().size(), 1u);
  EXPECT_EQ(jet->GetComponents<JetAISystem>().size(), 1u);
  // Addresses are compared, not contents: the systems must use the records given in the context,
  // not copies or defaults.
  EXPECT_EQ(jet->GetComponent<JetHealthSystem>()->jetHealthData, &health);
  EXPECT_EQ(jet->GetComponent<JetMissileSystem>()->missileData, &missiles);
  EXPECT_EQ(jet->GetComponent<JetFlareSystem>()->flareData, &flares);
  EXPECT_EQ(jet->GetComponent<EnhancementComponent>()->enhancementData, &enhancements);
  EXPECT_EQ(jet->GetComponent<JetAISystem>()->enemyBehaviourData, &behaviour);
  EXPECT_FALSE(jet->GetComponent<JetAISystem>()->enabled()) << "the controllers fly the pilot";
  EXPECT_FALSE(jet->GetComponent<JetRollbackSystem>()->enabled()) << "on only once the start is agreed";
  // DevicePlayer is the one role whose rollback holds the router, although the system itself is
  // still off at this point.
  EXPECT_EQ(jet->GetComponent<JetRollbackSystem>()->router, GetParam().role == JetRole::DevicePlayer ? &router : nullptr);
  // Locals are destroyed in reverse order, so the router goes before the world. A jet left alive
  // until then would hold a pointer to a router that no longer exists.
  DestroyImmediate(jet);  // before the router
}

// Values follow the field order of RoleCase. The DeviceRemote row, for example, has a single true
// in seventh place, jetRemote: such a jet takes no input and only replays. Both offline rows leave
// the four replication flags false although the test hands over a router, so the role decides and
// not the router's presence.
INSTANTIATE_TEST_SUITE_P(Roles, JetRoleTest,
                         ::testing::Values(
                             RoleCase{JetRole::ServerPlayer, false, false, false, true, false, true, false, true, true},
                             RoleCase{JetRole::ServerBot, true, true, false, false, false, true, false, true, false},
                             RoleCase{JetRole::DevicePlayer, true, true, true, false, true, false, false, false, false},
                             RoleCase{JetRole::DeviceRemote, false, false, false, false, false, false, true, false, false},
                             RoleCase{JetRole::OfflinePlayer, true, true, false, false, true, false, false, false, false},
                             RoleCase{JetRole::OfflineBot, true, true, false, false, false, false, false, false, false}));

}  // namespace
}  // namespace cv
