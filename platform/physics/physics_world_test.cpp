#include "platform/physics/physics_world.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/console.h"
#include "platform/math/mathf.h"

namespace cv {
namespace {

using ::testing::ElementsAre;

constexpr float kTol = 1e-3f;

#define EXPECT_VEC(v, ex, ey, ez)     \
  do {                                \
    EXPECT_NEAR((v).x, (ex), 2e-2f);  \
    EXPECT_NEAR((v).y, (ey), 2e-2f);  \
    EXPECT_NEAR((v).z, (ez), 2e-2f);  \
  } while (0)

// Writes "enter a b" etc. with collider ids, in call order.
struct TriggerRecorder : ITriggerListener {
  explicit TriggerRecorder(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
  void OnTriggerEnter(Collider& other) override { Add("enter", other); }
  void OnTriggerStay(Collider& other) override { Add("stay", other); }
  void OnTriggerExit(Collider& other) override { Add("exit", other); }
  void Add(const char* what, Collider& other) {
    log.push_back(std::string(what) + " " + name + "<" + static_cast<const char*>(other.UserData()));
  }
  std::vector<std::string>& log;
  std::string name;
};

ColliderSettings At(float x, float y, float z, int layer = PhysicsLayer::Default, bool trigger = false) {
  ColliderSettings s;
  s.position = {x, y, z};
  s.layer = layer;
  s.isTrigger = trigger;
  return s;
}

class PhysicsWorldTest : public ::testing::Test {
 protected:
  Collider* Named(Collider* c, const char* name) {
    c->SetUserData(const_cast<char*>(name));
    return c;
  }
  PhysicsWorld world;
  std::vector<std::string> log;
};

TEST(LayerMaskTest, NamesMapToDistinctBits) {
  const char* names[] = {"Default", "Echo", "Bullet", "Missile", "Plane", "Water"};
  std::int32_t all = 0;
  for (const char* name : names) {
    const int layer = LayerMask::NameToLayer(name);
    ASSERT_GE(layer, 0) << name;
    EXPECT_EQ(LayerMask::LayerToName(layer), name);
    EXPECT_EQ(all & LayerMask::Bit(layer), 0) << name;
    all |= LayerMask::Bit(layer);
  }
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
  EXPECT_EQ(LayerMask::NameToLayer(""), -1);
  EXPECT_EQ(LayerMask::LayerToName(40), "");
  EXPECT_EQ(LayerMask::GetMask({"Plane", "Echo", "Nope"}),
            LayerMask::Bit(PhysicsLayer::Plane) | LayerMask::Bit(PhysicsLayer::Echo));
  EXPECT_TRUE(LayerMask(LayerMask::GetMask({"Bullet"})).Contains(PhysicsLayer::Bullet));
  EXPECT_FALSE(LayerMask(LayerMask::AllLayers).Contains(32));
  EXPECT_TRUE(LayerMask(LayerMask::AllLayers).Contains(31));
}

TEST_F(PhysicsWorldTest, RaycastHonoursLayerMaskAndReportsTheSurface) {
  Collider* near = world.CreateCollider(BoxShape{{}, {2, 2, 2}}, At(0, 0, 10));
  Collider* far = world.CreateCollider(BoxShape{{}, {2, 2, 2}}, At(0, 0, 20, PhysicsLayer::Plane));
  ASSERT_NE(near, nullptr);
  ASSERT_NE(far, nullptr);

  auto hit = world.Raycast({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, near);
  EXPECT_NEAR(hit->distance, 9, 0.05f);
  EXPECT_VEC(hit->point, 0, 0, 9);
  EXPECT_VEC(hit->normal, 0, 0, -1);

  hit = world.Raycast({0, 0, 0}, {0, 0, 5}, 100, LayerMask::GetMask({"Plane"}));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, far);
  EXPECT_NEAR(hit->distance, 19, 0.05f);

  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 100, LayerMask::GetMask({"Water"})));
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 8.5f)) << "stops at its distance";

  auto all = world.RaycastAll({0, 0, 0}, {0, 0, 1});
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].collider, near);
  EXPECT_EQ(all[1].collider, far);
}

TEST_F(PhysicsWorldTest, QueriesSkipTriggersOnlyWhenAsked) {
  Collider* trigger = world.CreateCollider(SphereShape{{}, 1}, At(0, 0, 5, PhysicsLayer::Default, true));
  Collider* solid = world.CreateCollider(SphereShape{{}, 1}, At(0, 0, 10));
  EXPECT_EQ(world.Raycast({0, 0, 0}, {0, 0, 1})->collider, trigger);
  EXPECT_EQ(world.Raycast({0, 0, 0}, {0, 0, 1}, 100, -1, QueryTriggerInteraction::Ignore)->collider, solid);
  world.SetQueriesHitTriggers(false);
  EXPECT_EQ(world.Raycast({0, 0, 0}, {0, 0, 1})->collider, solid);
  EXPECT_EQ(world.Raycast({0, 0, 0}, {0, 0, 1}, 100, -1, QueryTriggerInteraction::Collide)->collider, trigger);
}

TEST_F(PhysicsWorldTest, BadQueriesFindNothing) {
  world.CreateCollider(BoxShape{{}, {2, 2, 2}}, At(0, 0, 10));
  const float nan = std::nanf("");
  const float inf = INFINITY;
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 0}));
  EXPECT_FALSE(world.Raycast({nan, 0, 0}, {0, 0, 1}));
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, nan, 1}));
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 0));
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, -5));
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, nan));
  EXPECT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, inf)) << "infinite distance is capped, not refused";
  EXPECT_FALSE(world.SphereCast({0, 0, 0}, 0, {0, 0, 1}));
  EXPECT_FALSE(world.SphereCast({0, 0, 0}, nan, {0, 0, 1}));
  EXPECT_TRUE(world.OverlapSphere({0, 0, 10}, -1).empty());
  EXPECT_TRUE(world.OverlapSphere({inf, 0, 10}, 1).empty());
}

TEST_F(PhysicsWorldTest, RaysIgnoreTheColliderTheyStartIn) {
  Collider* inner = world.CreateCollider(BoxShape{{}, {4, 4, 4}}, At(0, 0, 0));
  Collider* outer = world.CreateCollider(BoxShape{{}, {2, 2, 2}}, At(0, 0, 10));
  auto hit = world.Raycast({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, outer);
  auto cast = world.SphereCast({0, 0, 0}, 0.5f, {0, 0, 1});
  ASSERT_TRUE(cast);
  EXPECT_EQ(cast->collider, outer);
  auto all = world.SphereCastAll({0, 0, 0}, 0.5f, {0, 0, 1});
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].collider, inner);
  EXPECT_EQ(all[0].distance, 0);
  EXPECT_VEC(all[0].normal, 0, 0, -1);
  EXPECT_EQ(all[1].collider, outer);
}

TEST_F(PhysicsWorldTest, SphereCastHitsACapsule) {
  // Upright capsule: cylinder from y = -1 to 1, caps to y = +-2.
  Collider* capsule = world.CreateCollider(CapsuleShape{{}, 1, 4, CapsuleDirection::Y}, At(0, 0, 0));
  ASSERT_NE(capsule, nullptr);

  auto side = world.SphereCast({-10, 0.5f, 0}, 0.5f, {1, 0, 0});
  ASSERT_TRUE(side);
  EXPECT_EQ(side->collider, capsule);
  EXPECT_NEAR(side->distance, 8.5f, 0.05f);
  EXPECT_VEC(side->normal, -1, 0, 0);
  EXPECT_VEC(side->point, -1, 0.5f, 0);

  // Over the top: the cap reaches y = 2, the swept sphere's bottom is at 2.1.
  EXPECT_FALSE(world.SphereCast({-10, 2.6f, 0}, 0.5f, {1, 0, 0}));
  // Grazing the cap still hits, later than the cylinder would.
  auto cap = world.SphereCast({-10, 2.2f, 0}, 0.5f, {1, 0, 0});
  ASSERT_TRUE(cap);
  EXPECT_GT(cap->distance, 8.5f);

  // A capsule lying along X, moved by its centre.
  Collider* lying = world.CreateCollider(CapsuleShape{{0, 0, 5}, 0.5f, 6, CapsuleDirection::X}, At(0, 10, 0));
  auto down = world.SphereCast({2.4f, 20, 5}, 0.25f, {0, -1, 0});
  ASSERT_TRUE(down);
  EXPECT_EQ(down->collider, lying);
  EXPECT_NEAR(down->distance, 20 - 10.5f - 0.25f, 0.05f);
}

std::shared_ptr<MeshData> Ground(float half) {
  auto mesh = std::make_shared<MeshData>();
  mesh->vertices = {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}};
  mesh->triangles = {0, 2, 1, 0, 3, 2};
  return mesh;
}

