#pragma once
// A particle system's controls and counters; no particles are simulated
// beyond a count that emission adds to and Clear empties (the drawing back
// end scatters that many billboards round the emitter).
#include <cstdint>

#include "platform/math/color.h"
#include "platform/scene/component.h"

namespace cv {

enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };

class ParticleSystem : public Component {
 public:
  ParticleSystem() = default;
  ParticleSystem(const ParticleSystem& other);
  ParticleSystem& operator=(const ParticleSystem&) = delete;

  struct MainModule {
    float duration = 5.0f;
    bool loop = true;
    bool playOnAwake = true;
    float startLifetime = 5.0f;
    float startSpeed = 5.0f;
    float startSize = 1.0f;
    Color startColor = Color::white();
    float simulationSpeed = 1.0f;
    int maxParticles = 1000;
  };
  struct EmissionModule {
    bool enabled = true;
    float rateOverTime = 10.0f;
    float rateOverDistance = 0.0f;
  };

  MainModule main;
  EmissionModule emission;

  // withChildren: the particle systems below this object too.
  void Play(bool withChildren = true);
  void Stop(bool withChildren = true,
            ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
  void Pause(bool withChildren = true);
  void Clear(bool withChildren = true);
  // Stop(true, StopEmittingAndClear) then Clear(true), system by system. A
  // tree this left stopped and cleared is not walked again until some
  // particle system plays, emits, is copied or an object is moved to a new
  // parent: until then every system below is still so.
  void StopAndClearTree();
  void Emit(int count);
  void Simulate(float seconds, bool withChildren = true, bool restart = true);

  bool isPlaying() const { return playing_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !playing_ && !paused_; }
  bool isEmitting() const { return playing_ && emission.enabled; }
  int particleCount() const { return particleCount_; }
  // Seconds into the current cycle.
  float time() const { return time_; }
  int playCount() const { return playCount_; }

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  template <typename F>
  void ForTree(bool withChildren, F f);
  bool playing_ = false;
  bool paused_ = false;
  bool awoke_ = false;
  int particleCount_ = 0;
  float time_ = 0.0f;
  float emitCarry_ = 0.0f;
  int playCount_ = 0;
  // What StopAndClearTree last left cleared: the two counts at that time.
  bool treeCleared_ = false;
  std::uint64_t clearedAtStarts_ = 0, clearedAtParents_ = 0;
  // Grows whenever a particle system may leave the stopped-and-empty state.
  static inline std::uint64_t starts_ = 0;
};

}  // namespace cv
