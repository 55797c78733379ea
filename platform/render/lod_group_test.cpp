#include "platform/render/lod_group.h"

#include <gtest/gtest.h>

#include "platform/physics/collider_components.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

TEST(LODGroupTest, OneLevelByTheGroupsHeightOnScreen) {
  Runtime runtime;
  auto* group = GameObject::Create("Jet")->AddComponent<LODGroup>();
  group->size = 16.0f;
  group->SetLODs({LOD(0.025f, {}), LOD(0.001f, {})});
  struct Case {
    float distance;
    int level;
  };
  // A 16-unit group under a 60° view fills 16 / (2 d tan 30°) of the screen.
  for (const Case& c : {Case{10, 0}, Case{500, 0}, Case{600, 1}, Case{13000, 1}, Case{14000, -1}})
    EXPECT_EQ(group->LevelFor(group->ScreenRelativeHeight(c.distance, 60.0f)), c.level) << c.distance;
  // Scaled up, it stays detailed further out.
  group->transform()->SetLocalScale({2, 2, 2});
  EXPECT_EQ(group->LevelFor(group->ScreenRelativeHeight(600, 60.0f)), 0);
}

TEST(RigidbodyTest, AForceGivesSpeedButTheWorldNeverMovesTheBody) {
  Runtime runtime;
  GameObject* piece = GameObject::Create("Piece");
  auto* body = piece->AddComponent<Rigidbody>();
  body->SetIsKinematic(false);
  body->AddForce({100, 0, 0});
  body->angularVelocity = {0, 1, 0};
  // A force over one fixed step of a unit mass: that step's worth of speed.
  EXPECT_NEAR(body->velocity.x, 100.0f * Time::fixedDeltaTime(), 1e-4f);
  for (int i = 0; i < 10; ++i) runtime.Step(0.1);
  EXPECT_EQ(piece->transform()->position(), Vector3());
  EXPECT_EQ(piece->transform()->rotation(), Quaternion::identity());
}

}  // namespace
}  // namespace cv