TEST_F(PhysicsWorldTest, RayHitsAMeshCollider) {
  ColliderSettings s = At(0, -3, 0, PhysicsLayer::Water);
  s.scale = {2, 1, 2};
  Collider* ground = world.CreateCollider(MeshShape{Ground(10), false}, s);
  ASSERT_NE(ground, nullptr);

  auto hit = world.Raycast({15, 7, -15}, {0, -1, 0});  // inside only because of the scale
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, ground);
  EXPECT_NEAR(hit->distance, 10, kTol);
  EXPECT_VEC(hit->normal, 0, 1, 0);
  EXPECT_VEC(hit->point, 15, -3, -15);
  EXPECT_FALSE(world.Raycast({25, 7, 0}, {0, -1, 0}));
  EXPECT_EQ(world.RaycastAll({1, 7, 1}, {0, -1, 0}).size(), 1u) << "one hit per collider, not per triangle";

  // Tilted by 90 degrees about X the ground becomes a wall facing -z (or +z).
  const float h = std::sqrt(0.5f);
  ground->SetPose({0, 0, 20}, {h, 0, 0, h});
  auto wall = world.Raycast({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(wall);
  EXPECT_NEAR(wall->distance, 20, kTol);
  EXPECT_VEC(wall->normal, 0, 0, -1);

  auto sphere = world.SphereCast({0, 0, 0}, 1, {0, 0, 1});
  ASSERT_TRUE(sphere);
  EXPECT_NEAR(sphere->distance, 19, 0.05f);
}

TEST_F(PhysicsWorldTest, BadMeshesAreRefused) {
  ScopedConsoleCapture console;
  auto outside = Ground(1);
  outside->triangles[4] = 9;
  EXPECT_EQ(world.CreateCollider(MeshShape{outside, false}), nullptr);
  EXPECT_TRUE(console.Contains("index outside"));

  auto partial = Ground(1);
  partial->triangles.pop_back();
  EXPECT_EQ(world.CreateCollider(MeshShape{partial, false}), nullptr);
  EXPECT_EQ(world.CreateCollider(MeshShape{nullptr, false}), nullptr);
  auto nan = Ground(1);
  nan->vertices[0].x = std::nanf("");
  EXPECT_EQ(world.CreateCollider(MeshShape{nan, true}), nullptr);

  EXPECT_EQ(world.CreateCollider(MeshShape{Ground(1), false}, At(0, 0, 0, 0, true)), nullptr);
  Collider* ground = world.CreateCollider(MeshShape{Ground(1), false});
  ASSERT_NE(ground, nullptr);
  EXPECT_FALSE(ground->SetTrigger(true));
  EXPECT_FALSE(ground->IsTrigger());
  EXPECT_FALSE(ground->SetShape(MeshShape{outside, false}));
  EXPECT_TRUE(std::holds_alternative<MeshShape>(ground->Shape()));
  EXPECT_TRUE(world.Raycast({0, 1, 0}, {0, -1, 0})) << "the refused shape left the old one working";
  EXPECT_EQ(world.ColliderCount(), 1u);
}

TEST_F(PhysicsWorldTest, SphereThroughBoxEntersAndExitsOnce) {
  TriggerRecorder boxEvents(log, "box"), ballEvents(log, "ball");
  ColliderSettings boxSettings = At(0, 0, 0, PhysicsLayer::Plane, true);
  boxSettings.listener = &boxEvents;
  Named(world.CreateCollider(BoxShape{{}, {2, 2, 2}}, boxSettings), "box");
  ColliderSettings ballSettings = At(-5, 0, 0, PhysicsLayer::Bullet);
  ballSettings.listener = &ballEvents;
  Collider* ball = Named(world.CreateCollider(SphereShape{{}, 0.5f}, ballSettings), "ball");

  std::vector<std::string> perStep;
  for (float x = -5; x <= 5.01f; x += 0.5f) {
    ball->SetPose({x, 0, 0}, {});
    log.clear();
    world.Step();
    std::string line;
    for (auto& e : log) line += e + ";";
    perStep.push_back(line);
  }
  // Touching while |x| <= 1.5: steps at x = -1.5 .. 1.5.
  int enters = 0, exits = 0, stays = 0;
  for (auto& l : perStep) {
    enters += l.find("enter box<ball;enter ball<box;") != std::string::npos;
    exits += l.find("exit box<ball;exit ball<box;") != std::string::npos;
    stays += l.find("stay box<ball") != std::string::npos;
  }
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(stays, 6);
  EXPECT_EQ(perStep[7], "enter box<ball;enter ball<box;");   // x = -1.5
  EXPECT_EQ(perStep[14], "exit box<ball;exit ball<box;");    // x = 2.0
}

TEST_F(PhysicsWorldTest, TriggersFollowTheLayerMatrix) {
  TriggerRecorder events(log, "jet");
  ColliderSettings jet = At(0, 0, 0, PhysicsLayer::Plane, true);
  jet.listener = &events;
  Named(world.CreateCollider(BoxShape{{}, {2, 2, 2}}, jet), "jet");
  Named(world.CreateCollider(SphereShape{{}, 0.5f}, At(0, 0, 0, PhysicsLayer::Echo)), "echo");
  Named(world.CreateCollider(SphereShape{{}, 0.5f}, At(0.5f, 0, 0, PhysicsLayer::Bullet)), "bullet");
  world.IgnoreLayerCollision(PhysicsLayer::Plane, PhysicsLayer::Echo);
  EXPECT_TRUE(world.GetIgnoreLayerCollision(PhysicsLayer::Echo, PhysicsLayer::Plane));
  EXPECT_FALSE(LayerMask(world.CollisionMask(PhysicsLayer::Plane)).Contains(PhysicsLayer::Echo));
  EXPECT_TRUE(LayerMask(world.CollisionMask(PhysicsLayer::Plane)).Contains(PhysicsLayer::Bullet));

  world.Step();
  EXPECT_THAT(log, ElementsAre("enter jet<bullet"));

  // Lifting the ignore lets the resting echo in without anything moving; the
  // bullet's layer then stops colliding and it leaves.
  log.clear();
  world.IgnoreLayerCollision(PhysicsLayer::Plane, PhysicsLayer::Echo, false);
  world.IgnoreLayerCollision(PhysicsLayer::Bullet, PhysicsLayer::Plane);
  world.Step();
  EXPECT_THAT(log, ElementsAre("exit jet<bullet", "enter jet<echo"));
}

TEST_F(PhysicsWorldTest, PartsOfOneBodyDoNotTouch) {
  TriggerRecorder events(log, "wing");
  ColliderSettings wing = At(0, 0, 0, PhysicsLayer::Plane, true);
  wing.listener = &events;
  wing.body = 7;
  Named(world.CreateCollider(BoxShape{{}, {2, 2, 2}}, wing), "wing");
  ColliderSettings hull = At(0, 0, 0, PhysicsLayer::Plane);
  hull.body = 7;
  Collider* h = Named(world.CreateCollider(SphereShape{}, hull), "hull");
  world.Step();
  EXPECT_TRUE(log.empty());
  h->SetBody(8);
  world.Step();
  EXPECT_THAT(log, ElementsAre("enter wing<hull"));
}

TEST_F(PhysicsWorldTest, TwoSolidCollidersRaiseNothing) {
  TriggerRecorder events(log, "a");
  ColliderSettings a = At(0, 0, 0);
  a.listener = &events;
  Named(world.CreateCollider(SphereShape{}, a), "a");
  Collider* b = Named(world.CreateCollider(SphereShape{}, At(0.2f, 0, 0)), "b");
  world.Step();
  EXPECT_TRUE(log.empty());
  b->SetTrigger(true);
  world.Step();
  EXPECT_THAT(log, ElementsAre("enter a<b"));
}

TEST_F(PhysicsWorldTest, DisabledCollidersAreIgnored) {
  TriggerRecorder events(log, "zone");
  ColliderSettings zone = At(0, 0, 0, PhysicsLayer::Default, true);
  zone.listener = &events;
  Collider* z = Named(world.CreateCollider(BoxShape{{}, {4, 4, 4}}, zone), "zone");
  Collider* ball = Named(world.CreateCollider(SphereShape{}, At(0, 0, 0)), "ball");
  world.Step();
  ASSERT_THAT(log, ElementsAre("enter zone<ball"));

  log.clear();
  ball->SetEnabled(false);
  world.Step();
  EXPECT_THAT(log, ElementsAre("exit zone<ball"));
  log.clear();
  world.Step();
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(world.OverlapSphere({0, 0, 0}, 0.1f) == std::vector<Collider*>{z});
  EXPECT_EQ(world.Raycast({0, 0, -10}, {0, 0, 1})->collider, z);
  z->SetEnabled(false);
  EXPECT_FALSE(world.Raycast({0, 0, -10}, {0, 0, 1}));
  EXPECT_FALSE(world.SphereCast({0, 0, -10}, 0.5f, {0, 0, 1}));

  // Both back in place without moving: the pair is found again.
  z->SetEnabled(true);
  ball->SetEnabled(true);
  world.Step();
  EXPECT_THAT(log, ElementsAre("enter zone<ball"));
  EXPECT_EQ(world.Raycast({0, 0, -10}, {0, 0, 1})->collider, z);

  // A collider made disabled takes no part until enabled.
  log.clear();
  ColliderSettings off = At(0, 0, 0);
  off.enabled = false;
  Collider* late = Named(world.CreateCollider(SphereShape{}, off), "late");
  world.Step();
  EXPECT_THAT(log, ElementsAre("stay zone<ball"));
  log.clear();
  late->SetEnabled(true);
  world.Step();
  EXPECT_THAT(log, ElementsAre("enter zone<late", "stay zone<ball"));
}

TEST_F(PhysicsWorldTest, KinematicBodyMovesByItsPose) {
  Collider* box = world.CreateCollider(BoxShape{{0, 1, 0}, {2, 2, 2}}, At(0, 0, 10));
  EXPECT_NEAR(world.Raycast({0, 1, 0}, {0, 0, 1})->distance, 9, 0.05f);
  EXPECT_FALSE(world.Raycast({0, -0.5f, 0}, {0, 0, 1})) << "the centre lifts the box to y 0..2";

  // Turned 90 degrees about Z, the offset centre swings to -x.
  const float h = std::sqrt(0.5f);
  box->SetPose({50, 0, 0}, {0, 0, h, h});
  EXPECT_FALSE(world.Raycast({0, 1, 0}, {0, 0, 1}));
  auto hit = world.Raycast({49, 0, -20}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, box);
  EXPECT_VEC(hit->point, 49, 0, -1);
  EXPECT_FALSE(world.Raycast({50.5f, 0, -20}, {0, 0, 1}));
  EXPECT_EQ(box->Position().x, 50);

  box->SetScale({1, 3, 1});  // the centre and the size grow with it
  EXPECT_TRUE(world.Raycast({47.5f, 0, -20}, {0, 0, 1}));
  EXPECT_TRUE(world.OverlapSphere({47.5f, 0, 0}, 0.1f) == std::vector<Collider*>{box});

  // Moving a trigger through a resting collider raises its events too.
  TriggerRecorder events(log, "gate");
  ColliderSettings gate = At(100, 0, 0, PhysicsLayer::Default, true);
  gate.listener = &events;
  Collider* g = Named(world.CreateCollider(SphereShape{{}, 1}, gate), "gate");
  box->SetUserData(const_cast<char*>("box"));
  world.Step();
  EXPECT_TRUE(log.empty());
  g->SetPose({48, 0, 0}, {});
  world.Step();
  EXPECT_THAT(log, ElementsAre("enter gate<box"));
}

TEST_F(PhysicsWorldTest, FastSphereJumpsAThinWallButTheSweepCatchesIt) {
  TriggerRecorder events(log, "bullet");
  Collider* wall = Named(world.CreateCollider(BoxShape{{}, {10, 10, 0.05f}}, At(0, 0, 0, PhysicsLayer::Plane)), "wall");
  ColliderSettings s = At(0, 0, -5, PhysicsLayer::Bullet, true);
  s.listener = &events;
  Collider* bullet = Named(world.CreateCollider(SphereShape{{}, 0.1f}, s), "bullet");
  world.Step();

  // One tick of a 400 u/s bullet is 10 units.
  const Vector3 from = bullet->Position();
  const Vector3 to{0, 0, 5};
  const Vector3 motion{to.x - from.x, to.y - from.y, to.z - from.z};
  const float length = std::sqrt(motion.x * motion.x + motion.y * motion.y + motion.z * motion.z);
  const std::int32_t mask = LayerMask::GetMask({"Plane", "Echo"}) & world.CollisionMask(bullet->Layer());
  auto swept = world.SphereCastAll(from, 0.1f, motion, length, mask);
  bullet->SetPose(to, {});
  world.Step();
  EXPECT_TRUE(log.empty()) << "the overlap test alone misses the wall";
  ASSERT_EQ(swept.size(), 1u);
  EXPECT_EQ(swept[0].collider, wall);
  EXPECT_NEAR(swept[0].distance, 5 - 0.025f - 0.1f, 0.05f);

  // The same sweep with a mask that leaves the wall's layer out goes through.
  EXPECT_TRUE(world.SphereCastAll(from, 0.1f, motion, length, LayerMask::GetMask({"Echo"})).empty());
}

TEST_F(PhysicsWorldTest, CallbacksMayDestroyAndDisableColliders) {
  struct Destroyer : ITriggerListener {
    PhysicsWorld* world;
    std::vector<std::string>* log;
    void OnTriggerEnter(Collider& other) override {
      log->push_back(std::string("hit ") + static_cast<const char*>(other.UserData()));
      world->DestroyCollider(&other);
    }
  } destroyer;
  destroyer.world = &world;
  destroyer.log = &log;
  TriggerRecorder bulletEvents(log, "b");
  ColliderSettings jet = At(0, 0, 0, PhysicsLayer::Plane, true);
  jet.listener = &destroyer;
  Named(world.CreateCollider(BoxShape{{}, {4, 4, 4}}, jet), "jet");
  std::vector<Collider*> bullets;
  const char* names[] = {"b1", "b2", "b3"};
  for (const char* name : names) {
    ColliderSettings s = At(0, 0, 0, PhysicsLayer::Bullet);
    s.listener = &bulletEvents;
    bullets.push_back(Named(world.CreateCollider(SphereShape{{}, 0.2f}, s), name));
  }
  world.Step();
  // Each bullet is destroyed by the jet's callback before its own would run.
  EXPECT_THAT(log, ElementsAre("hit b1", "hit b2", "hit b3"));
  EXPECT_EQ(world.ColliderCount(), 1u);
  log.clear();
  world.Step();
  EXPECT_TRUE(log.empty()) << "destroyed colliders leave silently";
  EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 1).size(), 1u);
}

