/*
 * Composes up to three sprites into a texture owned by the badge, then draws that texture on a
 * quad whose vertices carry the colours. The setters only store values and raise dirty flags;
 * mainTexture() does the rendering when it is next read. OnPopulateMesh reads it first, so a mesh
 * rebuild also brings the composite up to date. All badges share one blit material, which is
 * rebound for each render, dropped when any badge is destroyed and built again by the next render.
 */
#include "clans/badge/badge.h"

#include <cmath>

#include "platform/ui/rect_transform.h"

namespace cv {

namespace {

// Shared by every badge of the process; never saved with a scene.
MaterialPtr& DefaultBadgeMaterial() {
  static MaterialPtr material;
  return material;
}

MaterialPtr& SharedBlitMaterial() {
  static MaterialPtr material;
  return material;
}

std::shared_ptr<Texture> WholeTexture(const SpritePtr& sprite) {
  return sprite ? std::static_pointer_cast<Texture>(sprite->texture()) : nullptr;
}

}  // namespace

const MaterialPtr& Badge::blitMaterial() { return SharedBlitMaterial(); }

void Badge::SetUvRect(const Rect& rect) {
  if (m_UVRect == rect) return;
  m_UVRect = rect;
  SetVerticesDirty();
}

// The vertices are marked although they do not change, because OnPopulateMesh is what reads
// mainTexture() and so triggers the render.
void Badge::SetLayer(SpritePtr& layer, SpritePtr sprite) {
  if (layer == sprite) return;
  layer = std::move(sprite);
  m_TextureDirty = true;
  SetVerticesDirty();
  SetMaterialDirty();
}

MaterialPtr Badge::defaultMaterial() const {
  MaterialPtr& material = DefaultBadgeMaterial();
  if (!material) {
    material = std::make_shared<Material>(kDefaultMaterial);
    material->EnableKeyword(kAlphaClipKeyword);
  }
  return material;
}

// Const for its callers, yet it fills the mutable composite. A missing texture is tested before
// the flag, since m_TextureDirty starts out false on a new badge.
std::shared_ptr<Texture> Badge::mainTexture() const {
  if (!m_RawBadge) {
    SetupForBlitOperation();
    GenerateBadgeTexture();
    m_TextureDirty = false;
  } else if (m_TextureDirty) {
    GenerateBadgeTexture();
    m_TextureDirty = false;
  }
  return m_RawBadge;
}

void Badge::SetAllDirty() {
  MaskableGraphic::SetAllDirty();
  m_TextureDirty = true;
}

void Badge::ForceUpdate() {
  SetMaterialDirty();
  SetVerticesDirty();
  SetAllDirty();
  m_TextureDirty = true;
}

void Badge::SetNativeSize() {
  const std::shared_ptr<Texture> texture = mainTexture();
  RectTransform* rt = rectTransform();
  if (!texture || !rt) return;
  // With both anchors at one point, the size delta is the size itself and no longer an offset from
  // the parent's size. A UV rect 0.5 wide gives 0.5 x 256 = 128.
  rt->SetAnchorMax(rt->anchorMin());
  rt->SetSizeDelta({std::round(m_UVRect.width * static_cast<float>(texture->width())),
                    std::round(m_UVRect.height * static_cast<float>(texture->height()))});
}

void Badge::SetupForBlitOperation() const {
  // Colour only: the layers are flat.
  m_RawBadge = std::make_shared<RenderTexture>(kWidth, kHeight, 0);
  m_RawBadge->SetName("Badge");
  m_RawBadge->Create();
  if (!SharedBlitMaterial()) SetupBlitMaterial();
}

void Badge::SetupBlitMaterial() {
  SharedBlitMaterial() = std::make_shared<Material>(kBlitShader);
  SharedBlitMaterial()->SetName("BadgeBlit");
}

void Badge::GenerateBadgeTexture() const {
  if (!m_RawBadge) return;
  // Another badge's destruction may have taken the shared material.
  if (!SharedBlitMaterial()) SetupBlitMaterial();
  Material& blit = *SharedBlitMaterial();
  // Both layers are bound on every render, null included, or the previous badge's textures would
  // show up in this one.
  blit.SetTexture(kOverlayTex, WholeTexture(m_OverlaySprite));
  blit.SetTexture(kSymbolTex, WholeTexture(m_SymbolSprite));
  m_RawBadge->DiscardContents();
  std::shared_ptr<Texture> shape = WholeTexture(m_ShapeSprite);
  if (!shape) shape = Texture2D::whiteTexture();
  Graphics::Blit(shape, *m_RawBadge, &blit);
}

void Badge::OnPopulateMesh(VertexHelper& vh) {
  const std::shared_ptr<Texture> texture = mainTexture();
  vh.Clear();
  if (!texture) return;
  const Rect r = GetPixelAdjustedRect();
  // The rectangle is relative to the pivot, so scaling its edges grows it about the pivot: -50..50
  // becomes -52.5..52.5, and 0..100 becomes 0..105.
  const float xMin = r.xMin() * kQuadScale, yMin = r.yMin() * kQuadScale;
  const float xMax = r.xMax() * kQuadScale, yMax = r.yMax() * kQuadScale;
  const Vector2 texels{static_cast<float>(texture->width()) * texture->texelSize().x,
                       static_cast<float>(texture->height()) * texture->texelSize().y};
  const float u0 = m_UVRect.xMin() * texels.x, u1 = m_UVRect.xMax() * texels.x;
  const float v0 = m_UVRect.yMin() * texels.y, v1 = m_UVRect.yMax() * texels.y;

  UIVertex v;
  v.color = Color32(Color(m_ShapeColor.r, m_ShapeColor.g, m_ShapeColor.b, m_OutlineWidth));
  v.normal = {m_OverlayColor.r, m_OverlayColor.g, m_OverlayColor.b};
  v.tangent = {m_SymbolColor.r, m_SymbolColor.g, m_SymbolColor.b, m_OutlineColor.b};
  v.uv1 = {m_OutlineColor.r, m_OutlineColor.g};
  // Bottom left, top left, top right, bottom right; uvs must keep the same order, and the two
  // triangles share the diagonal from 0 to 2.
  const Vector3 corners[] = {{xMin, yMin, 0.0f}, {xMin, yMax, 0.0f}, {xMax, yMax, 0.0f}, {xMax, yMin, 0.0f}};
  const Vector2 uvs[] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
  for (int i = 0; i < 4; ++i) {
    v.position = corners[i];
    v.uv0 = uvs[i];
    vh.AddVert(v);
  }
  vh.AddTriangle(0, 1, 2);
  vh.AddTriangle(2, 3, 0);
}

void Badge::OnDestroy() {
  MaskableGraphic::OnDestroy();
  SharedBlitMaterial().reset();
  // Released explicitly, because someone else may still hold the shared pointer and keep the
  // object alive.
  if (m_RawBadge) m_RawBadge->Release();
  m_RawBadge.reset();
}

}  // namespace cv
