/*
 * Checks a camera's projections against each other, against values worked out by hand and, bit for
 * bit, against a newly made camera. The CameraTest cases share a fixture with one posed camera,
 * while the other cases build their own objects, each after a local Runtime. Some cases cover
 * materials, property blocks, particles, the animator and matrices instead. Effects that need time
 * are checked after runtime.Step. The screen resolution is global and outlives a test, so the
 * cases that rely on pixels set it first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>

#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/screen.h"
#include "platform/render/particle_system.h"
#include "platform/render/animator.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

// The tolerance is absolute and applies to each axis separately. A failure is reported at a line
// in this helper, not at the caller's, so look at the test name to find the case.
void ExpectNearCamera(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// gtest builds a new fixture for each test, so runtime exists before SetUp creates the first
// object. The camera pointer is only borrowed from its GameObject.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set each time because the last projection test leaves the screen at 1920x1080, which would
    // change the pixel values expected below.
    Screen::SetResolution(1280, 720);
    GameObject* go = GameObject::Create("Camera");
    camera = go->AddComponent<Camera>();
    go->transform()->SetPosition({1, 2, -10});
    // Tilted on two axes and away from the origin, so a swapped axis or a missed rotation shows up
    // in the round trip.
    go->transform()->SetRotation(Quaternion::Euler(10, 20, 0));
  }
  Runtime runtime;
  Camera* camera = nullptr;
};

TEST_F(CameraTest, PerspectiveWorldToScreenToWorldRoundTrip) {
  const Vector3 points[] = {{0, 0, 0}, {3, -1, 5}, {-4, 6, 20}};
  for (const Vector3& p : points) {
    Vector3 s = camera->WorldToScreenPoint(p);
    // s.z carries the depth, and without it the way back could not tell which point along the ray
    // was meant.
    ExpectNearCamera(camera->ScreenToWorldPoint(s), p);
    ExpectNearCamera(camera->ViewportToScreenPoint(camera->WorldToViewportPoint(p)), s);
  }
  // A point straight ahead is at the screen centre, its depth the distance.
  Vector3 ahead = camera->transform()->position() + camera->transform()->forward() * 7.0f;
  // Half of 1280x720 gives 640 and 360, and z is the 7 units walked along forward.
  ExpectNearCamera(camera->WorldToScreenPoint(ahead), {640, 360, 7});
  // The top edge of the view lies half the field of view above the axis.
  Vector3 top = camera->ViewportToWorldPoint({0.5f, 1.0f, 1.0f});
  // In the camera's own space, at depth 1, the height of the top edge is the tangent of half the
  // 60 degree field of view: tan 30°, about 0.577.
  Vector3 local = camera->transform()->InverseTransformPoint(top);
  EXPECT_NEAR(local.y, std::tan(30.0f * Mathf::Deg2Rad), 1e-4f);
  Ray ray = camera->ScreenPointToRay({640, 360, 0});
  ExpectNearCamera(ray.direction, camera->transform()->forward());
  // The ray starts on the near plane, not at the camera. Only for the centre pixel is that
  // distance exactly nearClipPlane, since other rays reach the plane at a slant.
  EXPECT_NEAR(Vector3::Distance(ray.origin, camera->transform()->position()), camera->nearClipPlane, 1e-4f);
}

TEST_F(CameraTest, OrthographicAndViewportRect) {
  camera->orthographic = true;
  camera->orthographicSize = 5;
  camera->transform()->SetRotation(Quaternion::identity());
  camera->transform()->SetPosition({0, 0, -10});
  // Half the height is 5 and half the width 5 * 1280 / 720, about 8.89, so this point is the upper
  // right corner. Its depth is 0 - (-10) = 10, and without perspective the depth does not affect x
  // and y.
  ExpectNearCamera(camera->WorldToViewportPoint({5 * 1280.0f / 720.0f, 5, 0}), {1, 1, 10});
  camera->rect = Rect(0.5f, 0.0f, 0.5f, 1.0f);
  EXPECT_EQ(camera->pixelWidth(), 640);
  Vector3 s = camera->WorldToScreenPoint({1, 1, 3});
  // Screen x counts from the left edge of the screen, not of the camera's rect, so the right half
  // starts at 640.
  EXPECT_GE(s.x, 640.0f);
  ExpectNearCamera(camera->ScreenToWorldPoint(s), {1, 1, 3});
}

TEST_F(CameraTest, MainCameraAndOverlayStack) {
  GameObject* other = GameObject::Create("Ui");
  auto* overlay = other->AddComponent<Camera>();
  overlay->renderType = CameraRenderType::Overlay;
  // Below the fixture camera's default depth of 0, so the overlay sorts to the front of
  // allCameras.
  overlay->depth = -1;
  overlay->isMainCamera = true;
  camera->cameraStack.emplace_back(overlay);
  EXPECT_EQ(Camera::main(), overlay);
  EXPECT_EQ(Camera::allCameras().front(), overlay);
  Destroy(other);
  // Destroy is followed by a step before its result is checked. The fixture camera is not marked
  // main, so main() then has to fall back to it as the first enabled camera.
  runtime.Step(0.01);
  EXPECT_EQ(Camera::main(), camera);
  // The stack keeps its entry after the overlay is gone, so code that walks cameraStack has to
  // test each Ref before using it.
  EXPECT_FALSE(camera->cameraStack[0].IsAlive());
}

TEST(RenderStandInTest, RendererMaterialsParticlesAndAnimator) {
  Runtime runtime;
  GameObject* go = GameObject::Create("Jet");
  auto shared = std::make_shared<Material>("Jet/Body");
  auto* r = go->AddComponent<MeshRenderer>();
  r->SetSharedMaterial(shared);
  // Asking for material() rather than the shared one is what gives the renderer its own copy,
  // which keeps the shader name but takes edits alone.
  r->material()->SetFloat("_Glow", 2.0f);
  EXPECT_FALSE(shared->HasFloat("_Glow"));  // the renderer edits its own copy
  EXPECT_EQ(r->material()->shaderName(), "Jet/Body");
  MaterialPropertyBlock block;
  block.SetColor("_Tint", Color::red());
  r->SetPropertyBlock(block);
  MaterialPropertyBlock read;
  r->GetPropertyBlock(read);
  EXPECT_EQ(read.GetColor("_Tint"), Color::red());
  shared->SetTextureOffset("_SecondTex", {0.25f, 0.5f});
  EXPECT_EQ(shared->GetTextureOffset("_SecondTex"), Vector2(0.25f, 0.5f));

  auto* ps = go->AddComponent<ParticleSystem>();
  EXPECT_TRUE(ps->isPlaying());  // plays on awake
  ps->emission.rateOverTime = 100;
  runtime.Step(0.1);
  // 100 particles a second over one step of 0.1 s makes 10.
  EXPECT_EQ(ps->particleCount(), 10);
  ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_FALSE(ps->isPlaying());
  // The clearing stop takes effect at once, with no step in between.
  EXPECT_EQ(ps->particleCount(), 0);

  auto* anim = go->AddComponent<Animator>();
  anim->AddState("Idle", 1.0f, true);
  anim->AddState("Open", 2.0f);
  anim->AddTransition("Idle", "Open", "open");
  anim->SetTrigger("open");
  anim->SetFloat("speed", 0.5f);
  // One step is enough to take the transition, and taking it uses up the trigger. The float
  // parameter stays as it was set.
  runtime.Step(0.1);
  EXPECT_EQ(anim->currentStateName(), "Open");
  EXPECT_FALSE(anim->IsTriggerSet("open"));
  EXPECT_FLOAT_EQ(anim->GetFloat("speed"), 0.5f);
  for (int i = 0; i < 30; ++i) runtime.Step(0.1);
  // 30 steps add 3 s to a state given a length of 2, so a time that did not stop at the end would
  // read 1.5 or more.
  EXPECT_FLOAT_EQ(anim->currentNormalizedTime(), 1.0f);
}

}  // namespace
}  // namespace cv

namespace cv {
namespace {

// A renderer keeps its block when it is given the same one again; any
// difference, to the bit, must still arrive.
TEST(RenderStandInTest, APropertyBlockGivenAgainArrivesWithEveryDifferenceToTheBit) {
  Runtime runtime;
  auto* r = GameObject::Create("Flame")->AddComponent<MeshRenderer>();
  auto texture = std::make_shared<Texture>(4, 4);
  MaterialPropertyBlock base;
  base.SetFloat("_Speed", 0.0f);
  base.SetColor("_Tint", Color::red());
  base.SetVector("_Wind", {1, 2, 3, 4});
  struct Case {
    const char* what;
    // A plain function pointer takes only lambdas without captures, so the texture is passed in as
    // an argument.
    void (*change)(MaterialPropertyBlock&, const std::shared_ptr<Texture>&);
  };
  const Case cases[] = {
      {"the same", [](MaterialPropertyBlock&, const std::shared_ptr<Texture>&) {}},
      {"a new value", [](MaterialPropertyBlock& b, const std::shared_ptr<Texture>&) { b.SetFloat("_Speed", 0.5f); }},
      {"minus zero", [](MaterialPropertyBlock& b, const std::shared_ptr<Texture>&) { b.SetFloat("_Speed", -0.0f); }},
      {"a colour", [](MaterialPropertyBlock& b, const std::shared_ptr<Texture>&) { b.SetColor("_Tint", Color::blue()); }},
      {"a vector", [](MaterialPropertyBlock& b, const std::shared_ptr<Texture>&) { b.SetVector("_Wind", {1, 2, 3, 5}); }},
      {"a texture", [](MaterialPropertyBlock& b, const std::shared_ptr<Texture>& t) { b.SetTexture("_MainTex", t); }},
      {"one more name", [](MaterialPropertyBlock& b, const std::shared_ptr<Texture>&) { b.SetFloat("_Other", 0.0f); }},
      {"emptied", [](MaterialPropertyBlock& b, const std::shared_ptr<Texture>&) { b.Clear(); }},
  };
  for (const Case& c : cases) {
    // Each case starts from the same block on the renderer, so the next call differs from what is
    // held by exactly one change, or by none.
    r->SetPropertyBlock(base);
    MaterialPropertyBlock next = base;
    c.change(next, texture);
    r->SetPropertyBlock(next);
    MaterialPropertyBlock read;
    r->GetPropertyBlock(read);
    const float speed = read.GetFloat("_Speed"), wanted = next.GetFloat("_Speed");
    // Compared as bytes because 0.0f == -0.0f is true, and a plain comparison would pass even if
    // the minus zero had been dropped.
    EXPECT_EQ(std::memcmp(&speed, &wanted, sizeof speed), 0) << c.what;
    EXPECT_EQ(read.HasFloat("_Other"), next.HasFloat("_Other")) << c.what;
    EXPECT_EQ(read.GetColor("_Tint"), next.GetColor("_Tint")) << c.what;
    EXPECT_EQ(read.GetVector("_Wind"), next.GetVector("_Wind")) << c.what;
    EXPECT_EQ(read.GetTexture("_MainTex"), next.GetTexture("_MainTex")) << c.what;
    // Setting an emptied block has to leave the renderer with no block at all, not with the old
    // values.
    EXPECT_EQ(r->HasPropertyBlock(), !next.isEmpty()) << c.what;
    EXPECT_TRUE(read.SameAs(next)) << c.what;
  }
}

TEST(Matrix4x4Test, TrsComposesAndInvertsLikeTheTransform) {
  Runtime runtime;
  GameObject* parent = GameObject::Create("Parent");
  parent->transform()->SetPosition({1, 2, 3});
  parent->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
  // The scale is equal on all axes, so the turned child gets no shear under its parent.
  parent->transform()->SetLocalScale({2, 2, 2});
  GameObject* child = GameObject::Create("Child", parent->transform());
  child->transform()->SetLocalPosition({0, 1, 1});
  child->transform()->SetLocalRotation(Quaternion::Euler(30, 0, 0));
  const Vector3 p{0.5f, -2, 4};
  ExpectNearCamera(child->transform()->localToWorldMatrix().MultiplyPoint(p), child->transform()->TransformPoint(p));
  // Going to world space with TransformPoint and back with the matrix ties the inverse to the
  // Transform, not just to its own forward matrix.
  ExpectNearCamera(child->transform()->worldToLocalMatrix().MultiplyPoint(child->transform()->TransformPoint(p)), p);
  // Singular matrices have no inverse.
  EXPECT_EQ(Matrix4x4::Scale({0, 1, 1}).inverse().m[0], 0.0f);
}

TEST_F(CameraTest, AWholeViewMatrixShiftsThePictureWithoutMovingTheCamera) {
  const Vector3 pos = camera->transform()->position();
  const Vector3 ahead = pos + camera->transform()->forward() * 10.0f;
  // The default matrix flips z: a point ahead lies at negative camera z.
  ExpectNearCamera(camera->worldToCameraMatrix().MultiplyPoint(ahead), {0, 0, -10});

  const Vector3 offset{2, 0, 0};
  // The product applies from right to left: world to local, then the z flip, then the shift. The
  // offset is therefore in view space, and (0, 0, -10) becomes (2, 0, -10).
  camera->SetWorldToCameraMatrix(Matrix4x4::Translate(offset) * Matrix4x4::Scale({1, 1, -1}) *
                                 camera->transform()->worldToLocalMatrix());
  ExpectNearCamera(camera->worldToCameraMatrix().MultiplyPoint(ahead), {2, 0, -10});
  // The picture moves right: the point once at the centre is now right of it,
  // while the Transform has not moved.
  const float halfWidth = 10.0f * std::tan(30.0f * Mathf::Deg2Rad) * camera->aspect();
  // halfWidth is 10 * 0.577 * 1.778, about 10.26, so the shift of 2 moves the point from 0.5 to
  // about 0.597.
  EXPECT_NEAR(camera->WorldToViewportPoint(ahead).x, 0.5f + 0.5f * 2.0f / halfWidth, 1e-4f);
  ExpectNearCamera(camera->transform()->position(), pos);
  // The eye that draws it sits to the left, looking the same way.
  ExpectNearCamera(camera->EyePosition(), pos - camera->transform()->right() * 2.0f);
  EXPECT_TRUE(camera->EyeRotation() == camera->transform()->rotation());

  camera->ResetWorldToCameraMatrix();
  // After the reset the pose comes from the Transform again, and the same point is back at the
  // centre.
  ExpectNearCamera(camera->WorldToViewportPoint(ahead), {0.5f, 0.5f, 10});
}

// A camera that has projected before a change must give the same bits as a
// camera that never projected and was brought to the same state.
TEST(CameraProjectionTest, ACameraThatProjectedBeforeAChangeGivesTheBitsOfAFreshOne) {
  Runtime runtime;
  Screen::SetResolution(1280, 720);
  using Change = void (*)(Camera&);
  struct Step {
    const char* what;
    Change change;
  };
  // The steps build on one another, so their order matters. Minus zero directly follows zero
  // because a check with == would take the two as equal and keep the old projection.
  const Step steps[] = {
      {"nothing", [](Camera&) {}},
      {"moved", [](Camera& c) { c.transform()->SetPosition({4, -3, -12}); }},
      {"turned", [](Camera& c) { c.transform()->SetRotation(Quaternion::Euler(-15, 40, 5)); }},
      {"parent moved", [](Camera& c) { c.transform()->parent()->SetPosition({0.5f, 7, 2}); }},
      {"parent turned", [](Camera& c) { c.transform()->parent()->SetRotation(Quaternion::Euler(0, -30, 12)); }},
      {"field of view", [](Camera& c) { c.fieldOfView = 45.0f; }},
      {"zero field of view", [](Camera& c) { c.fieldOfView = 0.0f; }},
      {"negative zero field of view", [](Camera& c) { c.fieldOfView = -0.0f; }},
      {"field of view back", [](Camera& c) { c.fieldOfView = 70.0f; }},
      {"viewport rect", [](Camera& c) { c.rect = Rect(0.25f, 0.1f, 0.5f, 0.8f); }},
      {"aspect set", [](Camera& c) { c.SetAspect(2.5f); }},
      {"aspect reset", [](Camera& c) { c.ResetAspect(); }},
      {"screen size", [](Camera&) { Screen::SetResolution(1920, 1080); }},
      {"target texture", [](Camera& c) { c.targetTexture = std::make_shared<RenderTexture>(512, 256); }},
      {"target texture replaced", [](Camera& c) { c.targetTexture = std::make_shared<RenderTexture>(300, 600); }},
      {"target texture dropped", [](Camera& c) { c.targetTexture.reset(); }},
      {"view matrix set", [](Camera& c) { c.SetWorldToCameraPose({-2, 1, -8}, Quaternion::Euler(5, -10, 0)); }},
      {"view matrix reset", [](Camera& c) { c.ResetWorldToCameraMatrix(); }},
      {"orthographic", [](Camera& c) { c.orthographic = true; }},
      {"orthographic size", [](Camera& c) { c.orthographicSize = 12.0f; }},
      {"perspective again", [](Camera& c) { c.orthographic = false; }},
  };
  const Vector3 points[] = {{0, 0, 0}, {3, -1, 5}, {-4, 6, 20}, {100, 50, -30}};
  auto makeRig = [] {
    GameObject* rig = GameObject::Create("Rig");
    rig->transform()->SetPosition({1, 0, 0});
    GameObject* go = GameObject::Create("Camera");
    // The local pose is set after parenting, so the camera sits relative to the rig, at (2, 2,
    // -10) in the world. The steps that move or turn the parent need this rig.
    go->transform()->SetParent(rig->transform(), false);
    go->transform()->SetLocalPosition({1, 2, -10});
    go->transform()->SetLocalRotation(Quaternion::Euler(10, 20, 0));
    return go->AddComponent<Camera>();
  };
  auto expectSame = [](const Vector3& a, const Vector3& b) {
    // Bytes tell 0 from -0 and let identical NaNs match, neither of which == does.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a.x << " " << a.y << " " << a.z << " vs " << b.x << " " << b.y
                                                 << " " << b.z;
  };
  Camera* cached = makeRig();
  // Fills the kept projection before the first change, without which the first pass would not test
  // reuse.
  for (const Vector3& p : points) cached->WorldToScreenPoint(p);
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(steps[i].what);
    Screen::SetResolution(1280, 720);
    Camera* fresh = makeRig();
    // The fresh camera replays all steps up to this one before it projects, while the cached
    // camera already has the earlier ones and takes just the newest. The replay also brings back
    // the 1920x1080 screen once that step has been reached.
    for (std::size_t j = 0; j <= i; ++j) steps[j].change(*fresh);
    steps[i].change(*cached);
    for (const Vector3& p : points) {
      expectSame(cached->WorldToScreenPoint(p), fresh->WorldToScreenPoint(p));
      expectSame(cached->WorldToViewportPoint(p), fresh->WorldToViewportPoint(p));
    }
    // Asked in the other order: the viewport point first, then the screen point.
    Camera* fresh2 = makeRig();
    for (std::size_t j = 0; j <= i; ++j) steps[j].change(*fresh2);
    for (const Vector3& p : points) {
      expectSame(cached->WorldToViewportPoint(p), fresh2->WorldToViewportPoint(p));
      expectSame(fresh2->ViewportToScreenPoint(fresh2->WorldToViewportPoint(p)), cached->WorldToScreenPoint(p));
    }
    // Destroying the parent removes the whole rig, and at once, since no step runs between passes.
    // The cached rig lives on through the loop.
    DestroyImmediate(fresh->transform()->parent()->gameObject());
    DestroyImmediate(fresh2->transform()->parent()->gameObject());
  }
}

}  // namespace
}  // namespace cv
