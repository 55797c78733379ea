/*
 * Tests scene loads and unloads, moves between scenes, cached component lookups, remembered world
 * poses and data assets, with a Runtime of its own for each test. The fixture registers four small
 * scenes; the tests load them at once or start background loads, and runtime.Step drives whatever
 * waits for a frame. Destroyed objects are checked through Ref or IsAlive. The pose test compares,
 * bit for bit, with values recomputed from the local ones.
 */
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/console.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

using ::testing::ElementsAre;

// Records in Awake whether its reference was already set. The flag stays false if Awake ran while
// the builder was still at work, before the assignment.
struct Wired : Component {
  Ref<Transform> target;
  bool sawTargetInAwake = false;

 protected:
  void Awake() override { sawTargetInAwake = static_cast<bool>(target); }
};

// Each scene holds a root with one child and one Wired on the root, so counting Wired counts
// loaded scenes. The builder registry outlives the runtime, so TearDown empties it for the next
// test.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"Boot", "Hangar", "Metagame", "Match"}) {
      SceneManager::RegisterScene(name, [name](Scene& scene) {
        auto* root = scene.CreateGameObject(std::string(name) + "Root");
        auto* child = GameObject::Create("Child", root->transform());
        // Authored references are wired before Awake runs.
        root->AddComponent<Wired>()->target = child->transform();
      });
    }
  }
  void TearDown() override { SceneManager::UnregisterAll(); }
  Runtime runtime;
};

TEST_F(SceneTest, SingleLoadReplacesScenesButKeepsPersistentObjects) {
  Scene* boot = SceneManager::LoadScene("Boot");
  ASSERT_NE(boot, nullptr);
  EXPECT_TRUE(FindObjectOfType<Wired>()->sawTargetInAwake);
  auto* keeper = GameObject::Create("Keeper");
  DontDestroyOnLoad(keeper);
  // A Ref turns false when its object is destroyed, so it can be tested after Boot is unloaded.
  Ref<GameObject> bootRoot = boot->GetRootGameObjects().front();

  Scene* hangar = SceneManager::LoadScene("Hangar");
  // The Scene object itself must still be readable after its unload.
  EXPECT_FALSE(boot->isLoaded());
  EXPECT_FALSE(bootRoot);
  EXPECT_TRUE(keeper->IsAlive());
  EXPECT_EQ(SceneManager::GetActiveScene(), hangar);
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_EQ(SceneManager::GetSceneByName("Boot"), nullptr);
  EXPECT_EQ(FindObjectsOfType<Wired>().size(), 1u);

  SceneManager::LoadScene("Metagame", LoadSceneMode::Additive);
  EXPECT_EQ(SceneManager::GetActiveScene(), hangar);
  EXPECT_EQ(SceneManager::sceneCount(), 2);
  EXPECT_TRUE(SceneManager::UnloadScene("Metagame"));
  EXPECT_FALSE(SceneManager::UnloadScene("Hangar"));  // the last one stays
}

TEST_F(SceneTest, UnknownSceneIsLoggedAndNull) {
  ScopedConsoleCapture capture;
  EXPECT_EQ(SceneManager::LoadScene("Nope"), nullptr);
  EXPECT_EQ(SceneManager::LoadSceneAsync("Nope"), nullptr);
  EXPECT_TRUE(capture.Contains("Scene 'Nope' is not registered"));
}

TEST_F(SceneTest, AdditiveAsyncLoadsCompleteInStartOrderWhateverTheirPriority) {
  SceneManager::LoadScene("Boot");
  std::vector<std::string> completed;
  auto record = [&](AsyncOperation& op) { completed.push_back(op.sceneName()); };
  auto first = SceneManager::LoadSceneAsync("Hangar", LoadSceneMode::Additive, record);
  auto second = SceneManager::LoadSceneAsync("Metagame", LoadSceneMode::Additive, record);
  second->SetPriority(10);  // prepared first, but still completes second
  EXPECT_FALSE(first->isDone());
  EXPECT_EQ(first->progress(), 0.0f);

  // One step is too short to finish either load, which lets the test see the higher priority get
  // the larger share before anything completes.
  runtime.Step(0.01);
  EXPECT_GT(second->progress(), first->progress());
  EXPECT_TRUE(completed.empty());
  // The bound turns a load that never finishes into a failed check instead of an endless loop.
  for (int i = 0; i < 10 && !second->isDone(); ++i) runtime.Step(0.01);
  EXPECT_THAT(completed, ElementsAre("Hangar", "Metagame"));
  EXPECT_EQ(first->progress(), 1.0f);
  EXPECT_EQ(SceneManager::sceneCount(), 3);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Boot");
  ASSERT_NE(second->scene(), nullptr);
  EXPECT_EQ(second->scene()->name(), "Metagame");

  bool lateCalled = false;
  // Added after completion, so nothing later would call it: it has to run inside OnCompleted
  // itself.
  second->OnCompleted([&](AsyncOperation&) { lateCalled = true; });
  EXPECT_TRUE(lateCalled);
}

