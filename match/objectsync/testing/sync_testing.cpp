/*
 * Gives the object-sync tests their scene objects, a role that records instead of sending, and a
 * bare network peer. Templates and CreateObject share one builder, so spawned and hand-made
 * objects have the same parts. ResetSyncState returns the manager's static state to its defaults
 * between tests, and PumpUntil steps a test until a condition holds or time runs out.
 */
#include "match/objectsync/testing/sync_testing.h"

#include <thread>

#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"

namespace cv::synctest {

namespace {

void BuildSynced(GameObject& root, SpawnType type, const char* path) {
  auto* obj = root.AddComponent<SyncObject>();
  obj->spawnType = type;
  obj->_templateResourcePath = path;
  // The behaviour list is filled by hand here; a Marker left out of it would be on the object but
  // not in the list.
  obj->_syncBehaviours.push_back(Ref<SyncBehaviour>(root.AddComponent<Marker>()));
}

}  // namespace

void RegisterTemplates() {
  Templates::Register(BothTemplate, [](GameObject& root) { BuildSynced(root, SpawnType::Both, BothTemplate); });
  Templates::Register(ServerTemplate, [](GameObject& root) { BuildSynced(root, SpawnType::Server, ServerTemplate); });
  Templates::Register(ClientTemplate, [](GameObject& root) { BuildSynced(root, SpawnType::Client, ClientTemplate); });
}

SyncObject* CreateObject(SpawnType type, const std::string& name) {
  GameObject* go = GameObject::Create(name);
  // Any type other than Server or Client falls back to the Both template's path.
  const char* path = type == SpawnType::Server ? ServerTemplate : type == SpawnType::Client ? ClientTemplate : BothTemplate;
  BuildSynced(*go, type, path);
  return go->GetComponent<SyncObject>();
}

Marker* MarkerOf(SyncObject* obj) { return obj ? obj->GetComponent<Marker>() : nullptr; }

void RecordingRole::Transmit(SyncPacket& packet, bool reliable, const Connection* skip, int addDelayMs) {
  // Through the wire and back, so the record is what a peer would read.
  sent.push_back({SyncPackets::Read(SyncPackets::Write(packet)), reliable, skip, addDelayMs});
}

RecordingRole& InstallRecorder() {
  auto role = std::make_unique<RecordingRole>();
  // Taken before the move: ownership passes to the manager but the role stays at the same address,
  // so the reference holds for as long as the manager keeps the role.
  RecordingRole& ref = *role;
  SyncManager::InstallRole(std::move(role));
  return ref;
}

void ResetSyncState() {
  // First: a test's hooks capture its locals, gone by now, and stopping
  // raises them.
  SyncManager::RestoreDefaultHooks();
  SyncManager::Stop();
  SyncManager::Reset();
  SyncManager::IsConnected = false;
  SyncManager::LocalPeerId = 0;
  SyncObjectManager::Cleanup();
  SyncManager::RestoreDefaultHooks();
  SyncManager::Settings = SyncSettings{};
  // Registrations are gone after this, so a test that sends calls has to register their types
  // again; Execute logs an error for an unknown type and sends nothing.
  SyncManager::ClearRPCs();
}

RawPeer::RawPeer(int port, const std::string& key) : client_("127.0.0.1", port, key) {
  // Both callbacks are set before Connect so that no early event is missed. They capture this, so
  // the peer must stay at one address while the client can call them. Bytes that do not decode to
  // a packet are dropped.
  client_.OnReceivePacketCallback = [this](std::span<const std::uint8_t> bytes) {
    if (auto packet = SyncPackets::Read(bytes)) received.push_back(std::move(packet));
  };
  client_.OnDisconnectedCallback = [this](Connection*) { lost_ = true; };
  client_.Connect();
}

void RawPeer::Send(SyncPacket& packet, bool reliable) { client_.Send(SyncPackets::Write(packet), reliable); }

// Bypasses SyncPackets::Write, so a test can send bytes that form no valid packet; delivery is
// always reliable.
void RawPeer::SendBytes(const std::vector<std::uint8_t>& bytes) { client_.Send(bytes, true); }

bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& done,
               std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    step();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Asks once more, since the condition may have come true during the last sleep. With a limit of
  // zero no step runs and this is the only check.
  return done();
}

}  // namespace cv::synctest
