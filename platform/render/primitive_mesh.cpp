/*
 * Builds box, sphere and cone meshes by filling arrays of positions, UVs and indices and passing
 * them to Make, which turns them into a Mesh. Box and Sphere supply their own normals; Cone leaves
 * them empty and has them computed. Vertices are repeated wherever one position needs two normals
 * or two UVs.
 */
#include "platform/render/primitive_mesh.h"

#include <cmath>

namespace cv {
namespace {

MeshPtr Make(const char* name, std::vector<Vector3> v, std::vector<Vector3> n, std::vector<Vector2> uv, std::vector<int> tris) {
  auto mesh = std::make_shared<Mesh>();
  mesh->SetName(name);
  // Positions must precede SetTriangles, which drops indices past the vertex count, and triangles
  // must precede RecalculateNormals, which reads them.
  mesh->SetVertices(std::move(v));
  mesh->SetUVs(std::move(uv));
  mesh->SetTriangles(std::move(tris));
  if (n.empty()) mesh->RecalculateNormals();
  else mesh->SetNormals(std::move(n));
  mesh->RecalculateBounds();
  return mesh;
}

}  // namespace

MeshPtr PrimitiveMesh::Box(const Vector3& size) {
  const Vector3 h = size * 0.5f;
  std::vector<Vector3> v;
  std::vector<Vector3> n;
  std::vector<Vector2> uv;
  std::vector<int> tris;
  const Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Each face has its own four vertices, 24 in all, so normals stay sharp at the edges. Corners
  // are placed on a cube from -1 to 1, then scaled by the half size. For size (2, 4, 6), the +x
  // face's first corner (1, -1, -1) becomes (1, -2, -3) with UV (0, 0).
  for (int a = 0; a < 3; ++a)
    for (float s : {-1.0f, 1.0f}) {
      const Vector3 normal = axes[a] * s;
      const Vector3 u = axes[(a + 1) % 3], w = axes[(a + 2) % 3];
      const int base = static_cast<int>(v.size());
      for (auto [i, j] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
        const Vector3 p = normal + u * i + w * j;
        v.push_back({p.x * h.x, p.y * h.y, p.z * h.z});
        n.push_back(normal);
        uv.push_back({(i + 1) * 0.5f, (j + 1) * 0.5f});
      }
      tris.insert(tris.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
  return Make("Box", std::move(v), std::move(n), std::move(uv), std::move(tris));
}

MeshPtr PrimitiveMesh::Sphere(float radius, int segments) {
  // Fewer than 3 segments would not enclose a volume.
  segments = std::max(3, segments);
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<int> tris;
  const int rings = segments, sides = segments * 2;
  for (int r = 0; r <= rings; ++r) {
    const float phi = 3.14159265f * static_cast<float>(r) / static_cast<float>(rings);
    // The loop includes s == sides, which repeats the first column's position with u = 1, so the
    // texture does not run backwards across the seam. With 12 segments that makes 13 rows of 25
    // vertices, 325 in all.
    for (int s = 0; s <= sides; ++s) {
      const float theta = 6.2831853f * static_cast<float>(s) / static_cast<float>(sides);
      const Vector3 d{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
      v.push_back(d * radius);
      n.push_back(d);
      uv.push_back({static_cast<float>(s) / static_cast<float>(sides), 1.0f - static_cast<float>(r) / static_cast<float>(rings)});
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < sides; ++s) {
      // b lies one row below a: with 24 sides, r = 1 and s = 0 give a = 25 and b = 50. At the
      // poles one triangle of each pair shrinks to practically no area.
      const int a = r * (sides + 1) + s, b = a + sides + 1;
      tris.insert(tris.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  return Make("Sphere", std::move(v), std::move(n), std::move(uv), std::move(tris));
}

MeshPtr PrimitiveMesh::Cone(float radius, float length, int sides) {
  sides = std::max(3, sides);
  std::vector<Vector3> v;
  std::vector<Vector2> uv;
  std::vector<int> tris;
  // The tip is vertex 0 and the rim follows from 1, its first point repeated at the end. With 10
  // sides the last triangle is {0, 10, 11}. The base has no cap.
  v.push_back({0, 0, -length});
  uv.push_back({0.5f, 1.0f});
  for (int s = 0; s <= sides; ++s) {
    const float a = 6.2831853f * static_cast<float>(s) / static_cast<float>(sides);
    v.push_back({std::cos(a) * radius, std::sin(a) * radius, 0});
    uv.push_back({static_cast<float>(s) / static_cast<float>(sides), 0.0f});
  }
  for (int s = 1; s <= sides; ++s) tris.insert(tris.end(), {0, s, s + 1});
  return Make("Cone", std::move(v), {}, std::move(uv), std::move(tris));
}

}  // namespace cv
