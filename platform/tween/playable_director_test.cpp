// Authored timelines on the frame loop: tracks follow the play head, the end
// stops the timeline and says so, and a copied template animates its copy.
#include <gtest/gtest.h>

#include "platform/scene/engine.h"
#include "platform/tween/playable_director.h"
#include "platform/ui/canvas.h"

namespace cv {
namespace {

// Builds one timeline for the tests: the lid scales from 0 to 1 over the first second, its alpha
// rises during the second half of that second, and the flash object is active from 1.0 to 1.5.
// With no authored length the duration is therefore 1.5.
class PlayableDirectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject* root = GameObject::Create("Timeline");
    director = root->AddComponent<PlayableDirector>();
    lid = GameObject::Create("Lid", root->transform());
    flash = GameObject::Create("Flash", root->transform());
    group = lid->AddComponent<CanvasGroup>();
    director->transformTracks.push_back(
        {lid->transform(), PlayableDirector::TransformProperty::LocalScale, 0.0f, 1.0f, Vector3::zero(), Vector3::one(), {}});
    director->alphaTracks.push_back({group, 0.5f, 1.0f, 0.0f, 1.0f});
    director->activationTracks.push_back({flash, 1.0f, 1.5f});
    director->stopped.Add([this](PlayableDirector& d) {
      ++stops;
      stoppedWith = &d;
    });
  }
  Runtime runtime;
  PlayableDirector* director = nullptr;
  GameObject* lid = nullptr;
  GameObject* flash = nullptr;
  CanvasGroup* group = nullptr;
  int stops = 0;
  PlayableDirector* stoppedWith = nullptr;
};

TEST_F(PlayableDirectorTest, TracksFollowThePlayHeadAndTheEndStopsOnce) {
  EXPECT_DOUBLE_EQ(director->duration(), 1.5) << "the latest track end";
  director->Play();
  EXPECT_EQ(lid->transform()->localScale(), Vector3::zero()) << "evaluated at once";
  EXPECT_FALSE(flash->activeSelf());
  runtime.Step(0.25);
  EXPECT_NEAR(lid->transform()->localScale().x, 0.25f, 1e-5f);
  EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
  runtime.Step(0.25);  // frames stay below the 1/3 s cap
  runtime.Step(0.25);
  EXPECT_NEAR(group->alpha(), 0.5f, 1e-5f);
  // The fourth step puts the head at exactly 1.0, where the flash track starts (inclusive) and the
  // scale track is finished.
  runtime.Step(0.25);
  EXPECT_TRUE(flash->activeSelf());
  EXPECT_EQ(lid->transform()->localScale(), Vector3::one());
  EXPECT_EQ(stops, 0);
  // The head goes to 1.25 and then 1.5, which is no longer below the duration, so the second step
  // ends the timeline.
  runtime.Step(0.25);
  runtime.Step(0.25);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(stoppedWith, director);
  EXPECT_FALSE(director->IsPlaying());
  EXPECT_DOUBLE_EQ(director->time(), 0.0) << "ready to play again";
  // Update returns early when not playing, so a further frame must not raise the event again.
  runtime.Step(0.25);
  EXPECT_EQ(stops, 1);
}

TEST_F(PlayableDirectorTest, SettingTheTimeToTheDurationEndsOnTheNextFrame) {
  director->SetDuration(3.0);
  director->Play();
  runtime.Step(0.125);
  director->SetTime(director->duration());
  EXPECT_EQ(stops, 0);
  // The head passes 3.0 and is set back to 3.0 for the last evaluation, where the scale track
  // holds its end value.
  runtime.Step(0.0625);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(lid->transform()->localScale(), Vector3::one()) << "the last frame stays applied";
}

TEST_F(PlayableDirectorTest, StopRaisesOnlyWhenPlayingAndLoopsNeverEndByThemselves) {
  director->Stop();
  EXPECT_EQ(stops, 0);
  director->Play();
  director->Stop();
  EXPECT_EQ(stops, 1);

  director->wrapMode = PlayableDirector::WrapMode::Loop;
  director->Play();
  // Twenty steps make 5 seconds: three whole loops of 1.5 and a head at 0.5.
  for (int i = 0; i < 20; ++i) runtime.Step(0.25);
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(director->IsPlaying());
  EXPECT_LT(director->time(), 1.5);

  director->wrapMode = PlayableDirector::WrapMode::Hold;
  // From 0.5 the fourth step reaches 1.5; the remaining ones are cut back to it.
  for (int i = 0; i < 10; ++i) runtime.Step(0.25);
  EXPECT_DOUBLE_EQ(director->time(), 1.5);
  EXPECT_TRUE(director->IsPlaying());
}

TEST_F(PlayableDirectorTest, AnInactiveHostHoldsItsTimeAndACopyAnimatesItsOwnObjects) {
  director->Play();
  director->gameObject()->SetActive(false);
  // The timeline still counts as playing, but its Update does not run while the host is inactive,
  // so the head stays at 0.
  runtime.Step(0.25);
  EXPECT_DOUBLE_EQ(director->time(), 0.0);
  director->gameObject()->SetActive(true);

  GameObject* copy = Instantiate(director->gameObject());
  auto* copied = copy->GetComponent<PlayableDirector>();
  ASSERT_NE(copied, nullptr);
  Transform* copiedLid = copy->transform()->Find("Lid");
  ASSERT_NE(copiedLid, nullptr);
  EXPECT_EQ(copied->transformTracks[0].target.Get(), copiedLid);
  copied->Play();
  runtime.Step(0.25);
  runtime.Step(0.25);
  EXPECT_NEAR(copiedLid->localScale().x, 0.5f, 1e-5f);
}

}  // namespace
}  // namespace cv
