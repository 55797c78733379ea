#pragma once
// The replication systems every jet carries, and which of them a role turns
// on: the server publishes (and records echoes), a device replays every jet
// but its own. The own jet's rollback hooks onto the same routes.
#include <cstdint>

#include "combat/assembly/jet_factory.h"
#include "match/net/clock.h"
#include "match/net/router.h"

namespace cv {

// Makes the echoes copy collision references too: a hit on an echo then
// names the real jet or ship as its owner. Idempotent.
void RegisterEchoTypes();

// Adds JetSyncSystem, JetRemoteSystem, EchoSystem and JetRollbackSystem,
// all disabled, with the clock and the sync id (the seat index). The remote
// system replays launches with the weapon data's missile template.
// JetFactory::CreateJet calls it for every jet.
void AddReplicationSystems(GameObject& jet, Clock* clock, std::int32_t id,
                           const JetWeaponData* jetWeaponData = nullptr, std::int32_t rollbackLimit = 60);

// Server roles: sync and echo on; DeviceRemote: remote on; others: all off.
// JetFactory::ApplyRole calls it. The own jet's rollback (DevicePlayer)
// gets the router here; the device controller switches it on once the
// start is agreed, as it listens on the routes the server publishes.
void ApplyReplicationRole(GameObject& jet, JetRole role, Router* router);

}  // namespace cv
