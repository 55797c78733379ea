/*
 * Builds the triangles for plain, sprite and texture graphics and keeps the list of enabled
 * graphics that the event system's hit test walks. The colour, material, sprite and fill setters
 * compare, store and raise dirty flags; geometry is made when UpdateGeometry clears the mesh and
 * lets the virtual OnPopulateMesh fill it. Vertices span the RectTransform's rectangle, while
 * texture coordinates come from the sprite's place in its texture or from RawImage's uvRect.
 */
#include "platform/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "platform/math/mathf.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace cv {
namespace {
std::vector<Graphic*>& GraphicRegistry() {
  static std::vector<Graphic*> list;
  return list;
}
}  // namespace

// This is the live list, not a copy: enabling or disabling a graphic while looping over it
// invalidates the loop.
const std::vector<Graphic*>& Graphic::registered() { return GraphicRegistry(); }

void Graphic::OnEnable() {
  GraphicRegistry().push_back(this);
  // Without a RectTransform the graphic would have no rectangle to fill and Raycast would fail, so
  // a missing one is added here.
  if (!gameObject()->GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
  SetAllDirty();
}

void Graphic::OnDisable() {
  auto& list = GraphicRegistry();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Graphic::SetColor(const Color& c) {
  // Alpha is also tested on its own, so a change in alpha alone marks the mesh dirty whatever
  // Color's == covers.
  if (color_ == c && color_.a == c.a) return;
  color_ = c;
  SetVerticesDirty();
}

void Graphic::SetMaterial(MaterialPtr m) {
  if (material_ == m) return;
  material_ = std::move(m);
  SetMaterialDirty();
}

// One material shared by the callers of this function; changing it in place affects them all.
MaterialPtr Graphic::defaultMaterial() const {
  static MaterialPtr ui = std::make_shared<Material>("UI/Default");
  return ui;
}

// The factors multiply: 0.5 in the colour and 0.5 in the tint give 0.25 before groups. The mesh
// carries color_ alone, so tint and group alpha are not in its vertices.
float Graphic::EffectiveAlpha() const { return color_.a * tintColor.a * CanvasGroup::EffectiveAlpha(gameObject()); }

// Asked for by every layout and label fit, every frame.
RectTransform* Graphic::rectTransform() const {
  return gameObject() ? gameObject()->GetComponentCached<RectTransform>() : nullptr;
}

Canvas* Graphic::canvas() const { return gameObject() ? gameObject()->GetComponentInParent<Canvas>() : nullptr; }

Rect Graphic::GetPixelAdjustedRect() const {
  RectTransform* rt = rectTransform();
  return rt ? rt->rect() : Rect();
}

void Graphic::SetAllDirty() {
  layoutDirty_ = true;
  verticesDirty_ = true;
  materialDirty_ = true;
}

// Rebuilds on each call, whatever the flags say, and leaves layoutDirty_ as it was.
const VertexHelper& Graphic::UpdateGeometry() {
  mesh_.Clear();
  OnPopulateMesh(mesh_);
  verticesDirty_ = false;
  materialDirty_ = false;
  ++meshBuildCount_;
  return mesh_;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
  Rect r = GetPixelAdjustedRect();
  Color32 c = color_;
  vh.AddVert({r.xMin(), r.yMin(), 0.0f}, c, {0.0f, 0.0f});
  vh.AddVert({r.xMin(), r.yMax(), 0.0f}, c, {0.0f, 1.0f});
  vh.AddVert({r.xMax(), r.yMax(), 0.0f}, c, {1.0f, 1.0f});
  vh.AddVert({r.xMax(), r.yMin(), 0.0f}, c, {1.0f, 0.0f});
  // These indices are absolute and rely on the mesh having been cleared. The two triangles share
  // the diagonal from corner 0 to corner 2.
  vh.AddTriangle(0, 1, 2);
  vh.AddTriangle(2, 3, 0);
}

// Masks are not considered here; EventSystem::RaycastAll checks them afterwards.
bool Graphic::Raycast(const Vector2& screenPoint, const Camera* eventCamera) const {
  if (!isActiveAndEnabled() || !raycastTarget) return false;
  RectTransform* rt = rectTransform();
  if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera)) return false;
  return CanvasGroup::EffectiveBlocksRaycasts(gameObject());
}

// --- Image ---

void Image::SetSprite(SpritePtr sprite) {
  // Compares the pointers, so a sprite edited in place and set again does not trigger a rebuild.
  if (sprite_ == sprite) return;
  sprite_ = std::move(sprite);
  SetAllDirty();
}

bool Image::SetSpriteByName(const std::string& name) {
  SpritePtr s = SpriteRegistry::Find(name);
  // Set even when nothing was found, so an unknown name clears the current sprite.
  SetSprite(s);
  return s != nullptr;
}

