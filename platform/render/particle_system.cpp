/*
 * Keeps the play state, clock and particle count of particle systems. The controls change these
 * through ForTree, on one system or on the whole tree below its object, and Update advances the
 * clock and emits while playing. A counter shared by all systems, starts_, rises when one may stop
 * being idle and empty, which lets StopAndClearTree skip a walk whose result still holds. New code
 * that starts a system or adds particles must raise it too.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/game_object.h"
#include "platform/scene/internal.h"
#include "platform/scene/time.h"

namespace cv {

// Without a game object there is no tree to search, so f runs on this system alone. Otherwise f is
// not called on this system separately: the list has to include it.
template <typename F>
void ParticleSystem::ForTree(bool withChildren, F f) {
  if (!withChildren || !gameObject()) {
    f(*this);
    return;
  }
  for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) f(*p);
}

// The treeCleared_ record is left at its default, so the copy walks its own tree the first time.
// Since awoke_ is copied, a copy of an awoken system does not start again through OnEnable.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Component(other),
      main(other.main),
      emission(other.emission),
      playing_(other.playing_),
      paused_(other.paused_),
      awoke_(other.awoke_),
      particleCount_(other.particleCount_),
      time_(other.time_),
      emitCarry_(other.emitCarry_),
      playCount_(other.playCount_) {
  ++starts_;  // a copy may be placed below a cleared tree as it is
}

void ParticleSystem::Play(bool withChildren) {
  ++starts_;
  ForTree(withChildren, [](ParticleSystem& p) {
    if (!p.playing_) {
      // Resuming from a pause keeps the clock; a start from stopped begins at 0. Both add to
      // playCount_, while Play on a playing system does not.
      if (!p.paused_) p.time_ = 0.0f;
      ++p.playCount_;
    }
    p.playing_ = true;
    p.paused_ = false;
  });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
  ForTree(withChildren, [behavior](ParticleSystem& p) {
    p.playing_ = false;
    p.paused_ = false;
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) p.particleCount_ = 0;
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& p) {
    if (p.playing_) {
      p.playing_ = false;
      p.paused_ = true;
    }
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& p) {
    p.particleCount_ = 0;
    p.emitCarry_ = 0.0f;
  });
}

void ParticleSystem::StopAndClearTree() {
  // Both counters are global, so a start or reparenting elsewhere also forces a new walk, which
  // costs time but does no harm.
  if (treeCleared_ && clearedAtStarts_ == starts_ && clearedAtParents_ == SceneInternals::parentGeneration) return;
  ForTree(true, [](ParticleSystem& p) {
    p.Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
    p.Clear(false);
  });
  treeCleared_ = true;
  clearedAtStarts_ = starts_;
  clearedAtParents_ = SceneInternals::parentGeneration;
}

void ParticleSystem::Emit(int count) {
  // A playing system was counted when it started (Update emits every frame).
  if (count > 0 && !playing_) ++starts_;
  if (count > 0) particleCount_ = std::min(main.maxParticles, particleCount_ + count);
}

void ParticleSystem::Simulate(float seconds, bool withChildren, bool restart) {
  ++starts_;
  ForTree(withChildren, [seconds, restart](ParticleSystem& p) {
    if (restart) {
      p.time_ = 0.0f;
      p.particleCount_ = 0;
    }
    p.time_ += seconds;
    p.paused_ = true;
    p.playing_ = false;
  });
}

void ParticleSystem::OnEnable() {
  // awoke_ limits playOnAwake to the first enable; disabling and enabling again does not restart
  // the system.
  if (main.playOnAwake && !awoke_) Play(false);
  awoke_ = true;
}

void ParticleSystem::Update() {
  if (!playing_) return;
  float dt = Time::deltaTime() * main.simulationSpeed;
  time_ += dt;
  if (emission.enabled && emission.rateOverTime > 0.0f) {
    // The fraction carries over between frames. At rate 10 and dt 0.016 each frame adds 0.16, so
    // the seventh reaches 1.12, emits 1 and keeps 0.12.
    emitCarry_ += emission.rateOverTime * dt;
    int whole = static_cast<int>(std::floor(emitCarry_));
    emitCarry_ -= static_cast<float>(whole);
    Emit(whole);
  }
  if (time_ >= main.duration) {
    if (main.loop) {
      // Keeps the overshoot: 5.2 seconds into a 5 second cycle becomes 0.2. A duration of 0 uses
      // 1, as fmod by zero gives NaN.
      time_ = std::fmod(time_, main.duration > 0.0f ? main.duration : 1.0f);
    } else {
      // The particle count stays as it is until something clears it.
      playing_ = false;
    }
  }
}

}  // namespace cv