TEST_F(SceneTest, HeldActivationBlocksLaterLoads) {
  SceneManager::LoadScene("Boot");
  std::vector<std::string> completed;
  auto record = [&](AsyncOperation& op) { completed.push_back(op.sceneName()); };
  auto held = SceneManager::LoadSceneAsync("Hangar", LoadSceneMode::Additive, record);
  held->SetAllowSceneActivation(false);
  // The returned pointer is dropped; the load has to go on without a caller holding it.
  SceneManager::LoadSceneAsync("Metagame", LoadSceneMode::Additive, record);
  for (int i = 0; i < 6; ++i) runtime.Step(0.01);
  EXPECT_TRUE(completed.empty());
  EXPECT_FLOAT_EQ(held->progress(), 0.9f);
  held->SetAllowSceneActivation(true);
  // One step is enough for both, so Metagame went on being prepared while it waited behind Hangar.
  runtime.Step(0.01);
  EXPECT_THAT(completed, ElementsAre("Hangar", "Metagame"));
}

TEST_F(SceneTest, AsyncUnloadAndSceneEvents) {
  SceneManager::LoadScene("Boot");
  std::vector<std::string> events;
  SceneManager::sceneLoaded().Add([&](Scene* s, LoadSceneMode) { events.push_back("loaded " + s->name()); });
  SceneManager::sceneUnloaded().Add([&](Scene* s) { events.push_back("unloaded " + s->name()); });
  SceneManager::LoadScene("Match", LoadSceneMode::Additive);
  auto op = SceneManager::UnloadSceneAsync("Match");
  ASSERT_NE(op, nullptr);
  runtime.Step(0.01);
  EXPECT_TRUE(op->isDone());
  EXPECT_THAT(events, ElementsAre("loaded Match", "unloaded Match"));
}

TEST_F(SceneTest, MoveObjectToSceneAndParentAcrossScenes) {
  Scene* boot = SceneManager::LoadScene("Boot");
  Scene* match = SceneManager::LoadScene("Match", LoadSceneMode::Additive);
  auto* go = GameObject::Create("Mover");
  EXPECT_EQ(go->scene(), boot);
  SceneManager::MoveGameObjectToScene(go, match);
  EXPECT_EQ(go->scene(), match);
  auto* child = GameObject::Create("Child");
  // Child starts in Boot; the new parent takes it along into Match, which is why unloading Match
  // destroys it.
  child->transform()->SetParent(go->transform());
  EXPECT_EQ(child->scene(), match);
  SceneManager::UnloadScene(match);
  EXPECT_FALSE(child->IsAlive());
}

struct CacheMarker : Component {};
struct CacheOtherMarker : Component {};

// The remembered lookup answers what GetComponent does after every change to
// the object's components: one added, one destroyed (now or at the frame's
// end, as GetComponent sees it), and in a copy, which has components of its own.
TEST_F(SceneTest, ACachedComponentLookupFollowsTheObjectsComponents) {
  SceneManager::LoadScene("Boot");
  auto* go = GameObject::Create("Cached");
  // Asked before any exists, so that null is what gets remembered; the AddComponent below has to
  // drop it.
  EXPECT_EQ(go->GetComponentCached<CacheMarker>(), nullptr);
  auto* first = go->AddComponent<CacheMarker>();
  EXPECT_EQ(go->GetComponentCached<CacheMarker>(), first);
  EXPECT_EQ(go->GetComponentCached<CacheOtherMarker>(), nullptr) << "one answer per type";
  auto* second = go->AddComponent<CacheMarker>();
  EXPECT_EQ(go->GetComponentCached<CacheMarker>(), first);
  DestroyImmediate(first);
  EXPECT_EQ(go->GetComponentCached<CacheMarker>(), second);
  Destroy(second);
  // Destroy waits for the frame's end, so the check asks only that both lookups agree in between.
  EXPECT_EQ(go->GetComponentCached<CacheMarker>(), go->GetComponent<CacheMarker>());
  runtime.Step(0.01);
  EXPECT_EQ(go->GetComponentCached<CacheMarker>(), nullptr) << "destroyed at the frame's end";
  auto* third = go->AddComponent<CacheMarker>();
  EXPECT_EQ(go->GetComponentCached<CacheMarker>(), third);
  GameObject* copy = Instantiate(go);
  ASSERT_NE(copy->GetComponentCached<CacheMarker>(), nullptr);
  // A copy that took over the remembered pointer would answer with the original's component.
  EXPECT_NE(copy->GetComponentCached<CacheMarker>(), third);
  EXPECT_EQ(copy->GetComponentCached<CacheMarker>(), copy->GetComponent<CacheMarker>());
}

