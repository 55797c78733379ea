#pragma once
// Steps one body by hand: its own Euler integration with a swept collision
// test, for scenes that move a synchronised body themselves (the physics
// world has no dynamics of its own). Also a ray test that widens into a
// sphere sweep.
#include <cstdint>

#include "platform/math/vector3.h"
#include "platform/physics/collider_components.h"
#include "platform/physics/physics_world.h"

namespace cv {

class PhysicsSimulation {
 public:
  struct SweepResult {
    bool didCollide = false;
    bool isStuck = false;
    Vector3 position{};         // where the body may go
    Vector3 collisionNormal{};  // zero without collision
  };

  // One physics step (Time::fixedDeltaTime()).
  static void SimulateFixedUpdate(Rigidbody& body);
  // Nothing for a kinematic body.
  static void Simulate(Rigidbody& body, float dt);
  static void SimulateVelocity(Rigidbody& body, float dt);
  static void SimulateAngularSpeed(Rigidbody& body, float dt);
  // How far the body gets towards `position`; it ends where it started.
  static SweepResult Sweep(Rigidbody& body, const Vector3& position);
};

class PhysicsUtils {
 public:
  // A ray along `delta` over its length; without a hit, a sphere of `radius`
  // swept along it over the length minus the radius against `layerMask`.
  static bool BroadRaycast(PhysicsWorld& world, const Vector3& origin, const Vector3& delta, float radius,
                           std::int32_t layerMask, RaycastHit& hit);
};

}  // namespace cv
