#pragma once
// A layered badge (shape, overlay and symbol, each in its own colour, and an
// outline) drawn as one quad. The three sprite layers are rendered once into
// a private 256 x 256 texture through "UI/BadgeBlit"; the quad draws that
// texture with "UI/Badge", its four vertices carrying the colours and the
// outline, so a recolour only rebuilds four vertices and never renders again.
//
// What reaches the badge shader, per vertex (all four alike):
//   color    shape r, g, b; a = outline width (a byte: 0..1 in 1/255 steps)
//   normal   overlay r, g, b
//   tangent  symbol r, g, b; w = outline b
//   uv1      outline r, g
// The colours' own alphas are not passed. Each layer uses its sprite's whole
// texture, so every layer sprite is a texture of its own.
#include <memory>
#include <string>

#include "platform/math/color.h"
#include "platform/math/rect.h"
#include "platform/render/material.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"
#include "platform/ui/graphic.h"

namespace cv {

class Badge : public MaskableGraphic {
 public:
  static constexpr int kWidth = 256;
  static constexpr int kHeight = 256;
  static constexpr const char* kDefaultMaterial = "UI/Badge";
  static constexpr const char* kBlitShader = "UI/BadgeBlit";
  static constexpr const char* kOverlayTex = "_OverlayTex";
  static constexpr const char* kSymbolTex = "_SymbolTex";
  // The UI shaders' alpha-clip switch.
  static constexpr const char* kAlphaClipKeyword = "UNITY_UI_ALPHACLIP";
  // The quad is this much larger than the element, about its pivot.
  static constexpr float kQuadScale = 1.05f;

  const Rect& uvRect() const { return m_UVRect; }
  void SetUvRect(const Rect& rect);
  const SpritePtr& shapeSprite() const { return m_ShapeSprite; }
  void SetShapeSprite(SpritePtr sprite) { SetLayer(m_ShapeSprite, std::move(sprite)); }
  const SpritePtr& overlaySprite() const { return m_OverlaySprite; }
  void SetOverlaySprite(SpritePtr sprite) { SetLayer(m_OverlaySprite, std::move(sprite)); }
  const SpritePtr& symbolSprite() const { return m_SymbolSprite; }
  void SetSymbolSprite(SpritePtr sprite) { SetLayer(m_SymbolSprite, std::move(sprite)); }
  Color shapeColor() const { return m_ShapeColor; }
  void SetShapeColor(const Color& color) { SetMeshValue(m_ShapeColor, color); }
  Color overlayColor() const { return m_OverlayColor; }
  void SetOverlayColor(const Color& color) { SetMeshValue(m_OverlayColor, color); }
  Color symbolColor() const { return m_SymbolColor; }
  void SetSymbolColor(const Color& color) { SetMeshValue(m_SymbolColor, color); }
  Color outlineColor() const { return m_OutlineColor; }
  void SetOutlineColor(const Color& color) { SetMeshValue(m_OutlineColor, color); }
  float outlineWidth() const { return m_OutlineWidth; }
  void SetOutlineWidth(float width) { SetMeshValue(m_OutlineWidth, width); }

  // The composite, made and rendered on first use and rendered again when
  // a layer changed.
  std::shared_ptr<Texture> mainTexture() const override;
  MaterialPtr defaultMaterial() const override;
  void SetAllDirty() override;
  // 256 x 256 for the full rectangle.
  void SetNativeSize() override;
  void ForceUpdate();

  void SetupForBlitOperation() const;
  static void SetupBlitMaterial();
  void GenerateBadgeTexture() const;

  // The composite as it is now (none before the first read of mainTexture).
  const std::shared_ptr<RenderTexture>& rawBadge() const { return m_RawBadge; }
  bool textureDirty() const { return m_TextureDirty; }
  // The shared blit material; none until a badge renders, and again after
  // any badge is destroyed.
  static const MaterialPtr& blitMaterial();

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;
  void OnDestroy() override;

 private:
  void SetLayer(SpritePtr& layer, SpritePtr sprite);
  template <typename T>
  void SetMeshValue(T& field, const T& value) {
    if (field == value) return;
    field = value;
    SetVerticesDirty();
  }

  mutable std::shared_ptr<RenderTexture> m_RawBadge;
  mutable bool m_TextureDirty = false;
  Rect m_UVRect{0.0f, 0.0f, 1.0f, 1.0f};
  SpritePtr m_ShapeSprite;
  SpritePtr m_OverlaySprite;
  SpritePtr m_SymbolSprite;
  Color m_ShapeColor = Color::white();
  Color m_OverlayColor = Color::white();
  Color m_SymbolColor = Color::white();
  float m_OutlineWidth = 0.127f;
  Color m_OutlineColor = Color::black();
};

}  // namespace cv