// Destroyed colliders stay in the world's list until a share of it is dead:
// a world that made and lost many, some of them inside its own trigger
// callbacks, must answer as one that was only ever given the survivors.
TEST(PhysicsChurnTest, AWorldThatLostMostOfItsCollidersAnswersAsOneMadeWithoutThem) {
  struct Case {
    int made;
    int keepEvery;  // the others are destroyed before the first step
    bool probes;
  };
  const Case cases[] = {{4, 2, false}, {12, 4, false}, {12, 4, true}, {40, 7, true}, {40, 1, true}, {9, 9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("made " + std::to_string(c.made) + ", keep every " + std::to_string(c.keepEvery));
    // Runs the same story in a world; `all` makes every collider, the
    // doomed ones too.
    auto run = [&c](bool all) {
      PhysicsWorld world;
      std::vector<std::string> log;
      std::vector<std::string> names;
      names.reserve(static_cast<std::size_t>(c.made) + 1);
      // The gate destroys every third sphere that enters it.
      struct Gate : ITriggerListener {
        PhysicsWorld* world;
        std::vector<std::string>* log;
        std::vector<Collider*> destroyed;
        void OnTriggerEnter(Collider& other) override {
          const std::string name = static_cast<const char*>(other.UserData());
          log->push_back("gate " + name);
          if (std::stoi(name.substr(1)) % 3 != 0) return;
          world->DestroyCollider(&other);
          destroyed.push_back(&other);
        }
      } gate;
      gate.world = &world;
      gate.log = &log;
      ColliderSettings g = At(0, 0, 0, PhysicsLayer::Plane, true);
      g.listener = &gate;
      names.push_back("gate");
      world.CreateCollider(BoxShape{{}, {6, 6, 6}}, g)->SetUserData(names.back().data());
      std::vector<Collider*> spheres;
      std::vector<TriggerRecorder> recorders;
      recorders.reserve(static_cast<std::size_t>(c.made));
      for (int i = 0; i < c.made; ++i) {
        const bool kept = i % c.keepEvery == 0;
        names.push_back("s" + std::to_string(i));
        recorders.emplace_back(log, names.back());
        if (!kept && !all) continue;
        ColliderSettings s = At(-6.0f - static_cast<float>(i % 5), static_cast<float>(i % 3) - 1.0f, 0,
                                PhysicsLayer::Bullet, true);
        s.probe = c.probes && i % 2 == 0;
        s.listener = &recorders.back();
        Collider* sphere = world.CreateCollider(SphereShape{{}, 0.3f}, s);
        sphere->SetUserData(names.back().data());
        if (kept) spheres.push_back(sphere);
        else world.DestroyCollider(sphere);
      }
      std::vector<std::string> answers;
      auto ask = [&] {
        answers.push_back("count " + std::to_string(world.ColliderCount()));
        std::string found = "overlap";
        for (Collider* o : world.OverlapSphere({0, 0, 0}, 9)) found += std::string(" ") + static_cast<const char*>(o->UserData());
        answers.push_back(found);
        std::string hits = "ray";
        for (const RaycastHit& h : world.RaycastAll({-20, 0, 0}, {1, 0, 0}, 40))
          hits += std::string(" ") + static_cast<const char*>(h.collider->UserData());
        answers.push_back(hits);
      };
      // Four steps across the gate, the spheres that are left moved each time.
      for (int step = 0; step < 4; ++step) {
        world.Step();
        ask();
        std::vector<Collider*> left;
        for (Collider* sphere : spheres) {
          if (std::find(gate.destroyed.begin(), gate.destroyed.end(), sphere) != gate.destroyed.end()) continue;
          sphere->SetPose(sphere->Position() + Vector3{4.0f, 0, 0}, {});
          left.push_back(sphere);
        }
        spheres = std::move(left);
      }
      log.insert(log.end(), answers.begin(), answers.end());
      return log;
    };
    EXPECT_EQ(run(true), run(false));
  }
}

TEST_F(PhysicsWorldTest, OverlapSphereListsTouchingCollidersInIdOrder) {
  Collider* a = world.CreateCollider(BoxShape{}, At(1.2f, 0, 0, PhysicsLayer::Plane));
  Collider* b = world.CreateCollider(SphereShape{}, At(-1.2f, 0, 0));
  world.CreateCollider(SphereShape{}, At(0, 3, 0));
  Collider* mesh = world.CreateCollider(MeshShape{Ground(5), false}, At(0, -0.5f, 0, PhysicsLayer::Water));
  EXPECT_TRUE(world.OverlapSphere({0, 0, 0}, 1) == (std::vector<Collider*>{a, b, mesh}));
  EXPECT_TRUE(world.OverlapSphere({0, 0, 0}, 1, LayerMask::GetMask({"Plane"})) == std::vector<Collider*>{a});
  EXPECT_TRUE(world.OverlapSphere({0, 0, 0}, 0.45f).empty());
}

TEST_F(PhysicsWorldTest, ConvexMeshCanBeATrigger) {
  auto tetra = std::make_shared<MeshData>();
  tetra->vertices = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  tetra->triangles = {0, 1, 2, 0, 1, 3, 0, 2, 3, 1, 2, 3};
  TriggerRecorder events(log, "hull");
  ColliderSettings s = At(0, 0, 0, PhysicsLayer::Plane, true);
  s.listener = &events;
  Named(world.CreateCollider(MeshShape{tetra, true}, s), "hull");
  Collider* ball = Named(world.CreateCollider(SphereShape{{}, 0.2f}, At(0.3f, 0.3f, 0.3f)), "ball");
  world.Step();
  EXPECT_THAT(log, ElementsAre("enter hull<ball"));
  log.clear();
  ball->SetPose({1.5f, 1.5f, 1.5f}, {});  // beyond the slanted face
  world.Step();
  EXPECT_THAT(log, ElementsAre("exit hull<ball"));
}

TEST(PhysicsWorldsTest, WorldsAreIndependent) {
  PhysicsWorld one, two;
  one.CreateCollider(BoxShape{}, At(0, 0, 5));
  two.IgnoreLayerCollision(0, 0);
  EXPECT_TRUE(one.Raycast({0, 0, 0}, {0, 0, 1}));
  EXPECT_FALSE(two.Raycast({0, 0, 0}, {0, 0, 1}));
  EXPECT_FALSE(one.GetIgnoreLayerCollision(0, 0));
  Collider* other = two.CreateCollider(BoxShape{});
  one.DestroyCollider(other);  // not its collider: ignored
  EXPECT_EQ(two.ColliderCount(), 1u);
}

}  // namespace
}  // namespace cv

