/*
 * Advances a body by one time step in two independent parts. The linear part predicts a target,
 * sweeps the body towards it, and turns the result into a new position and velocity; the angular
 * part then turns the rotation. Both read the body first and write to it at their end, so the
 * sweep still sees the old pose. The ray helper at the end shares nothing with the stepping.
 */
#include "match/objectsync/physics_simulation.h"

#include "platform/math/mathf.h"
#include "platform/physics/physics.h"
#include "platform/scene/time.h"

namespace cv {

namespace {

// The sweep starts this far behind the body, so a contact it already
// touches is still found.
constexpr float kSweepBackOff = 0.1f;
// Measured from the backed-off start like the hit distance, so a body counts as stuck once the
// contact lies more than 0.02 behind it along the motion.
constexpr float kStuckDistance = 0.08f;

// Without a current Physics, a body that uses gravity still falls, at 9.81 downwards.
Vector3 GravityOf(const Rigidbody& body) {
  if (!body.useGravity()) return Vector3::zero();
  Physics* physics = Physics::Current();
  return physics != nullptr ? physics->World().Gravity() : Vector3{0.0f, -9.81f, 0.0f};
}

}  // namespace

void PhysicsSimulation::SimulateFixedUpdate(Rigidbody& body) { Simulate(body, Time::fixedDeltaTime()); }

void PhysicsSimulation::Simulate(Rigidbody& body, float dt) {
  if (body.isKinematic()) return;
  SimulateVelocity(body, dt);
  SimulateAngularSpeed(body, dt);
}

void PhysicsSimulation::SimulateVelocity(Rigidbody& body, float dt) {
  const Vector3 p = body.position();
  const Vector3 v = body.velocity;
  const Vector3 g = GravityOf(body);
  const SweepResult r = Sweep(body, p + v * dt + g * (dt * dt * 0.5f));
  Vector3 velocity = v + g * dt;
  if (r.isStuck) {
    velocity = Vector3::zero();
  } else if (r.didCollide) {
    // Slides: what pushes into the surface is taken away.
    velocity = velocity - r.collisionNormal * Vector3::Dot(velocity, r.collisionNormal);
  }
  Vector3 position = r.position;
  // The sweep ran with the full motion. A frozen axis gets its old position and speed back
  // afterwards, so gravity doesn't build up speed on it.
  const std::int32_t frozen = body.constraints();
  if (frozen & RigidbodyConstraints::FreezePositionX) { position.x = p.x; velocity.x = v.x; }
  if (frozen & RigidbodyConstraints::FreezePositionY) { position.y = p.y; velocity.y = v.y; }
  if (frozen & RigidbodyConstraints::FreezePositionZ) { position.z = p.z; velocity.z = v.z; }
  body.SetPosition(position);
  body.velocity = velocity;
}

void PhysicsSimulation::SimulateAngularSpeed(Rigidbody& body, float dt) {
  // The body's spin is in radians per second; the step turns by degrees.
  Vector3 a = body.angularVelocity * (dt * Mathf::Rad2Deg);
  // Freezing drops the turn from this step's copy; the body's angularVelocity keeps its value.
  const std::int32_t frozen = body.constraints();
  if (frozen & RigidbodyConstraints::FreezeRotationX) a.x = 0.0f;
  if (frozen & RigidbodyConstraints::FreezeRotationY) a.y = 0.0f;
  if (frozen & RigidbodyConstraints::FreezeRotationZ) a.z = 0.0f;
  body.SetRotation(body.rotation() * Quaternion::Euler(a));
}

PhysicsSimulation::SweepResult PhysicsSimulation::Sweep(Rigidbody& body, const Vector3& position) {
  SweepResult result;
  const Vector3 p = body.position();
  const Vector3 d = position - p;
  const Vector3 dir = d.normalized();
  const float length = d.magnitude() + kSweepBackOff;
  const auto hit = body.SweepTest(dir, length, dir * -kSweepBackOff, QueryTriggerInteraction::Ignore);
  if (hit) {
    // A hit inside the back-off means contact at or behind the start, so the body stays put.
    // Otherwise the back-off is taken off again: a hit at 0.435 lets it move 0.335.
    if (hit->distance < kSweepBackOff) {
      result.position = p;
      result.isStuck = hit->distance < kStuckDistance;
    } else {
      result.position = p + dir * (hit->distance - kSweepBackOff);
    }
    result.didCollide = true;
    result.collisionNormal = hit->normal;
  } else {
    result.position = position;
  }
  // The sweep never moved the body, so it is where it started.
  return result;
}

bool PhysicsUtils::BroadRaycast(PhysicsWorld& world, const Vector3& origin, const Vector3& delta, float radius,
                                std::int32_t layerMask, RaycastHit& hit) {
  const float length = delta.magnitude();
  if (auto ray = world.Raycast(origin, delta, length)) {
    hit = *ray;
    return true;
  }
  // The centre stops one radius early so the sphere's front ends where the ray did: length 5 and
  // radius 1 move the centre 4. On a miss `hit` is left untouched.
  if (auto sphere = world.SphereCast(origin, radius, delta, length - radius, layerMask)) {
    hit = *sphere;
    return true;
  }
  return false;
}

}  // namespace cv