void Image::SetFillAmount(float amount) {
  float a = Mathf::Clamp01(amount);
  if (a == fillAmount_) return;
  fillAmount_ = a;
  SetVerticesDirty();
}

std::shared_ptr<Texture> Image::mainTexture() const {
  const SpritePtr& s = overrideSprite();
  return s ? std::static_pointer_cast<Texture>(s->texture()) : nullptr;
}

void Image::SetNativeSize() {
  const SpritePtr& s = overrideSprite();
  RectTransform* rt = rectTransform();
  if (!s || !rt) return;
  // With both anchors at one point, sizeDelta is the full size and not an addition to a stretched
  // one.
  rt->SetAnchorMax(rt->anchorMin());
  rt->SetSizeDelta(s->rect().size());
}

float Image::preferredWidth() const {
  const SpritePtr& s = overrideSprite();
  return s ? s->rect().width : 0.0f;
}

float Image::preferredHeight() const {
  const SpritePtr& s = overrideSprite();
  return s ? s->rect().height : 0.0f;
}

namespace {
void AddQuad(VertexHelper& vh, const Rect& pos, const Rect& uv, const Color32& c) {
  // Indices are offset by the vertices already present, so several quads can go into one mesh, as
  // slicing needs.
  int start = vh.currentVertCount();
  vh.AddVert({pos.xMin(), pos.yMin(), 0.0f}, c, {uv.xMin(), uv.yMin()});
  vh.AddVert({pos.xMin(), pos.yMax(), 0.0f}, c, {uv.xMin(), uv.yMax()});
  vh.AddVert({pos.xMax(), pos.yMax(), 0.0f}, c, {uv.xMax(), uv.yMax()});
  vh.AddVert({pos.xMax(), pos.yMin(), 0.0f}, c, {uv.xMax(), uv.yMin()});
  vh.AddTriangle(start, start + 1, start + 2);
  vh.AddTriangle(start + 2, start + 3, start);
}

// The radial fill: a fan from the centre over `amount` of a turn, starting at
// the top and going clockwise (or not), cut to the rectangle.
void AddRadial(VertexHelper& vh, const Rect& r, const Rect& uv, const Color32& c, float amount, bool clockwise) {
  const Vector2 centre = r.center();
  auto toUv = [&](const Vector2& p) {
    return Vector2{uv.x + (p.x - r.x) / r.width * uv.width, uv.y + (p.y - r.y) / r.height * uv.height};
  };
  // Follows a direction, measured from the top, to the first side it meets. In a 200 by 100
  // rectangle a quarter turn gives d = (1, 0), tx = 100 and a huge ty, so the point lies 100 from
  // the centre. The 1e-6 test avoids dividing by almost zero.
  auto edgePoint = [&](float angle) {
    Vector2 d{std::sin(angle) * (clockwise ? 1.0f : -1.0f), std::cos(angle)};
    float tx = std::abs(d.x) > 1e-6f ? r.width * 0.5f / std::abs(d.x) : 1e30f;
    float ty = std::abs(d.y) > 1e-6f ? r.height * 0.5f / std::abs(d.y) : 1e30f;
    float t = std::min(tx, ty);
    return Vector2{centre.x + d.x * t, centre.y + d.y * t};
  };
  const float end = amount * 2.0f * Mathf::PI;
  // Corner angles, so that the fan's edge follows the rectangle exactly.
  std::vector<float> angles{0.0f};
  // The angle from the top to the first corner, about 63 degrees for 200 by 100. The four corner
  // angles ascend, so the list stays sorted; a half fill gives 0, 63, 117 and 180.
  const float cornerA = std::atan2(r.width, r.height);
  for (float a : {cornerA, Mathf::PI - cornerA, Mathf::PI + cornerA, 2.0f * Mathf::PI - cornerA})
    if (a < end) angles.push_back(a);
  angles.push_back(end);
  int centreIndex = vh.currentVertCount();
  vh.AddVert({centre.x, centre.y, 0.0f}, c, toUv(centre));
  for (float a : angles) {
    Vector2 p = edgePoint(a);
    vh.AddVert({p.x, p.y, 0.0f}, c, toUv(p));
  }
  // Rim vertices follow the centre, so n angles make n - 1 triangles: 3 for the 4 angles of that
  // half fill.
  for (int i = 1; i + 1 < static_cast<int>(angles.size()) + 1; ++i) vh.AddTriangle(centreIndex, centreIndex + i, centreIndex + i + 1);
}
}  // namespace

