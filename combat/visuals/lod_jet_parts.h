#pragma once
// The moving parts of an aircraft model. Every level-of-detail model has
// its own copy of them (a LodJetParts each), and the visuals controller
// moves the parts of all levels at once.
#include <vector>

#include "platform/math/animation_curve.h"
#include "platform/math/quaternion.h"
#include "platform/scene/game_object.h"

namespace cv {

// How far the parts deflect, and how fast they follow.
struct JetAnimationData {
  float elevatorAngle = 30.0f;        // degrees at input 1
  float flapAngle = 60.0f;            // degrees at input 1
  float rudderAngle = 20.0f;          // degrees at input 1
  float wingRotatorMaxAngle = 60.0f;  // sweep at speed intensity 1
  float delay = 0.1f;                 // smoothing time, seconds
};

// Holds the model's animation record (on the model's root).
class GameplayAircraftEditorVisuals : public Component {
 public:
  JetAnimationData jetAnimationData;
};

// A piece that turns from its rest rotation; `enabled` exactly when it has a node.
struct RotatablePiece {
  RotatablePiece() = default;
  explicit RotatablePiece(Transform* node)
      : enabled(node != nullptr), piece(node), defaultRotation(node ? node->localRotation() : Quaternion::identity()) {}
  bool enabled = false;
  Ref<Transform> piece;
  Quaternion defaultRotation = Quaternion::identity();

  // The rest rotation turned by `degrees` about `axis`. A surface held still
  // asks the same turn frame after frame, so the last answer is kept (for
  // bit-identical inputs only: the answer is exactly the one worked out).
  Quaternion Turned(float degrees, const Vector3& axis) const;

 private:
  struct TurnedMemo {
    bool known = false;
    float degrees = 0.0f;
    Vector3 axis;
    Quaternion rest, turned;
  };
  mutable TurnedMemo turned_;
};

// The engine nozzles, widened by the afterburn.
struct Turbines {
  bool enabled = false;
  Ref<Transform> piece1, piece2;
  AnimationCurve scaleCurve = AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
  std::vector<Transform*> Pieces() const {
    std::vector<Transform*> out;
    if (Transform* t = piece1.Get()) out.push_back(t);
    if (Transform* t = piece2.Get()) out.push_back(t);
    return out;
  }
};

class LodJetParts : public Component {
 public:
  RotatablePiece flapLeft, flapRight, elevatorLeft, elevatorRight, wingRotatorLeft, wingRotatorRight;
  Turbines turbines;
  std::vector<RotatablePiece> rudders;
};

}  // namespace cv
