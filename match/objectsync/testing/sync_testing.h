#pragma once
// Helpers of the object-sync tests: a behaviour with one value, its
// templates, a role that records what is transmitted, and a bare peer that
// speaks the wire over reliable UDP.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/objectsync/sync_connection.h"
#include "match/objectsync/sync_manager.h"
#include "match/objectsync/sync_object.h"
#include "match/objectsync/sync_packets.h"
#include "match/objectsync/sync_rpc.h"

namespace cv::synctest {

// A behaviour holding one number.
class Marker final : public SyncBehaviour {
 public:
  std::int32_t value = 0;
  int startedOnline = 0;
  std::vector<float> receivedDelays;
  // Applied to the filter when sending, when set.
  std::optional<SyncFilter> replaceFilter;

  void OnStartOnline() override { ++startedOnline; }
  void OnSerialize(Scheme& scheme, bool, std::uint64_t, std::optional<SyncFilter>& filter) override {
    scheme.Set(value);
    if (scheme.IsWriting() && replaceFilter) filter = replaceFilter;
  }
  void OnReceivedSync(float delay) override { receivedDelays.push_back(delay); }
};

// Templates "Sync/Both", "Sync/Server" and "Sync/Client": a SyncObject of
// that spawn type with one Marker.
inline constexpr const char* BothTemplate = "Sync/Both";
inline constexpr const char* ServerTemplate = "Sync/Server";
inline constexpr const char* ClientTemplate = "Sync/Client";
void RegisterTemplates();
// A scene object like the templates' (offline, so it spawns once it starts).
SyncObject* CreateObject(SpawnType type, const std::string& name = "Object");
Marker* MarkerOf(SyncObject* obj);

// What was transmitted through the manager, decoded.
struct Sent {
  std::unique_ptr<SyncPacket> packet;
  bool reliable = false;
  const Connection* skip = nullptr;
  int addDelayMs = 0;
};

class RecordingRole final : public ISyncRole {
 public:
  void Tick() override {}
  void Transmit(SyncPacket& packet, bool reliable, const Connection* skip, int addDelayMs) override;
  void Disconnect() override {}
  void DisconnectPeer(std::uint64_t) override {}
  void SetPeerContext(std::uint64_t, std::uint64_t, const Vector3&) override {}
  int GetPing() override { return 0; }
  float GetLoss() override { return 0.0f; }
  std::uint32_t GetLoad() override { return 0; }

  template <typename T>
  std::vector<T*> Of() const {
    std::vector<T*> out;
    for (const Sent& s : sent)
      if (auto* p = dynamic_cast<T*>(s.packet.get())) out.push_back(p);
    return out;
  }
  std::vector<Sent> sent;
};

// Installs a recording role and returns it (owned by the manager).
RecordingRole& InstallRecorder();
// Stops the manager and forgets every object, hook and call type.
void ResetSyncState();

// A peer of our own over the real library: sends and records raw packets.
class RawPeer {
 public:
  RawPeer(int port, const std::string& key);
  void Process() { client_.Process(); }
  void Send(SyncPacket& packet, bool reliable = true);
  void SendBytes(const std::vector<std::uint8_t>& bytes);
  bool Connected() const { return client_.GetConnection() != nullptr; }
  bool Lost() const { return lost_; }
  template <typename T>
  std::vector<T*> Of() const {
    std::vector<T*> out;
    for (const auto& p : received)
      if (auto* t = dynamic_cast<T*>(p.get())) out.push_back(t);
    return out;
  }
  std::vector<std::unique_ptr<SyncPacket>> received;

 private:
  CallbackClient client_;
  bool lost_ = false;
};

// Calls `step` (one frame or tick) until `done` or the bound passes.
bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

}  // namespace cv::synctest
