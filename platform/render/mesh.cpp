/*
 * Holds vertex data and one index list per sub-mesh, and derives bounds and normals from them.
 * Vertices go in first, since SetTriangles checks indices against their count and
 * RecalculateNormals reads vertices through the indices that were kept. Each edit of this data
 * raises version_, so a holder of an uploaded copy can tell that it is out of date.
 */
#include "platform/render/mesh.h"

#include <algorithm>

namespace cv {

void Mesh::SetVertices(std::vector<Vector3> v) {
  vertices_ = std::move(v);
  // This also raises version_, so the setter does not do it itself.
  RecalculateBounds();
}

void Mesh::SetNormals(std::vector<Vector3> n) {
  normals_ = std::move(n);
  ++version_;
}

void Mesh::SetUVs(std::vector<Vector2> uv) {
  uv_ = std::move(uv);
  ++version_;
}

void Mesh::SetColors32(std::vector<Color32> c) {
  colors_ = std::move(c);
  ++version_;
}

void Mesh::SetTriangles(std::vector<int> triangles, int subMesh) {
  if (subMesh < 0) return;
  // Setting sub-mesh 2 on an empty mesh makes three lists, the first two empty.
  if (static_cast<int>(subMeshes_.size()) <= subMesh) subMeshes_.resize(static_cast<std::size_t>(subMesh) + 1);
  // Indices past the vertices would read outside the buffers when drawn.
  const int count = static_cast<int>(vertices_.size());
  std::vector<int> kept;
  kept.reserve(triangles.size());
  // Leftover indices are ignored: 7 indices give two triangles.
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
    // One bad index drops the whole triangle: with 4 vertices, {0, 2, 4} goes.
    if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
    kept.insert(kept.end(), {a, b, c});
  }
  subMeshes_[static_cast<std::size_t>(subMesh)] = std::move(kept);
  ++version_;
}

const std::vector<int>& Mesh::GetTriangles(int subMesh) const {
  // Static, so the returned reference outlives the call.
  static const std::vector<int> none;
  if (subMesh < 0 || subMesh >= static_cast<int>(subMeshes_.size())) return none;
  return subMeshes_[static_cast<std::size_t>(subMesh)];
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds();
  } else {
    // Starting from a vertex, not zero, keeps the origin from stretching the bounds.
    Vector3 mn = vertices_[0], mx = vertices_[0];
    for (const Vector3& v : vertices_) {
      mn = {std::min(mn.x, v.x), std::min(mn.y, v.y), std::min(mn.z, v.z)};
      mx = {std::max(mx.x, v.x), std::max(mx.y, v.y), std::max(mx.z, v.z)};
    }
    bounds_.SetMinMax(mn, mx);
  }
  ++version_;
}

// Sums the cross products of the faces round each vertex. Their length is twice the face's area,
// so large faces weigh more, and a shared vertex gets a blend. A vertex with a zero sum, such as
// an unused one, points up.
void Mesh::RecalculateNormals() {
  std::vector<Vector3> n(vertices_.size(), Vector3::zero());
  for (const auto& tris : subMeshes_)
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
      const Vector3& a = vertices_[static_cast<std::size_t>(tris[i])];
      const Vector3& b = vertices_[static_cast<std::size_t>(tris[i + 1])];
      const Vector3& c = vertices_[static_cast<std::size_t>(tris[i + 2])];
      // Clockwise seen from the front, as the engine winds its triangles.
      Vector3 face = Vector3::Cross(b - a, c - a);
      for (int k = 0; k < 3; ++k) n[static_cast<std::size_t>(tris[i + static_cast<std::size_t>(k)])] += face;
    }
  for (auto& v : n) v = v.sqrMagnitude() > 0.0f ? v.normalized() : Vector3::up();
  normals_ = std::move(n);
  ++version_;
}

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  uv_.clear();
  colors_.clear();
  subMeshes_.clear();
  bounds_ = Bounds();
  // The count goes on rather than restarting, so an emptied mesh is not taken for an earlier
  // state.
  ++version_;
}

}  // namespace cv
