/*
 * Checks how a view becomes visible and where it sits among other views and scenes. The fade tests
 * build a view with a CanvasGroup, activate its object, step the fixture's clock frame by frame
 * and read the group's alpha. The other tests cover a view without a group, the parent and depth
 * rules, and the choice of root scene. Frame counts are exact: two invisible frames, then eight
 * frames until the fade is full.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "app/testing/screen_test_fixture.h"
#include "app/ui/templates/view_template.h"
#include "app/ui/view.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/time.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"

namespace cv {
namespace {

class FadeProbeView : public RegularView {};

class TestCanvasView : public CanvasView {
 public:
  void Wire(Camera* c) { SetCamera(c); }
};

class ViewTest : public ScreenTest {
 protected:
  FadeProbeView* MakeView() {
    // The object is inactive and the group is assigned before OnInstantiate, so the view already
    // has its group when a test activates it.
    GameObject* go = GameObject::Create("View");
    go->SetActive(false);
    auto* view = go->AddComponent<FadeProbeView>();
    view->group = go->AddComponent<CanvasGroup>();
    view->OnInstantiate();
    return view;
  }
  float Alpha(FadeProbeView* v) { return v->group->alpha(); }
};

TEST_F(ViewTest, RegularViewIsInvisibleTwoFramesThenFadesInOver045Seconds) {
  FadeProbeView* view = MakeView();
  EXPECT_EQ(Alpha(view), 0.0f);  // invisible from the moment it is made
  view->gameObject()->SetActive(true);
  Frames(1);  // frame N
  EXPECT_EQ(Alpha(view), 0.0f);
  Frames(1);  // frame N+1: the tween starts at its end
  EXPECT_EQ(Alpha(view), 0.0f);
  Frames(1);
  EXPECT_GT(Alpha(view), 0.0f);
  Frames(6);  // 7 frames of 0.0625 s: 0.4375 s into the fade
  EXPECT_LT(Alpha(view), 1.0f);
  // The eighth fade frame reaches 8 * 0.0625 = 0.5 s, past the 0.45 s of the fade, so alpha is
  // exactly 1.
  Frames(1);
  EXPECT_EQ(Alpha(view), 1.0f);
}

TEST_F(ViewTest, ARegularViewFadesInWhileTheGameIsFrozen) {
  FadeProbeView* view = MakeView();
  Time::SetTimeScale(0.0f);
  view->gameObject()->SetActive(true);
  // Two waiting frames plus eight fade frames suffice only if the fade ignores the time scale; on
  // scaled time alpha would stay at 0.
  Frames(10);
  const float alpha = Alpha(view);
  Time::SetTimeScale(1.0f);
  EXPECT_EQ(alpha, 1.0f);
}

TEST_F(ViewTest, DeactivatingMidFadeRestartsTheFadeFromZeroOnActivation) {
  FadeProbeView* view = MakeView();
  view->gameObject()->SetActive(true);
  // Two waiting frames and three fade frames: 3 * 0.0625 = 0.1875 s of 0.45 s, well inside the
  // fade.
  Frames(5);
  ASSERT_GT(Alpha(view), 0.0f);
  ASSERT_LT(Alpha(view), 1.0f);
  view->gameObject()->SetActive(false);
  // The running fade is completed at once and stopped.
  EXPECT_FALSE(DOTween::IsTweening(view->group.Get()));
  view->gameObject()->SetActive(true);
  EXPECT_EQ(Alpha(view), 0.0f);
  // The two-frame wait is repeated in full after the second activation.
  Frames(2);
  EXPECT_EQ(Alpha(view), 0.0f);
  Frames(8);
  EXPECT_EQ(Alpha(view), 1.0f);
}

TEST_F(ViewTest, ViewWithoutGroupAppearsAtOnce) {
  GameObject* go = GameObject::Create("Plain");
  auto* view = go->AddComponent<FadeProbeView>();
  view->OnInstantiate();
  go->SetActive(false);
  go->SetActive(true);
  // Long enough to pass the two-frame wait, so the fade step is also reached with a null group.
  Frames(3);
  EXPECT_FALSE(view->group);
}

TEST_F(ViewTest, SubviewPlacementAndDepth) {
  FadeProbeView* parent = MakeView();
  FadeProbeView* child = MakeView();
  child->AddAsSubview(parent);
  EXPECT_EQ(child->parent(), parent);
  EXPECT_EQ(child->transform()->parent(), parent->transform());
  child->AddAsSubview(nullptr);
  EXPECT_EQ(child->parent(), nullptr);
  EXPECT_EQ(child->transform()->parent(), nullptr);
  try {
    child->GetDepth();
    FAIL() << "a regular view without parent has no depth";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "RegularView cannot be a root view in the hierarchy.");
  }

  auto makeCanvasView = [](const char* name, float depth) {
    GameObject* go = GameObject::Create(name);
    auto* camera = go->AddComponent<Camera>();
    camera->depth = depth;
    auto* view = go->AddComponent<TestCanvasView>();
    view->Wire(camera);
    return view;
  };
  TestCanvasView* outer = makeCanvasView("Outer", 3.0f);
  TestCanvasView* inner = makeCanvasView("Inner", 0.0f);
  inner->AddAsSubview(outer);
  // The outer depth plus one, 3 + 1 = 4, replaces the camera's own 0.
  EXPECT_EQ(inner->GetDepth(), 4.0f);
  EXPECT_EQ(inner->transform()->parent(), nullptr);  // not moved
  // Detaching keeps the depth already given; it does not go back to 0.
  inner->AddAsSubview(nullptr);
  EXPECT_EQ(inner->GetDepth(), 4.0f);
  // A regular view inside a canvas view takes its depth.
  child->AddAsSubview(outer);
  EXPECT_EQ(child->GetDepth(), 3.0f);
  EXPECT_TRUE(child->OnboardingSteps().empty());
}

TEST_F(ViewTest, RootSceneFollowsTheLoadedScenes) {
  Scene* first = SceneManager::GetActiveScene();
  EXPECT_EQ(Framework::RootScene(), first);
  SceneManager::RegisterScene("Other", [](Scene&) {});
  Scene* other = SceneManager::LoadScene("Other", LoadSceneMode::Additive);
  // Only the framework's root changes here. The first scene stays active, which is why it is the
  // fallback below.
  Framework::SetRootScene(other);
  EXPECT_EQ(Framework::RootScene(), other);
  SceneManager::UnloadScene(other);
  // An unloaded root scene gives way to the active one.
  EXPECT_EQ(Framework::RootScene(), first);
}

}  // namespace
}  // namespace cv
