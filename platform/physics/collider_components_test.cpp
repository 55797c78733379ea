#include "platform/physics/collider_components.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/console.h"
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> gLog;

// Logs "<own object> enter <other object>".
class TriggerLog : public Component, public ITriggerHandler {
 public:
  void OnTriggerEnter(ColliderComponent& other) override { Add("enter", other); }
  void OnTriggerExit(ColliderComponent& other) override { Add("exit", other); }
  std::function<void(ColliderComponent&)> onEnter;

 private:
  void Add(const char* what, ColliderComponent& other) {
    gLog.push_back(name() + " " + what + " " + other.name());
    if (onEnter && std::string(what) == "enter") onEnter(other);
  }
};

class ColliderComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override { gLog.clear(); }

  // A jet: root with a kinematic body and the handler, model child with the
  // trigger box and a solid sphere that is part of the same body.
  GameObject* MakeJet(const char* name, Vector3 at) {
    GameObject* jet = GameObject::Create(name);
    jet->SetLayer(PhysicsLayer::Plane);
    jet->transform()->SetPosition(at);
    jet->AddComponent<Rigidbody>();
    jet->AddComponent<TriggerLog>();
    GameObject* model = GameObject::Create(std::string(name) + "Model", jet->transform());
    model->SetLayer(PhysicsLayer::Plane);
    auto* box = model->AddComponent<BoxCollider>();
    box->SetSize({4, 2, 6});
    box->SetIsTrigger(true);
    model->AddComponent<SphereCollider>()->SetRadius(1.5f);
    return jet;
  }

  GameObject* MakeBullet(Vector3 at) {
    GameObject* bullet = GameObject::Create("Bullet");
    bullet->SetLayer(PhysicsLayer::Bullet);
    bullet->transform()->SetPosition(at);
    auto* sphere = bullet->AddComponent<SphereCollider>();
    sphere->SetIsTrigger(true);
    sphere->SetRadius(0.2f);
    bullet->AddComponent<TriggerLog>();
    return bullet;
  }

  Runtime runtime;
  Physics physics;
};

TEST_F(ColliderComponentsTest, BulletEnteringAJetReachesBothObjects) {
  GameObject* jet = MakeJet("Jet", {0, 0, 0});
  GameObject* bullet = MakeBullet({0, 0, -20});
  physics.Simulate();
  EXPECT_TRUE(gLog.empty()) << "the parts of one body do not touch each other";

  bullet->transform()->SetPosition({0, 0, -2.5f});  // in the box, clear of the sphere
  physics.Simulate();
  EXPECT_THAT(gLog, ElementsAre("Jet enter Bullet", "Bullet enter JetModel"));

  gLog.clear();
  bullet->transform()->SetPosition({0, 0, -20});
  physics.Simulate();
  EXPECT_THAT(gLog, ElementsAre("Jet exit Bullet", "Bullet exit JetModel"));

  // The jet moves onto the bullet instead, which now touches the box and the
  // solid sphere: one contact per collider pair.
  gLog.clear();
  jet->transform()->SetPosition({0, 0, -19});
  physics.Simulate();
  EXPECT_THAT(gLog, ElementsAre("Jet enter Bullet", "Bullet enter JetModel", "Jet enter Bullet",
                                "Bullet enter JetModel"));
}

TEST_F(ColliderComponentsTest, QueriesFindTheComponentAndItsLayer) {
  GameObject* jet = MakeJet("Jet", {0, 0, 10});
  physics.Simulate();
  auto hit = physics.World().Raycast({0, 0, 0}, {0, 0, 1}, 100, LayerMask::GetMask({"Plane"}));
  ASSERT_TRUE(hit);
  ColliderComponent* c = ColliderComponent::Of(hit->collider);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetComponentInParent<Rigidbody>()->gameObject(), jet);
  EXPECT_EQ(c->attachedRigidbody(), jet->GetComponent<Rigidbody>());
  EXPECT_NEAR(hit->distance, 7, 0.05f);

  // Parent scale grows the colliders; the sync carries it over.
  jet->transform()->SetLocalScale({1, 1, 2});
  physics.Simulate();
  EXPECT_NEAR(physics.World().Raycast({0, 0, 0}, {0, 0, 1})->distance, 4, 0.05f);

  // A layer change moves it out of the mask.
  for (Transform* t : jet->transform()->children()) t->gameObject()->SetLayer(PhysicsLayer::Echo);
  physics.Simulate();
  EXPECT_FALSE(physics.World().Raycast({0, 0, 0}, {0, 0, 1}, 100, LayerMask::GetMask({"Plane"})));
  EXPECT_TRUE(physics.World().Raycast({0, 0, 0}, {0, 0, 1}, 100, LayerMask::GetMask({"Echo"})));
}

