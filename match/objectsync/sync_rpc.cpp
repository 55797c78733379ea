/*
 * Runs a remote call on the caller's side, then packs and transmits it if a client or the server
 * may still need it; a type that was never registered still runs here but is not sent.
 */
#include "match/objectsync/sync_rpc.h"

#include <typeindex>

#include "match/objectsync/sync_manager.h"
#include "platform/core/console.h"

namespace cv {

void SyncRPC::Execute(std::uint8_t options, std::optional<SyncFilter> filter) {
  const bool notLocal = (options & DoNotExecuteLocally) != 0;
  // DoNotExecuteLocally wins over LoopbackExecute: options 6 carry both bits, yet loopback is
  // false and nothing runs here.
  const bool loopback = !notLocal && (options & LoopbackExecute) != 0 && ShouldClientExecute();
  // Loopback holds back the run on a client only; a server runs at once. Without a connection the
  // call runs whatever the Should methods answer.
  if (!notLocal && (!loopback || SyncManager::IsServer())) {
    const bool run = !SyncManager::IsConnected || (SyncManager::IsServer() ? ShouldServerExecute() : ShouldClientExecute());
    if (run) OnExecute(0.0f);
  }
  if (SyncManager::IsServer() && !ShouldClientExecute()) return;
  const int index = SyncManager::IndexOfRPC(std::type_index(typeid(*this)));
  if (index < 0) {
    Console::LogError("[SyncRPC] Call type is not registered: " + std::string(typeid(*this).name()));
    return;
  }
  SyncPacket_RPC packet;
  packet.reliable = !(options & Unreliable);
  packet.loopback = loopback;
  packet.peerId = SyncManager::LocalPeerId;
  packet.index = static_cast<std::uint8_t>(index);
  SchemeWriter writer;
  // OnSerialize may replace the filter, so it has to come before the filter is moved into the
  // packet.
  OnSerialize(writer, SyncManager::LocalPeerId, filter);
  packet.filter = std::move(filter);
  packet.data = writer.ToBinary();
  SyncManager::Transmit(packet, packet.reliable);
}

void RPC_SyncManager_Debug::OnExecute(float) {
  if (SyncManager::OnDebug) SyncManager::OnDebug(debug);
  else Console::Log(debug);
}

}  // namespace cv