namespace cv {
namespace {

// Two worlds built alike, one with the movers as probes: every step's events,
// and queries that can see the movers, must come out the same.
// A single ray learns which colliders it starts in from those it reaches; the
// *All form still overlaps its start first. Both must skip the same ones.
TEST_F(PhysicsWorldTest, ARayStartingInsideSkipsWhatItStartsInAsTheOverlapFindsIt) {
  world.IgnoreLayerCollision(PhysicsLayer::Bullet, PhysicsLayer::Bullet);
  ColliderSettings capsule = At(0, 0, 0, PhysicsLayer::Plane, true);
  capsule.rotation = Quaternion::Euler(20, 35, 0);
  world.CreateCollider(CapsuleShape{{}, 1.5f, 10.0f, CapsuleDirection::Z}, capsule);
  ColliderSettings offset = At(0.5f, 0, 0, PhysicsLayer::Plane);
  offset.rotation = Quaternion::Euler(0, 70, 30);
  offset.body = 7;
  world.CreateCollider(CapsuleShape{{0, 0.5f, 2}, 0.8f, 4.0f, CapsuleDirection::Y}, offset);
  ColliderSettings box = At(0, -3, 4);
  box.rotation = Quaternion::Euler(0, 45, 10);
  world.CreateCollider(BoxShape{{}, {6, 1, 6}}, box);
  world.CreateCollider(SphereShape{{}, 1.0f}, At(2, 0, 1, PhysicsLayer::Default, true));
  ColliderSettings probe = At(-1, 0.5f, 0, PhysicsLayer::Bullet, true);
  probe.probe = true;
  probe.rotation = Quaternion::Euler(10, 20, 30);
  world.CreateCollider(BoxShape{{}, {1.6f, 1.6f, 1.6f}}, probe);
  probe.position = {1, -1, -2};
  world.CreateCollider(SphereShape{{}, 0.8f}, probe);
  // Rays from inside a convex shape find nothing of it anyway; a start just
  // off a mesh's face touches it, and the ray would hit that face.
  auto quad = std::make_shared<MeshData>();
  quad->vertices = {{-4, 0, -4}, {4, 0, -4}, {4, 0, 4}, {-4, 0, 4}};
  quad->triangles = {0, 1, 2, 0, 2, 3};
  world.CreateCollider(MeshShape{quad, false}, At(0, 2.5f, 0));
  ColliderSettings probeQuad = At(0, -2.2f, 0, PhysicsLayer::Bullet);
  probeQuad.probe = true;
  world.CreateCollider(MeshShape{quad, false}, probeQuad);

  std::vector<Vector3> origins;
  for (float x = -3.9f; x < 4; x += 1.3f)
    for (float y = -3.7f; y < 4; y += 1.1f)
      for (float z = -4.1f; z < 5; z += 1.7f) origins.push_back({x, y, z});
  for (const Vector3& p : {Vector3{0, 0, 0}, Vector3{2, 0, 1}, Vector3{-1, 0.5f, 0}, Vector3{0.5f, 0.5f, 2}})
    origins.push_back(p);
  for (float x : {-3.1f, 0.7f, 2.9f})
    for (float y : {2.5f + 5e-5f, -2.2f - 5e-5f}) origins.push_back({x, y, 1.3f});
  const Vector3 directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0.3f, -0.5f, 0.8f}};
  struct Filter {
    std::int32_t mask;
    QueryTriggerInteraction triggers;
  };
  const Filter filters[] = {{LayerMask::AllLayers, QueryTriggerInteraction::UseGlobal},
                            {LayerMask::AllLayers, QueryTriggerInteraction::Ignore},
                            {LayerMask::Bit(PhysicsLayer::Plane) | LayerMask::Bit(PhysicsLayer::Default),
                             QueryTriggerInteraction::UseGlobal},
                            {LayerMask::Bit(PhysicsLayer::Bullet), QueryTriggerInteraction::Collide}};
  int hits = 0, startsInside = 0;
  for (const Vector3& o : origins) {
    if (!world.OverlapSphere(o, 1e-3f).empty()) ++startsInside;
    for (const Vector3& d : directions)
      for (const Filter& f : filters) {
        const auto one = world.Raycast(o, d, 30.0f, f.mask, f.triggers);
        const auto all = world.RaycastAll(o, d, 30.0f, f.mask, f.triggers);
        ASSERT_EQ(one.has_value(), !all.empty()) << o.x << " " << o.y << " " << o.z;
        if (!one) continue;
        ++hits;
        EXPECT_EQ(one->collider, all.front().collider) << o.x << " " << o.y << " " << o.z;
        EXPECT_NEAR(one->distance, all.front().distance, 1e-4f);
      }
  }
  // The fixture does what it should: many starts inside, many hits; and a
  // start by a face does not see that face.
  EXPECT_GT(startsInside, 20);
  for (float y : {2.5f + 5e-5f, -2.2f - 5e-5f}) {
    const auto down = world.Raycast({0.7f, y, 1.3f}, {0, y > 0 ? -1.0f : 1.0f, 0}, 0.5f, LayerMask::AllLayers,
                                    QueryTriggerInteraction::Ignore);
    EXPECT_FALSE(down) << y;
  }
  EXPECT_GT(hits, 200);
}

namespace {

// A capsule posed off its world axes, with its centre off its collider's origin.
struct TiltedCapsule {
  Vector3 position{3, 1, -2};
  Quaternion rotation = Quaternion::Euler(30, 60, 15);
  Vector3 center{0.5f, 0, 1};
  float radius = 1.0f, half = 2.0f;  // height 6: an axis from -2 to 2 along local x

  Collider* Make(PhysicsWorld& world, int layer = PhysicsLayer::Plane, bool trigger = false) const {
    ColliderSettings s = At(position.x, position.y, position.z, layer, trigger);
    s.rotation = rotation;
    return world.CreateCollider(CapsuleShape{center, radius, 2 * (half + radius), CapsuleDirection::X}, s);
  }
  Vector3 World(const Vector3& local) const { return position + rotation * (center + local); }
  Vector3 WorldDirection(const Vector3& local) const { return rotation * local; }
};

// Where a case stands off the capsule: beside the axis at `along` (-2..2), or
// beyond an end, leaning `lean` degrees from the side towards the axis.
struct NearCapsule {
  float along, lean, gap;
};

Vector3 Outward(const NearCapsule& c) {
  const float a = c.lean * Mathf::Deg2Rad;
  const float sign = c.along < 0 ? -1.0f : 1.0f;
  return Vector3{sign * std::sin(a), std::cos(a) * 0.6f, std::cos(a) * 0.8f};
}

const NearCapsule kNearCapsule[] = {
    {0, 0, -0.05f}, {0, 0, 0.05f},   {0, 0, 0.3f},   {0, 0, 0.8f},   {1.9f, 0, -0.05f}, {1.9f, 0, 0.05f},
    {2, 40, -0.05f}, {2, 40, 0.05f}, {-2, 70, -0.05f}, {-2, 70, 0.3f}, {-2, 90, -0.05f}, {2, 90, 0.05f},
    {2, 90, 0.8f},   {-1.2f, 0, -0.3f}};

}  // namespace

