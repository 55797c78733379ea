#pragma once
// Frame time of the current runtime, read anywhere on the main thread.
// During FixedUpdate, deltaTime() is the fixed step.
namespace cv {

class Time {
 public:
  // Scaled seconds of this frame (the fixed step inside FixedUpdate).
  static float deltaTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  static float fixedUnscaledDeltaTime();
  // A frame's scaled delta never exceeds this (default 1/3 s).
  static float maximumDeltaTime();
  static void SetMaximumDeltaTime(float seconds);
  static float timeScale();
  static void SetTimeScale(float scale);
  // Scaled seconds since the runtime started (the fixed time inside FixedUpdate).
  static float time();
  static double timeAsDouble();
  static float unscaledTime();
  static float fixedTime();
  // Real seconds since the runtime started (from its clock).
  static float realtimeSinceStartup();
  static double realtimeSinceStartupAsDouble();
  // Frames begun so far; the first frame is 1.
  static int frameCount();
  static bool inFixedTimeStep();
};

}  // namespace cv
