#pragma once
// The computer pilot's decisions without a scene: the state machine of
// Idle / Tailing / PursuingObjective with its timers and idle point, and the
// steering and throttle arithmetic, on its tuning (enemy_behaviour_data.h).
// JetAISystem feeds it the jet's pose and the world's answers (closest enemy,
// closest convoy part).
#include <cstdint>

#include "combat/data/enemy_behaviour_data.h"
#include "platform/core/event.h"
#include "platform/core/random.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

namespace cv {

enum class JetAIStateType : std::int32_t { Idle = 0, Tailing = 1, PursuingObjective = 2 };

namespace jet_ai {

// Below `limit` the aim point is pulled towards the same point at 10 × limit,
// the more the lower the jet flies (altitude 0: all the way).
Vector3 LiftAimPoint(const Vector3& aimPoint, float altitude, float limit);

// The stick that turns the jet towards the aim point: the unit direction to
// it, projected off the jet's forward axis and brought into the jet's own
// frame (right, up); x and y times `preciseness`, at most 1 long.
Vector2 SteerTowards(const Vector3& jetPosition, const Quaternion& jetRotation, const Vector3& aimPoint,
                     float preciseness);

// Something ahead: keep the sideways part and pull up hard (down with an
// inverted vertical axis).
Vector2 AvoidCollision(const Vector2& steer, bool invertAxisY);

float TargetThrottle(float distanceToAim, const EnemyBehaviourConfig& config);
float NextThrottle(float current, float target, float acceleration);

}  // namespace jet_ai

// What the state machine asks of the world when it wants a new target. Each
// returns true when a target was chosen.
class IJetAITargetChooser {
 public:
  virtual ~IJetAITargetChooser() = default;
  virtual bool ChooseClosestConvoyTarget() = 0;
  virtual bool ChooseClosestEnemy() = 0;
};

// The pilot's state (JetAIStateComponent's data and the system's timers).
class JetAIStateMachine {
 public:
  JetAIStateType CurrentState() const { return state_; }
  float StateTimer() const { return stateTimer_; }
  float TimerVariance() const { return timerVariance_; }
  const Vector3& IdleTarget() const { return idleTarget_; }
  bool IsEndedMatch() const { return isEndedMatch_; }

  // Sets the state without its entry actions (the controllers' starting state).
  void SetInitialState(JetAIStateType state);
  // Stores the state, restarts its timer, runs the entry actions (a fresh
  // variance; for Idle a fresh idle point around `jetPosition`) and raises
  // CurrentStateChanged, also when the state is the same.
  void SetState(JetAIStateType state, const Vector3& jetPosition);
  void AddTime(float deltaTime) { stateTimer_ += deltaTime; }
  void SetEndedMatch(const Vector3& jetPosition);

  // One frame of the state checks, given whether a target is held and its
  // distance. `attacker`: the jet's team is Attacker.
  void CheckState(bool hasTarget, float distanceToTarget, bool attacker, const Vector3& jetPosition,
                  IJetAITargetChooser& chooser);

  const EnemyBehaviourConfig* config = nullptr;
  RandomSource* random = nullptr;  // the process-wide source when unset
  Event<JetAIStateType> CurrentStateChanged;

 private:
  float Draw();
  float Limit() const;

  JetAIStateType state_ = JetAIStateType::Idle;
  float stateTimer_ = 0.0f;
  float timerVariance_ = 0.0f;
  Vector3 idleTarget_;
  bool isEndedMatch_ = false;
};

}  // namespace cv