// Rays close to a capsule's surface, beside it and round its ends, hit it
// exactly when they pass inside its radius, however it is posed: the rays
// that plainly pass wide are skipped before Bullet's test, and no other.
TEST_F(PhysicsWorldTest, RaysNearATiltedCapsuleHitItJustWhenTheyPassInsideItsRadius) {
  const TiltedCapsule capsule;
  Collider* target = capsule.Make(world);
  for (const NearCapsule& c : kNearCapsule) {
    const Vector3 out = Outward(c);
    const Vector3 end{c.along < 0 ? -capsule.half : capsule.half, 0, 0};
    const Vector3 closest = c.lean > 0 ? end : Vector3{c.along, 0, 0};
    const Vector3 passing = closest + out * (capsule.radius + c.gap);
    // Square to the way out (and so to the axis beside it): the nearest point stays `closest`.
    Vector3 across = Vector3::Cross(out, Vector3{1, 0, 0});
    if (across.sqrMagnitude() < 1e-6f) across = Vector3::Cross(out, Vector3{0, 1, 0});
    across = across.normalized();
    const Vector3 from = capsule.World(passing - across * 20.0f);
    const auto hit = world.Raycast(from, capsule.WorldDirection(across), 40.0f);
    const bool inside = c.gap < 0;
    EXPECT_EQ(hit.has_value() && hit->collider == target, inside) << c.along << " " << c.lean << " " << c.gap;
  }
  // Along the axis, from beyond an end: inside the radius it meets the cap.
  for (float side : {0.95f, 1.05f, 1.4f, 2.0f}) {
    const Vector3 from = capsule.World({8, side * 0.6f, side * 0.8f});
    const auto hit = world.Raycast(from, capsule.WorldDirection({-1, 0, 0}), 20.0f);
    EXPECT_EQ(hit.has_value(), side < 1.0f) << side;
  }
}

// A ray starting near a tilted capsule, aimed at its axis, meets it at the
// gap when it starts outside and finds nothing of it from inside, whether
// the start is plainly off or in (decided without the contact test) or close
// to the surface; and it agrees with RaycastAll, which overlaps its start.
TEST_F(PhysicsWorldTest, ARayStartingNearATiltedCapsuleMeetsItJustWhenItStartsOutside) {
  const TiltedCapsule capsule;
  Collider* target = capsule.Make(world, PhysicsLayer::Plane, true);
  for (const NearCapsule& c : kNearCapsule)
    for (float scale : {1.0f, 0.4f, 2.5f}) {
      const float gap = c.gap * scale;
      const Vector3 end{c.along < 0 ? -capsule.half : capsule.half, 0, 0};
      const Vector3 closest = c.lean > 0 ? end : Vector3{c.along, 0, 0};
      const Vector3 out = Outward(c);
      const Vector3 from = capsule.World(closest + out * (capsule.radius + gap));
      const std::string where = std::to_string(c.along) + " " + std::to_string(c.lean) + " " + std::to_string(gap);
      for (float sense : {-1.0f, 1.0f}) {
        const Vector3 direction = capsule.WorldDirection(out * sense);
        const auto one = world.Raycast(from, direction, 10.0f);
        const auto all = world.RaycastAll(from, direction, 10.0f);
        ASSERT_EQ(one.has_value(), !all.empty()) << where;
        if (one) {
          EXPECT_EQ(one->collider, all.front().collider) << where;
        }
        const bool meets = gap > 0 && sense < 0;
        ASSERT_EQ(one.has_value() && one->collider == target, meets) << where << " sense " << sense;
        // Bullet's ray against a convex shape is good to about a centimetre.
        if (meets) {
          EXPECT_NEAR(one->distance, gap, 2e-2f) << where;
        }
      }
    }
}

// A ray starting just outside a tilted capsule, beside it or beyond an end,
// and heading away from it, along it or back towards it, meets it as a thin
// sphere swept along the same line does (Bullet's sweep, which no ray short
// cut decides), and as the geometry says: the rays that leave the capsule are
// answered before Bullet's ray test, and no ray that may enter it.
TEST_F(PhysicsWorldTest, RaysStartingJustOutsideATiltedCapsuleMeetItAsASweptSphereDoes) {
  const TiltedCapsule capsule;
  Collider* target = capsule.Make(world);
  const NearCapsule starts[] = {{0, 0, 0.02f},    {0, 0, 0.07f},   {0, 0, 0.3f},   {1.5f, 0, 0.45f},
                                {2, 0, 0.07f},    {2, 40, 0.02f},  {2, 40, 0.2f},  {-2, 70, 0.07f},
                                {-2, 90, 0.02f},  {-2, 90, 0.07f}, {2, 90, 0.3f},  {-1.2f, 0, 0.6f}};
  constexpr float kSweep = 1e-3f;
  for (const NearCapsule& c : starts) {
    const Vector3 end{c.along < 0 ? -capsule.half : capsule.half, 0, 0};
    const Vector3 closest = c.lean > 0 ? end : Vector3{c.along, 0, 0};
    const Vector3 out = Outward(c);
    const Vector3 local = closest + out * (capsule.radius + c.gap);
    Vector3 across = Vector3::Cross(out, Vector3{0, 0, 1});
    if (across.sqrMagnitude() < 1e-6f) across = Vector3::Cross(out, Vector3{0, 1, 0});
    across = across.normalized();
    const Vector3 sideways = Vector3::Cross(out, across).normalized();
    for (const Vector3& turn : {across, sideways})
      for (float degrees : {0.0f, 45.0f, 80.0f, 89.0f, 91.0f, 100.0f, 135.0f, 180.0f}) {
        const float a = degrees * Mathf::Deg2Rad;
        const Vector3 heading = out * std::cos(a) + turn * std::sin(a);
        // The nearest approach of the ray's 10 m to the axis, in the capsule's frame.
        double nearest = 1e9;
        for (int i = 0; i <= 20000; ++i) {
          const Vector3 p = local + heading * (10.0f * static_cast<float>(i) / 20000.0f);
          const double x = std::clamp(static_cast<double>(p.x), -2.0, 2.0);
          const double dx = p.x - x;
          nearest = std::min(nearest, std::sqrt(dx * dx + static_cast<double>(p.y) * p.y + static_cast<double>(p.z) * p.z));
        }
        const std::string where = std::to_string(c.along) + " " + std::to_string(c.lean) + " " +
                                  std::to_string(c.gap) + " at " + std::to_string(degrees);
        // Grazing rays are Bullet's alone to decide, to its own precision.
        if (std::fabs(nearest - capsule.radius) < 0.01) continue;
        const bool enters = nearest < capsule.radius;
        const Vector3 from = capsule.World(local);
        const Vector3 direction = capsule.WorldDirection(heading);
        const auto ray = world.Raycast(from, direction, 10.0f);
        const auto swept = world.SphereCast(from, kSweep, direction, 10.0f);
        EXPECT_EQ(ray.has_value() && ray->collider == target, enters) << where;
        EXPECT_EQ(swept.has_value() && swept->collider == target, enters) << where;
      }
  }
}

