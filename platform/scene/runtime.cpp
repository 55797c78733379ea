/*
 * Drives the frame loop and answers the static Time and Application calls. Constructing a runtime
 * makes it current and points the task timers at its clock; destroying it tears down its scenes
 * and hands both back to the runtime that was current before. Frame advances the clock, then runs
 * queued work, component callbacks, routines and destruction over one shared state. The facades
 * read that same state, so what Time reports changes while fixed steps run.
 */
#include "platform/scene/runtime.h"

#include <bit>
#include <stdexcept>

#include "platform/core/console.h"
#include "platform/core/main_thread_queue.h"
#include "platform/core/task.h"
#include "platform/math/vector3.h"
#include "platform/scene/data_asset.h"
#include "platform/scene/internal.h"
#include "platform/scene/time.h"
#include "platform/ui/immediate_gui.h"

namespace cv {
namespace {
Runtime* gCurrent = nullptr;

std::unique_ptr<FrameClock> MakeClock(Runtime::ClockKind kind, double frameSeconds) {
  switch (kind) {
    case Runtime::ClockKind::Real: return std::make_unique<RealClock>();
    case Runtime::ClockKind::FixedStep: return std::make_unique<FixedStepClock>(frameSeconds);
    case Runtime::ClockKind::Manual: break;
  }
  // Manual leaves the switch by break and ends here, so the function has a clock to return on each
  // path.
  return std::make_unique<ManualClock>();
}
}  // namespace

Runtime::Runtime(ClockKind kind, double frameSeconds) : Runtime(MakeClock(kind, frameSeconds)) {}

Runtime::Runtime(std::unique_ptr<FrameClock> clock) : state_(std::make_unique<RuntimeState>()) {
  state_->clock = std::move(clock);
  // These pointers are null when the clock is of another type. Step and the pacing setters test
  // them instead of keeping the clock kind.
  state_->manualClock = dynamic_cast<ManualClock*>(state_->clock.get());
  state_->realClock = dynamic_cast<RealClock*>(state_->clock.get());
  previous_ = gCurrent;
  gCurrent = this;
  MainThreadQueue::Instance().SetMainThread(std::this_thread::get_id());
  FrameClock* c = state_->clock.get();
  // The lambda holds a raw clock pointer, so the destructor must replace this source before the
  // state, and the clock with it, is freed.
  TaskTimers::SetTimeSource([c] { return c->Now(); });
  state_->persistent = SceneInternals::NewScene("DontDestroyOnLoad");
  // The persistent scene does not go through BuildScene, which sets these flags for ordinary
  // scenes, so they are set by hand.
  state_->persistent->loaded_ = true;
  state_->persistent->live_ = true;
  state_->templates = SceneInternals::NewScene("Templates");
}

Runtime::~Runtime() {
  auto& s = *state_;
  // Tear down while still current, so callbacks can reach the runtime.
  gCurrent = this;
  // Cleared before the unloads below, so subscribers hear nothing about scenes that go away during
  // teardown.
  s.sceneLoaded.Clear();
  s.sceneUnloaded.Clear();
  s.routines.Clear();
  // A copy, because UnloadNow erases each scene from the loaded list.
  auto loaded = s.loaded;
  for (Scene* scene : loaded) SceneInternals::UnloadNow(scene);
  for (Scene* scene : {s.persistent, s.templates}) {
    auto roots = scene->roots_;
    for (GameObject* root : roots)
      if (root->IsAlive()) SceneInternals::DestroyGameObject(root);
    scene->roots_.clear();
  }
  // Cleared a second time because OnDestroy callbacks above may have started new routines.
  s.routines.Clear();
  SceneInternals::ReleaseGraveyard();
  DataAssets::ReleaseInstances();
  TaskTimers::SetTimeSource({});
  TaskTimers::Clear();
  gCurrent = previous_;
  if (gCurrent) {
    // The previous runtime's clock becomes the timer source again, since this runtime's clock is
    // about to go.
    FrameClock* c = gCurrent->state_->clock.get();
    TaskTimers::SetTimeSource([c] { return c->Now(); });
  }
}

Runtime* Runtime::Current() { return gCurrent; }

void Runtime::Step(double dt) {
  if (!state_->manualClock) throw std::logic_error("Runtime::Step needs the manual clock");
  state_->manualClock->SetNextDelta(dt < 0.0 ? 0.0 : dt);
  Frame();
}

void Runtime::RunFrames(int count) {
  // Quit is tested before each frame. If the second of five frames calls Quit, that frame finishes
  // and the other three do not run.
  for (int i = 0; i < count && !state_->quit; ++i) Frame();
}

int Runtime::Run() {
  while (!state_->quit) Frame();
  return state_->exitCode;
}

void Runtime::Quit(int exitCode) {
  // The first call wins: a later Quit changes neither the exit code nor the notification.
  if (state_->quit) return;
  state_->quit = true;
  state_->exitCode = exitCode;
  // Outside a frame the quit callbacks run right here, and quitRaised stops a later Frame from
  // sending them again. Inside a frame they wait for its end.
  if (!state_->inFrame) {
    state_->quitRaised = true;
    // Walks a copy, because a callback may enable or add components and so change the list.
    auto list = state_->behaviours;
    for (Component* c : list)
      if (c && c->isActiveAndEnabled()) SceneInternals::CallQuit(c);
  }
}

int Runtime::exitCode() const { return state_->exitCode; }

bool Runtime::quitRequested() const { return state_->quit; }

void Runtime::SetApplicationPaused(bool paused) {
  state_->paused = paused;
  auto list = state_->behaviours;
  for (Component* c : list)
    if (c && c->isActiveAndEnabled()) SceneInternals::CallPause(c, paused);
}

void Runtime::SetApplicationFocused(bool focused) {
  state_->focused = focused;
  auto list = state_->behaviours;
  for (Component* c : list)
    if (c && c->isActiveAndEnabled()) SceneInternals::CallFocus(c, focused);
}

bool Runtime::isPaused() const { return state_->paused; }
bool Runtime::isFocused() const { return state_->focused; }

void Runtime::SetTargetFrameRate(int fps) {
  // Stored whatever the clock type, so the getter returns the value even where no real clock uses
  // it.
  state_->targetFrameRate = fps;
  if (state_->realClock) state_->realClock->targetFrameRate = fps;
}
int Runtime::targetFrameRate() const { return state_->targetFrameRate; }
void Runtime::SetVSyncCount(int count) {
  state_->vSyncCount = count;
  if (state_->realClock) state_->realClock->vSyncCount = count;
}
int Runtime::vSyncCount() const { return state_->vSyncCount; }
void Runtime::SetFrameRateCap(int fps) {
  if (state_->realClock) state_->realClock->frameRateCap = fps;
}

FrameClock& Runtime::clock() { return *state_->clock; }
RoutineScheduler& Runtime::routines() { return state_->routines; }

namespace {

void RunStarts(RuntimeState& s) {
  // Only an enable can bring a component that has not started.
  // Components started here may add more; those start in the same pass.
  // New ones join at the end, so the pass begins where the last one ended.
  for (std::size_t i = s.startedBelow; i < s.behaviours.size(); ++i) {
    Component* c = s.behaviours[i];
    if (c && !SceneInternals::Started(c) && c->isActiveAndEnabled()) SceneInternals::CallStart(c);
  }
  s.startedBelow = s.behaviours.size();
}

// Behaviours enabled during the walk wait for the next frame: they sit past
// the round's length at its start.
template <typename F>
void ForEachStarted(RuntimeState& s, std::uint8_t callback, F&& call) {
  // The callback is a mask with one bit set, and the position of that bit picks the round: mask 4
  // is binary 100, so it uses rounds[2].
  const std::vector<std::uint32_t>& indices = s.rounds[std::countr_zero(callback)];
  const std::size_t count = indices.size();
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t i = indices[k];
    if (!(s.callbacks[i] & callback)) continue;
    Component* c = s.behaviours[i];
    if (c && SceneInternals::Started(c) && c->isActiveAndEnabled()) call(c);
  }
}

}  // namespace

