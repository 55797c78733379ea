#pragma once
// Drawable UI nodes. They keep their colour, material and the last mesh
// built (which the drawing back end draws), and take part in hit tests
// through `raycastTarget`.
#include <memory>
#include <string>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/render/material.h"
#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/ui/layout_element.h"

namespace cv {

class Canvas;
class RectTransform;

struct UIVertex {
  Vector3 position;
  Color32 color{255, 255, 255, 255};
  Vector2 uv0;
  Vector2 uv1;
  Vector3 normal{0.0f, 0.0f, -1.0f};
  Vector4 tangent{1.0f, 0.0f, 0.0f, -1.0f};
};

// The mesh a graphic builds.
class VertexHelper {
 public:
  void Clear() {
    vertices_.clear();
    indices_.clear();
  }
  int currentVertCount() const { return static_cast<int>(vertices_.size()); }
  int currentIndexCount() const { return static_cast<int>(indices_.size()); }
  void AddVert(const UIVertex& v) { vertices_.push_back(v); }
  void AddVert(const Vector3& position, const Color32& color, const Vector2& uv0) {
    UIVertex v;
    v.position = position;
    v.color = color;
    v.uv0 = uv0;
    vertices_.push_back(v);
  }
  void AddTriangle(int a, int b, int c) {
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
  }
  const std::vector<UIVertex>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }

 private:
  std::vector<UIVertex> vertices_;
  std::vector<int> indices_;
};

class Graphic : public Component {
 public:
  Color color() const { return color_; }
  void SetColor(const Color& c);
  bool raycastTarget = true;
  // The material set on this graphic, else defaultMaterial().
  MaterialPtr material() const { return material_ ? material_ : defaultMaterial(); }
  void SetMaterial(MaterialPtr m);
  virtual MaterialPtr defaultMaterial() const;
  virtual std::shared_ptr<Texture> mainTexture() const { return nullptr; }

  // The colour a selectable's transition applies on top of `color`.
  Color tintColor = Color::white();
  // Alpha of this graphic with every canvas group above it applied.
  float EffectiveAlpha() const;

  RectTransform* rectTransform() const;
  Canvas* canvas() const;
  Rect GetPixelAdjustedRect() const;

  // Dirty marks; the mesh is rebuilt on the next UpdateGeometry().
  virtual void SetAllDirty();
  void SetVerticesDirty() { verticesDirty_ = true; }
  void SetMaterialDirty() { materialDirty_ = true; }
  void SetLayoutDirty() { layoutDirty_ = true; }
  bool verticesDirty() const { return verticesDirty_; }
  bool materialDirty() const { return materialDirty_; }
  // Rebuilds the mesh through OnPopulateMesh; returns it.
  const VertexHelper& UpdateGeometry();
  const VertexHelper& lastMesh() const { return mesh_; }
  int meshBuildCount() const { return meshBuildCount_; }
  virtual void SetNativeSize() {}

  // The engine's hit test for this graphic at a screen point.
  virtual bool Raycast(const Vector2& screenPoint, const class Camera* eventCamera) const;

  // Enabled graphics, in the order they were enabled.
  static const std::vector<Graphic*>& registered();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  // Default: a quad over the rectangle in the graphic's colour.
  virtual void OnPopulateMesh(VertexHelper& vh);

 private:
  Color color_ = Color::white();
  MaterialPtr material_;
  VertexHelper mesh_;
  bool verticesDirty_ = true;
  bool materialDirty_ = true;
  bool layoutDirty_ = true;
  int meshBuildCount_ = 0;
};

class MaskableGraphic : public Graphic {
 public:
  bool maskable = true;
};

class Image : public MaskableGraphic, public ILayoutElement {
 public:
  enum class Type { Simple, Sliced, Tiled, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

  const SpritePtr& sprite() const { return sprite_; }
  void SetSprite(SpritePtr sprite);
  // From the sprite registry; an unknown name clears the sprite and returns false.
  bool SetSpriteByName(const std::string& name);
  const SpritePtr& overrideSprite() const { return overrideSprite_ ? overrideSprite_ : sprite_; }
  void SetOverrideSprite(SpritePtr sprite) { overrideSprite_ = std::move(sprite); }

  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount);
  float alphaHitTestMinimumThreshold = 0.0f;

  std::shared_ptr<Texture> mainTexture() const override;
  void SetNativeSize() override;

  float preferredWidth() const override;
  float preferredHeight() const override;

 protected:
  // Simple, sliced (by the sprite's borders) and filled quads with the
  // sprite's texture coordinates; tiled images stretch like simple ones.
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  SpritePtr sprite_;
  SpritePtr overrideSprite_;
  float fillAmount_ = 1.0f;
};

class RawImage : public MaskableGraphic {
 public:
  std::shared_ptr<Texture> texture;
  Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};
  std::shared_ptr<Texture> mainTexture() const override { return texture; }
  void SetNativeSize() override;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;
};

}  // namespace cv
