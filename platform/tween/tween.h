#pragma once
// Tweens and sequences, stepped once per frame by the runtime's scaled time
// (or its unscaled time with SetUpdate(true)).
//
// A tween made during a frame first moves in the next frame, so that its
// first step does not depend on where in the frame it was made. Start values
// are read when a tween first moves (after its delay); in a sequence, when the
// sequence reaches it, so a later step starts from where the earlier one left.
//
// `Tween` and `Sequence` are handles: copying one names the same tween, and a
// handle outlives its tween safely (IsActive() turns false once it is killed).
// Tweens on a scene object stop by themselves once that object is destroyed.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/tween/ease.h"

namespace cv {

class Object;

enum class LoopType { Restart, Yoyo };

namespace detail {
struct TweenCore;
}

class Tween {
 public:
  Tween() = default;
  explicit Tween(std::shared_ptr<detail::TweenCore> core) : core_(std::move(core)) {}

  Tween& SetEase(Ease ease);
  Tween& SetEase(Ease ease, float overshootOrAmplitude, float period = EaseDefaults::kPeriod);
  Tween& SetDelay(float seconds);
  // loops -1 repeats for ever.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // true: moves by unscaled time, so it runs while the time scale is 0.
  Tween& SetUpdate(bool independentUpdate);
  Tween& SetId(std::string id);
  // Any address; Kill(target) and TweensByTarget find the tween by it.
  Tween& SetTarget(const void* target);
  // false keeps a completed tween alive (it can be restarted).
  Tween& SetAutoKill(bool autoKill);
  Tween& OnStart(std::function<void()> callback);
  Tween& OnUpdate(std::function<void()> callback);
  Tween& OnStepComplete(std::function<void()> callback);
  Tween& OnComplete(std::function<void()> callback);
  Tween& OnKill(std::function<void()> callback);

  // Jumps to the end. The tween's own OnComplete runs; for a sequence the
  // callbacks inside it (nested tweens' callbacks, AppendCallback) run only
  // withCallbacks. A tween that loops for ever cannot be completed.
  void Complete(bool withCallbacks = false);
  // complete: Complete() first.
  void Kill(bool complete = false);
  void Pause();
  void Play();
  // Back to the start, playing.
  void Restart();

  // Not killed.
  bool IsActive() const;
  // Active, not paused and not complete.
  bool IsPlaying() const;
  bool IsComplete() const;
  // One loop, or all loops with includeLoops (-1 loops: infinity).
  float Duration(bool includeLoops = true) const;
  float Elapsed(bool includeLoops = true) const;
  const std::string& id() const;
  const void* target() const;

  bool valid() const { return core_ != nullptr; }
  explicit operator bool() const { return IsActive(); }
  bool operator==(const Tween& o) const { return core_ == o.core_; }
  const std::shared_ptr<detail::TweenCore>& core() const { return core_; }

 protected:
  std::shared_ptr<detail::TweenCore> core_;
};

class Sequence : public Tween {
 public:
  Sequence() = default;
  explicit Sequence(std::shared_ptr<detail::TweenCore> core) : Tween(std::move(core)) {}

  // Each takes the tween out of the frame loop: the sequence drives it.
  Sequence& Append(const Tween& tween);
  Sequence& Prepend(const Tween& tween);
  // At the start of the last appended (or prepended) tween.
  Sequence& Join(const Tween& tween);
  Sequence& Insert(float atPosition, const Tween& tween);
  Sequence& AppendInterval(float seconds);
  Sequence& PrependInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> callback);
  Sequence& InsertCallback(float atPosition, std::function<void()> callback);

  // Chained setters keep the Sequence type.
  Sequence& SetEase(Ease ease) { Tween::SetEase(ease); return *this; }
  Sequence& SetDelay(float s) { Tween::SetDelay(s); return *this; }
  Sequence& SetLoops(int loops, LoopType type = LoopType::Restart) { Tween::SetLoops(loops, type); return *this; }
  Sequence& SetUpdate(bool independent) { Tween::SetUpdate(independent); return *this; }
  Sequence& SetId(std::string id) { Tween::SetId(std::move(id)); return *this; }
  Sequence& SetTarget(const void* t) { Tween::SetTarget(t); return *this; }
  Sequence& SetAutoKill(bool a) { Tween::SetAutoKill(a); return *this; }
  Sequence& OnComplete(std::function<void()> cb) { Tween::OnComplete(std::move(cb)); return *this; }
  Sequence& OnUpdate(std::function<void()> cb) { Tween::OnUpdate(std::move(cb)); return *this; }
  Sequence& OnKill(std::function<void()> cb) { Tween::OnKill(std::move(cb)); return *this; }
};

// The tween engine's facade.
class DOTween {
 public:
  // A tween of any value from getter() to endValue; T needs LerpUnclamped
  // (float, Vector2, Vector3, Color) or is a Quaternion (spherical).
  static Tween To(std::function<float()> getter, std::function<void(float)> setter, float endValue,
                  float duration);
  // The generic form used by the shortcuts: `startup` reads the start values,
  // `apply` writes the value for an eased progress (0 start, 1 end).
  static Tween Make(float duration, std::function<void()> startup, std::function<void(float)> apply);
  static Sequence MakeSequence();

  // Tweens whose target is `target` (or whose id is `id`); returns how many.
  static int Kill(const void* target, bool complete = false);
  static int Kill(const std::string& id, bool complete = false);
  static int KillAll(bool complete = false);
  static int Complete(const void* target, bool withCallbacks = false);
  static int Complete(const std::string& id, bool withCallbacks = false);
  static int Pause(const void* target);
  static int Play(const void* target);
  static bool IsTweening(const void* target, bool alsoCheckIfIsPlaying = false);
  static std::vector<Tween> TweensByTarget(const void* target, bool playingOnly = false);
  static std::vector<Tween> TweensById(const std::string& id, bool playingOnly = false);
  static int TotalActiveTweens();

  // Advances every running tween; the runtime calls it once per frame.
  // Exposed for code that drives tweens without a runtime.
  static void Step(float deltaTime, float unscaledDeltaTime);

  // Used by the shortcuts: the tween is killed once `object` is destroyed.
  static void TrackTarget(const Tween& tween, const Object* object);
};

}  // namespace cv
