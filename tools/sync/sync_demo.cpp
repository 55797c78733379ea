#include "tools/sync/sync_demo.h"

#include <cstdio>
#include <iostream>
#include <thread>

#include "match/objectsync/sync_manager.h"
#include "match/objectsync/sync_object.h"
#include "match/objectsync/sync_rpc.h"
#include "platform/core/main_thread_queue.h"
#include "platform/scene/engine.h"

namespace cv::syncdemo {

namespace {

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string UidText(const std::optional<Uid>& uid) {
  return uid ? std::to_string(uid->OwnerPeerId()) + " " + std::to_string(uid->Serial()) : "offline";
}

// The marker's state: who spawned it, by nickname.
class DemoMarker final : public SyncBehaviour {
 public:
  std::string owner;

  void OnStartOnline() override { Say("ONLINE " + UidText(GetUid())); }
  void OnSerialize(Scheme& scheme, bool, std::uint64_t, std::optional<SyncFilter>&) override { scheme.Set(owner); }

 protected:
  void OnDestroy() override {
    if (IsOnline()) Say("GONE " + UidText(GetUid()));
  }
};

// Reads standard input on a thread of its own and hands each line to the
// main thread.
class DemoConsole final : public Component {
 protected:
  void Start() override {
    std::thread([] {
      std::string line;
      while (std::getline(std::cin, line)) MainThreadQueue::Instance().Post([line] {
          if (!RunCommand(line)) Application::Quit(0);
        });
      MainThreadQueue::Instance().Post([] { Application::Quit(0); });
    }).detach();
  }
};

DemoOptions gOptions;

}  // namespace

void InstallPrinting() {
  SyncManager::ServerOnClientEnter = [](std::uint64_t id) { Say("ENTER " + std::to_string(id)); };
  SyncManager::ServerOnClientLeave = [](std::uint64_t id) { Say("LEAVE " + std::to_string(id)); };
  SyncManager::ClientOnEnter = [](std::uint64_t id) { Say("PEER " + std::to_string(id)); };
  SyncManager::OnDebug = [](const std::string& text) { Say("DEBUG " + text); };
}

bool RunCommand(const std::string& line) {
  if (line == "quit") return false;
  if (line == "spawn") {
    auto* marker = Templates::Instantiate<DemoMarker>(MarkerTemplate);
    if (marker) marker->owner = gOptions.nickname;
  } else if (line.rfind("call ", 0) == 0) {
    RPC_SyncManager_Debug(line.substr(5)).Execute();
  } else if (line == "disconnect") {
    SyncManager::Disconnect();
  } else if (!line.empty()) {
    Say("UNKNOWN " + line);
  }
  return true;
}

void Register(const DemoOptions& options) {
  gOptions = options;
  Templates::Register(MarkerTemplate, [](GameObject& root) {
    auto* obj = root.AddComponent<SyncObject>();
    obj->spawnType = SpawnType::Both;
    obj->_templateResourcePath = MarkerTemplate;
    obj->_syncBehaviours.push_back(Ref<SyncBehaviour>(root.AddComponent<DemoMarker>()));
  });
  SceneManager::RegisterScene(SceneName, [](Scene&) {
    auto* panel = GameObject::Create("SyncStartupHUD")->AddComponent<SyncStartupHUD>();
    panel->nickname = gOptions.nickname;
    panel->serverPort = gOptions.port;
    panel->password = gOptions.key;
    panel->isRelease = !gOptions.host.empty();
    panel->availableHost = {{gOptions.host.empty() ? "localhost" : gOptions.host,
                             gOptions.host.empty() ? "127.0.0.1" : gOptions.host, gOptions.port}};
    GameObject::Create("Console")->AddComponent<DemoConsole>();
  });
}

}  // namespace cv::syncdemo