// The world pose from the local values alone, with the sums the transform
// itself uses, so a remembered pose must match it exactly.
Vector3 WorldPointFromLocals(const Transform* t, Vector3 p) {
  // Starts at t itself, since a point in its space goes through its own scale and rotation as
  // well.
  for (const Transform* up = t; up; up = up->parent())
    p = up->localPosition() + up->localRotation() * Vector3::Scale(up->localScale(), p);
  return p;
}

Vector3 WorldPositionFromLocals(const Transform* t) {
  // Starts from t's own position and goes on with its parent: neither t's scale nor its rotation
  // moves its origin.
  Vector3 p = t->localPosition();
  for (const Transform* up = t->parent(); up; up = up->parent())
    p = up->localPosition() + up->localRotation() * Vector3::Scale(up->localScale(), p);
  return p;
}

Quaternion WorldRotationFromLocals(const Transform* t) {
  // The parent goes on the left, grouped as in KnowRotation; another grouping could differ in the
  // last bits.
  return t->parent() ? WorldRotationFromLocals(t->parent()) * t->localRotation() : t->localRotation();
}

// The world pose is remembered between reads: every kind of move above a
// transform, and a new parent, must show in the next read below it.
TEST_F(SceneTest, AWorldPoseFollowsEveryMoveAboveIt) {
  SceneManager::LoadScene("Boot");
  // leaf hangs under mid and mid under root, so a move of root has to pass through two levels;
  // other is a tree of its own to move them to.
  auto* root = GameObject::Create("PoseRoot")->transform();
  auto* mid = GameObject::Create("PoseMid", root)->transform();
  auto* leaf = GameObject::Create("PoseLeaf", mid)->transform();
  auto* other = GameObject::Create("PoseOther")->transform();
  root->SetLocalPosition({1, 2, 3});
  mid->SetLocalPosition({0, 0, 5});
  mid->SetLocalEulerAngles({0, 90, 0});
  leaf->SetLocalPosition({2, 0, 0});
  other->SetLocalPosition({-4, 0, 0});
  other->SetLocalEulerAngles({30, 0, 0});

  struct Move {
    const char* what;
    std::function<void()> apply;
  };
  // The moves build on each other and are not undone. After the first pass leaf stays under other,
  // so the second starts from a different hierarchy; the expected values come from the current
  // local ones and do not depend on the start.
  const std::vector<Move> moves = {
      {"root SetLocalPosition", [&] { root->SetLocalPosition({7, 0, 0}); }},
      {"root SetPosition", [&] { root->SetPosition({0, 9, 0}); }},
      {"root SetRotation", [&] { root->SetRotation(Quaternion::Euler({0, 0, 45})); }},
      {"root Rotate self", [&] { root->Rotate({10, 0, 0}); }},
      {"root Rotate world", [&] { root->Rotate({0, 1, 0}, 20.0f, Space::World); }},
      {"root SetLocalScale", [&] { root->SetLocalScale({2, 1, 3}); }},
      {"mid SetLocalRotation", [&] { mid->SetLocalRotation(Quaternion::Euler({5, 6, 7})); }},
      {"mid SetLocalEulerAngles", [&] { mid->SetLocalEulerAngles({0, -30, 0}); }},
      {"mid Translate", [&] { mid->Translate({1, 1, 1}); }},
      {"mid LookAt", [&] { mid->LookAt(Vector3{50, 10, -20}); }},
      {"mid to another parent", [&] { mid->SetParent(other, false); }},
      {"other moves under it", [&] { other->SetLocalPosition({3, 3, 3}); }},
      {"mid to the roots", [&] { mid->SetParent(nullptr, false); }},
      {"mid back, world pose kept", [&] { mid->SetParent(root, true); }},
      {"leaf to another parent", [&] { leaf->SetParent(other, true); }},
      {"other moves", [&] { other->Rotate({0, 0, 90}); }},
      {"root SetEulerAngles", [&] { root->SetEulerAngles({-15, 40, 5}); }},
      {"mid SetForward", [&] { mid->SetForward({1, -2, 0.5f}); }},
      {"mid SetPositionAndRotation", [&] { mid->SetPositionAndRotation({4, 4, 4}, Quaternion::Euler({90, 0, 0})); }},
      {"mid Rotate about an axis", [&] { mid->Rotate({1, 1, 0}, 33.0f); }},
  };
  // The rotation is remembered on its own too: a pass that reads only
  // rotations before each move, and reads them first after it, checks that
  // a move forgets it and that a position read after it is still right.
  for (const bool rotationsFirst : {false, true}) {
    for (const Move& move : moves) {
      SCOPED_TRACE(std::string(move.what) + (rotationsFirst ? ", rotations read first" : ""));
      if (rotationsFirst) {
        // Both trees are reset because leaf may be under either. Reading only rotations then
        // leaves rotationKnown_ true and worldKnown_ false, the state in which Moved must still go
        // on to the children.
        root->SetLocalPosition(root->localPosition());  // every pose below forgotten
        other->SetLocalPosition(other->localPosition());
        (void)leaf->rotation();  // rotations remembered, positions not
        (void)mid->rotation();
      } else {
        (void)leaf->position();  // remembered before the move
        (void)mid->rotation();
      }
      const Vector3 point{0.3f, -1.7f, 2.9f};
      // Fills turn_ at each level before the move, so that one left over from the old rotation
      // shows.
      if (!rotationsFirst)
        for (const Transform* t : {root, mid, leaf, other}) (void)t->TransformPoint(point);
      move.apply();
      for (const Transform* t : {root, mid, leaf}) {
        const Quaternion wantQ = WorldRotationFromLocals(t);
        // Taken before position(), since that may run KnowWorld and overwrite a stale rotation. In
        // the other pass the expected value stands in here and its comparison passes by itself.
        const Quaternion early = rotationsFirst ? t->rotation() : wantQ;
        const Vector3 p = t->position(), want = WorldPositionFromLocals(t);
        // The comparison is exact: the cached path has to add in the same order as the helpers, so
        // a reordered sum in TransformPoint can fail here.
        EXPECT_EQ(p.x, want.x) << t->gameObject()->name();
        EXPECT_EQ(p.y, want.y) << t->gameObject()->name();
        EXPECT_EQ(p.z, want.z) << t->gameObject()->name();
        for (const Quaternion& q : {early, t->rotation()})
          EXPECT_TRUE(q.x == wantQ.x && q.y == wantQ.y && q.z == wantQ.z && q.w == wantQ.w) << t->gameObject()->name();
      }
      for (const Transform* t : {root, mid, leaf, other}) {
        const Vector3 turned = t->TransformPoint(point), wantTurned = WorldPointFromLocals(t, point);
        EXPECT_TRUE(turned.x == wantTurned.x && turned.y == wantTurned.y && turned.z == wantTurned.z)
            << t->gameObject()->name() << " takes a point through itself as its local values say";
      }
    }
  }
}

