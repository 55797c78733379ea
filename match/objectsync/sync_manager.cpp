/*
 * Keeps the shared state of object sync and forwards calls to the one active role; with no role
 * those calls do nothing and the gauges read 0. A start checks the call types, installs the role
 * and ensures the binder, whose physics step then drives the role's Tick. A handshake gives this
 * side its peer id, Reset takes it back, and Stop drops the role as well. Call types sit in a list
 * sorted by name, where the position is the wire index.
 */
#include "match/objectsync/sync_manager.h"

#include <algorithm>
#include <memory>
#include <set>

#include "match/objectsync/sync_manager_binder.h"
#include "match/objectsync/sync_object.h"
#include "match/objectsync/sync_roles.h"
#include "match/objectsync/sync_rpc.h"
#include "platform/core/console.h"
#include "platform/core/type_names.h"
#include "platform/scene/time.h"

namespace cv {

namespace {

struct RpcType {
  std::string name;
  std::type_index type;
  std::unique_ptr<SyncRPC> (*make)();
};

// Sorted by qualified name: the index is the type on the wire.
std::vector<RpcType>& RpcTypes() {
  static std::vector<RpcType> types;
  return types;
}

std::vector<std::type_index>& RpcIndex() {
  static std::vector<std::type_index> index;
  return index;
}

std::unique_ptr<ISyncRole>& RoleSlot() {
  static std::unique_ptr<ISyncRole> role;
  return role;
}

// A role stopped from inside its own tick lives until that tick is over.
std::unique_ptr<ISyncRole>& DroppedRole() {
  static std::unique_ptr<ISyncRole> dropped;
  return dropped;
}

bool gInTick = false;

std::set<std::uint64_t>& PeersToldOff() {
  static std::set<std::uint64_t> peers;
  return peers;
}

void EnsureBuiltInRPCs() {
  if (SyncManager::IndexOfRPC(std::type_index(typeid(RPC_SyncManager_Debug))) < 0)
    SyncManager::RegisterRPC<RPC_SyncManager_Debug>();
}

}  // namespace

void SyncManager::RestoreDefaultHooks() {
  ServerShouldAcceptObjectCreation = DefaultServerShouldAcceptObjectCreation;
  ServerOnReceiveContextChange = [](std::uint64_t peerId, std::uint64_t bitmask, const Vector3& position) {
    SetPeerContext(peerId, bitmask, position);
  };
  ServerOnClientEnter = nullptr;
  ServerOnClientLeave = nullptr;
  ClientOnEnter = nullptr;
  ClientOnLeave = nullptr;
  OnDebug = [](const std::string& text) { Console::Log(text); };
  PeersToldOff().clear();
}

bool SyncManager::DefaultServerShouldAcceptObjectCreation(const std::string& templateName, const Uid&,
                                                          std::uint64_t peerId) {
  // At the default limit of 1000, a peer with 999 live objects may create one more and a peer with
  // 1000 is refused.
  if (SyncObjectManager::CountOwnedBy(peerId) < Settings.maxObjectsPerPeer) return true;
  // The insert succeeds only for a peer not yet in the set, which keeps the warning to one per
  // peer until ForgetPeer or RestoreDefaultHooks clears the entry.
  if (PeersToldOff().insert(peerId).second)
    Console::LogWarning("[SyncManager] Peer " + std::to_string(peerId) + " has " +
                        std::to_string(Settings.maxObjectsPerPeer) + " live objects; refused " + templateName +
                        " and any more");
  return false;
}

void SyncManager::ForgetPeer(std::uint64_t peerId) { PeersToldOff().erase(peerId); }

ISyncRole* SyncManager::Role() { return RoleSlot().get(); }

// Both conversions cut off the fraction: a step of 0.0625 s gives 16 ticks a second and 62 ms a
// tick, so the two need not multiply to 1000.
int SyncManager::TicksPerSecond() { return static_cast<int>(1.0f / Time::fixedDeltaTime()); }
int SyncManager::MillisPerTick() { return static_cast<int>(Time::fixedDeltaTime() * 1000.0f); }
int SyncManager::Ping() { return Role() ? Role()->GetPing() : 0; }
float SyncManager::Loss() { return Role() ? Role()->GetLoss() : 0.0f; }
std::uint32_t SyncManager::Load() { return Role() ? Role()->GetLoad() : 0; }

bool SyncManager::CanStart() {
  if (Role() != nullptr) return false;
  // Registered before the count so that the built-in type is included: 256 types pass, with 255 as
  // the highest index, and 257 do not.
  EnsureBuiltInRPCs();
  if (RpcTypes().size() > MaxRPCTypes) {
    Console::LogError("[SyncManager] " + std::to_string(RpcTypes().size()) + " remote-call types; at most " +
                      std::to_string(MaxRPCTypes) + " fit the wire. Not starting");
    return false;
  }
  return true;
}

void SyncManager::SetRole(std::unique_ptr<ISyncRole> role) {
  // The first role replaced inside a tick is the one ticking.
  if (gInTick && !DroppedRole()) DroppedRole() = std::move(RoleSlot());
  // Assignment destroys whatever role the slot still holds. After the move above it is empty, so a
  // ticking role survives until PhysicsStep lets it go.
  RoleSlot() = std::move(role);
}

void SyncManager::InstallRole(std::unique_ptr<ISyncRole> role) { SetRole(std::move(role)); }

void SyncManager::ClearRPCs() {
  RpcTypes().clear();
  RpcIndex().clear();
}

void SyncManager::EnsureBinder() { SyncManagerBinder::Ensure(); }

bool SyncManager::StartServer(int serverPort, const std::string& password) {
  if (!CanStart()) return false;
  Console::Log("Start Server");
  auto server = std::make_unique<SyncServer>(serverPort, password);
  // Tested before SetRole, so a failed listen leaves no role installed and a later start is still
  // possible.
  if (!server->IsListening()) {
    Console::LogError("[SyncManager] Cannot listen on port " + std::to_string(serverPort) + ": " + server->StartError());
    return false;
  }
  SyncServer* raw = server.get();
  SetRole(std::move(server));
  raw->Disconnect();
  EnsureBinder();
  return true;
}

bool SyncManager::StartClient(const std::string& address, int port, const std::string& password) {
  if (!CanStart()) return false;
  Console::Log("Start Client");
  SetRole(std::make_unique<SyncClient>(address, port, password));
  EnsureBinder();
  return true;
}

void SyncManager::Stop() {
  Reset();
  SetRole(nullptr);
}

void SyncManager::Reset() {
  if (!IsConnected) return;
  IsConnected = false;
  // Needs the old LocalPeerId to tell own objects from others. If peer 3 were already set back to
  // 0, its own objects would look foreign and be destroyed instead of taken offline.
  SyncObjectManager::Cleanup();
  LocalPeerId = 0;
  if (Role()) Role()->Disconnect();
}

void SyncManager::Disconnect() {
  if (Role()) Role()->Disconnect();
}

void SyncManager::DisconnectPeer(std::uint64_t peerId) {
  if (Role()) Role()->DisconnectPeer(peerId);
}

void SyncManager::SetPeerContext(std::uint64_t peerId, std::uint64_t bitmask, const Vector3& position) {
  if (Role()) Role()->SetPeerContext(peerId, bitmask, position);
}

void SyncManager::Transmit(SyncPacket& packet, bool reliable, const Connection* skipConnection, int addDelayMs) {
  if (Role()) Role()->Transmit(packet, reliable, skipConnection, addDelayMs);
}

void SyncManager::PhysicsStep() {
  if (Role() == nullptr) return;
  gInTick = true;
  Role()->Tick();
  gInTick = false;
  // Tick has returned by now, so a role replaced during it is no longer on the call stack when it
  // is destroyed.
  DroppedRole().reset();
}

void SyncManager::Process(const SyncPacket_Handshake& packet) {
  IsConnected = true;
  // Set before the permission check, which picks the side by it: 0 is the server, any other id a
  // client.
  LocalPeerId = packet.peerId;
  SyncObjectManager::CheckSpawnPermissions();
}

Uid SyncManager::GenerateUid() { return SyncObjectManager::GenerateUid(); }

// Registering a type twice changes nothing. A new one can shift the others: with B at index 0,
// adding A moves B to 1, so both ends need the full set before calls are exchanged.
void SyncManager::AddRPC(const std::type_info& info, RpcFactory make) {
  auto& types = RpcTypes();
  const std::type_index type(info);
  if (std::any_of(types.begin(), types.end(), [&](const RpcType& t) { return t.type == type; })) return;
  types.push_back({DemangledTypeName(info), type, make});
  std::sort(types.begin(), types.end(), [](const RpcType& a, const RpcType& b) { return a.name < b.name; });
  // Rebuilt in the same order as the type list, because IndexOfRPC searches this one while
  // CreateRPC indexes the other.
  auto& index = RpcIndex();
  index.clear();
  for (const RpcType& t : types) index.push_back(t.type);
}

const std::vector<std::type_index>& SyncManager::GetSupportedRPCs() {
  EnsureBuiltInRPCs();
  return RpcIndex();
}

int SyncManager::IndexOfRPC(std::type_index type) {
  const auto& index = RpcIndex();
  auto it = std::find(index.begin(), index.end(), type);
  return it == index.end() ? -1 : static_cast<int>(it - index.begin());
}

std::unique_ptr<SyncRPC> SyncManager::CreateRPC(std::size_t index) {
  const auto& types = RpcTypes();
  return index < types.size() ? types[index].make() : nullptr;
}

}  // namespace cv
