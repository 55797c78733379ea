#pragma once
// The replication systems every jet carries, and which of them a role turns
// on: the server publishes (and records echoes), a device replays every jet
// but its own. The own jet's rollback hooks onto the same routes.
#include <cstdint>

#include "combat/jets/jet_factory.h"
#include "match/net/clock.h"
#include "match/net/router.h"

namespace cv {

// Makes the echoes copy collision references too: a hit on an echo then
// names the real jet or ship as its owner. Idempotent.
void RegisterEchoTypes();

// Adds JetSyncSystem, JetRemoteSystem and EchoSystem, all disabled, with
// the clock and the sync id (the seat index). The remote system replays
// launches with the weapon data's missile template. JetFactory::CreateJet
// calls it for every jet.
void AddReplicationSystems(GameObject& jet, Clock* clock, std::int32_t id,
                           const JetWeaponData* jetWeaponData = nullptr);

// Server roles: sync and echo on; DeviceRemote: remote on; others: all off.
// JetFactory::ApplyRole calls it. DevicePlayer turns them all off: the own
// jet's JetRollbackSystem listens on the same routes, and the device's match
// controller switches it on once the match has started.
void ApplyReplicationRole(GameObject& jet, JetRole role, Router* router);

}  // namespace cv
