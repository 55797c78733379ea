#pragma once
// The object-sync manager: static state shared by the scene's synchronised
// objects and the one active role (a SyncServer or a SyncClient).
//
//   idle ──StartServer──► server: listening, connected as peer 0 at once ──Stop──► idle
//   idle ──StartClient──► client: connecting (one request at a time, at most
//        one a second) ──handshake──► connected (IsConnected, LocalPeerId)
//        ──connection lost──► reset (other peers' objects destroyed, own
//        objects offline) and connecting again ──Stop──► idle
//
// Everything runs on the main thread: the library's events arrive only in
// the role's Tick, which the binder calls once per physics step.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "match/objectsync/sync_packets.h"
#include "platform/math/vector3.h"

namespace cv {

class Connection;
class SyncRPC;

// What the manager needs of a role.
class ISyncRole {
 public:
  virtual ~ISyncRole() = default;
  virtual void Tick() = 0;
  virtual void Transmit(SyncPacket& packet, bool reliable, const Connection* skipConnection, int addDelayMs) = 0;
  virtual void Disconnect() = 0;
  virtual void DisconnectPeer(std::uint64_t peerId) = 0;
  virtual void SetPeerContext(std::uint64_t peerId, std::uint64_t bitmask, const Vector3& position) = 0;
  virtual int GetPing() = 0;
  virtual float GetLoss() = 0;
  virtual std::uint32_t GetLoad() = 0;
};

struct SyncSettings {
  // Live objects one client may have created before the default creation
  // hook refuses more.
  std::size_t maxObjectsPerPeer = 1000;
  // A connection that sends more bad datagrams than this within a second of
  // ticks is disconnected; bad datagrams are logged once a second at most.
  int badDatagramsPerSecond = 20;
};

class SyncManager {
 public:
  // At most this many call types: a call's type travels in one byte.
  static constexpr std::size_t MaxRPCTypes = 256;

  static inline std::uint64_t LocalPeerId = 0;
  static inline bool IsConnected = false;
  static inline SyncSettings Settings{};

  // Hooks; an empty one acts as its default, RestoreDefaultHooks puts the
  // defaults back.
  static inline std::function<bool(const std::string& templateName, const Uid& uid, std::uint64_t peerId)>
      ServerShouldAcceptObjectCreation;
  static inline std::function<void(std::uint64_t peerId, std::uint64_t bitmask, const Vector3& position)>
      ServerOnReceiveContextChange;
  static inline std::function<void(std::uint64_t peerId)> ServerOnClientEnter;
  static inline std::function<void(std::uint64_t peerId)> ServerOnClientLeave;
  static inline std::function<void(std::uint64_t peerId)> ClientOnEnter;
  static inline std::function<void()> ClientOnLeave;
  static inline std::function<void(const std::string& text)> OnDebug;
  static void RestoreDefaultHooks();
  // Default creation hook: refuses a peer past Settings.maxObjectsPerPeer
  // live objects, logging that once for the peer.
  static bool DefaultServerShouldAcceptObjectCreation(const std::string& templateName, const Uid& uid,
                                                      std::uint64_t peerId);
  // A peer left: its "too many objects" line may be logged again.
  static void ForgetPeer(std::uint64_t peerId);

  static bool IsRunning() { return Role() != nullptr; }
  static bool IsServer() { return IsConnected && LocalPeerId == 0; }
  static bool IsClient() { return IsConnected && LocalPeerId != 0; }
  static int TicksPerSecond();
  static int MillisPerTick();
  static int Ping();
  static float Loss();
  static std::uint32_t Load();

  // False (logged) when a role exists already, the call types are over 256,
  // or the socket cannot be opened.
  static bool StartServer(int serverPort, const std::string& password);
  static bool StartClient(const std::string& address, int port, const std::string& password);
  static void Stop();
  static void Reset();
  static void Disconnect();
  static void DisconnectPeer(std::uint64_t peerId);
  static void SetPeerContext(std::uint64_t peerId, std::uint64_t bitmask, const Vector3& position);
  static void Transmit(SyncPacket& packet, bool reliable, const Connection* skipConnection = nullptr,
                       int addDelayMs = 0);
  static void PhysicsStep();
  static void Process(const SyncPacket_Handshake& packet);
  static Uid GenerateUid();

  // Call types, by qualified name: every peer must register the same ones.
  template <typename T>
  static void RegisterRPC();
  static const std::vector<std::type_index>& GetSupportedRPCs();
  // The type's wire index, or -1.
  static int IndexOfRPC(std::type_index type);
  // A new call of the type at `index`, or null.
  static std::unique_ptr<SyncRPC> CreateRPC(std::size_t index);

  static ISyncRole* Role();
  // Makes `role` the active one, as the two Starts do with theirs (tests
  // install a recorder).
  static void InstallRole(std::unique_ptr<ISyncRole> role);
  // Forgets every registered call type (tests).
  static void ClearRPCs();

 private:
  using RpcFactory = std::unique_ptr<SyncRPC> (*)();
  static void AddRPC(const std::type_info& type, RpcFactory make);
  static bool CanStart();
  static void EnsureBinder();
  static void SetRole(std::unique_ptr<ISyncRole> role);
};

template <typename T>
void SyncManager::RegisterRPC() {
  AddRPC(typeid(T), +[]() -> std::unique_ptr<SyncRPC> { return std::make_unique<T>(); });
}

}  // namespace cv