TEST_F(ColliderComponentsTest, CollidersLiveWhileEnabledAndActive) {
  GameObject* wall = GameObject::Create("Wall");
  wall->transform()->SetPosition({0, 0, 10});
  auto* box = wall->AddComponent<BoxCollider>();
  EXPECT_EQ(physics.World().ColliderCount(), 1u);
  EXPECT_TRUE(physics.World().Raycast({0, 0, 0}, {0, 0, 1}));

  box->SetEnabled(false);
  EXPECT_EQ(box->collider(), nullptr);
  EXPECT_FALSE(physics.World().Raycast({0, 0, 0}, {0, 0, 1}));
  box->SetEnabled(true);
  EXPECT_TRUE(physics.World().Raycast({0, 0, 0}, {0, 0, 1}));

  wall->SetActive(false);
  EXPECT_FALSE(physics.World().Raycast({0, 0, 0}, {0, 0, 1}));
  wall->SetActive(true);
  EXPECT_TRUE(physics.World().Raycast({0, 0, 0}, {0, 0, 1}));

  DestroyImmediate(wall);
  EXPECT_EQ(physics.World().ColliderCount(), 0u);
  physics.Simulate();
}

TEST_F(ColliderComponentsTest, MeshColliderJoinsWhenItGetsItsMesh) {
  auto mesh = std::make_shared<MeshData>();
  mesh->vertices = {{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}};
  mesh->triangles = {0, 2, 1, 0, 3, 2};
  GameObject* sea = GameObject::Create("Sea");
  sea->SetLayer(PhysicsLayer::Water);
  auto* meshCollider = sea->AddComponent<MeshCollider>();
  EXPECT_EQ(meshCollider->collider(), nullptr);
  meshCollider->SetSharedMesh(mesh);
  ASSERT_NE(meshCollider->collider(), nullptr);
  auto hit = physics.World().Raycast({3, 10, 3}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(ColliderComponent::Of(hit->collider), meshCollider);

  // A crash: the jet's trigger box enters the sea.
  GameObject* jet = MakeJet("Jet", {0, 5, 0});
  physics.Simulate();
  EXPECT_TRUE(gLog.empty());
  jet->transform()->SetPosition({0, 0.5f, 0});
  physics.Simulate();
  EXPECT_THAT(gLog, ElementsAre("Jet enter Sea"));

  ScopedConsoleCapture console;
  meshCollider->SetIsTrigger(true);
  EXPECT_FALSE(meshCollider->isTrigger());
  EXPECT_TRUE(console.Contains("cannot be a trigger"));
}

TEST_F(ColliderComponentsTest, HandlersMayDestroyWhatTheyTouch) {
  GameObject* jet = MakeJet("Jet", {0, 0, 0});
  jet->GetComponent<TriggerLog>()->onEnter = [](ColliderComponent& other) { DestroyImmediate(other.gameObject()); };
  MakeBullet({0, 0, -2.5f});
  MakeBullet({0, 0, 2.5f});
  physics.Simulate();
  EXPECT_THAT(gLog, ElementsAre("Jet enter Bullet", "Jet enter Bullet"));
  gLog.clear();
  physics.Simulate();
  EXPECT_TRUE(gLog.empty());
}

TEST_F(ColliderComponentsTest, CopiesGetTheirOwnCollider) {
  GameObject* jet = MakeJet("Jet", {0, 0, 0});
  GameObject* copy = Instantiate(jet, Vector3{100, 0, 0}, Quaternion{});
  EXPECT_EQ(physics.World().ColliderCount(), 4u);
  auto* box = copy->GetComponentInChildren<BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isTrigger());
  EXPECT_NE(box->collider(), jet->GetComponentInChildren<BoxCollider>()->collider());
  EXPECT_EQ(box->size().x, 4);
  physics.Simulate();
  EXPECT_EQ(ColliderComponent::Of(physics.World().Raycast({100, 10, 0}, {0, -1, 0})->collider)->gameObject(),
            box->gameObject());
}

