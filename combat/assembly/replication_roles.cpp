/*
 * Gives a jet its four replication systems, all switched off, and later turns on the ones its role
 * needs. AddReplicationSystems has to run first, because ApplyReplicationRole skips a system it
 * does not find without reporting it.
 */
#include "combat/assembly/replication_roles.h"

#include "combat/health/collision_reference.h"
#include "combat/sync/jet_rollback.h"
#include "combat/sync/jet_sync.h"
#include "match/net/echo_system.h"

namespace cv {

// An echo's reference names the same owner: hits count against the real object.
void CopyDeclaredSettings(const CollisionReference& source, CollisionReference& target) { target.owner = source.owner; }

void RegisterEchoTypes() { EchoSystem::AddRelevantType<CollisionReference>("CollisionReference"); }

void AddReplicationSystems(GameObject& jet, Clock* clock, std::int32_t id, const JetWeaponData* jetWeaponData,
                           std::int32_t rollbackLimit) {
  // Done before the EchoSystem is added, so collision references are already a relevant type when
  // the jet gets its echoes.
  RegisterEchoTypes();
  auto* sync = jet.AddComponent<JetSyncSystem>();
  sync->SetEnabled(false);
  sync->clock = clock;
  sync->id = id;
  auto* remote = jet.AddComponent<JetRemoteSystem>();
  remote->SetEnabled(false);
  remote->clock = clock;
  remote->id = id;
  remote->jetWeaponData = jetWeaponData;
  auto* echo = jet.AddComponent<EchoSystem>();
  echo->SetEnabled(false);
  echo->clock = clock;
  auto* rollback = jet.AddComponent<JetRollbackSystem>();
  rollback->SetEnabled(false);
  rollback->clock = clock;
  rollback->id = id;
  rollback->rollbackLimit = rollbackLimit;
}

void ApplyReplicationRole(GameObject& jet, JetRole role, Router* router) {
  const bool server = role == JetRole::ServerPlayer || role == JetRole::ServerBot;
  if (auto* sync = jet.GetComponent<JetSyncSystem>()) {
    // Switched off while the old router is still set and on again with the new one, so a change of
    // role never swaps the router under a running system. The remote system below follows the same
    // order. A null router leaves both off.
    sync->SetEnabled(false);
    sync->Initialize(router);
    sync->SetEnabled(server && router);
  }
  if (auto* remote = jet.GetComponent<JetRemoteSystem>()) {
    remote->SetEnabled(false);
    remote->router = router;
    remote->SetEnabled(role == JetRole::DeviceRemote && router);
  }
  // Echoes need no router, so they run for server roles even when it is null.
  if (auto* echo = jet.GetComponent<EchoSystem>()) echo->SetEnabled(server);
  if (auto* rollback = jet.GetComponent<JetRollbackSystem>()) {
    rollback->SetEnabled(false);
    // Other roles get null, which also clears the router of a jet that was DevicePlayer before.
    rollback->router = role == JetRole::DevicePlayer ? router : nullptr;
  }
}

}  // namespace cv
