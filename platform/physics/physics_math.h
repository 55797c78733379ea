#pragma once
// Stand-in vector and rotation types until platform/math lands; the physics
// layer only reads and writes the components.
namespace cv {

struct Vector3 {
  float x = 0, y = 0, z = 0;
};

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
};

}  // namespace cv