// The link to the body is kept, not looked up per tick: it must follow the
// hierarchy and the bodies that come and go.
TEST_F(ColliderComponentsTest, TheBodyLinkFollowsTheHierarchy) {
  GameObject* jet = MakeJet("Jet", {0, 0, 0});
  auto* jetBody = jet->GetComponent<Rigidbody>();
  GameObject* pod = GameObject::Create("Pod");
  pod->transform()->SetPosition({0, 0, 30});
  auto* sphere = pod->AddComponent<SphereCollider>();
  pod->AddComponent<TriggerLog>();
  const auto bodyOf = [](ColliderComponent* c) { return c->collider()->Body(); };
  EXPECT_EQ(sphere->attachedRigidbody(), nullptr);
  EXPECT_EQ(bodyOf(sphere), 0u);

  pod->transform()->SetParent(jet->transform());  // joins the jet's body
  EXPECT_EQ(sphere->attachedRigidbody(), jetBody);
  EXPECT_EQ(bodyOf(sphere), jetBody->BodyId());

  // A body of its own, nearer than the jet's.
  auto* podBody = pod->AddComponent<Rigidbody>();
  EXPECT_EQ(sphere->attachedRigidbody(), podBody);
  EXPECT_EQ(bodyOf(sphere), podBody->BodyId());
  DestroyImmediate(podBody);
  EXPECT_EQ(sphere->attachedRigidbody(), jetBody);
  EXPECT_EQ(bodyOf(sphere), jetBody->BodyId());

  // A branch moved off the jet leaves its body, its child included.
  auto* model = jet->transform()->GetChild(0);
  auto* box = model->gameObject()->GetComponent<BoxCollider>();
  model->SetParent(nullptr);
  EXPECT_EQ(box->attachedRigidbody(), nullptr);
  EXPECT_EQ(bodyOf(box), 0u);
  DestroyImmediate(jetBody);
  EXPECT_EQ(sphere->attachedRigidbody(), nullptr);
  EXPECT_EQ(bodyOf(sphere), 0u);

  // Once apart they touch: the pod's sphere enters the model's trigger box.
  pod->transform()->SetParent(nullptr);
  pod->transform()->SetPosition(model->position());
  physics.Simulate();
  EXPECT_THAT(gLog, ElementsAre("Pod enter JetModel"));
}

