#pragma once
// Synchronised objects. A scene object that takes part carries one
// SyncObject and any number of SyncBehaviours; each behaviour serializes its
// own state, and its place in the object's list is its index on the wire.
//
// An object is offline (no uid) until it spawns: it tries when it starts and
// every physics step after, once connected and allowed on this side. Its
// owner sends its states; the server relays them (sync_server.h).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "match/objectsync/sync_filter.h"
#include "match/objectsync/sync_packets.h"
#include "match/objectsync/uid.h"
#include "match/schema/scheme.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace cv {

class Connection;
class SyncBehaviour;

enum class SpawnType : std::uint8_t { Server = 0, Client = 1, Both = 2 };
enum class AuthorityType : std::uint8_t { OwnerAndServer = 0, Everyone = 1 };

class SyncObject : public Component {
 public:
  float LastReceivedSyncTime = 0.0f;
  SpawnType spawnType = SpawnType::Both;
  AuthorityType authorityType = AuthorityType::OwnerAndServer;
  // The template name under which every peer finds this object.
  std::string _templateResourcePath;
  std::vector<Ref<SyncBehaviour>> _syncBehaviours;
  // Set when the network, not the owner, destroys the object.
  bool discarted = false;

  const std::optional<Uid>& GetUid() const { return uid_; }
  void SetUid(std::optional<Uid> uid) { uid_ = uid; }
  bool IsOnline() const { return uid_.has_value(); }
  std::uint64_t OwnerPeerId() const { return uid_ ? uid_->OwnerPeerId() : 0; }
  bool IsOwnedByLocalPeer() const;

  void Sync(std::uint8_t options = 0, const std::optional<SyncFilter>& filter = std::nullopt,
            const Connection* skipConnection = nullptr, int addDelayMs = 0);
  void Sync(SyncBehaviour& syncBehaviour, std::uint8_t options = 0, std::optional<SyncFilter> filter = std::nullopt,
            const Connection* skipConnection = nullptr, int addDelayMs = 0);
  void SyncAllBehaviours(std::uint8_t options = 0, const std::optional<SyncFilter>& filter = std::nullopt) {
    Sync(options, filter, nullptr, 0);
  }
  bool CheckSpawnPermission();
  bool TrySpawn();
  std::optional<SyncPacket_Spawn> GetCreateObjectPacket(std::uint64_t syncerId);
  std::optional<SyncPacket_Sync> GetSyncBehaviourPacket(SyncBehaviour& syncBehaviour, bool reliable, bool bypass,
                                                        std::uint64_t syncerId, std::optional<SyncFilter>& filter);
  // Reads a state into the behaviour at `index`; throws when there is none.
  SyncBehaviour* OnSerializeBehaviour(std::size_t index, Scheme& scheme, std::uint64_t syncerId,
                                      std::optional<SyncFilter>& filter);
  void OnAfterReceiveSync(float delay);
  // The behaviour's index on the wire, or -1.
  int IndexOf(const SyncBehaviour& syncBehaviour) const;

  static SyncObject* GetByUid(const Uid& uid);

 protected:
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  std::optional<Uid> uid_;
};

class SyncBehaviour : public Component {
 public:
  enum Options : std::uint8_t { None = 0, Unreliable = 1, IgnoreOwnership = 2, BypassServer = 4 };

  SyncObject* GetSyncObject();
  bool IsOwnedByLocalPeer() { return GetSyncObject() == nullptr || GetSyncObject()->IsOwnedByLocalPeer(); }
  std::uint64_t OwnerPeerId() { return GetSyncObject() ? GetSyncObject()->OwnerPeerId() : 0; }
  bool IsOnline() { return GetSyncObject() && GetSyncObject()->IsOnline(); }
  std::optional<Uid> GetUid() { return GetSyncObject() ? GetSyncObject()->GetUid() : std::nullopt; }

  void Sync(std::uint8_t options = None, std::optional<SyncFilter> filter = std::nullopt);

  virtual void OnStartOnline() {}
  // Writes or reads this behaviour's state; a spawn carries every behaviour's
  // state with isSpawning set. A sender may replace the filter.
  virtual void OnSerialize(Scheme& scheme, bool isSpawning, std::uint64_t syncerId,
                           std::optional<SyncFilter>& filter) = 0;
  // A state arrived, `delay` seconds old.
  virtual void OnReceivedSync(float /*delay*/) {}

 private:
  Ref<SyncObject> _syncObject;
};

// The registry of online objects by uid.
class SyncObjectManager {
 public:
  static Uid GenerateUid();
  static bool Register(SyncObject& obj);
  static bool Register(SyncObject& obj, const Uid& uid);
  // Removes the entry only while it still names this object.
  static void Unregister(SyncObject& obj);
  static SyncObject* GetSyncObject(const Uid& uid);
  static std::vector<SyncObject*> EnumerateSyncObjects();
  static void CheckSpawnPermissions();
  static void Cleanup();

  static SyncObject* Process(const SyncPacket_Spawn& packet, std::uint64_t syncerId);
  static SyncBehaviour* Process(SyncPacket_Sync& packetSync, std::uint64_t syncerId);
  static void Process(const SyncPacket_Destroy& packet);
  static void Process(const SyncPacket_DestroyPeer& packet);

  // Live objects the peer created.
  static std::size_t CountOwnedBy(std::uint64_t peerId);

 private:
  static void Discard(SyncObject& obj);
  static inline std::unordered_map<Uid, Ref<SyncObject>> _syncObjects;
  static inline std::uint64_t _nextRegistry = 0;
};

// A reference to a component on a synchronised object, travelling as its
// object's uid.
template <typename T>
class Uid::Reference {
 public:
  T* Value() {
    if (uid && !_value) {
      if (SyncObject* obj = SyncObjectManager::GetSyncObject(*uid)) _value = obj->GetComponent<T>();
    }
    return _value.Get();
  }
  void SetValue(T* value) {
    SyncObject* obj = value ? value->template GetComponent<SyncObject>() : nullptr;
    uid = obj ? obj->GetUid() : std::nullopt;
    _value = uid && SyncObjectManager::GetSyncObject(*uid) ? value : nullptr;
  }
  bool HasValue() { return Value() != nullptr; }

  void OnSerialize(Scheme& scheme) {
    bool has = scheme.IsWriting() ? HasValue() : false;
    scheme.Set(has);
    if (has) {
      Uid copy = uid.value_or(Uid{});
      scheme.Set(copy);
      uid = copy;
      _value = nullptr;
      Value();
    } else {
      uid.reset();
      _value = nullptr;
    }
  }

  std::optional<Uid> uid;

 private:
  Ref<T> _value;
};

// A component that adds its own part to a spawn; nothing in the program
// derives from it yet.
class SimulableComponent : public Component {
 public:
  virtual void OnSerializeSpawn(Scheme& scheme) = 0;
};

}  // namespace cv
