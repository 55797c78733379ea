#pragma once
// The runtime runs frames over the loaded scenes. One frame, in this order:
//   1. the clock begins the frame (the real clock sleeps to its pace); time,
//      deltaTime and frameCount advance (scaled delta capped at maximumDeltaTime);
//   2. MainThreadQueue is drained (task continuations, dispatched work), then
//      due Delay timers complete (frame boundary);
//   3. background scene loads and unloads advance; finished ones complete, in start order;
//   4. Start for components that have not started;
//   5. fixed steps: while accumulated scaled time holds a fixed step,
//      FixedUpdate on every started component (Start runs first for newcomers);
//   6. Start for newcomers, then Update on every started component;
//   7. routines waiting for a frame, for time or for a predicate resume;
//   8. LateUpdate on every started component, then OnGUI on every started
//      component inside the immediate-mode GUI's frame;
//   9. routines waiting for the end of the frame resume;
//  10. objects whose Destroy is due are destroyed; the memory of objects
//      destroyed this frame is released.
// A component added during a frame gets Start at the next Start point (4 or
// 6) and no LateUpdate before it has started: one added during Update starts
// and updates from the next frame.
//
// There is one current runtime (the last one constructed); the static
// facades (Time, SceneManager, Application, Destroy, FindObjectOfType) use it.
#include <memory>

#include "platform/core/routine.h"
#include "platform/scene/clock.h"

namespace cv {

struct RuntimeState;

class Runtime {
 public:
  enum class ClockKind { Manual, Real, FixedStep };

  // A manual clock unless said otherwise; `frameSeconds` is the frame length
  // of the fixed-step clock.
  explicit Runtime(ClockKind kind = ClockKind::Manual, double frameSeconds = 1.0 / 60.0);
  explicit Runtime(std::unique_ptr<FrameClock> clock);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime* Current();

  // One frame with the clock's delta.
  void Frame();
  // Manual clock: one frame lasting dt seconds.
  void Step(double dt);
  void RunFrames(int count);
  // Runs frames until Quit; returns the exit code given to Quit.
  int Run();
  // Ends Run after the current frame; OnApplicationQuit goes to every
  // enabled component once, at the end of that frame.
  void Quit(int exitCode = 0);
  bool quitRequested() const;
  // The code given to Quit (0 before).
  int exitCode() const;

  // Application events, raised on every enabled component.
  void SetApplicationPaused(bool paused);
  void SetApplicationFocused(bool focused);
  bool isPaused() const;
  bool isFocused() const;

  // Real clock pacing (ignored by the other clocks).
  void SetTargetFrameRate(int fps);
  int targetFrameRate() const;
  void SetVSyncCount(int count);
  int vSyncCount() const;
  // At most this many frames a second, whatever the target or vertical sync
  // say (<= 0: no cap).
  void SetFrameRateCap(int fps);

  FrameClock& clock();
  RoutineScheduler& routines();
  RuntimeState& state() { return *state_; }

 private:
  std::unique_ptr<RuntimeState> state_;
  Runtime* previous_ = nullptr;
};

// The engine's application facade over the current runtime.
class Application {
 public:
  static void Quit(int exitCode = 0);
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
  static int vSyncCount();
  static void SetVSyncCount(int count);
  static bool isFocused();
  static bool isPaused();
  // True for programs started without a display (the server, --headless).
  static bool isBatchMode();
  static void SetBatchMode(bool headless);
};

}  // namespace cv