void Runtime::Frame() {
  auto& s = *state_;
  s.inFrame = true;

  // 1. Time.
  double unscaled = s.clock->BeginFrame();
  ++s.frameCount;
  s.routines.BeginFrame();
  s.unscaledDeltaTime = unscaled;
  s.unscaledTime += unscaled;
  double scaled = unscaled * s.timeScale;
  // The cap applies after scaling. With a cap of 0.3, a 1 second frame at scale 2 gives 2.0 and is
  // cut to 0.3, while unscaledTime still grows by the full second.
  if (scaled > s.maximumDeltaTime) scaled = s.maximumDeltaTime;
  s.deltaTime = scaled;
  s.time += scaled;

  // 2. Frame boundary: work from other threads, due delays.
  MainThreadQueue::Instance().Drain();
  TaskTimers::RunDue();

  // 3. Background loads.
  SceneInternals::AdvanceAsync();

  // 4-5. Start, fixed steps.
  RunStarts(s);
  s.accumulator += scaled;
  // Fixed steps overwrite time and deltaTime so that FixedUpdate reads fixed values through Time.
  // The frame's own values are saved here and put back after the loop.
  double frameTime = s.time;
  double frameDelta = s.deltaTime;
  // The small tolerance runs a step that rounding left just short. With a step of 0.02 and 0.05
  // accumulated, two steps run and 0.01 carries over to the next frame.
  while (s.fixedDeltaTime > 0.0 && s.accumulator + 1e-9 >= s.fixedDeltaTime) {
    s.accumulator -= s.fixedDeltaTime;
    s.fixedTime += s.fixedDeltaTime;
    // Converts the step back to unscaled seconds: at scale 0.5 a 0.02 step covers 0.04. A callback
    // can set the scale to 0 during the loop, hence the guard against dividing by it.
    s.fixedUnscaledTime += s.timeScale > 0.0 ? s.fixedDeltaTime / s.timeScale : 0.0;
    s.inFixedStep = true;
    s.time = s.fixedTime;
    s.deltaTime = s.fixedDeltaTime;
    RunStarts(s);
    ForEachStarted(s, SceneInternals::kFixedUpdate, [](Component* c) { SceneInternals::CallFixedUpdate(c); });
    s.inFixedStep = false;
  }
  s.time = frameTime;
  s.deltaTime = frameDelta;

  // 6. Update.
  RunStarts(s);
  ForEachStarted(s, SceneInternals::kUpdate, [](Component* c) { SceneInternals::CallUpdate(c); });

  // 7. Routines.
  s.routines.RunFrame(s.time, s.clock->Now());

  // 8. LateUpdate.
  ForEachStarted(s, SceneInternals::kLateUpdate, [](Component* c) { SceneInternals::CallLateUpdate(c); });

  // 8b. The immediate-mode GUI.
  ImmediateGui& gui = ImmediateGui::Current();
  gui.BeginFrame();
  ForEachStarted(s, SceneInternals::kOnGUI, [](Component* c) { SceneInternals::CallOnGUI(c); });
  gui.EndFrame();

  // 9. End-of-frame routines.
  s.routines.RunEndOfFrame(s.time, s.clock->Now());

  // 10. Destruction.
  if (!s.pendingDestroy.empty()) {
    std::vector<RuntimeState::PendingDestroy> later;
    // The queue is moved out first because OnDestroy may call Destroy, which would append to the
    // vector being walked.
    auto pending = std::move(s.pendingDestroy);
    s.pendingDestroy.clear();
    for (auto& p : pending) {
      // A dead Ref means the object is already gone, for instance with its parent or through a
      // second Destroy call, so the entry is dropped.
      if (!p.ref) continue;
      if (p.due <= s.time) SceneInternals::DestroyNow(p.ref.Get());
      else later.push_back(std::move(p));
    }
    // Destroy calls made by OnDestroy above wait for the next frame's end.
    for (auto& p : s.pendingDestroy) later.push_back(std::move(p));
    s.pendingDestroy = std::move(later);
  }
  // Quit called anywhere earlier in the frame is answered here, once; the flag keeps further
  // frames from repeating it.
  if (s.quit && !s.quitRaised) {
    s.quitRaised = true;
    auto list = s.behaviours;
    for (Component* c : list)
      if (c && c->isActiveAndEnabled()) SceneInternals::CallQuit(c);
  }
  // Memory is released only after the last callbacks of the frame, because they may still hold raw
  // pointers to objects destroyed during it.
  SceneInternals::ReleaseGraveyard();
  // The rounds and startedBelow refer to slots by position, so compaction waits until no walk is
  // running.
  SceneInternals::CompactBehaviours();
  s.inFrame = false;
}

