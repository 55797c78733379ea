#pragma once
// Renderers: which materials an object is drawn with, and per-renderer
// overrides: state that the drawing back end reads (mesh renderers with a
// MeshFilter, trails, lines) and tests read headless.
#include <memory>
#include <string>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/rect.h"
#include "platform/math/vector3.h"
#include "platform/render/material.h"
#include "platform/scene/component.h"

namespace cv {

class Renderer : public Component {
 public:
  // The shared materials: edits reach every renderer that uses them.
  const std::vector<MaterialPtr>& sharedMaterials() const { return sharedMaterials_; }
  void SetSharedMaterials(std::vector<MaterialPtr> materials);
  MaterialPtr sharedMaterial() const { return sharedMaterials_.empty() ? nullptr : sharedMaterials_[0]; }
  void SetSharedMaterial(MaterialPtr material);

  // This renderer's own copies, made on first use (as the engine does).
  const std::vector<MaterialPtr>& materials();
  MaterialPtr material();
  void SetMaterial(MaterialPtr material);
  void SetMaterials(std::vector<MaterialPtr> materials);

  // Effects set the same block every frame: a copy only when it differs.
  void SetPropertyBlock(const MaterialPropertyBlock& block) {
    if (!propertyBlock_.SameAs(block)) propertyBlock_ = block;
  }
  void GetPropertyBlock(MaterialPropertyBlock& block) const { block = propertyBlock_; }
  bool HasPropertyBlock() const { return !propertyBlock_.isEmpty(); }

  bool isVisible() const;
  int sortingOrder = 0;
  int sortingLayerID = 0;
  bool receiveShadows = true;
  bool castShadows = true;
  Bounds bounds;

 private:
  std::vector<MaterialPtr> sharedMaterials_;
  bool instanced_ = false;
  MaterialPropertyBlock propertyBlock_;
};

class MeshRenderer : public Renderer {};

class SkinnedMeshRenderer : public Renderer {
 public:
  std::string sharedMeshName;
  bool updateWhenOffscreen = false;
};

// A trail behind a moving object.
class TrailRenderer : public Renderer {
 public:
  float time = 5.0f;
  float startWidth = 1.0f;
  float endWidth = 1.0f;
  float widthMultiplier = 1.0f;
  Color startColor = Color::white();
  Color endColor = Color::white();
  bool emitting = true;
  // Erases the trail drawn so far (counted for tests).
  void Clear() { ++clearCount_; }
  int clearCount() const { return clearCount_; }

 private:
  int clearCount_ = 0;
};

class LineRenderer : public Renderer {
 public:
  int positionCount() const { return static_cast<int>(positions_.size()); }
  void SetPositionCount(int count);
  void SetPosition(int index, const Vector3& position);
  Vector3 GetPosition(int index) const;
  void SetPositions(std::vector<Vector3> positions) { positions_ = std::move(positions); }
  const std::vector<Vector3>& positions() const { return positions_; }
  float startWidth = 1.0f;
  float endWidth = 1.0f;
  float widthMultiplier = 1.0f;
  Color startColor = Color::white();
  Color endColor = Color::white();
  bool useWorldSpace = true;
  bool loop = false;

 private:
  std::vector<Vector3> positions_;
};

}  // namespace cv
