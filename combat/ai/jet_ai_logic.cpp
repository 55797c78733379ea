/*
 * Computes a pilot's stick and throttle from plain values and decides when it changes between
 * idling, tailing and pursuing. The jet_ai functions keep no state. JetAIStateMachine holds the
 * state, its timer and a random extra time: AddTime advances the timer, CheckState compares it
 * with the limit, and SetState starts the next state. Draws come from one source, so their order
 * matters for a seeded run.
 */
#include "combat/ai/jet_ai_logic.h"

#include <algorithm>
#include <cmath>

namespace cv {
namespace jet_ai {

// With altitude 25, limit 100 and an aim height of 50, the raised height is 1000 and the factor
// 0.75, which gives 762.5. The negated test also returns the point unchanged when altitude is not
// a number.
Vector3 LiftAimPoint(const Vector3& aimPoint, float altitude, float limit) {
  if (!(altitude < limit)) return aimPoint;
  const Vector3 raised(aimPoint.x, 10.0f * limit, aimPoint.z);
  const float factor = limit != 0.0f ? std::clamp(1.0f - altitude / limit, 0.0f, 1.0f) : 1.0f;
  return Vector3::LerpUnclamped(aimPoint, raised, factor);
}

Vector2 SteerTowards(const Vector3& jetPosition, const Quaternion& jetRotation, const Vector3& aimPoint,
                     float preciseness) {
  const Vector3 forward = jetRotation * Vector3::forward();
  const Vector3 toAim = (aimPoint - jetPosition).normalized();
  const Vector3 sideways = Vector3::ProjectOnPlane(toAim, forward);
  // Into the jet's own frame, so x and y are the axes its stick yaws and
  // pitches about. The shortest arc from its forward to the world forward
  // would do only for a jet heading north: heading south with the nose a
  // little up or down, that arc turns 180° about the right axis and swaps
  // the stick's up and down.
  const Vector3 local = Quaternion::Inverse(jetRotation) * sideways;
  return Vector2::ClampMagnitude(Vector2(local.x, local.y) * preciseness, 1.0f);
}

// Normalising first makes the result independent of how hard the jet was steering: (0.3, -0.4)
// becomes (0.6, -0.8) and then (0.6, 3.2). The result may be longer than 1, unlike that of
// SteerTowards.
Vector2 AvoidCollision(const Vector2& steer, bool invertAxisY) {
  const Vector2 n = steer.normalized();
  return Vector2(n.x, std::fabs(n.y) * (invertAxisY ? -4.0f : 4.0f));
}

// Distances exactly at Min or Max get the default throttle.
float TargetThrottle(float distanceToAim, const EnemyBehaviourConfig& config) {
  if (distanceToAim > config.SafeDistance.Max) return config.MaximumThrottle;
  if (distanceToAim < config.SafeDistance.Min) return config.MinimumThrottle;
  return config.DefaultThrottle;
}

// Covers a fraction of the gap: from 0.4 towards 1.0 with 0.25 gives 0.55. The clamp keeps it from
// overshooting the target.
float NextThrottle(float current, float target, float acceleration) {
  return current + (target - current) * std::clamp(acceleration, 0.0f, 1.0f);
}

}  // namespace jet_ai

float JetAIStateMachine::Draw() { return (random ? *random : Random::Source()).value(); }

void JetAIStateMachine::SetInitialState(JetAIStateType state) {
  state_ = state;
  stateTimer_ = 0.0f;
}

void JetAIStateMachine::SetState(JetAIStateType state, const Vector3& jetPosition) {
  state_ = state;
  stateTimer_ = 0.0f;
  static const EnemyBehaviourConfig defaults;
  const EnemyBehaviourConfig& c = config ? *config : defaults;
  switch (state) {
    case JetAIStateType::PursuingObjective:
      timerVariance_ = Draw() * c.MaxTimePursuingObjectiveVariance;
      break;
    case JetAIStateType::Tailing:
      timerVariance_ = Draw() * c.MaxTimeTailingVariance;
      break;
    case JetAIStateType::Idle: {
      // Two named draws fix their order, which C++ leaves open between function arguments. With
      // 1.0 and 0.5 the offset is (0.5, 0, 0), so the idle point lies the full withdraw distance
      // along x, at the jet's height.
      const float r1 = Draw();
      const float r2 = Draw();
      idleTarget_ = jetPosition + Vector3(r1 - 0.5f, 0.0f, r2 - 0.5f).normalized() * c.WithdrawSafePointDistance;
      timerVariance_ = Draw() * c.MaxTimeIdlingVariance;
      break;
    }
  }
  // Raised last, so listeners already see the new state, timer, variance and idle point.
  CurrentStateChanged.Raise(state);
}

void JetAIStateMachine::SetEndedMatch(const Vector3& jetPosition) {
  isEndedMatch_ = true;
  SetState(JetAIStateType::Idle, jetPosition);
}

float JetAIStateMachine::Limit() const {
  static const EnemyBehaviourConfig defaults;
  const EnemyBehaviourConfig& c = config ? *config : defaults;
  switch (state_) {
    case JetAIStateType::Idle:
      return c.MaxTimeIdling;
    case JetAIStateType::Tailing:
      return c.MaxTimeTailing;
    case JetAIStateType::PursuingObjective:
      return c.MaxTimePursuingObjective;
  }
  return 0.0f;
}

void JetAIStateMachine::CheckState(bool hasTarget, float distanceToTarget, bool attacker,
                                   const Vector3& jetPosition, IJetAITargetChooser& chooser) {
  if (!hasTarget) return;
  // After the match each check with a target enters Idle again, which restarts the timer and picks
  // a new idle point.
  if (isEndedMatch_) {
    SetState(JetAIStateType::Idle, jetPosition);
    return;
  }
  static const EnemyBehaviourConfig defaults;
  const EnemyBehaviourConfig& c = config ? *config : defaults;
  if (state_ == JetAIStateType::Idle) {
    // If no chooser finds a target the timer is not reset, so the search is repeated on the next
    // check. An attacker without a convoy target falls back to the closest enemy.
    if (stateTimer_ > Limit() + timerVariance_) {
      if (attacker && chooser.ChooseClosestConvoyTarget())
        SetState(JetAIStateType::PursuingObjective, jetPosition);
      else if (chooser.ChooseClosestEnemy())
        SetState(JetAIStateType::Tailing, jetPosition);
    }
    return;
  }
  // Coming too close ends the attack at once, however little time has passed.
  if (distanceToTarget < c.WithdrawOnDistance) {
    SetState(JetAIStateType::Idle, jetPosition);
    return;
  }
  if (stateTimer_ > Limit() + timerVariance_) SetState(JetAIStateType::Idle, jetPosition);
}

}  // namespace cv
