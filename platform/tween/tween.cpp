/*
 * Moves values over time through shared records that the handles point to. Register puts a new
 * record in one global list; Step walks that list, counts delays and passes the new position to
 * Goto, which works out the loop, applies the eased value and runs callbacks. A sequence is the
 * same kind of record, but its Goto drives nested tweens instead of writing a value, and Step
 * leaves those nested tweens alone. Killing marks a record, and the end of a Step drops it.
 * Nothing here locks, so calls belong on one thread.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/math/color.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"
#include "platform/scene/runtime.h"
#include "platform/scene/time.h"

namespace cv {
namespace detail {

// Holds either a tween or a callback; ApplySequenceRange looks at the callback first.
struct SeqItem {
  float start = 0.0f;
  std::shared_ptr<TweenCore> tween;
  std::function<void()> callback;
};

struct TweenCore {
  bool isSequence = false;
  float duration = 0.0f;
  float delay = 0.0f;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  Ease ease = EaseDefaults::kEase;
  float overshoot = EaseDefaults::kOvershoot;
  float period = EaseDefaults::kPeriod;
  bool independent = false;
  bool autoKill = true;
  std::string id;
  const void* target = nullptr;
  Ref<Object> tracked;
  // Tells a tween that never had a scene object from one whose object is gone; the Ref is not
  // alive in either case.
  bool isTracked = false;

  std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;
  std::function<void()> startup;
  std::function<void(float)> apply;

  std::vector<SeqItem> items;
  float lastAppendStart = 0.0f;
  float seqTime = -1.0f;  // last applied timeline position; -1 before the first

  bool killed = false;
  bool paused = false;
  bool started = false;
  bool complete = false;
  bool inSequence = false;
  float delayElapsed = 0.0f;
  float fullPosition = 0.0f;
  // Equals loops once complete, which is one past the index of the last loop.
  int completedLoops = 0;
  int createdFrame = -1;
};

}  // namespace detail

using detail::TweenCore;

namespace {

class TweenRunner final : public Component {
 protected:
  void Update() override { DOTween::Step(Time::deltaTime(), Time::unscaledDeltaTime()); }
};

struct Manager {
  std::vector<std::shared_ptr<TweenCore>> active;
  Runtime* owner = nullptr;
  Ref<GameObject> runner;
};

Manager& M() {
  static Manager m;
  return m;
}

// The -1 turns off the same-frame check in Step, so tweens driven by hand move on the first call.
int CurrentFrame() { return Runtime::Current() ? Time::frameCount() : -1; }

void KillCore(TweenCore& c) {
  // The flag is set before onKill runs, so a callback that kills the tween again returns here and
  // onKill runs once. Nested tweens are flagged without running their own onKill.
  if (c.killed) return;
  c.killed = true;
  for (auto& item : c.items)
    if (item.tween) item.tween->killed = true;
  if (c.onKill) {
    auto cb = c.onKill;
    cb();
  }
}

void EnsureOwner() {
  Manager& m = M();
  Runtime* rt = Runtime::Current();
  if (m.owner != rt) {
    // Tweens of a runtime that is gone must not touch its objects.
    for (auto& c : m.active) c->killed = true;
    m.active.clear();
    m.owner = rt;
    m.runner.Reset();
  }
  // The runner's Update calls Step, so it is made again if it was destroyed, and it is kept across
  // scene loads.
  if (rt && !m.runner.IsAlive()) {
    GameObject* go = GameObject::Create("[DOTween]");
    DontDestroyOnLoad(go);
    go->AddComponent<TweenRunner>();
    m.runner = go;
  }
}

std::shared_ptr<TweenCore> Register(std::shared_ptr<TweenCore> c) {
  EnsureOwner();
  c->createdFrame = CurrentFrame();
  M().active.push_back(c);
  return c;
}

float FullDuration(const TweenCore& c) {
  if (c.loops < 0) return std::numeric_limits<float>::infinity();
  return c.duration * static_cast<float>(c.loops);
}

// Length a nested tween takes in its sequence.
float SpanInSequence(const TweenCore& c) {
  // The delay is part of the span: delay 0.5, duration 1 and 3 loops take 3.5. An endless tween
  // counts as one loop, because the sequence needs a finite length.
  return c.delay + (c.loops < 0 ? c.duration : c.duration * static_cast<float>(c.loops));
}

void Goto(TweenCore& c, float to, bool fire);

void GotoChild(TweenCore& child, float to, bool fire) {
  // A nested tween whose target is gone does nothing, as a free one does.
  if (child.isTracked && !child.tracked.IsAlive()) child.killed = true;
  if (child.killed) return;
  // The sequence's own clock serves as the delay, so delayElapsed plays no part: 0.75 into the
  // item, a delay of 0.5 leaves a local position of 0.25. The result is held between 0 and the
  // length.
  float local = to - child.delay;
  if (local < 0.0f) local = 0.0f;
  float full = child.loops < 0 ? child.duration : FullDuration(child);
  if (local > full) local = full;
  Goto(child, local, fire);
}

void ApplySequenceRange(TweenCore& c, float from, float to, bool fire) {
  if (to >= from) {
    // Goes by index and checks killed each time, because a callback may add items to this sequence
    // or kill it.
    for (std::size_t i = 0; i < c.items.size() && !c.killed; ++i) {
      auto& item = c.items[i];
      if (item.callback) {
        // The range excludes from and includes to, so a callback on a step boundary runs once: one
        // at 2 runs in the step from 1 to 2, not in the step from 2 to 3.
        if (from < item.start && item.start <= to && fire) {
          auto cb = item.callback;
          cb();
        } else if (from < 0.0f && item.start == 0.0f && to >= 0.0f && fire) {
          auto cb = item.callback;
          cb();
        }
        continue;
      }
      if (!item.tween) continue;
      float span = SpanInSequence(*item.tween);
      // A tween the step jumps over still gets its last position: with start 1 and span 0.5, a
      // step from 0.9 to 2 gives 1, which GotoChild cuts to 0.5.
      if (to >= item.start && from <= item.start + span) GotoChild(*item.tween, to - item.start, fire);
    }
  } else {
    // Rewinds from last to first, so when two tweens move the same value the earlier one writes
    // last and its start value remains. Tweens that never started are left out, since moving them
    // would read their start values now.
    for (std::size_t i = c.items.size(); i-- > 0 && !c.killed;) {
      auto& item = c.items[i];
      if (!item.tween) continue;
      float span = SpanInSequence(*item.tween);
      if (item.start <= from && item.start + span >= to && item.tween->started)
        GotoChild(*item.tween, to - item.start, fire);
    }
  }
}

// Timeline time inside one loop, with the sequence's own ease.
float SequenceTime(const TweenCore& c, float t) {
  if (c.duration <= 0.0f) return 0.0f;
  return EaseEvaluate(c.ease, t, c.duration, c.overshoot, c.period) * c.duration;
}

void Goto(TweenCore& c, float to, bool fire) {
  if (c.killed) return;
  if (!c.started) {
    // The start values are read only on the first move; started stays true through a Restart,
    // which reuses them.
    c.started = true;
    if (c.startup) c.startup();
    if (c.onStart) {
      auto cb = c.onStart;
      cb();
    }
    if (c.killed) return;
  }
  const bool wasComplete = c.complete;
  const int prevLoops = c.completedLoops;
  const float d = c.duration;
  if (to < 0.0f) to = 0.0f;

  int newLoops = 0;
  float pos = 0.0f;
  bool complete = false;
  // With d 2 and 3 loops, a position of 5 means 2 finished loops and 1 second into the next; 6.5
  // is cut to 6 and complete, standing at the end of the last loop instead of the start of a
  // fourth. An endless tween of no length stays at 0 without dividing.
  if (c.loops >= 0 && to >= d * static_cast<float>(c.loops)) {
    complete = true;
    newLoops = c.loops;
    pos = d;
    to = d * static_cast<float>(c.loops);
  } else if (d > 0.0f) {
    newLoops = static_cast<int>(std::floor(to / d));
    pos = to - static_cast<float>(newLoops) * d;
  }
  c.fullPosition = to;
  c.completedLoops = newLoops;
  c.complete = complete;
  // The last loop's index decides the direction at the end: a Yoyo tween with 2 loops finishes in
  // loop 1, which runs backwards, so it ends on its start value.
  const int loopIndex = complete ? std::max(c.loops - 1, 0) : newLoops;
  auto localTime = [&](int loop, float p) {
    return (c.loopType == LoopType::Yoyo && loop % 2 == 1) ? d - p : p;
  };

  if (c.isSequence) {
    // Walk the loops passed since the last step, so that callbacks inside
    // them run and restarts rewind the nested tweens.
    int prevLoopIndex = prevLoops;
    if (wasComplete) prevLoopIndex = std::max(c.loops - 1, 0);
    if (loopIndex < prevLoopIndex || c.seqTime < 0.0f) prevLoopIndex = loopIndex;
    // With linear ease, an endless Restart sequence of 2 seconds going from 1.5 to 4.5 finishes
    // loop 0, rewinds and plays loop 1 whole, then rewinds and plays loop 2 up to 0.5. Yoyo needs
    // no rewind, as its odd loops run back to 0.
    for (int loop = prevLoopIndex; loop <= loopIndex && !c.killed; ++loop) {
      float target = SequenceTime(c, localTime(loop, loop == loopIndex ? pos : d));
      if (loop > prevLoopIndex && c.loopType == LoopType::Restart) {
        ApplySequenceRange(c, c.seqTime, 0.0f, false);
        c.seqTime = 0.0f;
      }
      ApplySequenceRange(c, c.seqTime, target, fire);
      c.seqTime = target;
    }
  } else if (c.apply) {
    c.apply(EaseEvaluate(c.ease, localTime(loopIndex, pos), d, c.overshoot, c.period));
  }
  if (c.killed) return;
  // Runs once for each loop finished in this step, so a long frame that passes two loop ends calls
  // it twice.
  if (c.onStepComplete && newLoops > prevLoops) {
    auto cb = c.onStepComplete;
    for (int i = prevLoops; i < newLoops && !c.killed; ++i) cb();
  }
  if (c.onUpdate && !c.killed) {
    auto cb = c.onUpdate;
    cb();
  }
  // Only the change to complete counts; a sequence can place a finished tween at its end again
  // without repeating onComplete.
  if (complete && !wasComplete && c.onComplete && !c.killed) {
    auto cb = c.onComplete;
    cb();
  }
}

void CompleteCore(const std::shared_ptr<TweenCore>& c, bool withCallbacks) {
  if (!c || c->killed || c->loops < 0) return;
  if (!c->complete) {
    c->delayElapsed = c->delay;
    Goto(*c, FullDuration(*c), withCallbacks);
  }
  if (c->complete && c->autoKill && !c->inSequence) KillCore(*c);
}

void SortItems(TweenCore& c) {
  // Stable, so callbacks at the same position run in the order they were added.
  std::stable_sort(c.items.begin(), c.items.end(),
                   [](const detail::SeqItem& a, const detail::SeqItem& b) { return a.start < b.start; });
}

void AddItem(TweenCore& s, float start, const Tween& tween) {
  auto child = tween.core();
  if (!child || child->killed || child.get() == &s || child->inSequence) return;
  child->inSequence = true;
  child->autoKill = false;
  s.items.push_back({start, child, {}});
  s.duration = std::max(s.duration, start + SpanInSequence(*child));
  SortItems(s);
}

// The result is a separate list that shares ownership, so callers can loop over it while callbacks
// kill tweens or make new ones. Nested tweens are left out, as their sequence controls them.
template <typename Pred>
std::vector<std::shared_ptr<TweenCore>> Select(Pred pred) {
  std::vector<std::shared_ptr<TweenCore>> out;
  for (auto& c : M().active)
    if (!c->killed && !c->inSequence && pred(*c)) out.push_back(c);
  return out;
}

}  // namespace

// --- Tween handle ---

Tween& Tween::SetEase(Ease ease) {
  if (core_) core_->ease = ease;
  return *this;
}
Tween& Tween::SetEase(Ease ease, float overshootOrAmplitude, float period) {
  if (core_) {
    core_->ease = ease;
    core_->overshoot = overshootOrAmplitude;
    core_->period = period;
  }
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  if (core_ && !core_->started) core_->delay = std::max(0.0f, seconds);
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  if (core_ && !core_->started) {
    core_->loops = loops == 0 ? 1 : (loops < 0 ? -1 : loops);
    core_->loopType = type;
  }
  return *this;
}
Tween& Tween::SetUpdate(bool independentUpdate) {
  if (core_) core_->independent = independentUpdate;
  return *this;
}
Tween& Tween::SetId(std::string id) {
  if (core_) core_->id = std::move(id);
  return *this;
}
Tween& Tween::SetTarget(const void* target) {
  if (core_) core_->target = target;
  return *this;
}
Tween& Tween::SetAutoKill(bool autoKill) {
  if (core_ && !core_->inSequence) core_->autoKill = autoKill;
  return *this;
}
Tween& Tween::OnStart(std::function<void()> cb) {
  if (core_) core_->onStart = std::move(cb);
  return *this;
}
Tween& Tween::OnUpdate(std::function<void()> cb) {
  if (core_) core_->onUpdate = std::move(cb);
  return *this;
}
Tween& Tween::OnStepComplete(std::function<void()> cb) {
  if (core_) core_->onStepComplete = std::move(cb);
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> cb) {
  if (core_) core_->onComplete = std::move(cb);
  return *this;
}
Tween& Tween::OnKill(std::function<void()> cb) {
  if (core_) core_->onKill = std::move(cb);
  return *this;
}

void Tween::Complete(bool withCallbacks) {
  if (core_ && !core_->inSequence) CompleteCore(core_, withCallbacks);
}
void Tween::Kill(bool complete) {
  if (!core_ || core_->killed || core_->inSequence) return;
  // Completing may already have killed the tween through autoKill; KillCore then returns at once
  // and onKill does not run twice.
  if (complete) CompleteCore(core_, false);
  KillCore(*core_);
}
void Tween::Pause() {
  if (core_) core_->paused = true;
}
void Tween::Play() {
  if (core_) core_->paused = false;
}
void Tween::Restart() {
  if (!core_ || core_->killed || core_->inSequence) return;
  auto& c = *core_;
  c.paused = false;
  // The delay runs again in full, though a tween that has already moved shows its start value at
  // once through the Goto below.
  c.delayElapsed = 0.0f;
  if (c.started) {
    if (c.isSequence) {
      // The rewind comes before seqTime is cleared, because it needs the old position to find the
      // nested tweens to take back.
      ApplySequenceRange(c, std::max(c.seqTime, 0.0f), 0.0f, false);
      c.seqTime = -1.0f;
    }
    c.complete = false;
    c.completedLoops = 0;
    Goto(c, 0.0f, false);
  }
  c.fullPosition = 0.0f;
}
bool Tween::IsActive() const { return core_ && !core_->killed; }
bool Tween::IsPlaying() const { return IsActive() && !core_->paused && !core_->complete; }
bool Tween::IsComplete() const { return core_ && core_->complete; }
float Tween::Duration(bool includeLoops) const {
  if (!core_) return 0.0f;
  return includeLoops ? FullDuration(*core_) : core_->duration;
}
float Tween::Elapsed(bool includeLoops) const {
  if (!core_) return 0.0f;
  if (includeLoops || core_->duration <= 0.0f) return core_->fullPosition;
  // At the end completedLoops equals loops, so the subtraction below would give 0. While running,
  // duration 2 at position 5 with 2 loops done gives 1.
  if (core_->complete) return core_->duration;
  return core_->fullPosition - static_cast<float>(core_->completedLoops) * core_->duration;
}
const std::string& Tween::id() const {
  static const std::string empty;
  return core_ ? core_->id : empty;
}
const void* Tween::target() const { return core_ ? core_->target : nullptr; }

// --- Sequence ---

Sequence& Sequence::Append(const Tween& tween) {
  if (!core_) return *this;
  float start = core_->duration;
  core_->lastAppendStart = start;
  AddItem(*core_, start, tween);
  return *this;
}
Sequence& Sequence::Prepend(const Tween& tween) {
  auto child = tween.core();
  // Refuses before shifting anything, or a rejected tween would leave a gap at the front.
  // Otherwise a span of 2 moves an item from 1 to 3.
  if (!core_ || !child || child->killed || child->inSequence) return *this;
  float span = SpanInSequence(*child);
  for (auto& item : core_->items) item.start += span;
  core_->duration += span;
  core_->lastAppendStart = 0.0f;
  AddItem(*core_, 0.0f, tween);
  return *this;
}
Sequence& Sequence::Join(const Tween& tween) {
  if (core_) AddItem(*core_, core_->lastAppendStart, tween);
  return *this;
}
Sequence& Sequence::Insert(float atPosition, const Tween& tween) {
  if (core_) AddItem(*core_, std::max(0.0f, atPosition), tween);
  return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
  if (core_) core_->duration += std::max(0.0f, seconds);
  return *this;
}
Sequence& Sequence::PrependInterval(float seconds) {
  if (!core_) return *this;
  seconds = std::max(0.0f, seconds);
  for (auto& item : core_->items) item.start += seconds;
  core_->duration += seconds;
  core_->lastAppendStart += seconds;
  return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  return InsertCallback(core_ ? core_->duration : 0.0f, std::move(callback));
}
Sequence& Sequence::InsertCallback(float atPosition, std::function<void()> callback) {
  if (!core_ || !callback) return *this;
  atPosition = std::max(0.0f, atPosition);
  core_->items.push_back({atPosition, nullptr, std::move(callback)});
  // A callback past the end lengthens the sequence, whose time would otherwise not reach it.
  core_->duration = std::max(core_->duration, atPosition);
  SortItems(*core_);
  return *this;
}

// --- DOTween ---

Tween DOTween::Make(float duration, std::function<void()> startup, std::function<void(float)> apply) {
  auto c = std::make_shared<TweenCore>();
  c->duration = std::max(0.0f, duration);
  c->startup = std::move(startup);
  c->apply = std::move(apply);
  return Tween(Register(std::move(c)));
}

Tween DOTween::To(std::function<float()> getter, std::function<void(float)> setter, float endValue,
                  float duration) {
  // Both lambdas share this slot: startup fills it on the first move and apply reads it
  // afterwards. From 2 to 10, progress 0.5 sends 6 to the setter.
  auto start = std::make_shared<float>(0.0f);
  return Make(
      duration, [start, getter] { *start = getter(); },
      [start, setter, endValue](float t) { setter(*start + (endValue - *start) * t); });
}

Sequence DOTween::MakeSequence() {
  auto c = std::make_shared<TweenCore>();
  c->isSequence = true;
  // The default ease would bend the whole timeline and with it the timing of the nested tweens.
  c->ease = Ease::Linear;
  return Sequence(Register(std::move(c)));
}

int DOTween::Kill(const void* target, bool complete) {
  auto list = Select([&](const TweenCore& c) { return c.target == target; });
  for (auto& c : list) Tween(c).Kill(complete);
  return static_cast<int>(list.size());
}
int DOTween::Kill(const std::string& id, bool complete) {
  auto list = Select([&](const TweenCore& c) { return c.id == id; });
  for (auto& c : list) Tween(c).Kill(complete);
  return static_cast<int>(list.size());
}
int DOTween::KillAll(bool complete) {
  auto list = Select([](const TweenCore&) { return true; });
  for (auto& c : list) Tween(c).Kill(complete);
  return static_cast<int>(list.size());
}
int DOTween::Complete(const void* target, bool withCallbacks) {
  auto list = Select([&](const TweenCore& c) { return c.target == target && !c.complete && c.loops >= 0; });
  for (auto& c : list) CompleteCore(c, withCallbacks);
  return static_cast<int>(list.size());
}
int DOTween::Complete(const std::string& id, bool withCallbacks) {
  auto list = Select([&](const TweenCore& c) { return c.id == id && !c.complete && c.loops >= 0; });
  for (auto& c : list) CompleteCore(c, withCallbacks);
  return static_cast<int>(list.size());
}
int DOTween::Pause(const void* target) {
  auto list = Select([&](const TweenCore& c) { return c.target == target; });
  for (auto& c : list) c->paused = true;
  return static_cast<int>(list.size());
}
int DOTween::Play(const void* target) {
  auto list = Select([&](const TweenCore& c) { return c.target == target; });
  for (auto& c : list) c->paused = false;
  return static_cast<int>(list.size());
}
bool DOTween::IsTweening(const void* target, bool alsoCheckIfIsPlaying) {
  return !Select([&](const TweenCore& c) {
            return c.target == target && (!alsoCheckIfIsPlaying || (!c.paused && !c.complete));
          }).empty();
}
std::vector<Tween> DOTween::TweensByTarget(const void* target, bool playingOnly) {
  std::vector<Tween> out;
  for (auto& c : Select([&](const TweenCore& c) {
         return c.target == target && (!playingOnly || (!c.paused && !c.complete));
       }))
    out.emplace_back(c);
  return out;
}
std::vector<Tween> DOTween::TweensById(const std::string& id, bool playingOnly) {
  std::vector<Tween> out;
  for (auto& c :
       Select([&](const TweenCore& c) { return c.id == id && (!playingOnly || (!c.paused && !c.complete)); }))
    out.emplace_back(c);
  return out;
}
int DOTween::TotalActiveTweens() {
  // A sequence counts as one, whatever it holds.
  return static_cast<int>(Select([](const TweenCore&) { return true; }).size());
}

void DOTween::TrackTarget(const Tween& tween, const Object* object) {
  if (!tween.core() || !object) return;
  tween.core()->tracked = Ref<Object>(const_cast<Object*>(object));
  tween.core()->isTracked = true;
}

void DOTween::Step(float deltaTime, float unscaledDeltaTime) {
  Manager& m = M();
  const int frame = CurrentFrame();
  // Callbacks may make tweens and so change the list; the copy keeps this loop valid and leaves
  // new tweens for a later Step.
  auto snapshot = m.active;
  for (auto& c : snapshot) {
    if (c->killed || c->inSequence) continue;
    if (frame >= 0 && c->createdFrame == frame) continue;
    if (c->isTracked && !c->tracked.IsAlive()) {
      c->killed = true;  // its target is gone: no callbacks that could reach it
      continue;
    }
    if (c->paused || c->complete) continue;
    float delta = c->independent ? unscaledDeltaTime : deltaTime;
    if (c->delayElapsed < c->delay) {
      c->delayElapsed += delta;
      if (c->delayElapsed < c->delay) continue;
      // Time left over from the delay is used at once: delay 0.5 with 0.4 elapsed and a frame of
      // 0.25 moves the tween by 0.15.
      delta = c->delayElapsed - c->delay;
      c->delayElapsed = c->delay;
    }
    Goto(*c, c->fullPosition + delta, true);
    if (c->complete && c->autoKill) KillCore(*c);
  }
  m.active.erase(std::remove_if(m.active.begin(), m.active.end(),
                                [](const std::shared_ptr<TweenCore>& c) { return c->killed || c->inSequence; }),
                 m.active.end());
}

}  // namespace cv
