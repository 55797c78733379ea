/*
 * Checks tweens, sequences and easing curves by stepping a Runtime by hand and reading the values
 * they drive, usually a CanvasGroup's alpha. The fixture makes one group per test and kills
 * leftover tweens afterwards. Tests that check values midway use linear easing, so the expected
 * number is simply the elapsed fraction of the change. The easing formulas are tested apart,
 * through EaseEvaluate and without a runtime.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scene/engine.h"
#include "platform/tween/tween.h"
#include "platform/tween/tween_shortcuts.h"
#include "platform/ui/canvas.h"

namespace cv {
namespace {

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override { group = GameObject::Create("Group")->AddComponent<CanvasGroup>(); }
  // Tweens are held behind DOTween's static calls rather than by the fixture, so leftovers are
  // removed while the runtime and the group still exist.
  void TearDown() override { DOTween::KillAll(); }
  // Frames of at most 1/8 s (the runtime caps a frame's scaled time at 1/3 s).
  void Run(double seconds) {
    // The small tolerance keeps a rounding remainder from adding a nearly empty frame. Run(0.75)
    // makes six frames of 0.125 s.
    while (seconds > 1e-9) {
      double dt = seconds < 0.125 ? seconds : 0.125;
      runtime.Step(dt);
      seconds -= dt;
    }
  }
  Runtime runtime;
  CanvasGroup* group = nullptr;
};

TEST_F(TweenTest, FadeMovesEachFrameAndCompletesAfterItsDuration) {
  int completed = 0;
  Tween t = DOFade(group, 0.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
  // Creating the tween must not move the value; the first frame does.
  EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
  runtime.Step(0.25);  // frame N
  EXPECT_NEAR(group->alpha(), 0.75f, 1e-5f);
  EXPECT_TRUE(t.IsPlaying());
  runtime.Step(0.25);  // frame N+1
  EXPECT_NEAR(group->alpha(), 0.5f, 1e-5f);
  Run(0.75);  // past the end
  EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(t.IsActive());
  // A further frame shows that a finished tween does not report completion again.
  runtime.Step(0.25);
  EXPECT_EQ(completed, 1);
}

// Starts its fade from inside Update on the second frame, so the tween is born while a frame is
// under way.
class FadeOnUpdate : public Component {
 public:
  CanvasGroup* target = nullptr;
  int frame = 0;
 protected:
  void Update() override {
    if (++frame == 2) DOFade(target, 0.0f, 1.0f).SetEase(Ease::Linear);
  }
};

TEST_F(TweenTest, TweenMadeDuringAFrameFirstMovesTheNextFrame) {
  auto* maker = GameObject::Create("Maker")->AddComponent<FadeOnUpdate>();
  maker->target = group;
  runtime.Step(0.1);
  runtime.Step(0.1);  // made here
  EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
  // Only this frame counts towards the fade: 0.1 s of 1 s takes alpha from 1 to 0.9. Had the frame
  // that made it counted as well, alpha would be 0.8.
  runtime.Step(0.1);
  EXPECT_NEAR(group->alpha(), 0.9f, 1e-5f);
}

TEST_F(TweenTest, SequenceRunsStepsInOrderWithItsCallbackBetween) {
  group->SetAlpha(0.0f);
  std::vector<std::string> log;
  Sequence s = DOTween::MakeSequence();
  // The first fade fills 0 to 0.5 s, the callback sits at 0.5 s and takes no time, and the second
  // fade fills 0.5 to 1 s.
  s.Append(DOFade(group, 1.0f, 0.5f).SetEase(Ease::Linear).OnComplete([&] { log.push_back("in"); }))
      .AppendCallback([&] { log.push_back("callback@" + std::to_string(group->alpha())); })
      .Append(DOFade(group, 0.0f, 0.5f).SetEase(Ease::Linear))
      .OnComplete([&] { log.push_back("done"); });
  EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
  runtime.Step(0.25);
  EXPECT_NEAR(group->alpha(), 0.5f, 1e-5f);
  EXPECT_TRUE(log.empty());
  // This single frame goes from 0.25 to 0.55 s, so it must finish the first fade, fire the
  // callback and begin the second. That one is then 0.05 s into its 0.5 s, a tenth of the way down
  // from 1.
  runtime.Step(0.3);
  // The second fade starts from where the first ended.
  EXPECT_NEAR(group->alpha(), 0.9f, 1e-5f);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "in");
  // The callback has to see alpha at its full end value, before the second fade touches it, even
  // though both happen in the same frame.
  EXPECT_EQ(log[1], "callback@" + std::to_string(1.0f));
  Run(0.5);
  EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
  EXPECT_EQ(log.back(), "done");
  EXPECT_FALSE(s.IsActive());
}

// A screen destroyed while its fade runs inside a sequence: the fade must not
// reach the gone group (the sequence goes on).
TEST_F(TweenTest, ANestedFadeWhoseGroupIsDestroyedDoesNothing) {
  auto* other = GameObject::Create("Other")->AddComponent<CanvasGroup>();
  other->SetAlpha(0.0f);
  bool done = false;
  Sequence s = DOTween::MakeSequence();
  s.Append(DOFade(other, 1.0f, 1.0f).SetEase(Ease::Linear)).OnComplete([&] { done = true; });
  runtime.Step(0.25);
  // The Ref turns false once its object is destroyed, which confirms that the group is really gone
  // before the sequence runs on.
  Ref<CanvasGroup> handle(other);
  DestroyImmediate(other->gameObject());
  ASSERT_FALSE(handle);
  Run(1.0);  // under AddressSanitizer a write to the gone group ends the test
  EXPECT_TRUE(done);
}

TEST_F(TweenTest, JoinInsertAndPrependIntervalPlaceStepsInTime) {
  auto* other = GameObject::Create("Other")->AddComponent<CanvasGroup>();
  group->SetAlpha(0.0f);
  other->SetAlpha(0.0f);
  std::vector<float> at;
  Sequence s = DOTween::MakeSequence();
  // Join starts with the fade appended before it, at 0. PrependInterval then shifts what is
  // already placed by 0.5 s: the group fades from 0.5 to 1.5 s, the other from 0.5 to 1 s, and the
  // callback moves from 0.75 to 1.25 s.
  s.Append(DOFade(group, 1.0f, 1.0f).SetEase(Ease::Linear))
      .Join(DOFade(other, 1.0f, 0.5f).SetEase(Ease::Linear))
      .InsertCallback(0.75f, [&] { at.push_back(group->alpha()); })
      .PrependInterval(0.5f);
  EXPECT_FLOAT_EQ(s.Duration(), 1.5f);
  Run(0.5);
  EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
  // At 0.75 s both fades are 0.25 s in, a quarter of the long one and half of the short one.
  runtime.Step(0.25);
  EXPECT_NEAR(group->alpha(), 0.25f, 1e-5f);
  EXPECT_NEAR(other->alpha(), 0.5f, 1e-5f);
  // Frames of 1/8 s land exactly on 1.25 s, so a callback due at the very end of a frame must fire
  // in that frame.
  Run(0.5);
  ASSERT_EQ(at.size(), 1u);
  EXPECT_NEAR(at[0], 0.75f, 1e-5f);
  EXPECT_FLOAT_EQ(other->alpha(), 1.0f);
}

TEST_F(TweenTest, CompleteWithoutCallbacksSkipsTheSequencesInnerCallbacks) {
  int inner = 0, outer = 0;
  Sequence s = DOTween::MakeSequence();
  s.Append(DOFade(group, 0.0f, 1.0f)).AppendCallback([&] { ++inner; }).OnComplete([&] { ++outer; });
  runtime.Step(0.1);
  // Jumps to the end state. The callback placed inside is skipped, but the sequence's own
  // OnComplete still fires.
  s.Complete();
  EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(outer, 1);
  EXPECT_FALSE(s.IsActive());

  group->SetAlpha(1.0f);
  Sequence s2 = DOTween::MakeSequence();
  s2.Append(DOFade(group, 0.0f, 1.0f)).AppendCallback([&] { ++inner; });
  // Passing true runs the inner callbacks on the way, here before a single frame has passed.
  s2.Complete(true);
  EXPECT_EQ(inner, 1);
}

TEST_F(TweenTest, KillByTargetOptionallyCompletes) {
  int completed = 0, killed = 0;
  DOFade(group, 0.0f, 1.0f).OnComplete([&] { ++completed; }).OnKill([&] { ++killed; });
  runtime.Step(0.1);
  EXPECT_TRUE(DOTween::IsTweening(group));
  // With true the tween first goes to its end value and reports completion, then is killed. The
  // result is the number of tweens killed.
  EXPECT_EQ(DOTween::Kill(group, true), 1);
  EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(killed, 1);
  EXPECT_FALSE(DOTween::IsTweening(group));

  group->SetAlpha(1.0f);
  DOFade(group, 0.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
  Run(0.5);
  // Without true the value stays where the kill found it, and the count remains 1 from the first
  // half of the test.
  EXPECT_EQ(DOTween::Kill(group), 1);
  Run(1.0);
  EXPECT_NEAR(group->alpha(), 0.5f, 1e-5f);
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, IndependentUpdateRunsWhileTimeIsStopped) {
  auto* other = GameObject::Create("Other")->AddComponent<CanvasGroup>();
  // SetUpdate(true) makes this fade follow unscaled time; the other follows scaled time and must
  // stand still at scale 0.
  DOFade(group, 0.0f, 1.0f).SetEase(Ease::Linear).SetUpdate(true);
  DOFade(other, 0.0f, 1.0f).SetEase(Ease::Linear);
  Time::SetTimeScale(0.0f);
  Run(0.5);
  // The time scale is static, so it is put back before the test ends.
  Time::SetTimeScale(1.0f);
  EXPECT_NEAR(group->alpha(), 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(other->alpha(), 1.0f);
}

TEST_F(TweenTest, DelayAndYoyoLoops) {
  float value = 0.0f;
  int steps = 0;
  Tween t = DOTween::To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f)
                .SetEase(Ease::Linear)
                .SetDelay(0.5f)
                .SetLoops(2, LoopType::Yoyo)
                .OnStepComplete([&] { ++steps; });
  // Two loops of 1 s; the 0.5 s delay is not part of the duration.
  EXPECT_FLOAT_EQ(t.Duration(), 2.0f);
  Run(0.5);
  EXPECT_FLOAT_EQ(value, 0.0f);
  Run(0.75);
  EXPECT_NEAR(value, 0.75f, 1e-5f);
  Run(0.5);  // 1.25 s in: back on the way down
  EXPECT_NEAR(value, 0.75f, 1e-5f);
  EXPECT_EQ(steps, 1);
  // This ends 2.25 s after the delay, past both loops. An even number of yoyo loops finishes back
  // at the start value.
  Run(1.0);
  EXPECT_FLOAT_EQ(value, 0.0f);
  EXPECT_EQ(steps, 2);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, TweenStopsWhenItsTargetIsDestroyed) {
  int completed = 0;
  Tween t = DOFade(group, 0.0f, 1.0f).OnComplete([&] { ++completed; });
  runtime.Step(0.1);
  // Being destroyed stops the tween without completing it, so OnComplete must stay silent even
  // after its full duration has passed.
  Destroy(group->gameObject());
  runtime.Step(0.1);
  Run(2.0);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(completed, 0);
}

TEST_F(TweenTest, TweensFoundByIdAndRestartedWithoutAutoKill) {
  float value = 0.0f;
  Tween t = DOTween::To([&] { return value; }, [&](float v) { value = v; }, 10.0f, 1.0f)
                .SetEase(Ease::Linear)
                .SetId("bar")
                .SetAutoKill(false);
  // With auto-kill off the tween outlives its end: it stays active but no longer plays, which is
  // what allows Restart.
  EXPECT_EQ(DOTween::TweensById("bar").size(), 1u);
  Run(2.0);
  EXPECT_FLOAT_EQ(value, 10.0f);
  EXPECT_TRUE(t.IsActive());
  EXPECT_FALSE(t.IsPlaying());
  // Restart puts the value back to 0 at once although it now reads 10, so the start captured on
  // the first run is kept.
  t.Restart();
  EXPECT_FLOAT_EQ(value, 0.0f);
  Run(0.5);
  EXPECT_NEAR(value, 5.0f, 1e-4f);
  EXPECT_EQ(DOTween::Complete(std::string("bar")), 1);
  EXPECT_FLOAT_EQ(value, 10.0f);
}

// One sample of a curve over a duration of 1. `overshoot` and `period` are passed on as they are;
// for Flash the overshoot slot holds the number of blinks.
struct EaseCase {
  Ease ease;
  float time;
  float overshoot;
  float period;
  float expected;
};

TEST(EaseTest, FormulasMatchTheTweeningLibrary) {
  // Expected values are progress, with 1 as the end value. OutBack at the midpoint gives 0.25 *
  // (2.70158 * -0.5 + 1.70158) + 1 = 1.0876975, already past the end.
  const EaseCase cases[] = {
      {Ease::Linear, 0.3f, 1.70158f, 0.0f, 0.3f},
      {Ease::OutQuad, 0.5f, 1.70158f, 0.0f, 0.75f},
      {Ease::InQuad, 0.5f, 1.70158f, 0.0f, 0.25f},
      {Ease::InOutQuad, 0.75f, 1.70158f, 0.0f, 0.875f},
      {Ease::InCubic, 0.5f, 1.70158f, 0.0f, 0.125f},
      {Ease::OutCubic, 0.5f, 1.70158f, 0.0f, 0.875f},
      {Ease::InOutCubic, 0.25f, 1.70158f, 0.0f, 0.0625f},
      {Ease::InOutSine, 0.5f, 1.70158f, 0.0f, 0.5f},
      {Ease::OutSine, 1.0f, 1.70158f, 0.0f, 1.0f},
      {Ease::OutBack, 0.5f, 1.70158f, 0.0f, 1.0876975f},
      // Flash, two blinks, undamped: up at the half, back down at the end.
      {Ease::Flash, 0.25f, 2.0f, 0.0f, 0.5f},
      {Ease::Flash, 0.5f, 2.0f, 0.0f, 1.0f},
      {Ease::Flash, 0.75f, 2.0f, 0.0f, 0.5f},
      {Ease::Flash, 1.0f, 2.0f, 0.0f, 0.0f},
      // Fifteen blinks damped with period 1: the troughs rise towards the end value.
      {Ease::Flash, 1.0f / 30.0f, 15.0f, 1.0f, 0.5333333f},
      {Ease::Flash, 1.0f / 15.0f, 15.0f, 1.0f, 1.0f},
      {Ease::Flash, 2.0f / 15.0f, 15.0f, 1.0f, 0.2f},
      {Ease::Flash, 1.0f, 15.0f, 1.0f, 1.0f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(EaseEvaluate(c.ease, c.time, 1.0f, c.overshoot, c.period), c.expected, 1e-4f)
        << "ease " << static_cast<int>(c.ease) << " at " << c.time;
  // A zero duration counts as finished and gives 1, with no division of time by zero.
  EXPECT_FLOAT_EQ(EaseEvaluate(Ease::OutQuad, 0.0f, 0.0f), 1.0f);
}

}  // namespace
}  // namespace cv