// Each way the hierarchy above a live collider can change: the kept link must
// name the body a fresh lookup finds, and the world collider must carry it.
TEST_F(ColliderComponentsTest, TheBodyLinkMatchesALookupAfterEveryChange) {
  struct Case {
    const char* what;
    // Builds a tree, changes it and returns the collider to check.
    std::function<SphereCollider*()> run;
  };
  const auto chain = [](const char* top) {  // top > mid > leaf(sphere)
    GameObject* t = GameObject::Create(top);
    GameObject* mid = GameObject::Create(std::string(top) + "Mid", t->transform());
    GameObject* leaf = GameObject::Create(std::string(top) + "Leaf", mid->transform());
    return leaf->AddComponent<SphereCollider>();
  };
  const Case cases[] = {
      {"an ancestor moves under a body",
       [&] {
         SphereCollider* s = chain("A");
         GameObject* body = GameObject::Create("Body");
         body->AddComponent<Rigidbody>();
         s->transform()->root()->SetParent(body->transform());
         return s;
       }},
      {"an ancestor leaves its body",
       [&] {
         SphereCollider* s = chain("B");
         s->transform()->root()->gameObject()->AddComponent<Rigidbody>();
         s->transform()->parent()->SetParent(nullptr);
         return s;
       }},
      {"a body is added on a parent after the collider",
       [&] {
         SphereCollider* s = chain("C");
         s->transform()->parent()->gameObject()->AddComponent<Rigidbody>();
         return s;
       }},
      {"a body is added beside the collider after it",
       [&] {
         SphereCollider* s = chain("D");
         s->gameObject()->AddComponent<Rigidbody>();
         return s;
       }},
      {"a nearer body is destroyed at the end of the frame",
       [&] {
         SphereCollider* s = chain("E");
         s->transform()->root()->gameObject()->AddComponent<Rigidbody>();
         Destroy(s->transform()->parent()->gameObject()->AddComponent<Rigidbody>());
         runtime.Frame();
         return s;
       }},
      {"the object holding the only body is destroyed, the collider moved out first",
       [&] {
         SphereCollider* s = chain("F");
         GameObject* mid = s->transform()->parent()->gameObject();
         mid->AddComponent<Rigidbody>();
         s->transform()->SetParent(nullptr);
         DestroyImmediate(mid);
         return s;
       }},
      {"a body is added on an inactive parent that is then activated",
       [&] {
         SphereCollider* s = chain("G");
         GameObject* mid = s->transform()->parent()->gameObject();
         mid->SetActive(false);
         mid->AddComponent<Rigidbody>();
         mid->SetActive(true);
         return s;
       }},
      {"a copy of a body's tree",
       [&] {
         SphereCollider* s = chain("H");
         s->transform()->root()->gameObject()->AddComponent<Rigidbody>();
         GameObject* copy = Instantiate(s->transform()->root()->gameObject());
         return copy->GetComponentInChildren<SphereCollider>();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SphereCollider* s = c.run();
    ASSERT_NE(s->collider(), nullptr);
    Rigidbody* expected = s->gameObject()->GetComponentInParent<Rigidbody>();
    EXPECT_EQ(s->attachedRigidbody(), expected);
    EXPECT_EQ(s->collider()->Body(), expected != nullptr ? expected->BodyId() : 0u);
  }
}

// A collider posed by its owner takes its Transform's pose only when told,
// once however often it was told, and never after it left the world.
TEST_F(ColliderComponentsTest, AColliderPosedByItsOwnerMovesOnlyWhenTold) {
  MakeJet("Jet", {0, 0, 0});
  GameObject* bullet = MakeBullet({0, 0, -20});
  auto* sphere = bullet->GetComponent<SphereCollider>();
  sphere->SetPosedByOwner(true);  // while live: off the walk from now on
  EXPECT_TRUE(sphere->posedByOwner());
  physics.Simulate();
  EXPECT_TRUE(gLog.empty());

  bullet->transform()->SetPosition({0, 0, -2.5f});  // in the jet's box
  physics.Simulate();
  EXPECT_TRUE(gLog.empty()) << "not told it moved";
  EXPECT_FLOAT_EQ(sphere->collider()->Position().z, -20);
  sphere->PoseChanged();
  physics.Simulate();
  EXPECT_THAT(gLog, ElementsAre("Jet enter Bullet", "Bullet enter JetModel"));

  gLog.clear();
  bullet->transform()->SetPosition({0, 0, -20});
  sphere->PoseChanged();
  sphere->PoseChanged();
  physics.Simulate();
  EXPECT_THAT(gLog, ElementsAre("Jet exit Bullet", "Bullet exit JetModel"));

  // Told, then gone before the sync: the sync must not reach it.
  gLog.clear();
  GameObject* second = MakeBullet({0, 0, -20});
  auto* secondSphere = second->GetComponent<SphereCollider>();
  secondSphere->SetPosedByOwner(true);
  second->transform()->SetPosition({0, 0, -2.5f});
  secondSphere->PoseChanged();
  DestroyImmediate(second);
  bullet->transform()->SetPosition({0, 0, 2.5f});
  sphere->PoseChanged();
  bullet->SetActive(false);
  bullet->SetActive(true);  // live again, posed where it now is
  physics.Simulate();
  EXPECT_THAT(gLog, ElementsAre("Jet enter Bullet", "Bullet enter JetModel"));
  EXPECT_EQ(physics.World().ColliderCount(), 3u);

  // And it is told again after coming back.
  gLog.clear();
  bullet->transform()->SetPosition({0, 0, -20});
  sphere->PoseChanged();
  physics.Simulate();
  EXPECT_THAT(gLog, ElementsAre("Jet exit Bullet", "Bullet exit JetModel"));

  // Back on the walk, it follows its Transform untold.
  gLog.clear();
  sphere->SetPosedByOwner(false);
  bullet->transform()->SetPosition({0, 0, 2.5f});
  physics.Simulate();
  EXPECT_THAT(gLog, ElementsAre("Jet enter Bullet", "Bullet enter JetModel"));
}

TEST(ColliderComponentsLifetimeTest, WithoutPhysicsCollidersStayOut) {
  Runtime runtime;
  ScopedConsoleCapture console;
  GameObject* go = GameObject::Create("Lonely");
  auto* sphere = go->AddComponent<SphereCollider>();
  EXPECT_EQ(sphere->collider(), nullptr);
  EXPECT_TRUE(console.Contains("No physics"));
  {
    Physics physics;
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_NE(sphere->collider(), nullptr);
    EXPECT_EQ(Physics::Current(), &physics);
  }
  EXPECT_EQ(sphere->collider(), nullptr) << "let go when its physics went";
  EXPECT_EQ(Physics::Current(), nullptr);
  go->SetActive(false);  // and its OnDisable does not touch the gone world
}

// The programs declare the Runtime before the Physics, so the physics goes
// first and the scene's teardown runs after it.
TEST(ColliderComponentsLifetimeTest, EveryColliderLetsGoWhenThePhysicsGoesFirst) {
  Runtime runtime;
  std::vector<ColliderComponent*> colliders;
  {
    Physics physics;
    for (int i = 0; i < 5; ++i) {
      GameObject* go = GameObject::Create("Body" + std::to_string(i));
      auto* sphere = go->AddComponent<SphereCollider>();
      colliders.push_back(sphere);
      colliders.push_back(go->AddComponent<BoxCollider>());
      // Some posed by their owner, with a pose waiting for the next sync.
      if (i % 2 == 1) {
        sphere->SetPosedByOwner(true);
        go->transform()->SetPosition({1, 2, 3});
        sphere->PoseChanged();
      }
    }
    for (ColliderComponent* c : colliders) ASSERT_NE(c->collider(), nullptr);
  }
  for (ColliderComponent* c : colliders) EXPECT_EQ(c->collider(), nullptr) << c->name();
  // The runtime's teardown disables them all: none may reach the gone world.
}

// Bullets leave their physics in any order: whichever go, the others stay
// posed when told, and all of them let go when the physics goes first.
TEST(ColliderComponentsLifetimeTest, OwnerPosedCollidersLeavingInAnyOrderLeaveTheOthersInPlace) {
  const std::vector<std::vector<int>> leavingOrders = {
      {0}, {5}, {2}, {0, 1, 2}, {5, 4, 3}, {2, 0, 5}, {1, 3, 5, 0}, {0, 1, 2, 3, 4, 5}};
  for (const std::vector<int>& leaving : leavingOrders) {
    Runtime runtime;
    std::vector<SphereCollider*> spheres;
    {
      Physics physics;
      for (int i = 0; i < 6; ++i) {
        GameObject* go = GameObject::Create("Bullet" + std::to_string(i));
        auto* sphere = go->AddComponent<SphereCollider>();
        sphere->SetPosedByOwner(true);
        spheres.push_back(sphere);
      }
      std::vector<bool> gone(spheres.size(), false);
      for (int i : leaving) {
        DestroyImmediate(spheres[static_cast<std::size_t>(i)]->gameObject());
        gone[static_cast<std::size_t>(i)] = true;
      }
      EXPECT_EQ(physics.World().ColliderCount(), spheres.size() - leaving.size());
      for (std::size_t i = 0; i < spheres.size(); ++i) {
        if (gone[i]) continue;
        spheres[i]->transform()->SetPosition({static_cast<float>(i), 7, 0});
        spheres[i]->PoseChanged();
      }
      physics.Simulate();
      for (std::size_t i = 0; i < spheres.size(); ++i) {
        if (gone[i]) continue;
        ASSERT_NE(spheres[i]->collider(), nullptr) << i;
        EXPECT_FLOAT_EQ(spheres[i]->collider()->Position().x, static_cast<float>(i));
        EXPECT_FLOAT_EQ(spheres[i]->collider()->Position().y, 7);
      }
      for (std::size_t i = 0; i < spheres.size(); ++i)
        if (gone[i]) spheres[i] = nullptr;
    }
    for (SphereCollider* sphere : spheres) {
      if (sphere == nullptr) continue;
      EXPECT_EQ(sphere->collider(), nullptr) << sphere->name() << " still holds the gone world's";
    }
  }
}

TEST(ColliderComponentsLifetimeTest, AnInnerPhysicsGoingOutOfOrderLeavesTheChainWhole) {
  {
    auto outer = std::make_unique<Physics>();
    auto middle = std::make_unique<Physics>();
    Physics inner;
    middle.reset();
    EXPECT_EQ(Physics::Current(), &inner);
    outer.reset();
    EXPECT_EQ(Physics::Current(), &inner);
  }
  EXPECT_EQ(Physics::Current(), nullptr) << "not one of the gone ones";
}

}  // namespace
}  // namespace cv
