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
std::vector<Graphic*>& Registry() {
  static std::vector<Graphic*> list;
  return list;
}
}  // namespace

const std::vector<Graphic*>& Graphic::registered() { return Registry(); }

void Graphic::OnEnable() {
  Registry().push_back(this);
  if (!gameObject()->GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
  SetAllDirty();
}

void Graphic::OnDisable() {
  auto& list = Registry();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Graphic::SetColor(const Color& c) {
  if (color_ == c && color_.a == c.a) return;
  color_ = c;
  SetVerticesDirty();
}

void Graphic::SetMaterial(MaterialPtr m) {
  if (material_ == m) return;
  material_ = std::move(m);
  SetMaterialDirty();
}

MaterialPtr Graphic::defaultMaterial() const {
  static MaterialPtr ui = std::make_shared<Material>("UI/Default");
  return ui;
}

float Graphic::EffectiveAlpha() const { return color_.a * tintColor.a * CanvasGroup::EffectiveAlpha(gameObject()); }

RectTransform* Graphic::rectTransform() const { return gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr; }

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
  vh.AddTriangle(0, 1, 2);
  vh.AddTriangle(2, 3, 0);
}

bool Graphic::Raycast(const Vector2& screenPoint, const Camera* eventCamera) const {
  if (!isActiveAndEnabled() || !raycastTarget) return false;
  RectTransform* rt = rectTransform();
  if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera)) return false;
  return CanvasGroup::EffectiveBlocksRaycasts(gameObject());
}

// --- Image ---

void Image::SetSprite(SpritePtr sprite) {
  if (sprite_ == sprite) return;
  sprite_ = std::move(sprite);
  SetAllDirty();
}

bool Image::SetSpriteByName(const std::string& name) {
  SpritePtr s = SpriteRegistry::Find(name);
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

void RawImage::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!texture || !rt) return;
  rt->SetAnchorMax(rt->anchorMin());
  rt->SetSizeDelta({std::round(uvRect.width * static_cast<float>(texture->width())),
                    std::round(uvRect.height * static_cast<float>(texture->height()))});
}

}  // namespace cv
