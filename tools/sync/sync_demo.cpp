/*
 * Runs the demo scene and reports what happens in it as lines on standard output, which a person
 * or a test can read. Register stores the options and registers the templates and the scene, so it
 * has to come before the scene is loaded. Loading the scene makes the mover, the body, the
 * start-up panel and the console. The console's thread reads commands and posts them to the main
 * thread, where RunCommand acts on the scene objects. State received from other peers comes back
 * as printed lines through the component and SyncManager callbacks.
 */
#include "tools/sync/sync_demo.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <thread>

#include "match/objectsync/physics_simulation.h"
#include "match/objectsync/state_syncers.h"
#include "match/objectsync/sync_manager.h"
#include "match/objectsync/sync_object.h"
#include "match/objectsync/sync_rpc.h"
#include "platform/core/main_thread_queue.h"
#include "platform/scene/engine.h"

namespace cv::syncdemo {

namespace {

// Flushes after each line, because output into a file is otherwise held in a buffer and a waiting
// reader would see nothing.
void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Owner first, then serial: the first object of peer 1 reads "1 0".
std::string UidText(const std::optional<Uid>& uid) {
  return uid ? std::to_string(uid->OwnerPeerId()) + " " + std::to_string(uid->Serial()) : "offline";
}

// The marker's state: who spawned it, by nickname.
class DemoMarker final : public SyncBehaviour {
 public:
  std::string owner;

  void OnStartOnline() override { Say("ONLINE " + UidText(GetUid())); }
  // Writes the owner at each call, whatever the other arguments say.
  void OnSerialize(Scheme& scheme, bool, std::uint64_t, std::optional<SyncFilter>&) override { scheme.Set(owner); }

 protected:
  void OnDestroy() override {
    // A marker that is not online when it is destroyed goes without a line.
    if (IsOnline()) Say("GONE " + UidText(GetUid()));
  }
};

// Reads standard input on a thread of its own and hands each line to the
// main thread.
class DemoConsole final : public Component {
 protected:
  void Start() override {
    // Detached, because a blocked getline cannot be interrupted for a join. The thread captures
    // nothing of the component, so it may outlive it.
    std::thread([] {
      std::string line;
      // The line is copied into the posted task, since the loop overwrites its own string while
      // the task waits.
      while (std::getline(std::cin, line)) MainThreadQueue::Instance().Post([line] {
          if (!RunCommand(line)) Application::Quit(0);
        });
      // End of input quits like the "quit" command, so closing the pipe is enough to stop the
      // process.
      MainThreadQueue::Instance().Post([] { Application::Quit(0); });
    }).detach();
  }
};

std::string VectorText(const Vector3& v) {
  // snprintf cuts a text that would not fit, so very large values are shortened and do not overrun
  // the buffer.
  char text[96];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", v.x, v.y, v.z);
  return text;
}

class DemoBody;
class DemoMover;
// The live copies (the last made).
Ref<DemoBody> gBody;
// RunCommand tests these before use, as the object may not exist.
Ref<DemoMover> gMover;

// Circles the origin on the peer that owns it; the others see it through its
// transform syncer.
class DemoMover final : public Component {
 protected:
  void Awake() override { gMover = Ref<DemoMover>(this); }
  void Update() override {
    auto* obj = GetComponent<SyncObject>();
    // On the other peers the position comes from the syncer, and moving it here too would work
    // against that.
    if (obj == nullptr || !obj->IsOnline() || !obj->IsOwnedByLocalPeer()) return;
    // Half a radian a second: at radius 10 that is 5 units a second and a full circle in about
    // 12.6 seconds.
    angle_ += Time::deltaTime() * 0.5f;
    transform()->SetPosition({10.0f * std::cos(angle_), 0.0f, 10.0f * std::sin(angle_)});
  }

 private:
  float angle_ = 0.0f;
};

// A body its owner steps by hand; elsewhere each received state is printed
// with where its drawn model is at that moment (still the old pose: it glides).
class DemoBody final : public Component {
 public:
  Ref<Transform> model;
  // Starts far from any position the demo uses, so that the first received state is printed even
  // when it lies at the origin.
  Vector3 printed{1e9f, 0.0f, 0.0f};