// In a world of many colliders on several layers, some moved about (so the
// broadphase holds them in both of its trees, with bounds grown along their
// motion), a ray finds what the nearest hit among worlds of one collider each
// (a probe, which the ray tests by itself) would be: no collider is passed
// over, whatever its layer or place.
TEST(PhysicsRayTest, ARayInACrowdFindsTheNearestOfWhatEachColliderAloneWouldGive) {
  struct Made {
    ColliderShape shape;
    ColliderSettings settings;
  };
  std::vector<Made> made;
  const int layers[] = {PhysicsLayer::Default, PhysicsLayer::Plane, PhysicsLayer::Missile};
  for (int i = 0; i < 30; ++i) {
    const float x = static_cast<float>((i * 37) % 41) - 20.0f, y = static_cast<float>((i * 23) % 17) - 8.0f,
                z = static_cast<float>((i * 11) % 29) - 14.0f;
    ColliderSettings s = At(x, y, z, layers[i % 3], i % 4 == 0);
    s.rotation = Quaternion::Euler(static_cast<float>(i * 17), static_cast<float>(i * 29), 0);
    ColliderShape shape = i % 3 == 0   ? ColliderShape{BoxShape{{}, {2, 1, 3}}}
                          : i % 3 == 1 ? ColliderShape{SphereShape{{}, 1.2f}}
                                       : ColliderShape{CapsuleShape{{}, 0.8f, 4.0f, CapsuleDirection::Z}};
    made.push_back({shape, s});
  }
  made.push_back({BoxShape{{}, {400, 10, 400}}, At(0, -20, 0, PhysicsLayer::Water)});  // a sea below them
  // Some colliders move in steps to where they stand, as jets and missiles do.
  auto pose = [](PhysicsWorld& world, Collider* c, const ColliderSettings& s, int i) {
    if (i % 2 != 0) return;
    for (int step = 5; step >= 0; --step) {
      c->SetPose(s.position + Vector3{static_cast<float>(step) * 3.0f, 0, static_cast<float>(step) * -2.0f}, s.rotation);
      world.Step();
    }
  };
  PhysicsWorld crowd;
  std::vector<Collider*> inCrowd;
  std::vector<std::unique_ptr<PhysicsWorld>> alone;
  std::vector<Collider*> aloneColliders;
  for (std::size_t i = 0; i < made.size(); ++i) {
    inCrowd.push_back(crowd.CreateCollider(made[i].shape, made[i].settings));
    // Alone, as a probe: tested by itself, never through the broadphase.
    ColliderSettings probe = made[i].settings;
    probe.probe = true;
    alone.push_back(std::make_unique<PhysicsWorld>());
    aloneColliders.push_back(alone.back()->CreateCollider(made[i].shape, probe));
    ASSERT_TRUE(inCrowd.back() && aloneColliders.back());
  }
  for (std::size_t i = 0; i < made.size(); ++i) {
    pose(crowd, inCrowd[i], made[i].settings, static_cast<int>(i));
    pose(*alone[i], aloneColliders[i], made[i].settings, static_cast<int>(i));
  }
  const std::int32_t masks[] = {LayerMask::AllLayers,
                                LayerMask::Bit(PhysicsLayer::Plane) | LayerMask::Bit(PhysicsLayer::Default) |
                                    LayerMask::Bit(PhysicsLayer::Water),
                                LayerMask::Bit(PhysicsLayer::Missile)};
  int hits = 0;
  for (int k = 0; k < 150; ++k) {
    const Vector3 origin{static_cast<float>((k * 13) % 50) - 25.0f, static_cast<float>((k * 7) % 24) - 10.0f,
                         static_cast<float>((k * 19) % 36) - 18.0f};
    const Vector3 direction = Vector3{std::sin(static_cast<float>(k)), std::cos(static_cast<float>(k) * 1.7f) - 0.3f,
                                      std::sin(static_cast<float>(k) * 0.6f + 1.0f)};
    for (std::int32_t mask : masks) {
      const auto got = crowd.Raycast(origin, direction, 40.0f, mask);
      int nearest = -1;
      float distance = 0;
      for (std::size_t i = 0; i < made.size(); ++i) {
        const auto one = alone[i]->Raycast(origin, direction, 40.0f, mask);
        if (one && (nearest < 0 || one->distance < distance)) {
          nearest = static_cast<int>(i);
          distance = one->distance;
        }
      }
      ASSERT_EQ(got.has_value(), nearest >= 0) << k << " " << mask;
      if (!got) continue;
      ++hits;
      EXPECT_EQ(got->collider, inCrowd[static_cast<std::size_t>(nearest)]) << k << " " << mask;
      EXPECT_FLOAT_EQ(got->distance, distance) << k << " " << mask;
    }
  }
  EXPECT_GT(hits, 60);
}

// A single ray that meets nothing it may hit is answered without Bullet's
// walk: rays ending just short of a collider, or just inside it, find what
// RaycastAll (always Bullet's walk) finds, for colliders of both of the
// broadphase's sets (one moved every step, the others left standing).
TEST_F(PhysicsWorldTest, RaysEndingJustShortOfOrJustInsideAColliderFindWhatTheFullWalkFinds) {
  world.CreateCollider(BoxShape{{}, {4, 2, 4}}, At(0, 0, 0));
  ColliderSettings turned = At(12, 0, 0);
  turned.rotation = Quaternion::Euler(0, 30, 20);
  world.CreateCollider(BoxShape{{}, {3, 3, 3}}, turned);
  world.CreateCollider(BoxShape{{}, {40000, 20, 40000}}, At(0, -1010, 0, PhysicsLayer::Water));  // top at -1000
  ColliderSettings jet = At(-12, 0, 0, PhysicsLayer::Plane, true);
  jet.rotation = Quaternion::Euler(0, 90, 0);
  Collider* moving = world.CreateCollider(CapsuleShape{{}, 1.0f, 8.0f, CapsuleDirection::Z}, jet);
  for (int step = 0; step < 6; ++step) {
    moving->SetPose({-12.0f + static_cast<float>(step) * 0.5f, 0, 0}, jet.rotation);
    world.Step();
  }
  // Surface points with their outward normals: the ray comes in along -normal.
  struct Surface {
    Vector3 point, normal;
  };
  const Surface surfaces[] = {
      {{0, 1, 0}, {0, 1, 0}},     {{2, 0, 0.5f}, {1, 0, 0}},  {{-1, 0, -2}, {0, 0, -1}},
      {{-9.5f, 0, 0}, {1, 0, 0}}, {{-9.5f, 0, 0}, Vector3{1, 0.2f, 0.1f}.normalized()},
      {{-12.5f, 1, 0}, {0, 1, 0}}, {{-4, -1000, 7}, {0, 1, 0}}, {{-4, -1000, 7}, Vector3{0.3f, 1, 0}.normalized()},
      {{12, 0, 0} , {1, 0, 0}},
  };
  const float ends[] = {-0.6f, -0.3f, -0.05f, 0.05f, 0.3f, 0.7f, 3.0f};  // past the surface when negative
  const float lengths[] = {5.0f, 300.0f};
  const std::int32_t mask = LayerMask::Bit(PhysicsLayer::Plane) | LayerMask::Bit(PhysicsLayer::Default) |
                            LayerMask::Bit(PhysicsLayer::Water);
  int hits = 0, misses = 0;
  for (const Surface& s : surfaces)
    for (float end : ends)
      for (float length : lengths) {
        const Vector3 origin = s.point + s.normal * (end + length);
        const Vector3 direction = s.normal * -1.0f;
        SCOPED_TRACE(testing::Message() << s.point.x << "," << s.point.y << "," << s.point.z << " end " << end
                                        << " length " << length);
        const auto one = world.Raycast(origin, direction, length, mask);
        const auto all = world.RaycastAll(origin, direction, length, mask);
        ASSERT_EQ(one.has_value(), !all.empty());
        if (!one) {
          ++misses;
          continue;
        }
        ++hits;
        EXPECT_EQ(one->collider, all.front().collider);
        EXPECT_EQ(one->distance, all.front().distance);
      }
  EXPECT_GT(hits, 20);
  EXPECT_GT(misses, 20);
}

// A ray that asks for a layer finds a collider moved onto it, and no longer
// one moved off it, disabled or destroyed.
TEST_F(PhysicsWorldTest, ARayFollowsAColliderAcrossLayersAndOutOfTheWorld) {
  Collider* box = world.CreateCollider(BoxShape{{}, {2, 2, 2}}, At(0, 0, 10, PhysicsLayer::Default));
  const std::int32_t plane = LayerMask::Bit(PhysicsLayer::Plane);
  auto hits = [&] { return world.Raycast({0, 0, 0}, {0, 0, 1}, 30.0f, plane).has_value(); };
  EXPECT_FALSE(hits());
  box->SetLayer(PhysicsLayer::Plane);
  EXPECT_TRUE(hits());
  box->SetEnabled(false);
  EXPECT_FALSE(hits());
  box->SetEnabled(true);
  EXPECT_TRUE(hits());
  box->SetLayer(PhysicsLayer::Missile);
  EXPECT_FALSE(hits());
  box->SetLayer(PhysicsLayer::Plane);
  world.DestroyCollider(box);
  EXPECT_FALSE(hits());
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 30.0f).has_value());
}

// How often a bullet sphere of `radius` at `at` enters what `place` puts in a
// world: [0] as a broadphase sphere, [1] as a probe.
template <class Place>
std::array<int, 2> EntersAsSphereAndAsProbe(Place place, Vector3 at, float radius) {
  struct Count : ITriggerListener {
    int enters = 0;
    void OnTriggerEnter(Collider&) override { ++enters; }
  };
  std::array<int, 2> enters{};
  for (bool probe : {false, true}) {
    PhysicsWorld world;
    Count count;
    place(world);
    ColliderSettings s = At(at.x, at.y, at.z, PhysicsLayer::Bullet, true);
    s.probe = probe;
    s.listener = &count;
    world.CreateCollider(SphereShape{{}, radius}, s);
    world.Step();
    enters[probe ? 1 : 0] = count.enters;
  }
  return enters;
}

// Bullets (probes) near a posed capsule touch it just as broadphase spheres do,
// and only when they reach it.
TEST(PhysicsProbeTest, ProbesNearATiltedCapsuleTouchItAsBroadphaseSpheresDo) {
  const TiltedCapsule capsule;
  constexpr float kRadius = 0.3f;
  // Deeper in, where a bullet is surely inside, and either side of that
  // slack's edge.
  std::vector<NearCapsule> cases(std::begin(kNearCapsule), std::end(kNearCapsule));
  cases.insert(cases.end(), {{0.7f, 0, -0.9f}, {-0.4f, 0, -0.1f}, {1.5f, 0, -0.03f}, {-0.2f, 0, -0.07f},
                             {-1, 0, 0.03f}, {2, 30, -0.6f}, {-2, 60, 0.03f}, {-2, 80, -0.04f}});
  for (const NearCapsule& c : cases) {
    const Vector3 end{c.along < 0 ? -capsule.half : capsule.half, 0, 0};
    const Vector3 closest = c.lean > 0 ? end : Vector3{c.along, 0, 0};
    const Vector3 at = capsule.World(closest + Outward(c) * (capsule.radius + kRadius + c.gap));
    const std::array<int, 2> enters =
        EntersAsSphereAndAsProbe([&](PhysicsWorld& world) { capsule.Make(world, PhysicsLayer::Plane, true); }, at, kRadius);
    EXPECT_EQ(enters[1], enters[0]) << c.along << " " << c.lean << " " << c.gap;
    EXPECT_EQ(enters[1], c.gap < 0 ? 1 : 0) << c.along << " " << c.lean << " " << c.gap;
  }
}

