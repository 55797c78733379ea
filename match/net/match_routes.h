#pragma once
// The match's wire table: every route a device and the server speak, and the
// netcode's timing. Route names and these numbers are what peers of another
// build must agree on, so they are written once, here.
//
// Delivery: "event" is reliable (unordered from the router, ordered when the
// server sends to one peer), "snapshot" unreliable, "batch" one unreliable
// datagram of several stamped messages. {0} is the object's sync id: a jet's
// seat index, a missile's remote id, a ship's index, the same on every machine.
//
//   route                       payload                delivery  direction
//   handshake and clock (match/net, match/server)
//   "ready"                     ReadyArgs              event     device -> server
//   "start"                     Models::Long           event     server -> devices
//   "ping"                      PingArgs               snapshot  device -> server
//   "pong"                      PongArgs               snapshot  server -> the pinging device
//   match flow (combat/match)
//   "jetDestroyed"              JetDestroyedArgs       event     server -> devices
//   "respawnJet"                Models::Int            event     server -> devices
//   "shipPartDestroyed"         DamageSource           event     server -> devices
//   "shipDestroyed"             DamageSource           event     server -> devices
//   "playerDisconnected"        Models::Int            event     server -> devices
//   "matchEnded"                MatchEndedArgs         event     server -> devices, after every event above
//   "giveLootbox"               GiveLootboxArgs        event     server -> one device
//   "instantRespawn"            none                   event     device -> server
//   "endMatch"                  Models::Bool           event     device -> server (cheat sessions only)
//   the own jet's input (match/net/input_*)
//   "input#{0}/sync"            InputSyncArgs          batch     device -> server, the last 4 flushes
//   "input#{0}/autoDestruct"    none                   event     device -> server
//   "input#{0}/shootMissile"    InputShootMissileArgs  event     device -> server
//   "input#{0}/useFlare"        none                   event     device -> server
//   "input#{0}/useEnhancement"  Models::String         event     device -> server
//   jets (combat/sync/jet_sync)
//   "jet#{0}/sync"              JetSyncArgs            snapshot  server -> devices, every SnapshotInterval
//   "jet#{0}/shootMissile"      JetShootMissileArgs    event     server -> devices
//   "jet#{0}/damage"            JetDamageArgs          event     server -> devices
//   "jet#{0}/heal"              Models::Float          event     server -> devices
//   "jet#{0}/useFlare"          none                   event     server -> devices
//   "jet#{0}/useEnhancement"    Models::String         event     server -> devices
//   missiles (combat/sync/missile_sync)
//   "missile#{0}/sync"          MissileSyncArgs        snapshot  server -> devices
//   "missile#{0}/explode"       none                   event     server -> devices
//   "missile#{0}/hit"           none                   event     server -> devices
//   "missile#{0}/miss"          Models::Bool deflected event     server -> devices
//   ships (combat/convoy/ship)
//   "ship#{0}/destroyPart"      ShipDestroyPartArgs    event     server -> devices
#include <cstdint>
#include <string>
#include <string_view>

namespace cv {

namespace routes {

inline constexpr char Ready[] = "ready";
inline constexpr char Start[] = "start";
inline constexpr char Ping[] = "ping";
inline constexpr char Pong[] = "pong";

inline constexpr char JetDestroyed[] = "jetDestroyed";
inline constexpr char RespawnJet[] = "respawnJet";
inline constexpr char ShipPartDestroyed[] = "shipPartDestroyed";
inline constexpr char ShipDestroyed[] = "shipDestroyed";
inline constexpr char PlayerDisconnected[] = "playerDisconnected";
inline constexpr char MatchEnded[] = "matchEnded";
inline constexpr char GiveLootbox[] = "giveLootbox";
inline constexpr char InstantRespawn[] = "instantRespawn";
inline constexpr char EndMatch[] = "endMatch";

// Per-object routes: ObjectRoute(pattern, syncId).
inline constexpr char InputSync[] = "input#{0}/sync";
inline constexpr char InputAutoDestruct[] = "input#{0}/autoDestruct";
inline constexpr char InputShootMissile[] = "input#{0}/shootMissile";
inline constexpr char InputUseFlare[] = "input#{0}/useFlare";
inline constexpr char InputUseEnhancement[] = "input#{0}/useEnhancement";

inline constexpr char JetSync[] = "jet#{0}/sync";
inline constexpr char JetShootMissile[] = "jet#{0}/shootMissile";
inline constexpr char JetDamage[] = "jet#{0}/damage";
inline constexpr char JetHeal[] = "jet#{0}/heal";
inline constexpr char JetUseFlare[] = "jet#{0}/useFlare";
inline constexpr char JetUseEnhancement[] = "jet#{0}/useEnhancement";

inline constexpr char MissileSync[] = "missile#{0}/sync";
inline constexpr char MissileExplode[] = "missile#{0}/explode";
inline constexpr char MissileHit[] = "missile#{0}/hit";
inline constexpr char MissileMiss[] = "missile#{0}/miss";

inline constexpr char ShipDestroyPart[] = "ship#{0}/destroyPart";

// "jet#{0}/sync", 3 -> "jet#3/sync".
inline std::string ObjectRoute(std::string_view pattern, std::int32_t id) {
  std::string route(pattern);
  route.replace(route.find("{0}"), 3, std::to_string(id));
  return route;
}

}  // namespace routes

// The netcode's timing, in ticks. A device runs its own jet ahead and shows
// everything else late:
//
//   device flushes input at t ──+LocalInputDelay──> own jet flies it at t+4
//          └────────────+ServerInputDelay─────────> server flies it at t+16
//   server stamps a state at s ──+ReplayDelay─────> devices show it at s+16
//
// so the server's snapshot of the own jet at T matches the device's
// prediction for T - RollbackDelay, and a player aiming at tick t+4 saw the
// targets where the server had them EchoDelay ticks before it flies the shot.
namespace netcode {

inline constexpr std::int32_t TickRate = 40;
// One tick in seconds: what the flight model, missiles and bullets step by.
inline constexpr float TickSeconds = 1.0f / TickRate;
// Local input is flushed, and the server publishes each pose, every 2 ticks.
inline constexpr std::int32_t FlushInterval = 2;
inline constexpr std::int32_t SnapshotInterval = FlushInterval;
// After the flush tick a message is stamped with.
inline constexpr std::int32_t LocalInputDelay = 2 * FlushInterval;
inline constexpr std::int32_t ServerInputDelay = 8 * FlushInterval;
// After the server's stamp: other jets, missiles, ships and match events.
inline constexpr std::int32_t ReplayDelay = ServerInputDelay;
// The own jet: server snapshots and its damage and heal.
inline constexpr std::int32_t RollbackDelay = ServerInputDelay - LocalInputDelay;
// How far the lag-compensation echoes trail their objects, and how far a
// player's missile is flown forward when the server launches it.
inline constexpr std::int32_t EchoDelay = ReplayDelay + RollbackDelay;
inline constexpr std::int32_t MissileRush = EchoDelay;
// Input stamped more than this past the server's tick (one second) is dropped.
inline constexpr std::int32_t InputWindow = TickRate;

// Peers of other builds count on these.
static_assert(LocalInputDelay == 4 && ServerInputDelay == 16 && ReplayDelay == 16);
static_assert(RollbackDelay == 12 && EchoDelay == 28 && SnapshotInterval == 2 && InputWindow == 40);
// The very float the simulation has always stepped by, on every machine.
static_assert(TickSeconds == 0.025f);

}  // namespace netcode

}  // namespace cv
