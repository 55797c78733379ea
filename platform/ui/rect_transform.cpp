/*
 * Places a node relative to its parent's rectangle and keeps that in step with the plain
 * Transform, which other code may move directly. Sync takes such moves into the anchored position,
 * and Apply writes the resulting local position back, so Sync has to run first or the move is
 * lost. Setters sync, change their fields and then refresh the node and the rectangles below it.
 * Sizes are computed on demand by rect(), which caches its result and checks it against global
 * change counters. The utility functions at the end map between screen points and these
 * rectangles.
 */
#include "platform/ui/rect_transform.h"

#include <cmath>

#include "platform/render/camera.h"
#include "platform/scene/game_object.h"
#include "platform/scene/internal.h"
#include "platform/scene/transform.h"

namespace cv {
namespace {
// The tolerance keeps float rounding between a written and a reread position from counting as a
// move.
bool Near(const Vector2& a, const Vector2& b) { return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f; }
// Grows whenever a RectTransform is made or freed: a node's parent may have
// gained or lost its rectangle.
std::uint64_t gRectTransformsMade = 0;
}  // namespace

RectTransform::KnownRect::KnownRect() { ++gRectTransformsMade; }
RectTransform::KnownRect::KnownRect(const KnownRect&) { ++gRectTransformsMade; }
// Assignment makes and frees no RectTransform, so the counter stays and just this node's cache is
// dropped.
RectTransform::KnownRect& RectTransform::KnownRect::operator=(const KnownRect&) {
  known = false;
  return *this;
}
// A freed parent is never looked at again through a child's cached pointer.
RectTransform::KnownRect::~KnownRect() { ++gRectTransformsMade; }

// Looks at the direct parent alone. A plain node in between gives null, and the child is then laid
// out against an empty rectangle.
RectTransform* RectTransform::parentRect() const {
  Transform* t = transform();
  if (!t || !t->parent()) return nullptr;
  return t->parent()->gameObject()->GetComponentCached<RectTransform>();
}

Rect RectTransform::ParentRect() const {
  RectTransform* p = parentRect();
  return p ? p->rect() : Rect();
}

// The point that anchoredPosition_ is measured from, in the parent's pivot-based space. For a 1000
// wide parent with a centred pivot, pr.x is -500: anchors at 1 give 500, while anchors from 0 to 1
// with pivot 0.5 give 0.
Vector2 RectTransform::AnchorReference(const Rect& pr) const {
  return {pr.x + pr.width * (anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x),
          pr.y + pr.height * (anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y)};
}

void RectTransform::Sync() const {
  Transform* t = transform();
  if (!t) return;
  Vector2 local = t->localPosition().xy();
  // The first call has no earlier write to compare with, so the anchored position is derived from
  // where the Transform already stands.
  if (!hasWritten_) {
    anchoredPosition_ = local - AnchorReference(ParentRect());
    lastWritten_ = local;
    hasWritten_ = true;
  } else if (!Near(local, lastWritten_)) {
    // Someone moved the Transform directly: keep that move.
    anchoredPosition_ += local - lastWritten_;
    lastWritten_ = local;
  }
}

void RectTransform::Apply() const {
  Transform* t = transform();
  if (!t) return;
  Vector2 local = AnchorReference(ParentRect()) + anchoredPosition_;
  Vector3 lp = t->localPosition();
  // An unchanged position is not written again, and z is carried over because layout works in x
  // and y.
  if (!Near(local, lp.xy())) t->SetLocalPosition({local.x, local.y, lp.z});
  lastWritten_ = local;
  hasWritten_ = true;
}

// Goes parent first, since each child reads its parent's new rectangle. The cache must be dropped
// by hand because no counter notices a changed anchor, pivot or size. The walk may stop at a node
// without a RectTransform: what hangs below it does not depend on the rectangles above.
void RectTransform::RefreshTree() {
  known_.known = false;
  Sync();
  Apply();
  Transform* t = transform();
  if (!t) return;
  for (Transform* child : t->children())
    if (auto* rt = child->gameObject()->GetComponentCached<RectTransform>()) rt->RefreshTree();
}

Vector2 RectTransform::anchoredPosition() const {
  Sync();
  Apply();
  return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(const Vector2& p) {
  Sync();
  anchoredPosition_ = p;
  // Moving a node changes no rectangle, and its children are placed relative to it, so no tree
  // refresh is needed.
  Apply();
}

void RectTransform::SetSizeDelta(const Vector2& s) {
  // Runs before the early return so that a direct move is taken in even when the size is the same.
  Sync();
  // The same size changes no rectangle below (markers set theirs every frame).
  if (s.x == sizeDelta_.x && s.y == sizeDelta_.y) return;
  sizeDelta_ = s;
  RefreshTree();
}

void RectTransform::SetAnchorMin(const Vector2& a) {
  Sync();
  anchorMin_ = a;
  RefreshTree();
}

void RectTransform::SetAnchorMax(const Vector2& a) {
  Sync();
  anchorMax_ = a;
  RefreshTree();
}

void RectTransform::SetAnchors(const Vector2& min, const Vector2& max) {
  Sync();
  anchorMin_ = min;
  anchorMax_ = max;
  RefreshTree();
}

void RectTransform::SetPivot(const Vector2& p) {
  Sync();
  pivot_ = p;
  RefreshTree();
}

// With anchored position -10, size delta -40 and pivot 0.5, the lower offset is -10 + 20 = 10 and
// offsetMax gives -10 - 20 = -30.
Vector2 RectTransform::offsetMin() const {
  return anchoredPosition() - Vector2::Scale(sizeDelta_, pivot_);
}

Vector2 RectTransform::offsetMax() const {
  return anchoredPosition() + Vector2::Scale(sizeDelta_, Vector2::one() - pivot_);
}

void RectTransform::SetOffsetMin(const Vector2& v) {
  Vector2 offset = v - offsetMin();
  sizeDelta_ -= offset;
  // Shifts the pivot's share so the opposite corner stays put. Raising the lower offset by 10 at
  // pivot 0.5 takes 10 off the size and adds 5 to the position, which leaves offsetMax as it was.
  anchoredPosition_ += Vector2::Scale(offset, Vector2::one() - pivot_);
  RefreshTree();
}

void RectTransform::SetOffsetMax(const Vector2& v) {
  Vector2 offset = v - offsetMax();
  sizeDelta_ += offset;
  anchoredPosition_ += Vector2::Scale(offset, pivot_);
  RefreshTree();
}

Rect RectTransform::rect() const {
  // The counters first: a cached parent is only looked at while it cannot
  // have been freed.
  if (known_.known && known_.parentChanges == SceneInternals::parentGeneration &&
      known_.rectTransformsMade == gRectTransformsMade && (!known_.parent || known_.parent->IsAlive()))
    return known_.rect;
  const RectTransform* p = parentRect();
  Rect pr = p ? p->rect() : Rect();
  // A 1000 wide parent with anchors 0 to 1 and a delta of -40 gives 960. Without a parent
  // rectangle the delta alone remains, so the size can be negative.
  Vector2 size(pr.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
               pr.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y);
  // The pivot is the origin, so a width of 960 with pivot 0.5 starts at x = -480.
  known_.rect = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
  known_.parent = p;
  known_.parentChanges = SceneInternals::parentGeneration;
  known_.rectTransformsMade = gRectTransformsMade;
  known_.known = true;
  return known_.rect;
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  int i = static_cast<int>(axis);
  Vector2 parentSize = ParentRect().size();
  Vector2 sd = sizeDelta_;
  // Solves the size formula in rect() for the delta: to be 300 wide over half of a 1000 wide
  // parent, the delta is 300 - 500 = -200.
  sd[i] = size - parentSize[i] * (anchorMax_[i] - anchorMin_[i]);
  SetSizeDelta(sd);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
  bool end = edge == Edge::Top || edge == Edge::Right;
  float anchorValue = end ? 1.0f : 0.0f;
  Sync();
  anchorMin_[axis] = anchorValue;
  anchorMax_[axis] = anchorValue;
  sizeDelta_[axis] = size;
  // The position is that of the pivot, measured inward from the edge. Inset 10, size 50 and pivot
  // 0.5 give 35 from the left or bottom and -35 from the right or top.
  anchoredPosition_[axis] = end ? -inset - size * (1.0f - pivot_[axis]) : inset + size * pivot_[axis];
  RefreshTree();
}

Vector3 RectTransform::localScale() const { return transform()->localScale(); }
void RectTransform::SetLocalScale(const Vector3& s) { transform()->SetLocalScale(s); }
Quaternion RectTransform::localRotation() const { return transform()->localRotation(); }
void RectTransform::SetLocalRotation(const Quaternion& q) { transform()->SetLocalRotation(q); }
Vector3 RectTransform::localPosition() const {
  Sync();
  Apply();
  return transform()->localPosition();
}
Vector3 RectTransform::position() const {
  Sync();
  Apply();
  return transform()->position();
}
void RectTransform::SetPosition(const Vector3& p) {
  Sync();
  transform()->SetPosition(p);
  // The second Sync turns the world move just made into a change of the anchored position. Without
  // it the anchored position would lag until the next call that syncs.
  Sync();
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
  Rect r = rect();
  // Runs round the outline from the lower left, so neighbours in the array share an edge and
  // entries two apart are diagonal. RectangleContainsScreenPoint relies on this.
  return {Vector3(r.xMin(), r.yMin(), 0.0f), Vector3(r.xMin(), r.yMax(), 0.0f), Vector3(r.xMax(), r.yMax(), 0.0f),
          Vector3(r.xMax(), r.yMin(), 0.0f)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  Sync();
  Apply();
  auto corners = GetLocalCorners();
  for (auto& c : corners) c = transform()->TransformPoint(c);
  return corners;
}

void RectTransform::SetParent(Transform* parent, bool worldPositionStays) {
  Sync();
  Apply();
  transform()->SetParent(parent, worldPositionStays);
  if (worldPositionStays) {
    Vector2 local = transform()->localPosition().xy();
    // A world position of 995 under a parent whose right edge is at 970 becomes an anchored x of
    // 25 for anchors at 1. In the other case the anchored position is kept and RefreshTree moves
    // the node.
    anchoredPosition_ = local - AnchorReference(ParentRect());
    lastWritten_ = local;
    hasWritten_ = true;
  }
  RefreshTree();
}

// --- RectTransformUtility ---

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, const Vector3& worldPoint) {
  // Without a camera, world units are taken as screen pixels.
  if (!camera) return worldPoint.xy();
  return camera->WorldToScreenPoint(worldPoint).xy();
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, const Vector2& p,
                                                        const Camera* camera) {
  auto corners = rect.GetWorldCorners();
  Vector2 s[4];
  for (int i = 0; i < 4; ++i) s[i] = WorldToScreenPoint(camera, corners[static_cast<std::size_t>(i)]);
  // A degenerate (zero-area) rectangle contains nothing.
  Vector2 d1 = s[2] - s[0];
  Vector2 d2 = s[3] - s[1];
  if (std::fabs(d1.x * d2.y - d1.y * d2.x) <= 0.0f) return false;
  // Inside a convex quad: the point is on the same side of every edge.
  float sign = 0.0f;
  for (int i = 0; i < 4; ++i) {
    Vector2 a = s[i], b = s[(i + 1) % 4];
    float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    // Zero means the point lies on the line through this edge, which decides nothing. Points on
    // the border therefore count as inside.
    if (cross == 0.0f) continue;
    if (sign == 0.0f) {
      sign = cross;
    } else if ((cross > 0.0f) != (sign > 0.0f)) {
      return false;
    }
  }
  return true;
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, const Vector2& screenPoint,
                                                              const Camera* camera, Vector3& worldPoint) {
  Ray ray;
  if (camera) {
    ray = camera->ScreenPointToRay(Vector3(screenPoint.x, screenPoint.y, 0.0f));
  } else {
    ray = {Vector3(screenPoint.x, screenPoint.y, -100.0f), Vector3::forward()};
  }
  Transform* t = rect.transform();
  Vector3 normal = t->rotation() * Vector3::back();
  Vector3 origin = rect.position();
  float denom = Vector3::Dot(ray.direction, normal);
  // The ray runs parallel to the rectangle's plane. worldPoint is left untouched.
  if (std::fabs(denom) < 1e-6f) return false;
  float dist = Vector3::Dot(origin - ray.origin, normal) / denom;
  worldPoint = ray.GetPoint(dist);
  return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, const Vector2& screenPoint,
                                                              const Camera* camera, Vector2& localPoint) {
  Vector3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world)) return false;
  // The result is relative to the pivot, the same space as rect(), so the two can be compared
  // directly.
  localPoint = rect.transform()->InverseTransformPoint(world).xy();
  return true;
}

}  // namespace cv