// ---- Time ----

namespace {
RuntimeState& T() { return SceneInternals::State(); }
}  // namespace

float Time::deltaTime() { return static_cast<float>(T().deltaTime); }
float Time::unscaledDeltaTime() {
  auto& s = T();
  // In a fixed step this is the step's unscaled length: 0.02 at scale 0.5 gives 0.04. At scale 0
  // the plain step length is returned to avoid dividing by zero.
  if (s.inFixedStep) return static_cast<float>(s.timeScale > 0.0 ? s.fixedDeltaTime / s.timeScale : s.fixedDeltaTime);
  return static_cast<float>(s.unscaledDeltaTime);
}
float Time::fixedDeltaTime() { return static_cast<float>(T().fixedDeltaTime); }
void Time::SetFixedDeltaTime(float seconds) {
  // Zero and negative values are ignored, since the loop in Frame runs no fixed steps without a
  // positive length.
  if (seconds > 0.0f) T().fixedDeltaTime = seconds;
}
float Time::fixedUnscaledDeltaTime() {
  auto& s = T();
  return static_cast<float>(s.timeScale > 0.0 ? s.fixedDeltaTime / s.timeScale : s.fixedDeltaTime);
}
float Time::maximumDeltaTime() { return static_cast<float>(T().maximumDeltaTime); }
void Time::SetMaximumDeltaTime(float seconds) {
  // A cap of zero would hold scaled time still, so only positive values are taken.
  if (seconds > 0.0f) T().maximumDeltaTime = seconds;
}
float Time::timeScale() { return static_cast<float>(T().timeScale); }
// A negative scale becomes 0, which pauses scaled time rather than running it backwards.
void Time::SetTimeScale(float scale) { T().timeScale = scale < 0.0f ? 0.0 : scale; }
float Time::time() { return static_cast<float>(T().time); }
double Time::timeAsDouble() { return T().time; }
float Time::unscaledTime() { return static_cast<float>(T().unscaledTime); }
float Time::fixedTime() { return static_cast<float>(T().fixedTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(T().clock->Now()); }
double Time::realtimeSinceStartupAsDouble() { return T().clock->Now(); }
int Time::frameCount() { return T().frameCount; }
bool Time::inFixedTimeStep() { return T().inFixedStep; }

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed) {
  // During FixedUpdate this deltaTime is the fixed step, because Frame swaps it in for the loop.
  return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, Time::deltaTime());
}