// Bullets (probes) in, across and by a box, from a sea of many kilometres to
// a small turned one, touch it just as broadphase spheres do; wholly inside
// it they always touch.
TEST(PhysicsProbeTest, ProbesInAndNearABoxTouchItAsBroadphaseSpheresDo) {
  struct Box {
    Vector3 position, size;
    Quaternion rotation;
  };
  const Box boxes[] = {{{0, -5, 0}, {40000, 10, 40000}, Quaternion::identity()},
                       {{3, 1, -2}, {8, 6, 10}, Quaternion::Euler(30, 60, 15)}};
  constexpr float kRadius = 2.5f;
  struct Case {
    Vector3 at;  // in the box's frame, in half sizes
    int touches;  // -1: whatever Bullet finds
  };
  const Case cases[] = {{{0, 0, 0}, 1},          {{0.3f, -0.2f, 0.1f}, 1}, {{0, 0.99f, 0}, -1},
                        {{0, 1.0f, 0}, -1},      {{0.5f, -1.05f, 0}, -1},  {{0.99f, 0.9f, 0.2f}, -1},
                        {{0, 1.6f, 0}, -1},      {{1.3f, 1.3f, 0}, -1},    {{1.2f, 1.2f, 1.2f}, -1}};
  for (const Box& box : boxes)
    for (const Case& c : cases) {
      const Vector3 half = box.size * 0.5f;
      // Towards a face the offset is its half size plus up to the radius.
      auto part = [&](float k, float h) { return std::fabs(k) <= 1 ? k * h : (k > 0 ? 1 : -1) * (h + (std::fabs(k) - 1) * 2 * kRadius); };
      const Vector3 local{part(c.at.x, half.x), part(c.at.y, half.y), part(c.at.z, half.z)};
      const Vector3 at = box.position + box.rotation * local;
      const std::array<int, 2> enters = EntersAsSphereAndAsProbe(
          [&](PhysicsWorld& world) {
            ColliderSettings b = At(box.position.x, box.position.y, box.position.z, PhysicsLayer::Water);
            b.rotation = box.rotation;
            world.CreateCollider(BoxShape{{}, box.size}, b);
          },
          at, kRadius);
      const std::string where = std::to_string(box.size.x) + ": " + std::to_string(c.at.x) + " " +
                                std::to_string(c.at.y) + " " + std::to_string(c.at.z);
      EXPECT_EQ(enters[1], enters[0]) << where;
      if (c.touches >= 0) {
        EXPECT_EQ(enters[1], c.touches) << where;
      }
    }
}

// A collider posed again with the same rotation keeps its worked-out basis;
// a new shape centre or scale must still move it.
TEST_F(PhysicsWorldTest, AColliderFollowsANewCentreOrScaleUnderTheSameRotation) {
  const Quaternion turned = Quaternion::Euler(0, 90, 0);
  ColliderSettings s = At(0, 0, 0);
  s.rotation = turned;
  Collider* box = world.CreateCollider(BoxShape{{0, 0, 3}, {1, 1, 1}}, s);
  auto hitsAt = [&](const Vector3& local) {
    const Vector3 p = box->Position() + turned * local;
    const auto hit = world.Raycast(p + Vector3{0, 5, 0}, {0, -1, 0}, 10.0f);
    return hit && hit->collider == box;
  };
  EXPECT_TRUE(hitsAt({0, 0, 3}));
  box->SetPose({1, 0, 0}, turned);
  box->SetPose({2, 0, 0}, turned);
  EXPECT_TRUE(hitsAt({0, 0, 3}));
  ASSERT_TRUE(box->SetShape(BoxShape{{0, 0, -3}, {1, 1, 1}}));
  EXPECT_FALSE(hitsAt({0, 0, 3}));
  EXPECT_TRUE(hitsAt({0, 0, -3}));
  box->SetScale({2, 2, 2});
  EXPECT_FALSE(hitsAt({0, 0, -3}));
  EXPECT_TRUE(hitsAt({0, 0, -6}));
  box->SetPose({2, 0, 0}, Quaternion::identity());
  const auto straight = world.Raycast({2, 5, -6}, {0, -1, 0}, 10.0f);
  EXPECT_TRUE(straight && straight->collider == box);
}

// A collider posed again under the rotation it had keeps its worked-out
// basis and moves only its origin: what rays and overlaps find of it must be,
// to the bit, what they find of one made at that pose from the start.
TEST(PhysicsPoseTest, AColliderPosedAgainAnswersToTheBitAsOneMadeWhereItNowIs) {
  const Quaternion tilted = Quaternion::Euler(20, 35, -10);
  const Quaternion turned = Quaternion::Euler(0, 90, 45);
  struct Pose {
    Vector3 position;
    Quaternion rotation;
    std::optional<ColliderShape> shape;  // given before the pose
    Vector3 scale{1, 1, 1};
  };
  const std::vector<ColliderShape> shapes = {BoxShape{{0.5f, 0, 2}, {2, 1, 3}},
                                             CapsuleShape{{0, 0.25f, -1}, 0.8f, 5, CapsuleDirection::Z},
                                             SphereShape{{1, -0.5f, 0}, 0.7f}};
  const std::vector<Pose> story = {
      {{0, 0, 0}, tilted, {}},
      {{1.5f, -0.25f, 3}, tilted, {}},  // the same rotation: the origin alone moves
      {{1.5f, -0.25f, 3}, tilted, {}},
      {{-2, 1, 0.5f}, turned, {}},
      {{-2.75f, 1, 0.5f}, turned, {}},
      {{-2.75f, 1, 0.5f}, turned, BoxShape{{-1, 0.5f, 0}, {1, 2, 1}}},  // a new centre, the same rotation
      {{-3, 1.25f, 0.5f}, turned, {}, {1.5f, 1.5f, 1.5f}},               // and a new scale
      {{4000.5f, -0.0f, -1200.25f}, turned, {}, {1.5f, 1.5f, 1.5f}},
      {{0, 0, 0}, Quaternion::identity(), {}, {1.5f, 1.5f, 1.5f}},
  };
  const std::vector<std::array<Vector3, 2>> rays = {
      {Vector3{-8, 0, 0}, Vector3{1, 0.05f, 0.02f}}, {Vector3{0, 8, 0.3f}, Vector3{0.03f, -1, 0}},
      {Vector3{0.2f, 0.1f, -9}, Vector3{0, 0, 1}},   {Vector3{-6, 5, 4}, Vector3{1, -0.8f, -0.6f}}};
  for (std::size_t shapeIndex = 0; shapeIndex < shapes.size(); ++shapeIndex) {
    for (bool probe : {false, true}) {
      SCOPED_TRACE("shape " + std::to_string(shapeIndex) + (probe ? ", probe" : ""));
      PhysicsWorld moved;
      ColliderSettings settings;
      settings.isTrigger = true;
      settings.probe = probe;
      settings.rotation = story.front().rotation;
      Collider* mover = moved.CreateCollider(shapes[shapeIndex], settings);
      ColliderShape shape = shapes[shapeIndex];
      for (std::size_t step = 0; step < story.size(); ++step) {
        const Pose& pose = story[step];
        if (pose.shape) {
          shape = *pose.shape;
          ASSERT_TRUE(mover->SetShape(shape));
        }
        mover->SetScale(pose.scale);
        mover->SetPose(pose.position, pose.rotation);
        PhysicsWorld fresh;
        ColliderSettings at = settings;
        at.position = pose.position;
        at.rotation = pose.rotation;
        at.scale = pose.scale;
        fresh.CreateCollider(shape, at);
        for (const auto& [from, along] : rays) {
          const Vector3 origin = from + pose.position;
          const std::vector<RaycastHit> a = moved.RaycastAll(origin, along, 40);
          const std::vector<RaycastHit> b = fresh.RaycastAll(origin, along, 40);
          ASSERT_EQ(a.size(), b.size()) << "step " << step;
          for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(std::memcmp(&a[i].distance, &b[i].distance, sizeof(float)), 0) << "step " << step;
            EXPECT_EQ(std::memcmp(&a[i].point, &b[i].point, sizeof(Vector3)), 0) << "step " << step;
            EXPECT_EQ(std::memcmp(&a[i].normal, &b[i].normal, sizeof(Vector3)), 0) << "step " << step;
          }
          const auto single = moved.SphereCast(origin, 0.2f, along, 40);
          const auto singleFresh = fresh.SphereCast(origin, 0.2f, along, 40);
          ASSERT_EQ(single.has_value(), singleFresh.has_value()) << "step " << step;
          if (single) {
            EXPECT_EQ(std::memcmp(&single->distance, &singleFresh->distance, sizeof(float)), 0);
          }
        }
        for (const Vector3& local : {Vector3{0, 0, 0}, Vector3{1, -0.5f, 0}, Vector3{0.5f, 0, 2}, Vector3{-1, 0.5f, 0}})
          EXPECT_EQ(moved.OverlapSphere(pose.position + local, 0.4f).size(),
                    fresh.OverlapSphere(pose.position + local, 0.4f).size())
              << "step " << step;
      }
    }
  }
}

