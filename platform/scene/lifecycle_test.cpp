/*
 * Drives the scene runtime frame by frame and checks which callbacks run, in what order, and what
 * the handles, lookups and copies show afterwards. A test builds objects, advances with Step, and
 * compares one shared log of "tag:callback" lines with the expected sequence. Enabling, disabling
 * and immediate destruction log at once, while Start, the update rounds and plain Destroy take
 * effect inside Step, so where a test clears the log decides what its next comparison covers. Most
 * steps are 0.001 long, far below the 0.02 fixed step, which keeps FixedUpdate out of those logs.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/console.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

using ::testing::ElementsAre;

// One log for all components, so that a single sequence shows how the calls of different objects
// interleave. It is global and outlives each fixture.
std::vector<std::string> gLog;

// Records each callback it overrides under its tag. With fixed, update and late callbacks all
// overridden, it stays in those three rounds, unlike the narrower components below. It can be
// copied, so Instantiate can clone it, and the copy logs under the same tag.
class LifecycleRecorder : public Component {
 public:
  explicit LifecycleRecorder(std::string tag = "R") : tag_(std::move(tag)) {}
  // Optional hook run from inside Update, for acting in the middle of a frame: creating,
  // destroying, disabling, quitting or throwing. It may clear itself to run only once.
  std::function<void()> onUpdate;
  int updates = 0;

 protected:
  void Awake() override { Log("Awake"); }
  void OnEnable() override { Log("OnEnable"); }
  void Start() override { Log("Start"); }
  void FixedUpdate() override { Log("FixedUpdate"); }
  void Update() override {
    // Counting and logging come before the hook: whatever the hook logs follows this component's
    // own Update line, and a hook that throws still leaves the call recorded.
    ++updates;
    Log("Update");
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override { Log("LateUpdate"); }
  void OnDisable() override { Log("OnDisable"); }
  void OnDestroy() override { Log("OnDestroy"); }
  void OnApplicationPause(bool p) override { Log(p ? "Pause(true)" : "Pause(false)"); }
  void OnApplicationFocus(bool f) override { Log(f ? "Focus(true)" : "Focus(false)"); }
  void OnApplicationQuit() override { Log("Quit"); }

 private:
  // Builds lines such as "A:Update", the exact strings the tests compare.
  void Log(const char* what) { gLog.push_back(tag_ + ":" + what); }
  std::string tag_;
};

// GoogleTest makes a new fixture for each test, so each one gets its own runtime. The member is
// constructed before SetUp runs, so the runtime exists by the time the fixed step is set.
class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog.clear();
    // The tests' arithmetic rests on this value: a Step of 0.02 gives one fixed step, and twenty
    // steps of 0.001 would be needed for the same.
    Time::SetFixedDeltaTime(0.02f);
  }
  Runtime runtime;
};

TEST_F(LifecycleTest, CallbacksComeInOrderWithStartBeforeFirstUpdate) {
  auto* go = GameObject::Create("A");
  go->AddComponent<LifecycleRecorder>("A");
  // No Step has run yet: AddComponent itself calls Awake and OnEnable, because the object is
  // active and its scene is loaded. Start waits for the next frame.
  EXPECT_THAT(gLog, ElementsAre("A:Awake", "A:OnEnable"));
  gLog.clear();

  runtime.Step(0.02);  // one fixed step
  // Start comes before even the first FixedUpdate, not just before Update.
  EXPECT_THAT(gLog, ElementsAre("A:Start", "A:FixedUpdate", "A:Update", "A:LateUpdate"));
  gLog.clear();

  runtime.Step(0.01);  // no fixed step yet
  EXPECT_THAT(gLog, ElementsAre("A:Update", "A:LateUpdate"));
  gLog.clear();

  runtime.SetApplicationPaused(true);
  runtime.SetApplicationFocused(false);
  runtime.SetApplicationPaused(false);
  go->SetActive(false);
  go->SetActive(true);
  DestroyImmediate(go);
  // All of these are logged without a Step. Toggling the object gives OnDisable and OnEnable but
  // no second Awake, and destroying an enabled component disables it first.
  EXPECT_THAT(gLog, ElementsAre("A:Pause(true)", "A:Focus(false)", "A:Pause(false)", "A:OnDisable",
                                "A:OnEnable", "A:OnDisable", "A:OnDestroy"));
}

TEST_F(LifecycleTest, FixedStepsFollowAccumulatedTime) {
  auto* r = GameObject::Create("A")->AddComponent<LifecycleRecorder>("A");
  (void)r;
  runtime.Step(0.05);  // 2 steps, 0.01 left
  runtime.Step(0.01);  // 0.02 accumulated: 1 step
  int fixed = 0;
  // The comparison adds 1 for a match and 0 otherwise, so this counts the fixed steps of both
  // frames together.
  for (auto& l : gLog) fixed += l == "A:FixedUpdate";
  EXPECT_EQ(fixed, 3);
  EXPECT_NEAR(Time::time(), 0.06f, 1e-6f);
  // Frames count calls to Step, not fixed steps: two frames here held three fixed steps.
  EXPECT_EQ(Time::frameCount(), 2);
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsAndUpdatesNextFrame) {
  auto* host = GameObject::Create("Host");
  auto* a = host->AddComponent<LifecycleRecorder>("A");
  a->onUpdate = [&] {
    // Cleared so that the second frame doesn't create another B.
    a->onUpdate = nullptr;
    GameObject::Create("B")->AddComponent<LifecycleRecorder>("B");
  };
  runtime.Step(0.001);
  // B wakes in the middle of A's Update, so its lines sit between A:Update and A:LateUpdate. It
  // has not started, so this frame gives it neither Update nor LateUpdate.
  EXPECT_THAT(gLog, ElementsAre("A:Awake", "A:OnEnable", "A:Start", "A:Update", "B:Awake", "B:OnEnable",
                                "A:LateUpdate"));
  gLog.clear();
  runtime.Step(0.001);
  // B starts ahead of the whole update round, then follows A in each round because it was enabled
  // later.
  EXPECT_THAT(gLog, ElementsAre("B:Start", "A:Update", "B:Update", "A:LateUpdate", "B:LateUpdate"));
}

// Has only a Start and a LateUpdate: the runtime learns it lacks the others.
class LateOnlyRecorder : public Component {
 public:
  explicit LateOnlyRecorder(std::string tag) : tag_(std::move(tag)) {}

 protected:
  void Start() override { gLog.push_back(tag_ + ":Start"); }
  void LateUpdate() override { gLog.push_back(tag_ + ":LateUpdate"); }

 private:
  std::string tag_;
};

// Beside components that lack a callback, the others keep theirs in order,
// through holes left by destroyed ones, a disable before the first Start and
// a re-enable; every newcomer starts once, in the order it came.
TEST_F(LifecycleTest, ComponentsLackingCallbacksLeaveTheOthersTheirCallsAndStarts) {
  auto* l = GameObject::Create("L")->AddComponent<LateOnlyRecorder>("L");
  auto* gone = GameObject::Create("G")->AddComponent<LateOnlyRecorder>("G");
  auto* waiting = GameObject::Create("W")->AddComponent<LateOnlyRecorder>("W");
  waiting->SetEnabled(false);  // before its first Start
  auto* a = GameObject::Create("A")->AddComponent<LifecycleRecorder>("A");
  gLog.clear();
  runtime.Step(0.001);
  // W is absent: it was disabled before any frame could start it. L and G appear only in the start
  // and late phases, around A's Update.
  EXPECT_THAT(gLog, ElementsAre("L:Start", "G:Start", "A:Start", "A:Update", "L:LateUpdate", "G:LateUpdate",
                                "A:LateUpdate"));
  gLog.clear();
  Destroy(gone->gameObject());
  runtime.Step(0.001);  // leaves a hole, compacted at the frame's end
  gLog.clear();
  waiting->SetEnabled(true);
  // L was enabled before A, so without this toggle it would keep its place at the front.
  // Re-enabling moves it behind both A and W, but doesn't start it a second time.
  l->SetEnabled(false);
  l->SetEnabled(true);  // now after A
  GameObject::Create("B")->AddComponent<LateOnlyRecorder>("B");
  // Comes after the frame's starts, in a frame that leaves a hole (L's).
  a->onUpdate = [&] {
    a->onUpdate = nullptr;
    GameObject::Create("C")->AddComponent<LateOnlyRecorder>("C");
  };
  runtime.Step(0.001);
  // The enable order is now A, W, L, B. W gets the Start it missed earlier and L gets none. C,
  // created during A's Update, has to wait a frame even for LateUpdate.
  EXPECT_THAT(gLog, ElementsAre("W:Start", "B:Start", "A:Update", "A:LateUpdate", "W:LateUpdate", "L:LateUpdate",
                                "B:LateUpdate"));
  gLog.clear();
  runtime.Step(0.001);
  EXPECT_THAT(gLog, ElementsAre("C:Start", "A:Update", "A:LateUpdate", "W:LateUpdate", "L:LateUpdate",
                                "B:LateUpdate", "C:LateUpdate"));
  // One Update for each of the four steps: the holes and the learning about other components
  // neither skipped nor repeated a call.
  EXPECT_EQ(a->updates, 4);
}

TEST_F(LifecycleTest, InactiveObjectDefersAwakeUntilActivated) {
  auto* parent = GameObject::Create("P");
  parent->SetActive(false);
  // The child is active itself, and only its parent holds it back. That is why activeInHierarchy
  // is false below although nobody deactivated the child.
  auto* child = GameObject::Create("C", parent->transform());
  child->AddComponent<LifecycleRecorder>("C");
  EXPECT_TRUE(gLog.empty());
  EXPECT_FALSE(child->activeInHierarchy());
  runtime.Step(0.001);
  EXPECT_TRUE(gLog.empty());
  parent->SetActive(true);
  // Activating the parent reaches down the tree and wakes the child's component at once, with
  // Awake before OnEnable and no Step needed.
  EXPECT_THAT(gLog, ElementsAre("C:Awake", "C:OnEnable"));
}

TEST_F(LifecycleTest, DisabledComponentAwakensButIsNotUpdated) {
  auto* go = GameObject::Create("A");
  auto* r = go->AddComponent<LifecycleRecorder>("A");
  r->SetEnabled(false);
  runtime.Step(0.001);
  // AddComponent had already woken and enabled it, so disabling adds OnDisable. The frame then
  // adds nothing, not even Start.
  EXPECT_THAT(gLog, ElementsAre("A:Awake", "A:OnEnable", "A:OnDisable"));
  gLog.clear();
  r->SetEnabled(true);
  runtime.Step(0.001);
  // Awake isn't repeated. The postponed Start runs in the first frame that finds the component
  // enabled.
  EXPECT_THAT(gLog, ElementsAre("A:OnEnable", "A:Start", "A:Update", "A:LateUpdate"));
}

TEST_F(LifecycleTest, ExceptionInCallbackIsLoggedAndFrameGoesOn) {
  ScopedConsoleCapture capture;
  auto* a = GameObject::Create("Thrower")->AddComponent<LifecycleRecorder>("A");
  a->onUpdate = [] { throw std::runtime_error("boom"); };
  // Enabled after the thrower, so its Update comes later in the same round and can only be logged
  // if the round survives the exception.
  GameObject::Create("Next")->AddComponent<LifecycleRecorder>("B");
  runtime.Step(0.001);
  // The message names the game object, 'Thrower', and not the recorder's tag "A".
  EXPECT_TRUE(capture.Contains("Exception in Update of 'Thrower': boom"));
  EXPECT_NE(std::find(gLog.begin(), gLog.end(), "B:Update"), gLog.end());
}

TEST_F(LifecycleTest, QuitReachesEnabledComponentsAtEndOfFrame) {
  auto* a = GameObject::Create("A")->AddComponent<LifecycleRecorder>("A");
  a->onUpdate = [] { Application::Quit(3); };
  runtime.Step(0.001);
  EXPECT_TRUE(runtime.quitRequested());
  // The quit callback is the last line, after this frame's LateUpdate: the request made in Update
  // lets the frame finish.
  EXPECT_EQ(gLog.back(), "A:Quit");
  EXPECT_EQ(runtime.Run(), 3);
}

// ---- destruction and handles ----

TEST_F(LifecycleTest, DestroyTakesEffectAtEndOfFrame) {
  auto* go = GameObject::Create("A");
  auto* child = GameObject::Create("Child", go->transform());
  auto* r = go->AddComponent<LifecycleRecorder>("A");
  Ref<GameObject> handle = go;
  Ref<LifecycleRecorder> compHandle = r;
  Ref<GameObject> childHandle = child;
  // Destroying from inside Update shows that the object being destroyed can still finish the
  // callback it is in.
  r->onUpdate = [&] {
    Destroy(go);
    EXPECT_TRUE(handle);  // still alive for the rest of the frame
  };
  runtime.Step(0.001);
  // Destroying the object takes its components and its children along, so all three handles read
  // dead although only the object was passed to Destroy.
  EXPECT_FALSE(handle);
  EXPECT_FALSE(compHandle);
  EXPECT_FALSE(childHandle);
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_TRUE(handle == nullptr);
  // LateUpdate still runs after the Destroy call. OnDisable and OnDestroy follow at the end of the
  // frame.
  EXPECT_THAT(gLog, ElementsAre("A:Awake", "A:OnEnable", "A:Start", "A:Update", "A:LateUpdate", "A:OnDisable",
                                "A:OnDestroy"));
  EXPECT_EQ(FindObjectOfType<LifecycleRecorder>(), nullptr);
  // Later frames don't touch the freed object.
  runtime.Step(0.001);
}

TEST_F(LifecycleTest, DelayedDestroyWaitsForScaledTime) {
  auto* go = GameObject::Create("A");
  Ref<GameObject> handle = go;
  Destroy(go, 0.5f);
  // Each 0.3 is below the 1/3 cap on a frame's delta, so scaled time reads 0.3 here and 0.6 after
  // the next step. A single step of 0.6 would be cut to 1/3 and fall short of the 0.5 delay.
  runtime.Step(0.3);
  EXPECT_TRUE(handle);
  runtime.Step(0.3);  // capped at maximumDeltaTime (1/3) but past 0.5 in total
  EXPECT_FALSE(handle);
}

TEST_F(LifecycleTest, DestroyComponentKeepsObject) {
  auto* go = GameObject::Create("A");
  auto* r = go->AddComponent<LifecycleRecorder>("A");
  Ref<LifecycleRecorder> h = r;
  Destroy(r);
  runtime.Step(0.001);
  EXPECT_FALSE(h);
  EXPECT_TRUE(go->IsAlive());
  // The lookup passes over destroyed components, so it finds none, while the object itself lives
  // on.
  EXPECT_EQ(go->GetComponent<LifecycleRecorder>(), nullptr);
}

TEST_F(LifecycleTest, DestroyImmediateKillsHandlesAtOnce) {
  auto* go = GameObject::Create("A");
  Ref<GameObject> h = go;
  DestroyImmediate(go);
  EXPECT_FALSE(h);
  // No Step was needed: the object has left the scene's roots as well as its handle. The count is
  // zero because it was the only root in this runtime's active scene.
  EXPECT_EQ(SceneManager::GetActiveScene()->rootCount(), 0);
}

// ---- hierarchy and lookups ----

struct Marker : Component {
  int value = 0;
};
// A derived type, to show that a lookup for Marker also finds it, while a lookup for OtherMarker
// passes over plain Markers.
struct OtherMarker : Marker {};

TEST_F(LifecycleTest, ComponentsInChildrenDepthFirstAndInactiveFiltering) {
  auto* root = GameObject::Create("Root");
  auto* a = GameObject::Create("A", root->transform());
  auto* a1 = GameObject::Create("A1", a->transform());
  auto* b = GameObject::Create("B", root->transform());
  root->AddComponent<Marker>()->value = 0;
  a->AddComponent<Marker>()->value = 1;
  a1->AddComponent<OtherMarker>()->value = 2;
  b->AddComponent<Marker>()->value = 3;
  // Turns the found components into their numbers, which follow the expected visiting order: Root
  // 0, A 1, A1 2, B 3.
  auto values = [](const std::vector<Marker*>& v) {
    std::vector<int> out;
    for (auto* m : v) out.push_back(m->value);
    return out;
  };
  // A1 comes before B: a child's whole subtree is visited before its next sibling.
  EXPECT_THAT(values(root->GetComponentsInChildren<Marker>()), ElementsAre(0, 1, 2, 3));
  a->SetActive(false);
  // A1 vanishes along with A although only A was deactivated, because the walk asks for activity
  // in the hierarchy.
  EXPECT_THAT(values(root->GetComponentsInChildren<Marker>()), ElementsAre(0, 3));
  EXPECT_THAT(values(root->GetComponentsInChildren<Marker>(true)), ElementsAre(0, 1, 2, 3));
  EXPECT_EQ(root->GetComponentInChildren<OtherMarker>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<OtherMarker>(true)->value, 2);
  // The search upward starts at the object itself, so it returns A1's own derived marker (2) and
  // not A's (1). It has no activity filter, so the inactive A1 still answers.
  EXPECT_EQ(a1->GetComponentInParent<Marker>()->value, 2);
  EXPECT_EQ(FindObjectsOfType<Marker>().size(), 2u);
  // A path below a transform reaches inactive objects, unlike the global searches by type and by
  // name around it.
  EXPECT_EQ(root->transform()->Find("A/A1")->gameObject(), a1);
  EXPECT_EQ(FindGameObject("Root/B"), b);
  EXPECT_EQ(FindGameObject("A1"), nullptr);  // inactive
}

TEST_F(LifecycleTest, SetParentKeepsWorldPoseOrLocalValues) {
  auto* parent = GameObject::Create("P");
  parent->transform()->SetPosition({10, 0, 0});
  parent->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
  parent->transform()->SetLocalScale({2, 2, 2});
  auto* child = GameObject::Create("C");
  child->transform()->SetPosition({10, 0, 5});

  // Keeps the world pose, so the local position is recomputed: the offset from the parent is (0,
  // 0, 5), which undoing the 90 degree yaw turns into (-5, 0, 0), and dividing by the scale of 2
  // gives (-2.5, 0, 0).
  child->transform()->SetParent(parent->transform(), true);
  EXPECT_EQ(child->transform()->position(), Vector3(10, 0, 5));
  // +z of the world is -x of the yawed parent, at half scale.
  EXPECT_EQ(child->transform()->localPosition(), Vector3(-2.5f, 0, 0));
  EXPECT_EQ(parent->transform()->InverseTransformPoint(parent->transform()->TransformPoint({1, 2, 3})),
            Vector3(1, 2, 3));

  // Keeps the local values instead, so (-2.5, 0, 0) is now read as a world position and the child
  // jumps.
  child->transform()->SetParent(nullptr, false);
  EXPECT_EQ(child->transform()->position(), Vector3(-2.5f, 0, 0));
  EXPECT_EQ(parent->transform()->childCount(), 0);
}

TEST_F(LifecycleTest, DeactivatingParentDisablesChildComponents) {
  auto* parent = GameObject::Create("P");
  auto* child = GameObject::Create("C", parent->transform());
  child->AddComponent<LifecycleRecorder>("C");
  gLog.clear();
  parent->SetActive(false);
  EXPECT_THAT(gLog, ElementsAre("C:OnDisable"));
  gLog.clear();
  child->transform()->SetParent(nullptr);
  // Moving out from under the inactive parent is enough to enable it again, since the child's own
  // flag was never cleared. Awake already ran and isn't repeated.
  EXPECT_THAT(gLog, ElementsAre("C:OnEnable"));
}

// ---- cloning ----

struct Linked : Component {
  Ref<Marker> target;
  // Points outside the cloned tree in the test below, so a copy must keep it as it is, while
  // `target` points inside and must be redirected.
  Ref<GameObject> outside;
  int number = 0;
};

TEST_F(LifecycleTest, InstantiateDeepClonesAndRemapsReferences) {
  auto* outside = GameObject::Create("Outside");
  auto* original = GameObject::Create("Panel");
  auto* label = GameObject::Create("Label", original->transform());
  label->transform()->SetLocalPosition({1, 2, 3});
  auto* marker = label->AddComponent<Marker>();
  marker->value = 7;
  auto* linked = original->AddComponent<Linked>();
  linked->target = marker;
  linked->outside = outside;
  linked->number = 42;
  original->AddComponent<LifecycleRecorder>("Clone");
  // Drops the original's Awake and OnEnable. The copy logs under the same tag, so the two would
  // otherwise be indistinguishable.
  gLog.clear();

  auto* parent = GameObject::Create("Parent");
  parent->transform()->SetPosition({100, 0, 0});
  GameObject* copy = Instantiate(original, parent->transform());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Panel(Clone)");
  EXPECT_EQ(copy->transform()->parent(), parent->transform());
  auto* copyLinked = copy->GetComponent<Linked>();
  ASSERT_NE(copyLinked, linked);
  EXPECT_EQ(copyLinked->number, 42);
  Marker* copyMarker = copy->transform()->Find("Label")->gameObject()->GetComponent<Marker>();
  // The reference now leads to the copied label's marker. Without the remapping, the copy would
  // still point at the original's label.
  EXPECT_EQ(copyLinked->target.Get(), copyMarker);
  EXPECT_EQ(copyMarker->value, 7);
  EXPECT_EQ(copyLinked->outside.Get(), outside);
  // The copy keeps its local pose under the new parent: 100 from the parent plus the label's local
  // (1, 2, 3), with the panel itself at the origin.
  EXPECT_EQ(copy->transform()->Find("Label")->position(), Vector3(101, 2, 3));
  EXPECT_THAT(gLog, ElementsAre("Clone:Awake", "Clone:OnEnable"));
  EXPECT_EQ(linked->target.Get(), marker);  // the original is untouched
}

TEST_F(LifecycleTest, TemplatesBuildWithoutCallbacksAndInstantiateTyped) {
  Templates::Register("Row", [](GameObject& root) {
    auto* label = GameObject::Create("Label", root.transform());
    auto* l = root.AddComponent<Linked>();
    // A reference within the template, which each instance must have redirected to its own label.
    l->target = label->AddComponent<Marker>();
    root.AddComponent<LifecycleRecorder>("Row");
  });
  Linked* row = Templates::Instantiate<Linked>("Row");
  ASSERT_NE(row, nullptr);
  EXPECT_THAT(gLog, ElementsAre("Row:Awake", "Row:OnEnable"));  // only the copy
  // The target's object hangs below this row, which proves that the reference leads into the copy
  // and not back into the template.
  EXPECT_EQ(row->target->gameObject()->transform()->parent(), row->transform());
  EXPECT_NE(Templates::Get("Row"), row->gameObject());
  EXPECT_EQ(FindObjectsOfType<Linked>().size(), 1u);  // the template is in no loaded scene
  EXPECT_EQ(Templates::Instantiate("Missing"), nullptr);
  Templates::UnregisterAll();
}

// Arenas register their templates again for each match, with that match's
// records: a copy built for an earlier match must not outlive them.
TEST_F(LifecycleTest, ReplacingATemplateBuildsItWithTheNewBuilder) {
  // Makes builders that differ only in the number they store, so a marker's value tells which
  // builder made it.
  auto build = [](int value) {
    return [value](GameObject& root) { root.AddComponent<Marker>()->value = value; };
  };
  Templates::Register("Shot", build(1));
  GameObject* first = Templates::Get("Shot");
  ASSERT_NE(first, nullptr);
  // A handle rather than the bare pointer, because the check after Replace must ask whether the
  // object still lives without touching it.
  Ref<GameObject> firstHandle(first);
  // An instance made by the first builder. It is a separate object from the built copy that Get
  // returns.
  EXPECT_EQ(Templates::Instantiate<Marker>("Shot")->value, 1);
  Templates::Register("Shot", build(2));
  EXPECT_EQ(Templates::Get("Shot"), first) << "registering keeps the built copy";
  Templates::Replace("Shot", build(3));
  EXPECT_FALSE(firstHandle) << "the old copy is gone";
  // The new builder has run: the value is 3, and the 2 registered in between was never used for a
  // built copy.
  EXPECT_EQ(Templates::Get<Marker>("Shot")->value, 3);
  EXPECT_EQ(Templates::Instantiate<Marker>("Shot")->value, 3);
  Templates::UnregisterAll();
}


// ---- the frame's rounds ----

// Logs only the steps it overrides; the others stay the base's.
struct UpdateOnly : Component {
  explicit UpdateOnly(std::string t = "U") : tag(std::move(t)) {}
  std::string tag;
  void Update() override { gLog.push_back(tag + ":Update"); }
};
// Counterpart of UpdateOnly for the late round. It stays out of the update round, so the two
// rounds can be checked for order separately.
struct LateOnly : Component {
  explicit LateOnly(std::string t = "L") : tag(std::move(t)) {}
  std::string tag;
  void LateUpdate() override { gLog.push_back(tag + ":LateUpdate"); }
};
// Overrides no step at all, so it takes a place in the enable order without ever being called.
struct Idle : Component {};

TEST_F(LifecycleTest, EachStepCallsWhatOverridesItInEnableOrderAcrossDropsAndReEnables) {
  auto* a = GameObject::Create("A")->AddComponent<UpdateOnly>("A");
  GameObject::Create("I")->AddComponent<Idle>();
  auto* b = GameObject::Create("B")->AddComponent<LateOnly>("B");
  auto* both = GameObject::Create("C")->AddComponent<LifecycleRecorder>("C");
  auto* d = GameObject::Create("D")->AddComponent<UpdateOnly>("D");
  runtime.Step(0.001);  // starts, and learns who leaves which step alone
  gLog.clear();
  for (int frame = 0; frame < 2; ++frame) {
    runtime.Step(0.001);
    EXPECT_THAT(gLog, ElementsAre("A:Update", "C:Update", "D:Update", "B:LateUpdate", "C:LateUpdate")) << frame;
    gLog.clear();
  }
  // Off and on again: it goes to the end of every round it takes part in.
  a->SetEnabled(false);
  a->SetEnabled(true);
  b->SetEnabled(false);
  b->SetEnabled(true);
  // Removes a component that is in both the update and the late round, so both must close the gap.
  Destroy(both->gameObject());
  runtime.Step(0.001);  // C still runs this frame; destroyed at its end
  gLog.clear();
  for (int frame = 0; frame < 2; ++frame) {
    runtime.Step(0.001);
    // D now leads A, which went to the end. Checking two frames shows that the order holds and
    // isn't just right once.
    EXPECT_THAT(gLog, ElementsAre("D:Update", "A:Update", "B:LateUpdate")) << frame;
    gLog.clear();
  }
  // A new one, and one enabled after it: the order they were enabled in.
  a->SetEnabled(false);
  d->SetEnabled(false);
  auto* e = GameObject::Create("E")->AddComponent<UpdateOnly>("E");
  d->SetEnabled(true);
  runtime.Step(0.001);
  // E was created while D was disabled, so it comes first. A is still off and absent.
  EXPECT_THAT(gLog, ElementsAre("E:Update", "D:Update", "B:LateUpdate"));
  gLog.clear();
  e->gameObject()->SetActive(false);
  e->gameObject()->SetActive(true);
  runtime.Step(0.001);
  // Toggling the object has the same effect on the order as toggling the component: E moves behind
  // D.
  EXPECT_THAT(gLog, ElementsAre("D:Update", "E:Update", "B:LateUpdate"));
  gLog.clear();
  // Disabled by one before it in the same round: not called.
  auto* f = GameObject::Create("F")->AddComponent<LifecycleRecorder>("F");
  // Gives F its Start in a frame that isn't checked and before the hook is set, so the log below
  // holds only regular steps.
  runtime.Step(0.001);
  // Acts during the update round on a component whose turn is still to come. This is why E is
  // moved behind F first: otherwise it would already have been called.
  f->onUpdate = [e] { e->SetEnabled(false); };
  e->SetEnabled(false);
  e->SetEnabled(true);  // after F now
  gLog.clear();
  runtime.Step(0.001);
  EXPECT_THAT(gLog, ElementsAre("D:Update", "F:Update", "B:LateUpdate", "F:LateUpdate"));
}

// Many frames of comings and goings, as bullets and flashes make them: the
// lists are compacted only now and then, and every frame must still call
// exactly the enabled ones in the order they were enabled, across those
// compactions and with the late-learned lacks of each new one.
TEST_F(LifecycleTest, ChurnOverManyFramesKeepsTheEnableOrderAcrossCompactions) {
  // A plain model of what the runtime should do. Each change below is applied to both, and every
  // frame's log is compared with this list.
  std::vector<UpdateOnly*> order;     // enabled, in enable order
  std::vector<UpdateOnly*> disabled;
  int made = 0;
  const auto make = [&] {
    const std::string tag = "c" + std::to_string(made++);
    order.push_back(GameObject::Create(tag)->AddComponent<UpdateOnly>(tag));
    // An idle companion for each component fills the lists with entries that soon turn out to be
    // useless, which adds to what compaction has to clear.
    GameObject::Create("idle")->AddComponent<Idle>();  // lacks every step
  };
  for (int i = 0; i < 24; ++i) make();
  // A fixed seed gives the same changes on every run, so a failing frame can be reproduced.
  unsigned seed = 12345;
  const auto pick = [&seed](std::size_t n) {
    // Unsigned arithmetic wraps by definition, so the sequence is the same wherever unsigned has
    // 32 bits. The upper bits are used because the low ones repeat quickly. The first call with n
    // = 24 gives 54236 % 24 = 20. n must not be zero, so callers check for empty lists first.
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::size_t>((seed >> 16) % n);
  };
  for (int frame = 0; frame < 120; ++frame) {
    // Destroyed this frame but still expected to run in it, so they stay in `order` until after
    // the Step.
    std::vector<UpdateOnly*> dying;
    const auto isDying = [&dying](UpdateOnly* c) { return std::find(dying.begin(), dying.end(), c) != dying.end(); };
    for (int change = 0; change < 3; ++change) {
      if (order.empty()) make();
      const std::size_t i = pick(order.size());
      // A dying component gets no further change, so it keeps its place in `order` and the erase
      // after the Step is sure to find it.
      if (isDying(order[i])) continue;
      switch (pick(5)) {
        case 0:  // off
          // Keeps at least four enabled after a switch-off, so the rounds have something to order.
          // Destruction has no such limit.
          if (order.size() > 4) {
            order[i]->SetEnabled(false);
            disabled.push_back(order[i]);
            order.erase(order.begin() + static_cast<std::ptrdiff_t>(i));
          }
          break;
        case 1:  // on again: to the end
          if (!disabled.empty()) {
            const std::size_t j = pick(disabled.size());
            disabled[j]->SetEnabled(true);
            order.push_back(disabled[j]);
            disabled.erase(disabled.begin() + static_cast<std::ptrdiff_t>(j));
          }
          break;
        case 2: {  // its object off and on: to the end
          // Saved first, because after the erase the index refers to the next component.
          UpdateOnly* c = order[i];
          c->gameObject()->SetActive(false);
          c->gameObject()->SetActive(true);
          order.erase(order.begin() + static_cast<std::ptrdiff_t>(i));
          order.push_back(c);
          break;
        }
        case 3:
          make();
          break;
        default:  // destroyed: runs this frame, gone at its end
          Destroy(order[i]->gameObject());
          dying.push_back(order[i]);
          break;
      }
    }
    std::vector<std::string> expected;
    for (UpdateOnly* c : order) expected.push_back(c->tag + ":Update");
    gLog.clear();
    runtime.Step(0.001);
    // Compares the whole log, so a missing, extra, repeated or misplaced call all fail. It stops
    // at the first bad frame, since later ones would only repeat the mismatch.
    ASSERT_EQ(gLog, expected) << "frame " << frame;
    for (UpdateOnly* c : dying) order.erase(std::find(order.begin(), order.end(), c));
  }
}

TEST_F(LifecycleTest, AComponentEnabledLateStartsBeforeItsFirstStepAndOnlyOnce) {
  GameObject::Create("A")->AddComponent<LifecycleRecorder>("A");
  auto* go = GameObject::Create("B");
  auto* late = go->AddComponent<LifecycleRecorder>("B");
  late->SetEnabled(false);
  // Lets the runtime start A and run several frames, so B's Start is requested long after the
  // first round of starts.
  for (int i = 0; i < 3; ++i) runtime.Step(0.001);
  gLog.clear();
  late->SetEnabled(true);
  runtime.Step(0.001);
  runtime.Step(0.001);
  // Keeps only the lines that begin with "B:", since A's calls are interleaved with them. The
  // lambda needs no capture because the log is global.
  const std::vector<std::string> b = [] {
    std::vector<std::string> out;
    for (const std::string& line : gLog)
      if (line.rfind("B:", 0) == 0) out.push_back(line);
    return out;
  }();
  // The single Start sits between OnEnable and the first Update, and the second frame goes
  // straight to Update.
  EXPECT_THAT(b, ElementsAre("B:OnEnable", "B:Start", "B:Update", "B:LateUpdate", "B:Update", "B:LateUpdate"));
}

}  // namespace
}  // namespace cv