 protected:
  void Awake() override {
    gBody = Ref<DemoBody>(this);
    auto* syncer = GetComponent<RigidbodySyncer>();
    if (syncer == nullptr) return;
    // The callback holds a Ref and tests it, as the syncer's list may call it after the body is
    // gone.
    const Ref<DemoBody> self(this);
    syncer->onReceivedSync.push_back([self](float) {
      if (!self) return;
      const Vector3 at = self->transform()->position();
      // Leaves out repeats of a resting body: after 2.00 a state at 2.005 is skipped, one at 2.02
      // is printed.
      if ((at - self->printed).magnitude() < 0.01f) return;
      self->printed = at;
      // Where the model is drawn from now on: the pose before the state.
      auto* flicker = self->GetComponent<AntiFlicker>();
      Say("STATE " + VectorText(at) + " MODEL " + VectorText(flicker ? flicker->SmoothPosition() : at));
    });
  }
  void FixedUpdate() override {
    auto* obj = GetComponent<SyncObject>();
    if (obj == nullptr || !obj->IsOnline() || !obj->IsOwnedByLocalPeer()) return;
    // The owner steps the body by hand; the receivers take the synced state.
    if (auto* body = GetComponent<Rigidbody>()) PhysicsSimulation::SimulateFixedUpdate(*body);
  }
};


// A copy, because the scene function and "spawn" read the options after Register has returned.
DemoOptions gOptions;

}  // namespace

void InstallPrinting() {
  SyncManager::ServerOnClientEnter = [](std::uint64_t id) { Say("ENTER " + std::to_string(id)); };
  SyncManager::ServerOnClientLeave = [](std::uint64_t id) { Say("LEAVE " + std::to_string(id)); };
  SyncManager::ClientOnEnter = [](std::uint64_t id) { Say("PEER " + std::to_string(id)); };
  SyncManager::OnDebug = [](const std::string& text) { Say("DEBUG " + text); };
}

// Returns false for "quit" alone; an unknown or malformed command is reported and the demo goes
// on.
bool RunCommand(const std::string& line) {
  if (line == "quit") return false;
  if (line == "spawn") {
    auto* marker = Templates::Instantiate<DemoMarker>(MarkerTemplate);
    // Set after Instantiate has returned, so code that runs during creation still sees an empty
    // owner.
    if (marker) marker->owner = gOptions.nickname;
  } else if (line.rfind("call ", 0) == 0) {
    RPC_SyncManager_Debug(line.substr(5)).Execute();
  } else if (line.rfind("move ", 0) == 0 || line.rfind("push ", 0) == 0) {
    // "move " and "push " are both five characters long, so one offset fits both.
    std::istringstream in(line.substr(5));
    Vector3 v;
    // Needs three numbers: "move 1 2" ends up here as unknown, while text after the third number
    // is ignored.
    if (!(in >> v.x >> v.y >> v.z)) {
      Say("UNKNOWN " + line);
    } else if (!gBody || !gBody->GetComponent<SyncObject>()->IsOwnedByLocalPeer()) {
      Say("NOT OWNER");
    } else if (line[0] == 'm') {
      // A move sets the position at once; a push sets the velocity, which the owner's FixedUpdate
      // then turns into movement.
      gBody->transform()->SetPosition(v);
    } else {
      gBody->GetComponent<Rigidbody>()->velocity = v;
    }
  } else if (line == "where") {
    // A body without a model reports the origin as the model's position.
    if (gBody) Say("BODY " + VectorText(gBody->transform()->position()) + " MODEL " +
                   VectorText(gBody->model ? gBody->model->position() : Vector3{}));
    if (gMover) Say("MOVER " + VectorText(gMover->transform()->position()));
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
    // Both, since clients spawn markers with the "spawn" command; the mover and the body below are
    // spawned by the server.
    obj->spawnType = SpawnType::Both;
    obj->_templateResourcePath = MarkerTemplate;
    obj->_syncBehaviours.push_back(Ref<SyncBehaviour>(root.AddComponent<DemoMarker>()));
  });
  Templates::Register(MoverTemplate, [](GameObject& root) {
    auto* obj = root.AddComponent<SyncObject>();
    obj->spawnType = SpawnType::Server;
    obj->_templateResourcePath = MoverTemplate;
    obj->_syncBehaviours.push_back(Ref<SyncBehaviour>(root.AddComponent<TransformSyncer>()));
    root.AddComponent<DemoMover>();
  });
  Templates::Register(BodyTemplate, [](GameObject& root) {
    auto* obj = root.AddComponent<SyncObject>();
    obj->spawnType = SpawnType::Server;
    obj->_templateResourcePath = BodyTemplate;
    root.AddComponent<Rigidbody>()->SetIsKinematic(false);
    auto* demo = root.AddComponent<DemoBody>();
    // The model is a child with its own transform, so it can be drawn behind the body. DemoBody
    // reports this same transform and AntiFlicker moves it.
    demo->model = Ref<Transform>(GameObject::Create("Model", root.transform())->transform());
    auto* flicker = root.AddComponent<AntiFlicker>();
    flicker->model = demo->model;
    auto* syncer = root.AddComponent<RigidbodySyncer>();
    // The syncer and DemoBody's STATE line use the same AntiFlicker, so the printed model position
    // is the one the glide starts from.
    syncer->antiFlicker = Ref<AntiFlicker>(flicker);
    obj->_syncBehaviours.push_back(Ref<SyncBehaviour>(syncer));
  });
  SceneManager::RegisterScene(SceneName, [](Scene&) {
    // Runs in server and client alike, so each process has a mover and a body of its own from the
    // start.
    Templates::Instantiate<SyncObject>(MoverTemplate);
    Templates::Instantiate<SyncObject>(BodyTemplate);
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
