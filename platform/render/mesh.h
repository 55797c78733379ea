#pragma once
// Triangle meshes and the component that gives one to an object. Headless a
// mesh is only data; the drawing back end uploads it on first draw and again
// after a change (each edit bumps `version`).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/scene/component.h"

namespace cv {

class Mesh {
 public:
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  const std::vector<Vector3>& vertices() const { return vertices_; }
  void SetVertices(std::vector<Vector3> v);
  const std::vector<Vector3>& normals() const { return normals_; }
  void SetNormals(std::vector<Vector3> n);
  const std::vector<Vector2>& uv() const { return uv_; }
  void SetUVs(std::vector<Vector2> uv);
  const std::vector<Color32>& colors32() const { return colors_; }
  void SetColors32(std::vector<Color32> c);

  // One index list per sub-mesh; the renderer's material i draws sub-mesh i.
  int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
  void SetTriangles(std::vector<int> triangles, int subMesh = 0);
  const std::vector<int>& GetTriangles(int subMesh) const;

  Bounds bounds() const { return bounds_; }
  void RecalculateBounds();
  // Flat normals per face where none are given (the stand-in art is faceted).
  void RecalculateNormals();
  void Clear();

  std::uint64_t version() const { return version_; }

 private:
  std::string name_;
  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Vector2> uv_;
  std::vector<Color32> colors_;
  std::vector<std::vector<int>> subMeshes_;
  Bounds bounds_;
  std::uint64_t version_ = 1;
};

using MeshPtr = std::shared_ptr<Mesh>;

class MeshFilter final : public Component {
 public:
  MeshPtr sharedMesh;
};

}  // namespace cv
