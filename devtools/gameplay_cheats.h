#pragma once
// Cheats that reach into the match: four events for a subscriber to act on
// (nothing in the match subscribes, so by themselves they change nothing),
// and properties read and written straight through to their owners: the
// own jet's reconciliation tolerance, the time scale and the client
// transport's simulated loss and latency (applied at its next poll).
#include <cstdint>
#include <memory>

#include "platform/core/event.h"
#include "platform/devconsole/dev_options.h"

namespace cv {

class GameplayCheats {
 public:
  static GameplayCheats& Instance();

  Event<> WinMatch, LoseMatch, KillPlayer, KillRandomBot;

  void WinCurrentMatch() { WinMatch.Raise(); }
  void LoseCurrentMatch() { LoseMatch.Raise(); }
  void KillPlayerJet() { KillPlayer.Raise(); }
  void KillBot() { KillRandomBot.Raise(); }

  float RollbackThreshold() const;
  void SetRollbackThreshold(float value);
  float Timescale() const;
  void SetTimescale(float value);
  bool SimulatePacketLoss() const;
  void SetSimulatePacketLoss(bool value);
  // Percent of received datagrams dropped; kept within 0..100.
  std::int32_t SimulatedPacketLossChance() const;
  void SetSimulatedPacketLossChance(std::int32_t value);
  bool SimulateLatency() const;
  void SetSimulateLatency(bool value);
  // Milliseconds; a negative value is taken as 0.
  std::int32_t SimulatedMinLatency() const;
  void SetSimulatedMinLatency(std::int32_t value);
  std::int32_t SimulatedMaxLatency() const;
  void SetSimulatedMaxLatency(std::int32_t value);

  // The console's view of this set (it reaches the one instance).
  static std::shared_ptr<DevOptionSet> OptionSet();

 private:
  GameplayCheats() = default;
};

}  // namespace cv
