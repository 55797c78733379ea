/*
 * Gives the developer console one set of named match commands and tunable values. Nothing is
 * cached here: each getter reads the rollback system, the clock or the network client at the time
 * of the call, so a change made elsewhere shows at the next read. The integer settings are
 * unsigned where they are stored and signed in the console, so they pass through two clamping
 * helpers on the way in and out.
 */
#include "devtools/gameplay_cheats.h"

#include <algorithm>
#include <cmath>

#include "combat/sync/jet_rollback.h"
#include "match/net/client.h"
#include "platform/scene/time.h"

namespace cv {

namespace {
// Clamps before the cast, because a plain cast would turn -1 into 4294967295. Here -1 becomes 0.
std::uint32_t NonNegative(std::int32_t v) { return static_cast<std::uint32_t>(std::max(v, 0)); }
// Saturates at the largest signed value: a stored 3000000000 reads as 2147483647 and not as a
// negative number.
std::int32_t Signed(std::uint32_t v) { return static_cast<std::int32_t>(std::min<std::uint32_t>(v, 0x7fffffff)); }
}  // namespace

GameplayCheats& GameplayCheats::Instance() {
  static GameplayCheats instance;
  return instance;
}

float GameplayCheats::RollbackThreshold() const { return JetRollbackSystem::tolerance; }
void GameplayCheats::SetRollbackThreshold(float value) { JetRollbackSystem::tolerance = value; }
float GameplayCheats::Timescale() const { return Time::timeScale(); }
// NaN and infinities are dropped, leaving the previous scale in force. A finite negative such as
// -2 becomes 0.
void GameplayCheats::SetTimescale(float value) {
  // The runtime cannot run time backwards.
  if (std::isfinite(value)) Time::SetTimeScale(std::max(value, 0.0f));
}
bool GameplayCheats::SimulatePacketLoss() const { return Client::DebugSettings.simulatePacketLoss; }
void GameplayCheats::SetSimulatePacketLoss(bool value) { Client::DebugSettings.simulatePacketLoss = value; }
std::int32_t GameplayCheats::SimulatedPacketLossChance() const {
  return Signed(Client::DebugSettings.simulatedPacketLossChance);
}
void GameplayCheats::SetSimulatedPacketLossChance(std::int32_t value) {
  // Clamped at both ends: -5 is stored as 0, 40 as 40 and 150 as 100.
  Client::DebugSettings.simulatedPacketLossChance = std::min<std::uint32_t>(NonNegative(value), 100);
}
bool GameplayCheats::SimulateLatency() const { return Client::DebugSettings.simulateLatency; }
void GameplayCheats::SetSimulateLatency(bool value) { Client::DebugSettings.simulateLatency = value; }
std::int32_t GameplayCheats::SimulatedMinLatency() const { return Signed(Client::DebugSettings.simulatedMinLatency); }
void GameplayCheats::SetSimulatedMinLatency(std::int32_t value) {
  Client::DebugSettings.simulatedMinLatency = NonNegative(value);
}
std::int32_t GameplayCheats::SimulatedMaxLatency() const { return Signed(Client::DebugSettings.simulatedMaxLatency); }
void GameplayCheats::SetSimulatedMaxLatency(std::int32_t value) {
  Client::DebugSettings.simulatedMaxLatency = NonNegative(value);
}

std::shared_ptr<DevOptionSet> GameplayCheats::OptionSet() {
  // The option callbacks keep this pointer after the function returns. It stays valid because the
  // instance has static storage. Each call builds a new set over that same instance.
  GameplayCheats* c = &Instance();
  auto set = std::make_shared<DevOptionSet>("Gameplay");
  set->AddCommand("WinCurrentMatch", [c] { c->WinCurrentMatch(); })
      .AddCommand("LoseCurrentMatch", [c] { c->LoseCurrentMatch(); })
      .AddCommand("KillPlayerJet", [c] { c->KillPlayerJet(); })
      .AddCommand("KillBot", [c] { c->KillBot(); })
      .AddFloat("RollbackThreshold", [c] { return c->RollbackThreshold(); }, [c](float v) { c->SetRollbackThreshold(v); })
      .AddFloat("Timescale", [c] { return c->Timescale(); }, [c](float v) { c->SetTimescale(v); })
      .AddBool("SimulatePacketLoss", [c] { return c->SimulatePacketLoss(); }, [c](bool v) { c->SetSimulatePacketLoss(v); })
      .AddInt("SimulatedPacketLossChance", [c] { return c->SimulatedPacketLossChance(); },
              [c](std::int32_t v) { c->SetSimulatedPacketLossChance(v); })
      .AddBool("SimulateLatency", [c] { return c->SimulateLatency(); }, [c](bool v) { c->SetSimulateLatency(v); })
      .AddInt("SimulatedMinLatency", [c] { return c->SimulatedMinLatency(); },
              [c](std::int32_t v) { c->SetSimulatedMinLatency(v); })
      .AddInt("SimulatedMaxLatency", [c] { return c->SimulatedMaxLatency(); },
              [c](std::int32_t v) { c->SetSimulatedMaxLatency(v); });
  return set;
}

}  // namespace cv
