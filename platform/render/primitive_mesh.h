#pragma once
// Simple meshes made in code (as the engine's primitives): a box, a sphere
// and a cone, centred on the origin, with normals and UVs.
#include "platform/render/mesh.h"

namespace cv {

class PrimitiveMesh {
 public:
  static MeshPtr Box(const Vector3& size);
  static MeshPtr Sphere(float radius, int segments = 12);
  // Base of `radius` at z = 0, tip at z = -length (a flame behind a nozzle).
  static MeshPtr Cone(float radius, float length, int sides = 10);
};

}  // namespace cv
