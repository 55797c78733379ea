#pragma once
// Payloads of a jet's and a missile's routes. Each OnSerialize is the wire
// layout; where it differs from the declaration order, the wire wins.
//
//   JetSyncArgs (49 bytes)      rotation 12 (Euler degrees) | position 12 |
//                               velocity 12 | targetPosition 12 | flags 1 (shooting)
//   JetShootMissileArgs         rotation 12 | position 12 | id 4 | shotIndex 4 |
//                               targetId 4 | missileId (7-bit length, UTF-8)
//   JetDamageArgs (10 bytes)    amount 4 | source.jetIndex 4 | source.damageType 2
//   MissileSyncArgs (28 bytes)  rotation 12 | position 12 | speed 4
#include <cstdint>
#include <string>

#include "match/flow/damage_source.h"
#include "match/schema/scheme.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace cv {

struct JetSyncArgs {
  Quaternion rotation = Quaternion::identity();
  Vector3 position;
  Vector3 velocity;        // world units per second
  Vector3 targetPosition;  // where the machine gun aims
  bool shooting = false;

  void OnSerialize(Scheme& scheme) {
    scheme.Set(rotation);
    scheme.Set(position);
    scheme.Set(velocity);
    scheme.Set(targetPosition);
    scheme.Set(shooting);
  }
};

struct JetShootMissileArgs {
  Quaternion rotation = Quaternion::identity();
  Vector3 position;
  std::int32_t shotIndex = 0;  // the shooter's own shot counter
  std::int32_t id = 0;         // the missile's remote id
  std::int32_t targetId = -1;  // targetable id; -1 for none
  std::string missileId;       // missile type, such as "missile_default"

  void OnSerialize(Scheme& scheme) {
    scheme.Set(rotation);
    scheme.Set(position);
    scheme.Set(id);
    scheme.Set(shotIndex);
    scheme.Set(targetId);
    scheme.Set(missileId);
  }
};

struct JetDamageArgs {
  DamageSource source;
  float amount = 0.0f;  // as applied on the server, after every multiplier

  void OnSerialize(Scheme& scheme) {
    scheme.Set(amount);
    scheme.Set(source);
  }
};

struct MissileSyncArgs {
  Quaternion rotation = Quaternion::identity();
  Vector3 position;
  float speed = 0.0f;  // world units per second

  void OnSerialize(Scheme& scheme) {
    scheme.Set(rotation);
    scheme.Set(position);
    scheme.Set(speed);
  }
};

}  // namespace cv