TEST(PhysicsProbeTest, ProbesRaiseTheEventsAndHitsOfBroadphaseColliders) {
  struct Log : ITriggerListener {
    std::vector<std::string>* out = nullptr;
    std::uint32_t self = 0;
    void Add(const char* what, Collider& other) {
      out->push_back(std::string(what) + " " + std::to_string(self) + "<" + std::to_string(other.Id()));
    }
    void OnTriggerEnter(Collider& o) override { Add("enter", o); }
    void OnTriggerStay(Collider& o) override { Add("stay", o); }
    void OnTriggerExit(Collider& o) override { Add("exit", o); }
  };
  struct Scene {
    PhysicsWorld world;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Log>> listeners;
    std::vector<Collider*> targets, movers;
    Collider* Add(const ColliderShape& shape, ColliderSettings s) {
      listeners.push_back(std::make_unique<Log>());
      s.listener = listeners.back().get();
      Collider* c = world.CreateCollider(shape, s);
      listeners.back()->out = &log;
      listeners.back()->self = c->Id();
      return c;
    }
  };
  auto build = [](Scene& scene, bool probes) {
    // As in a match: movers never meet each other (probes cannot).
    scene.world.IgnoreLayerCollision(PhysicsLayer::Bullet, PhysicsLayer::Bullet);
    scene.world.IgnoreLayerCollision(PhysicsLayer::Bullet, PhysicsLayer::Missile);
    // Targets: a solid box, a trigger capsule, a solid sphere on a layer the movers ignore.
    scene.targets.push_back(scene.Add(BoxShape{{}, {4, 2, 6}}, At(0, 0, 0, PhysicsLayer::Plane)));
    scene.targets.push_back(scene.Add(CapsuleShape{{}, 1.0f, 5.0f, CapsuleDirection::Z}, At(6, 0, 0, PhysicsLayer::Plane, true)));
    scene.targets.push_back(scene.Add(SphereShape{{}, 2.0f}, At(-6, 0, 0, PhysicsLayer::Missile)));
    for (int i = 0; i < 12; ++i) {
      ColliderSettings s = At(-12.0f + static_cast<float>(i), static_cast<float>(i % 3) - 1.0f, 0.5f * static_cast<float>(i % 4),
                              PhysicsLayer::Bullet, true);
      s.probe = probes;
      scene.movers.push_back(scene.Add(SphereShape{{}, 0.3f}, s));
    }
  };
  Scene plain, probed;
  build(plain, false);
  build(probed, true);
  EXPECT_TRUE(probed.movers.front()->IsProbe());

  std::vector<std::string> plainHits, probedHits;
  auto queries = [](Scene& scene, std::vector<std::string>& out, float t) {
    const Vector3 origin{-14.0f + t, 0.2f, 0.1f};
    for (const RaycastHit& h : scene.world.RaycastAll(origin, {1, 0, 0}, 30.0f))
      out.push_back("ray " + std::to_string(h.collider->Id()) + " " + std::to_string(std::lround(h.distance * 100)));
    for (const RaycastHit& h : scene.world.SphereCastAll(origin, 0.5f, {1, 0.05f, 0}, 30.0f, LayerMask::Bit(PhysicsLayer::Bullet)))
      out.push_back("cast " + std::to_string(h.collider->Id()) + " " + std::to_string(std::lround(h.distance * 100)));
    for (Collider* c : scene.world.OverlapSphere({0, 0, 0}, 3.0f)) out.push_back("overlap " + std::to_string(c->Id()));
    if (auto h = scene.world.Raycast(origin, {1, 0, 0}, 30.0f, LayerMask::Bit(PhysicsLayer::Bullet)))
      out.push_back("first " + std::to_string(h->collider->Id()));
  };
  for (int step = 0; step < 60; ++step) {
    const float t = static_cast<float>(step) * 0.5f;
    for (Scene* scene : {&plain, &probed}) {
      for (std::size_t i = 0; i < scene->movers.size(); ++i) {
        Collider* m = scene->movers[i];
        m->SetPose({m->Position().x + 0.5f, m->Position().y, m->Position().z}, Quaternion::Euler(0, t * 10, 0));
        if (step == 20 && i == 3) m->SetEnabled(false);  // leaves its pairs with an exit
        if (step == 30 && i == 3) m->SetEnabled(true);
        if (step == 25 && i == 5) m->SetLayer(PhysicsLayer::Missile);  // now meets the sphere, not the other movers
      }
      if (step == 35) scene->world.DestroyCollider(scene->movers[7]);  // silently gone
      if (step == 35) scene->movers.erase(scene->movers.begin() + 7);
      scene->targets[0]->SetPose({0, 0, std::sin(t)}, {});
      scene->world.Step();
    }
    queries(plain, plainHits, t);
    queries(probed, probedHits, t);
  }
  EXPECT_EQ(probed.log, plain.log);
  EXPECT_EQ(probedHits, plainHits);
  // The scene does what it should: movers met the targets.
  EXPECT_GT(std::count_if(plain.log.begin(), plain.log.end(), [](const std::string& e) { return e.rfind("enter", 0) == 0; }), 10);
  EXPECT_GT(plainHits.size(), 20u);
  EXPECT_EQ(probed.world.ColliderCount(), plain.world.ColliderCount());
}

}  // namespace
}  // namespace cv

namespace cv {
namespace {

// Probes keep last step's order along x and are sorted again from it: movers
// that overtake one another, come, go and are switched off between steps
// must still meet just what the same spheres in the broadphase meet.
TEST(PhysicsProbeTest, ProbesThatOvertakeEachOtherMeetWhatBroadphaseSpheresMeet) {
  struct Log : ITriggerListener {
    std::vector<std::string>* out = nullptr;
    void Add(const char* what, Collider& self, Collider& other) {
      out->push_back(std::string(what) + " " + std::to_string(self.Id()) + "<" + std::to_string(other.Id()));
    }
  };
  struct Target final : Log {
    Collider* self = nullptr;
    void OnTriggerEnter(Collider& o) override { Add("enter", *self, o); }
    void OnTriggerExit(Collider& o) override { Add("exit", *self, o); }
  };
  struct Scene {
    PhysicsWorld world;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Target>> targets;
    std::vector<Collider*> movers;
    std::vector<float> speeds;
  };
  auto build = [](Scene& scene) {
    scene.world.IgnoreLayerCollision(PhysicsLayer::Bullet, PhysicsLayer::Bullet);
    for (int i = 0; i < 6; ++i) {
      auto t = std::make_unique<Target>();
      t->out = &scene.log;
      ColliderSettings s = At(-25.0f + 10.0f * static_cast<float>(i), 0, 0, PhysicsLayer::Plane, true);
      s.listener = t.get();
      t->self = i % 2 == 0 ? scene.world.CreateCollider(CapsuleShape{{}, 1.5f, 10.0f, CapsuleDirection::Z}, s)
                           : scene.world.CreateCollider(BoxShape{{}, {3, 3, 3}}, s);
      scene.targets.push_back(std::move(t));
    }
  };
  int made = 0;
  auto addMover = [](Scene& scene, int n, bool probe) {
    ColliderSettings s = At(-32.0f + static_cast<float>((n * 13) % 64), static_cast<float>(n % 3) - 1.0f,
                            static_cast<float>(n % 5) - 2.0f, PhysicsLayer::Bullet, true);
    s.probe = probe;
    scene.movers.push_back(scene.world.CreateCollider(SphereShape{{}, 0.4f}, s));
    scene.speeds.push_back(static_cast<float>((n * 7) % 11 - 5) * 0.9f);
  };
  Scene plain, probed;
  build(plain);
  build(probed);
  for (; made < 30; ++made) {
    addMover(plain, made, false);
    addMover(probed, made, true);
  }
  for (int step = 0; step < 80; ++step) {
    for (Scene* scene : {&plain, &probed}) {
      for (std::size_t i = 0; i < scene->movers.size(); ++i) {
        Collider* m = scene->movers[i];
        Vector3 p = m->Position();
        p.x += scene->speeds[i];
        if (p.x > 35 || p.x < -35) scene->speeds[i] = -scene->speeds[i];
        m->SetPose(p, {});
        m->SetEnabled((step + static_cast<int>(i)) % 9 != 0);
      }
      if (step % 4 == 0) {  // the oldest goes, a newcomer comes
        scene->world.DestroyCollider(scene->movers.front());
        scene->movers.erase(scene->movers.begin());
        scene->speeds.erase(scene->speeds.begin());
        addMover(*scene, made, scene == &probed);
      }
      scene->world.Step();
    }
    if (step % 4 == 0) ++made;
  }
  EXPECT_EQ(probed.log, plain.log);
  EXPECT_GT(std::count_if(plain.log.begin(), plain.log.end(), [](const std::string& e) { return e.rfind("enter", 0) == 0; }), 40);
}

}  // namespace
}  // namespace cv