Vector3 Vector3::SmoothDamp(const Vector3& current, Vector3 target, Vector3& velocity, float smoothTime,
                            float maxSpeed) {
  return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, Time::deltaTime());
}

// ---- Application ----

void Application::Quit(int exitCode) {
  if (Runtime* rt = Runtime::Current()) rt->Quit(exitCode);
}
int Application::targetFrameRate() { return Runtime::Current() ? Runtime::Current()->targetFrameRate() : -1; }
void Application::SetTargetFrameRate(int fps) {
  if (Runtime* rt = Runtime::Current()) rt->SetTargetFrameRate(fps);
}
int Application::vSyncCount() { return Runtime::Current() ? Runtime::Current()->vSyncCount() : 0; }
void Application::SetVSyncCount(int count) {
  if (Runtime* rt = Runtime::Current()) rt->SetVSyncCount(count);
}
// With no runtime the application counts as focused and, below, as not paused.
bool Application::isFocused() { return Runtime::Current() ? Runtime::Current()->isFocused() : true; }
bool Application::isPaused() { return Runtime::Current() ? Runtime::Current()->isPaused() : false; }
bool Application::isBatchMode() { return Runtime::Current() && Runtime::Current()->state().batchMode; }
void Application::SetBatchMode(bool headless) {
  if (Runtime* rt = Runtime::Current()) rt->state().batchMode = headless;
}

}  // namespace cv
