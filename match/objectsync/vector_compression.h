#pragma once
// Per-axis compression of synchronised vectors: an axis of 32 bits or more
// travels as a float, 1 to 31 bits as a value within [min, max], and 0 or
// fewer not at all (the receiver keeps what it had).
#include <array>

#include "match/schema/scheme.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/scene/data_asset.h"

namespace cv {

struct CustomVectorCompression : DataAsset {
  std::array<int, 3> bits{16, 16, 16};
  Vector3 min{};
  Vector3 max{};
  CV_DATA_FIELDS(bits, min, max)

  // `compression` may be null: the whole vector as it is.
  static void Process(const CustomVectorCompression* compression, Scheme& scheme, Vector3& value);
  // As Euler angles in degrees (0 to 360), rebuilt after.
  static void Process(const CustomVectorCompression* compression, Scheme& scheme, Quaternion& value);
  // The x and y settings only.
  static void Process(const CustomVectorCompression* compression, Scheme& scheme, Vector2& value);
};

}  // namespace cv