struct TeamConfig {
  std::string name;
  int seats = 0;
  CV_JSON_RECORD(TeamConfig, name, seats)
};

// The fields named in the macro are those that JSON reads and writes; the initial values stand
// until the registered function or JSON changes them.
struct MatchSettings : DataAsset {
  int teamSize = 4;
  float duration = 300.0f;
  std::string host = "localhost";
  Vector3 spawn;
  std::vector<TeamConfig> teams;
  CV_DATA_FIELDS(teamSize, duration, host, spawn, teams)
};

TEST_F(SceneTest, DataAssetIsAuthoredOnceAndOverriddenByName) {
  DataAssets::Register<MatchSettings>("MatchSettings", [](MatchSettings& m) { m.teamSize = 3; });
  auto* m = DataAssets::Get<MatchSettings>("MatchSettings");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->teamSize, 3);
  // Only the keys given are written: spawn keeps x and z at 0, and the unknown key extra does not
  // make the call fail.
  EXPECT_TRUE(m->FromJson(R"({"host":"10.0.0.2","spawn":{"y":5},"teams":[{"name":"A","seats":2}],"extra":1})"));
  EXPECT_EQ(m->teamSize, 3);  // absent: kept
  EXPECT_EQ(m->host, "10.0.0.2");
  EXPECT_EQ(m->spawn, Vector3(0, 5, 0));
  ASSERT_EQ(m->teams.size(), 1u);
  EXPECT_EQ(m->teams[0].seats, 2);
  EXPECT_EQ(DataAssets::Get<MatchSettings>("MatchSettings"), m);
  EXPECT_EQ(m->ToJson()["teams"][0]["name"], "A");

  ScopedConsoleCapture capture;
  // First broken syntax, then a wrong type for a known field; either returns false, and teamSize
  // keeps its 3.
  EXPECT_FALSE(m->FromJson("{not json"));
  EXPECT_FALSE(m->FromJson(R"({"teamSize":"three"})"));
  EXPECT_EQ(m->teamSize, 3);
  EXPECT_TRUE(capture.Contains("[DataAsset] Bad JSON for 'MatchSettings'"));
  EXPECT_EQ(DataAssets::Get<MatchSettings>("Other"), nullptr);
  // TearDown clears only the scene registry, so the test removes its own asset.
  DataAssets::UnregisterAll();
}

}  // namespace
}  // namespace cv
