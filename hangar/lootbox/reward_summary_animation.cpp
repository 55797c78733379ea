/*
 * Animates one summary tile from invisible to fully shown. Awake sets the zero scales and alphas
 * that the motion starts from, and RewardMotionIn builds a sequence of two groups: body and light
 * effects, then icon and amount. The sequence is kept in RewardAnimSequence so that a replay or
 * the tile's destruction can kill it.
 */
#include "hangar/lootbox/reward_summary_animation.h"

#include "platform/scene/transform.h"
#include "platform/tween/tween_shortcuts.h"

namespace cv {
namespace {

Color WithAlpha(Color color, float alpha) {
  color.a = alpha;
  return color;
}

// A scale from where it stands to `end`, eased by an authored curve.
Tween CurvedScale(Transform* target, float end, float seconds, const AnimationCurve& curve) {
  // The tween may outlast its target, so it holds a Ref and checks it on each use.
  Ref<Transform> ref(target);
  // Shared by both lambdas: the first stores the starting scale, the second blends from it.
  auto start = std::make_shared<Vector3>();
  return DOTween::Make(
             seconds, [ref, start] { if (ref) *start = ref->localScale(); },
             [ref, start, end, curve](float progress) {
               if (!ref) return;
               // The curve's value is not clamped: going from 0 to 1, a value of 1.2 gives scale
               // 1.2, so a curve can overshoot before it settles. The tween's own ease stays
               // linear so that the curve alone shapes the motion.
               const float p = curve.length() > 0 ? curve.Evaluate(progress) : progress;
               ref->SetLocalScale(Vector3::LerpUnclamped(*start, Vector3::one() * end, p));
             })
      .SetEase(Ease::Linear);
}

}  // namespace

void RewardSummaryAnimation::Awake() {
  if (AnimatedRewardBase) AnimatedRewardBase->SetLocalScale(Vector3::zero());
  for (const Ref<Image>* image : {&RewardIcon, &RewardAmountBackground})
    if (*image) (*image)->SetColor(WithAlpha(Color::white(), 0.0f));
  if (RewardAmount) RewardAmount->SetColor(WithAlpha(Color::white(), 0.0f));
  // These keep their authored tint and lose only alpha, since the motion fades them. The icon and
  // amount above turn white because they flash to white.
  for (const Ref<Image>* image : {&RewardGlow, &GlowPattern, &RewardShine})
    if (*image) (*image)->SetColor(WithAlpha((*image)->color(), 0.0f));
  if (Flare) Flare->SetLocalScale(Vector3::zero());
}

void RewardSummaryAnimation::RewardMotionIn() {
  // A replay must end the earlier sequence, or both would drive the same widgets.
  RewardAnimSequence.Kill();
  Sequence sequence = DOTween::MakeSequence();
  // First group, together from 0: the body and the light effects.
  if (AnimatedRewardBase) {
    sequence.Append(CurvedScale(AnimatedRewardBase.Get(), 1.0f, BodySeconds, RewardBaseCurve));
  } else {
    // Holds the body's place, so the effects below still have a step to join.
    sequence.AppendInterval(BodySeconds);
  }
  if (RewardGlow) sequence.Join(DOFade(RewardGlow.Get(), 0.25f, EffectSeconds));
  if (GlowPattern) sequence.Join(DOFade(GlowPattern.Get(), 1.0f, EffectSeconds));
  if (RewardShine) sequence.Join(DOFade(RewardShine.Get(), 1.0f, ShineSeconds).SetEase(Ease::OutCubic));
  if (Flare) {
    sequence.Join(CurvedScale(Flare.Get(), 1.0f, EffectSeconds, FlareCurve));
    sequence.Join(DOLocalRotate(Flare.Get(), {0.0f, 0.0f, -135.0f}, EffectSeconds));
  }
  // Second group, once the first has ended: the icon and amount flash in.
  bool first = true;
  // Whichever tween comes first is appended and the rest join it, so any widget may be missing.
  // With the 1.0 s effects present this group starts at 1.0 s and its flashes end at 1.5 s; with
  // the body alone it starts at 0.8 s.
  auto add = [&](Tween tween) {
    if (first) {
      sequence.Append(tween);
      first = false;
    } else {
      sequence.Join(tween);
    }
  };
  auto flash = [](Graphic* graphic) {
    return DOColor(graphic, Color::white(), FlashSeconds).SetEase(Ease::Flash, 15.0f, 1.0f);
  };
  if (RewardIcon) add(flash(RewardIcon.Get()));
  if (RewardAmountBackground) add(flash(RewardAmountBackground.Get()));
  if (RewardAmount) add(flash(RewardAmount.Get()));
  // The shine rose during the first group's opening 0.4 s and fades out here as the icon flashes.
  if (RewardShine) add(DOFade(RewardShine.Get(), 0.0f, ShineSeconds).SetEase(Ease::InCubic));
  sequence.SetTarget(this);
  RewardAnimSequence = sequence;
}

void RewardSummaryAnimation::SetSprite(SpritePtr sprite) {
  if (RewardIcon) RewardIcon->SetSprite(std::move(sprite));
}

void RewardSummaryAnimation::SetAmountText(const std::string& text) {
  if (RewardAmount) RewardAmount->SetText(text);
}

}  // namespace cv
