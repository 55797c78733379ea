/*
 * Fits root canvases to the screen and works out what nodes inherit from the canvases and groups
 * above them. Enabled canvases are kept in a static list, and UpdateRootRect is the one layout
 * routine behind enabling, LateUpdate, mode changes, scaler refreshes and forced updates.
 * LateUpdate compares the hierarchy generation with the one stored for the canvas and lowers a
 * shared flag to spare unchanged trees. Sorting order, scale and group values are looked up by
 * walking the parents at each call, so they are not cached here.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "platform/math/mathf.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/scene/game_object.h"
#include "platform/scene/internal.h"
#include "platform/scene/transform.h"
#include "platform/ui/rect_transform.h"

namespace cv {
namespace {
// The hierarchy generation each root canvas last laid its tree out at.
std::unordered_map<const Canvas*, std::uint64_t>& CanvasLaidOutGenerations() {
  static std::unordered_map<const Canvas*, std::uint64_t> generations;
  return generations;
}
// Whether UpdateRootRect lays out the whole tree (LateUpdate may leave it).
bool gCanvasWholeTree = true;

// Enabled canvases in the order they were enabled, nested ones included. The pointers are raw, so
// OnDisable has to remove them.
std::vector<Canvas*>& Canvases() {
  static std::vector<Canvas*> list;
  return list;
}

// The nearest canvas strictly above this one, or null for a root. A disabled canvas is not skipped
// by this walk.
Canvas* ParentCanvas(const Canvas& c) {
  Transform* t = c.transform()->parent();
  for (; t; t = t->parent())
    if (auto* p = t->gameObject()->GetComponentCached<Canvas>()) return p;
  return nullptr;
}
}  // namespace

void Canvas::OnEnable() {
  Canvases().push_back(this);
  // UpdateRootRect returns early without a RectTransform, so one has to exist first.
  if (!gameObject()->GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
  UpdateRootRect();
}

void Canvas::OnDisable() {
  // The map is keyed by address. Dropping the entry forces a full layout after enabling again and
  // keeps a later canvas at the same address from inheriting it.
  CanvasLaidOutGenerations().erase(this);
  auto& list = Canvases();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// A root canvas lays its whole tree out again only when the hierarchy
// changed since it last did (objects parented, components woken: children
// laid out against another rectangle). Sizes, anchors and pivots lay out
// their own subtree when set, positions are kept as they are moved, and the
// screen's size reaches the tree through the root's size; so most frames
// touch only the root.
void Canvas::LateUpdate() {
  auto& laidOut = CanvasLaidOutGenerations();
  // Read before the layout, so a hierarchy change made during it leaves the stored number behind
  // and the next frame lays out again.
  const std::uint64_t generation = SceneInternals::hierarchyGeneration;
  auto it = laidOut.find(this);
  gCanvasWholeTree = it == laidOut.end() || it->second != generation;
  UpdateRootRect();
  // Other callers of UpdateRootRect rely on the flag being true to get the whole tree.
  gCanvasWholeTree = true;
  laidOut[this] = generation;
}

void Canvas::SetRenderMode(RenderMode mode) {
  renderMode_ = mode;
  UpdateRootRect();
}

bool Canvas::isRootCanvas() const { return ParentCanvas(*this) == nullptr; }

Canvas* Canvas::rootCanvas() const {
  const Canvas* c = this;
  while (Canvas* p = ParentCanvas(*c)) c = p;
  return const_cast<Canvas*>(c);
}

// Climbs to the first canvas that overrides sorting, or to the root. A nested canvas with order 5
// and no override, under a root with order 2, yields 2.
int Canvas::renderOrder() const {
  const Canvas* c = this;
  while (!c->overrideSorting_) {
    Canvas* p = ParentCanvas(*c);
    if (!p) break;
    c = p;
  }
  return c->sortingOrder_;
}

// The root's mode and scaler decide; a scaler on a nested canvas has no effect, and a disabled one
// counts as absent.
float Canvas::scaleFactor() const {
  const Canvas* root = rootCanvas();
  if (root->renderMode_ == RenderMode::WorldSpace) return 1.0f;
  auto* scaler = root->gameObject()->GetComponentCached<CanvasScaler>();
  return scaler && scaler->enabled() ? scaler->ComputeScaleFactor() : 1.0f;
}

Camera* Canvas::eventCamera() const {
  const Canvas* root = rootCanvas();
  if (root->renderMode_ != RenderMode::WorldSpace) return nullptr;
  return root->worldCamera ? root->worldCamera.Get() : Camera::main();
}

void Canvas::UpdateRootRect() {
  if (!gameObject() || !isRootCanvas() || renderMode_ == RenderMode::WorldSpace) return;
  auto* rt = gameObject()->GetComponentCached<RectTransform>();
  if (!rt) return;
  float scale = scaleFactor();
  // The scale is a divisor below, so zero and negative factors fall back to 1.
  if (scale <= 0.0f) scale = 1.0f;
  float w = static_cast<float>(Screen::width());
  float h = static_cast<float>(Screen::height());
  Transform* t = transform();
  // Every frame: a pose already in place is left alone, so the tree below
  // keeps the world poses it knows.
  const Quaternion lr = t->localRotation();
  // Under a parent, the local rotation does not tell the world rotation, so it is written each
  // time there.
  if (t->parent() || lr.x != 0.0f || lr.y != 0.0f || lr.z != 0.0f || lr.w != 1.0f) t->SetRotation(Quaternion::identity());
  Vector3 parentScale = t->parent() ? t->parent()->lossyScale() : Vector3::one();
  // Divides out the parent's scale so the world scale comes out as `scale`: 1.5 under a parent
  // scaled by 2 gives 0.75. An axis of scale 0 is treated as 1 to avoid dividing by zero.
  const Vector3 localScale(scale / (parentScale.x != 0 ? parentScale.x : 1.0f),
                           scale / (parentScale.y != 0 ? parentScale.y : 1.0f),
                           scale / (parentScale.z != 0 ? parentScale.z : 1.0f));
  const Vector3 ls = t->localScale();
  if (ls.x != localScale.x || ls.y != localScale.y || ls.z != localScale.z) t->SetLocalScale(localScale);
  // A 1920 by 1080 screen at scale 1.5 gives a canvas of 1280 by 720 units.
  Vector2 size(w / scale, h / scale);
  if (rt->anchorMin() != Vector2::zero() || rt->anchorMax() != Vector2::zero()) rt->SetAnchors(Vector2::zero(), Vector2::zero());
  if (rt->pivot() != Vector2(0.5f, 0.5f)) rt->SetPivot({0.5f, 0.5f});
  const Vector3 centre(w * 0.5f, h * 0.5f, 0.0f);
  const Vector3 lp = t->localPosition();
  const Vector3 at = t->parent() ? t->parent()->InverseTransformPoint(centre) : centre;
  if (lp.x != at.x || lp.y != at.y || lp.z != at.z) rt->SetPosition(centre);
  // Setting a new size already lays out the subtree, so the explicit refresh is needed only when
  // the size stays the same.
  if (rt->sizeDelta() != size) {
    rt->SetSizeDelta(size);
  } else if (gCanvasWholeTree) {
    rt->RefreshTree();
  }
}

void Canvas::ForceUpdateCanvases() {
  // Works on a copy, so canvases enabled or disabled along the way cannot invalidate the loop.
  auto list = Canvases();
  for (Canvas* c : list) c->UpdateRootRect();
}

std::vector<Canvas*> Canvas::allCanvases() { return Canvases(); }

float CanvasScaler::ComputeScaleFactor() const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
  float w = static_cast<float>(Screen::width());
  float h = static_cast<float>(Screen::height());
  if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
  switch (screenMatchMode) {
    case ScreenMatchMode::MatchWidthOrHeight: {
      // Blending logarithms makes doubling and halving cancel out: ratios 2 and 0.5 at an even
      // match give 1, where a plain average would give 1.25.
      float logW = std::log2(w / referenceResolution.x);
      float logH = std::log2(h / referenceResolution.y);
      return std::pow(2.0f, Mathf::Lerp(logW, logH, matchWidthOrHeight));
    }
    // The smaller ratio keeps the canvas at least as large as the reference both ways. For 1600 by
    // 900 against 800 by 600 it is 1.5, a canvas about 1067 by 600.
    case ScreenMatchMode::Expand:
      return std::min(w / referenceResolution.x, h / referenceResolution.y);
    // The larger ratio keeps the canvas within the reference: the same screen gives 2 and a canvas
    // of 800 by 450.
    case ScreenMatchMode::Shrink:
      return std::max(w / referenceResolution.x, h / referenceResolution.y);
  }
  return 1.0f;
}

void CanvasScaler::Refresh() {
  if (auto* c = gameObject()->GetComponentCached<Canvas>()) c->UpdateRootRect();
}

// Clamping here also holds an overshooting fade within 0 to 1.
void CanvasGroup::SetAlpha(float a) { alpha_ = Mathf::Clamp01(a); }

namespace {
// Visits enabled groups from the object upwards until `f` returns false. A group that ignores its
// parents ends the walk only after the other groups on its own object have been visited. A null
// object visits none, leaving callers with their defaults of 1 or true.
template <typename F>
void ForGroups(const GameObject* go, F f) {
  for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    bool stop = false;
    for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      if (!f(*g)) return;
      if (g->ignoreParentGroups) stop = true;
    }
    if (stop) return;
  }
}
}  // namespace

// Multiplies the alphas: 0.5 inside 0.5 gives 0.25.
float CanvasGroup::EffectiveAlpha(const GameObject* go) {
  float a = 1.0f;
  ForGroups(go, [&](const CanvasGroup& g) {
    a *= g.alpha();
    return true;
  });
  return a;
}

// One enabled group that is not interactable settles the answer, so the walk stops there.
bool CanvasGroup::EffectiveInteractable(const GameObject* go) {
  bool result = true;
  ForGroups(go, [&](const CanvasGroup& g) {
    if (!g.interactable) result = false;
    return result;
  });
  return result;
}

bool CanvasGroup::EffectiveBlocksRaycasts(const GameObject* go) {
  bool result = true;
  ForGroups(go, [&](const CanvasGroup& g) {
    if (!g.blocksRaycasts) result = false;
    return result;
  });
  return result;
}

}  // namespace cv
