/*
 * Brings scene objects online under a uid, sends their state and applies what other peers send.
 * Going online leads from Sync through the permission check and Register to a reliable spawn
 * packet; after that Sync sends one packet per live behaviour, for objects this peer owns unless
 * the options ignore ownership. The registry maps uids to object handles, and incoming spawn, sync
 * and destroy packets find their objects through it. Discard marks an object before destroying it,
 * which keeps it from going online again in the meantime.
 */
#include "match/objectsync/sync_object.h"

#include <stdexcept>

#include "match/objectsync/sync_manager.h"
#include "platform/core/console.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/scene/time.h"

namespace cv {

// ---- SyncObject ----

bool SyncObject::IsOwnedByLocalPeer() const { return !uid_ || uid_->OwnerPeerId() == SyncManager::LocalPeerId; }

// A discarded object waits for its destruction at the frame's end; it must
// not come back online in between.
void SyncObject::Start() {
  if (!IsOnline() && !discarted) Sync();
}

// Repeats the attempt on each physics step, which covers an object started before the handshake
// and one that Cleanup took offline.
void SyncObject::FixedUpdate() {
  if (!IsOnline() && !discarted) Sync();
}

bool SyncObject::CheckSpawnPermission() {
  // Before the handshake it is not known which side this is, so the object is kept and the attempt
  // merely fails.
  if (!SyncManager::IsConnected) return false;
  const bool wrongSide = SyncManager::IsServer() ? spawnType == SpawnType::Client : spawnType == SpawnType::Server;
  if (wrongSide) {
    discarted = true;
    Destroy(gameObject());
    return false;
  }
  return true;
}

bool SyncObject::TrySpawn() {
  // Register also fails when an OnStartOnline callback destroyed the object, and then no spawn is
  // announced.
  if (!CheckSpawnPermission() || !SyncObjectManager::Register(*this)) return false;
  if (auto packet = GetCreateObjectPacket(SyncManager::LocalPeerId)) SyncManager::Transmit(*packet, true);
  return true;
}

std::optional<SyncPacket_Spawn> SyncObject::GetCreateObjectPacket(std::uint64_t syncerId) {
  if (!IsOnline()) return std::nullopt;
  SchemeWriter writer;
  std::optional<SyncFilter> none;
  // The states are joined without an index or length, so the receiver's copy must have the same
  // behaviours in the same order to read them back.
  for (auto& behaviour : _syncBehaviours) {
    if (behaviour) behaviour->OnSerialize(writer, true, syncerId, none);
  }
  SyncPacket_Spawn packet;
  packet.templateName = _templateResourcePath;
  packet.uid = *uid_;
  packet.data = writer.ToBinary();
  return packet;
}

std::optional<SyncPacket_Sync> SyncObject::GetSyncBehaviourPacket(SyncBehaviour& syncBehaviour, bool reliable,
                                                                  bool bypass, std::uint64_t syncerId,
                                                                  std::optional<SyncFilter>& filter) {
  if (!IsOnline()) return std::nullopt;
  const int index = IndexOf(syncBehaviour);
  if (index < 0) return std::nullopt;
  SchemeWriter writer;
  // Runs before the filter goes into the packet, because the behaviour can change it through this
  // reference.
  syncBehaviour.OnSerialize(writer, false, syncerId, filter);
  SyncPacket_Sync packet;
  packet.reliable = reliable;
  packet.bypass = bypass;
  packet.uid = *uid_;
  packet.filter = filter;
  packet.index = static_cast<std::uint8_t>(index);
  packet.data = writer.ToBinary();
  return packet;
}

void SyncObject::Sync(std::uint8_t options, const std::optional<SyncFilter>& filter,
                      const Connection* skipConnection, int addDelayMs) {
  // The spawn packet already carries the state of the live behaviours, so no sync packet follows
  // it.
  if (!IsOnline()) {
    TrySpawn();
    return;
  }
  if (!IsOwnedByLocalPeer() && !(options & SyncBehaviour::IgnoreOwnership)) return;
  // Loops over a copy of the list, since a behaviour's own code may add or destroy behaviours
  // meanwhile; the handle of a destroyed one tests false.
  for (auto& behaviour : std::vector<Ref<SyncBehaviour>>(_syncBehaviours)) {
    if (!behaviour) continue;
    std::optional<SyncFilter> copy = filter;  // each behaviour may change its own
    Sync(*behaviour, options, std::move(copy), skipConnection, addDelayMs);
  }
}

void SyncObject::Sync(SyncBehaviour& syncBehaviour, std::uint8_t options, std::optional<SyncFilter> filter,
                      const Connection* skipConnection, int addDelayMs) {
  if (!IsOnline()) {
    TrySpawn();
    return;
  }
  if (!IsOwnedByLocalPeer() && !(options & SyncBehaviour::IgnoreOwnership)) return;
  const bool reliable = !(options & SyncBehaviour::Unreliable);
  const bool bypass = (options & SyncBehaviour::BypassServer) != 0;
  if (auto packet = GetSyncBehaviourPacket(syncBehaviour, reliable, bypass, SyncManager::LocalPeerId, filter))
    SyncManager::Transmit(*packet, reliable, skipConnection, addDelayMs);
}

SyncBehaviour* SyncObject::OnSerializeBehaviour(std::size_t index, Scheme& scheme, std::uint64_t syncerId,
                                                std::optional<SyncFilter>& filter) {
  // On receipt the index comes from the packet. With two behaviours, 2 is out of range; an emptied
  // slot throws as well, because only its behaviour could read the data.
  if (index >= _syncBehaviours.size() || !_syncBehaviours[index])
    throw std::out_of_range("[SyncObject] No behaviour at index " + std::to_string(index) + " of " +
                            _templateResourcePath);
  SyncBehaviour* behaviour = _syncBehaviours[index].Get();
  behaviour->OnSerialize(scheme, false, syncerId, filter);
  return behaviour;
}

void SyncObject::OnAfterReceiveSync(float delay) {
  for (auto& behaviour : std::vector<Ref<SyncBehaviour>>(_syncBehaviours))
    if (behaviour) behaviour->OnReceivedSync(delay);
}

int SyncObject::IndexOf(const SyncBehaviour& syncBehaviour) const {
  for (std::size_t i = 0; i < _syncBehaviours.size(); ++i)
    if (_syncBehaviours[i].Get() == &syncBehaviour) return static_cast<int>(i);
  return -1;
}

SyncObject* SyncObject::GetByUid(const Uid& uid) { return SyncObjectManager::GetSyncObject(uid); }

void SyncObject::OnDestroy() {
  if (!IsOnline()) return;
  // Only the owner announces the end. Another peer's object normally gets here through Discard;
  // without that mark it was destroyed locally, hence the warning.
  if (IsOwnedByLocalPeer()) {
    SyncPacket_Destroy packet;
    packet.uid = *uid_;
    SyncManager::Transmit(packet, true);
  } else if (!discarted) {
    Console::LogWarning("[SyncObject] Destroyed an object without authority");
  }
  SyncObjectManager::Unregister(*this);
}

// ---- SyncBehaviour ----

SyncObject* SyncBehaviour::GetSyncObject() {
  if (!_syncObject && gameObject()) _syncObject = GetComponent<SyncObject>();
  return _syncObject.Get();
}

void SyncBehaviour::Sync(std::uint8_t options, std::optional<SyncFilter> filter) {
  if (SyncObject* obj = GetSyncObject()) obj->Sync(*this, options, std::move(filter), nullptr, 0);
}

// ---- SyncObjectManager ----

Uid SyncObjectManager::GenerateUid() { return Uid(SyncManager::LocalPeerId, _nextRegistry++); }

bool SyncObjectManager::Register(SyncObject& obj) {
  if (!SyncManager::IsConnected) return false;
  return Register(obj, GenerateUid());
}

bool SyncObjectManager::Register(SyncObject& obj, const Uid& uid) {
  obj.SetUid(uid);
  // Entered before the callbacks run, so OnStartOnline can already find the object by its uid.
  _syncObjects[uid] = Ref<SyncObject>(&obj);
  for (auto& behaviour : std::vector<Ref<SyncBehaviour>>(obj._syncBehaviours))
    if (behaviour) behaviour->OnStartOnline();
  return obj.IsAlive();
}

void SyncObjectManager::Unregister(SyncObject& obj) {
  if (!obj.GetUid()) return;
  auto it = _syncObjects.find(*obj.GetUid());
  // A replaced object's late destruction must not remove its replacement.
  if (it != _syncObjects.end() && (it->second.Get() == &obj || !it->second)) _syncObjects.erase(it);
}

SyncObject* SyncObjectManager::GetSyncObject(const Uid& uid) {
  auto it = _syncObjects.find(uid);
  return it == _syncObjects.end() ? nullptr : it->second.Get();
}

std::vector<SyncObject*> SyncObjectManager::EnumerateSyncObjects() {
  std::vector<SyncObject*> out;
  out.reserve(_syncObjects.size());
  for (auto& [uid, ref] : _syncObjects)
    if (ref) out.push_back(ref.Get());
  return out;
}

std::size_t SyncObjectManager::CountOwnedBy(std::uint64_t peerId) {
  std::size_t count = 0;
  for (auto& [uid, ref] : _syncObjects)
    if (ref && uid.OwnerPeerId() == peerId) ++count;
  return count;
}

void SyncObjectManager::CheckSpawnPermissions() {
  for (SyncObject* obj : FindObjectsOfType<SyncObject>())
    if (obj->isActiveAndEnabled()) obj->CheckSpawnPermission();
}

void SyncObjectManager::Discard(SyncObject& obj) {
  // Set before Destroy, so that FixedUpdate makes no new attempt to go online and OnDestroy logs
  // no warning.
  obj.discarted = true;
  Destroy(obj.gameObject());
}

void SyncObjectManager::Cleanup() {
  // The registry is emptied first, so nothing done in the loop can disturb the iteration. The
  // clear is needed because a moved-from map has no guaranteed contents.
  auto entries = std::move(_syncObjects);
  _syncObjects.clear();
  for (auto& [uid, ref] : entries) {
    SyncObject* obj = ref.Get();
    if (!obj) continue;
    if (obj->IsOwnedByLocalPeer()) obj->SetUid(std::nullopt);  // spawns again after the next handshake
    else Discard(*obj);
  }
  // Numbering can start over because the own objects have just given up their uids.
  _nextRegistry = 0;
}

SyncObject* SyncObjectManager::Process(const SyncPacket_Spawn& packet, std::uint64_t syncerId) {
  // A repeated uid replaces the earlier object, even if the template then turns out to be missing.
  if (SyncObject* old = GetSyncObject(packet.uid)) Discard(*old);
  SyncObject* original = Templates::Get<SyncObject>(packet.templateName);
  if (original == nullptr) throw std::runtime_error("[SyncObjectManager] No synchronised template " + packet.templateName);
  if (SyncManager::IsServer() && original->spawnType == SpawnType::Server) return nullptr;
  SyncObject* instance = Templates::Instantiate<SyncObject>(packet.templateName);
  if (instance == nullptr) throw std::runtime_error("[SyncObjectManager] Cannot instantiate " + packet.templateName);
  instance->LastReceivedSyncTime = Time::time();
  DontDestroyOnLoad(instance->gameObject());
  Register(*instance, packet.uid);
  SchemeReader reader(packet.data);
  std::optional<SyncFilter> none;
  try {
    for (auto& behaviour : std::vector<Ref<SyncBehaviour>>(instance->_syncBehaviours))
      if (behaviour) behaviour->OnSerialize(reader, true, syncerId, none);
  } catch (...) {
    // A spawn whose state does not read leaves nothing half made behind.
    Unregister(*instance);
    // Unregister finds the entry by uid, so the uid can be cleared only after it.
    instance->SetUid(std::nullopt);
    Discard(*instance);
    throw;
  }
  return instance;
}

SyncBehaviour* SyncObjectManager::Process(SyncPacket_Sync& packetSync, std::uint64_t syncerId) {
  SyncObject* obj = GetSyncObject(packetSync.uid);
  // An unreliable sync can overtake its spawn or trail a destroy, so an unknown uid is ignored and
  // not treated as an error.
  if (obj == nullptr) return nullptr;
  // For an object of peer 3 under this authority, the server drops a sync sent by peer 5. Clients
  // skip the test.
  if (SyncManager::IsServer() && obj->authorityType == AuthorityType::OwnerAndServer &&
      syncerId != packetSync.uid.OwnerPeerId())
    return nullptr;
  obj->LastReceivedSyncTime = Time::time();
  SchemeReader reader(packetSync.data);
  return obj->OnSerializeBehaviour(packetSync.index, reader, syncerId, packetSync.filter);
}

void SyncObjectManager::Process(const SyncPacket_Destroy& packet) {
  if (SyncObject* obj = GetSyncObject(packet.uid)) Discard(*obj);
}

void SyncObjectManager::Process(const SyncPacket_DestroyPeer& packet) {
  // Discard only queues the destruction; the entries are erased later, from OnDestroy, so the loop
  // walks an unchanged map.
  for (auto& [uid, ref] : _syncObjects)
    if (ref && uid.OwnerPeerId() == packet.peerId) Discard(*ref);
}

}  // namespace cv