void Image::OnPopulateMesh(VertexHelper& vh) {
  const SpritePtr& s = overrideSprite();
  Rect r = GetPixelAdjustedRect();
  Color32 c = color();
  Rect uv(0.0f, 0.0f, 1.0f, 1.0f);
  if (s && s->texture() && s->texture()->width() > 0 && s->texture()->height() > 0) {
    const float tw = static_cast<float>(s->texture()->width()), th = static_cast<float>(s->texture()->height());
    const Rect sr = s->rect();
    // A 64 by 64 sprite at (128, 0) in a 256 by 256 texture gets u from 0.5 to 0.75 and v from 0
    // to 0.25.
    uv = Rect(sr.x / tw, sr.y / th, sr.width / tw, sr.height / th);
  }
  if (preserveAspect && s && s->rect().height > 0.0f && r.height > 0.0f) {
    const float spriteAspect = s->rect().width / s->rect().height;
    // The rectangle is wider than the sprite, so the width shrinks and the pivot shares out the
    // spare room. A square sprite in 200 by 100 becomes 100 wide, shifted by 50 with a pivot of
    // 0.5.
    if (r.width / r.height > spriteAspect) {
      float w = r.height * spriteAspect;
      r = Rect(r.x + (r.width - w) * rectTransform()->pivot().x, r.y, w, r.height);
    } else {
      float h = r.width / spriteAspect;
      r = Rect(r.x, r.y + (r.height - h) * rectTransform()->pivot().y, r.width, h);
    }
  }
  const bool hasBorder = s && (s->border[0] > 0 || s->border[1] > 0 || s->border[2] > 0 || s->border[3] > 0);
  if (type == Type::Sliced && hasBorder) {
    const Rect sr = s->rect();
    // Borders in rect units; they shrink together when the rect is too small.
    float l = s->border[0], b = s->border[1], rt = s->border[2], t = s->border[3];
    // Borders of 30 and 30 in a width of 40 scale by 2/3 to 20 each, leaving no middle column.
    // Each axis scales by itself.
    float fx = l + rt > r.width && l + rt > 0 ? r.width / (l + rt) : 1.0f;
    float fy = b + t > r.height && b + t > 0 ? r.height / (b + t) : 1.0f;
    const float xs[4] = {r.xMin(), r.xMin() + l * fx, r.xMax() - rt * fx, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + b * fy, r.yMax() - t * fy, r.yMax()};
    // Uses the unscaled borders, so a squeezed corner still shows its whole piece of the sprite.
    const float us[4] = {uv.xMin(), uv.xMin() + l / sr.width * uv.width, uv.xMax() - rt / sr.width * uv.width, uv.xMax()};
    const float vs[4] = {uv.yMin(), uv.yMin() + b / sr.height * uv.height, uv.yMax() - t / sr.height * uv.height, uv.yMax()};
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) {
        // Skips cells without area, which come from a zero border or a squeezed-out middle.
        if (xs[x + 1] <= xs[x] || ys[y + 1] <= ys[y]) continue;
        AddQuad(vh, Rect::MinMaxRect(xs[x], ys[y], xs[x + 1], ys[y + 1]), Rect::MinMaxRect(us[x], vs[y], us[x + 1], vs[y + 1]), c);
      }
    return;
  }
  // A full amount falls through to the plain quad below, and zero adds no geometry.
  if (type == Type::Filled && fillAmount() < 1.0f) {
    const float f = fillAmount();
    if (f <= 0.0f) return;
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
      const bool horizontal = fillMethod == FillMethod::Horizontal;
      // Origin 0 fills from the left (bottom), 1 from the right (top).
      const bool fromEnd = fillOrigin == 1;
      // Position and texture are cut by the same fraction, so the picture is uncovered and not
      // squashed. For 0.25 of a width of 200 from the right, the quad starts at 150 and u at 0.75.
      Rect pr = r, ur = uv;
      if (horizontal) {
        pr.width *= f;
        ur.width *= f;
        if (fromEnd) {
          pr.x = r.xMax() - pr.width;
          ur.x = uv.xMax() - ur.width;
        }
      } else {
        pr.height *= f;
        ur.height *= f;
        if (fromEnd) {
          pr.y = r.yMax() - pr.height;
          ur.y = uv.yMax() - ur.height;
        }
      }
      AddQuad(vh, pr, ur, c);
    } else {
      AddRadial(vh, r, uv, c, f, fillClockwise);
    }
    return;
  }
  AddQuad(vh, r, uv, c);
}

void RawImage::OnPopulateMesh(VertexHelper& vh) { AddQuad(vh, GetPixelAdjustedRect(), uvRect, color()); }

void RawImage::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!texture || !rt) return;
  rt->SetAnchorMax(rt->anchorMin());
  // The size covers just the part shown: a texture 256 wide with a uvRect width of 0.5 gives 128.
  rt->SetSizeDelta({std::round(uvRect.width * static_cast<float>(texture->width())),
                    std::round(uvRect.height * static_cast<float>(texture->height()))});
}

}  // namespace cv
