/*
 * Moves a content rectangle inside a view by drags, wheel input, leftover velocity and direct
 * calls, and raises an event when the result differs from the last reported state. UpdateBounds
 * measures both boxes in the view's local space, CalculateOffset turns them into the correction
 * that brings the content back to the edges, and the callers apply it to the anchored position.
 * The boxes are cached, so UpdateBounds has to run before CalculateOffset. Drag and wheel handlers
 * raise no event themselves; the next StepMovement does.
 */
#include "platform/ui/scroll_rect.h"

#include <cmath>

#include "platform/math/mathf.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace cv {

RectTransform* ScrollRect::viewRect() const {
  if (RectTransform* v = viewport.Get()) return v;
  return gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr;
}

void ScrollRect::UpdateBounds() const {
  RectTransform* view = viewRect();
  RectTransform* c = content.Get();
  if (!view) return;
  Rect vr = view->rect();
  viewBounds_ = {vr.min(), vr.max()};
  if (!c) {
    contentBounds_ = viewBounds_;
    return;
  }
  auto corners = c->GetWorldCorners();
  Vector2 mn(Mathf::Infinity, Mathf::Infinity), mx(-Mathf::Infinity, -Mathf::Infinity);
  for (auto& w : corners) {
    Vector2 p = view->transform()->InverseTransformPoint(w).xy();
    mn = Vector2::Min(mn, p);
    mx = Vector2::Max(mx, p);
  }
  // Content smaller than the view is treated as view-sized, placed by its pivot.
  Vector2 size = mx - mn;
  Vector2 center = (mn + mx) * 0.5f;
  Vector2 excess = viewBounds_.size() - size;
  Vector2 pivot = c->pivot();
  // Example: a view from -50 to 50 and content from -20 to 20 with pivot 0 leave an excess of 60.
  // The centre moves to 30 and the size becomes 100, so the box runs from -20 to 80 and the edge
  // at the pivot has not moved.
  for (int axis = 0; axis < 2; ++axis) {
    if (excess[axis] > 0.0f) {
      center[axis] -= excess[axis] * (pivot[axis] - 0.5f);
      size[axis] = viewBounds_.size()[axis];
    }
  }
  contentBounds_ = {center - size * 0.5f, center + size * 0.5f};
}

// Returns the shift that would close a gap between content and view edges once the content has
// moved by delta; a locked axis gives zero. With the view from 0 to 100 and content from 10 to
// 310, x is -10. The 0.001 margin ignores rounding noise.
Vector2 ScrollRect::CalculateOffset(const Vector2& delta) const {
  Vector2 offset = Vector2::zero();
  if (movementType == MovementType::Unrestricted) return offset;
  Vector2 mn = contentBounds_.min + delta, mx = contentBounds_.max + delta;
  if (horizontal) {
    float maxOffset = viewBounds_.max.x - mx.x;
    float minOffset = viewBounds_.min.x - mn.x;
    if (minOffset < -0.001f) {
      offset.x = minOffset;
    } else if (maxOffset > 0.001f) {
      offset.x = maxOffset;
    }
  }
  if (vertical) {
    float maxOffset = viewBounds_.max.y - mx.y;
    float minOffset = viewBounds_.min.y - mn.y;
    if (maxOffset > 0.001f) {
      offset.y = maxOffset;
    } else if (minOffset < -0.001f) {
      offset.y = minOffset;
    }
  }
  return offset;
}

// Damps a pull past the edge: the result grows with the overshoot but stays below viewSize, and
// keeps the sign. An overshoot of 100 in a view of 100 gives (1 - 1 / 1.55) * 100, about 35.5.
float ScrollRect::RubberDelta(float overStretching, float viewSize) {
  if (viewSize == 0.0f) return 0.0f;
  return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize * Mathf::Sign(overStretching);
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  RectTransform* c = content.Get();
  if (!c) return;
  Vector2 current = c->anchoredPosition();
  if (!horizontal) position.x = current.x;
  if (!vertical) position.y = current.y;
  if (position != current) {
    c->SetAnchoredPosition(position);
    UpdateBounds();
  }
}

float ScrollRect::horizontalNormalizedPosition() const {
  UpdateBounds();
  float hidden = contentBounds_.size().x - viewBounds_.size().x;
  if (hidden <= 0.0f || Mathf::Approximately(contentBounds_.size().x, viewBounds_.size().x))
    return viewBounds_.min.x > contentBounds_.min.x ? 1.0f : 0.0f;
  return (viewBounds_.min.x - contentBounds_.min.x) / hidden;
}

float ScrollRect::verticalNormalizedPosition() const {
  UpdateBounds();
  float hidden = contentBounds_.size().y - viewBounds_.size().y;
  if (hidden <= 0.0f || Mathf::Approximately(contentBounds_.size().y, viewBounds_.size().y))
    return viewBounds_.min.y > contentBounds_.min.y ? 1.0f : 0.0f;
  return (viewBounds_.min.y - contentBounds_.min.y) / hidden;
}

void ScrollRect::SetNormalizedPosition(const Vector2& p) {
  SetNormalizedPosition(p.x, 0);
  SetNormalizedPosition(p.y, 1);
}

// Finds where the content's lower edge must lie and shifts the anchored position by the
// difference: value 0.25, view min 0 and 200 hidden put that edge at -50. The value is not
// clamped.
void ScrollRect::SetNormalizedPosition(float value, int axis) {
  RectTransform* c = content.Get();
  if (!c) return;
  EnsurePrev();
  UpdateBounds();
  float hidden = contentBounds_.size()[axis] - viewBounds_.size()[axis];
  float contentMin = viewBounds_.min[axis] - value * hidden;
  Vector2 pos = c->anchoredPosition();
  float next = pos[axis] + contentMin - contentBounds_.min[axis];
  if (std::fabs(pos[axis] - next) > 0.01f) {
    pos[axis] = next;
    c->SetAnchoredPosition(pos);
    velocity_[axis] = 0.0f;
    UpdateBounds();
  }
  ReportIfChanged();
}

// Remembers the state that the next change is reported against.
void ScrollRect::EnsurePrev() {
  RectTransform* c = content.Get();
  if (hasPrev_ || !c) return;
  UpdateBounds();
  prevViewBounds_ = viewBounds_;
  prevContentBounds_ = contentBounds_;
  prevPosition_ = c->anchoredPosition();
  hasPrev_ = true;
}

void ScrollRect::ReportIfChanged() {
  RectTransform* c = content.Get();
  if (!c) return;
  UpdateBounds();
  Vector2 pos = c->anchoredPosition();
  if (!hasPrev_) {
    EnsurePrev();
    return;
  }
  if (!(viewBounds_ == prevViewBounds_) || !(contentBounds_ == prevContentBounds_) || pos != prevPosition_) {
    // The baseline is updated before the event goes out, so a listener that scrolls again is
    // compared with the state just reported.
    prevViewBounds_ = viewBounds_;
    prevContentBounds_ = contentBounds_;
    prevPosition_ = pos;
    onValueChanged.Invoke(normalizedPosition());
  }
}

void ScrollRect::StepMovement(float dt) {
  RectTransform* c = content.Get();
  if (!c) return;
  EnsurePrev();
  UpdateBounds();
  Vector2 offset = CalculateOffset(Vector2::zero());
  if (!dragging_ && (offset != Vector2::zero() || velocity_ != Vector2::zero()) && dt > 0.0f) {
    Vector2 position = c->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      if (movementType == MovementType::Elastic && offset[axis] != 0.0f) {
        float speed = velocity_[axis];
        // A wheel step past the edge gets three times the smoothing time, which softens the pull
        // back.
        float smoothTime = scrolling_ ? elasticity * 3.0f : elasticity;
        position[axis] = Mathf::SmoothDamp(position[axis], position[axis] + offset[axis], speed, smoothTime,
                                           Mathf::Infinity, dt);
        if (std::fabs(speed) < 1.0f) speed = 0.0f;
        velocity_[axis] = speed;
      } else if (inertia) {
        // Raising the rate to dt makes the decay independent of frame length: at 0.135, a speed of
        // 1000 falls to 135 after one second.
        velocity_[axis] *= std::pow(decelerationRate, dt);
        if (std::fabs(velocity_[axis]) < 1.0f) velocity_[axis] = 0.0f;
        position[axis] += velocity_[axis] * dt;
      } else {
        velocity_[axis] = 0.0f;
      }
    }
    if (movementType == MovementType::Clamped) {
      offset = CalculateOffset(position - c->anchoredPosition());
      position += offset;
    }
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia && dt > 0.0f) {
    // prevPosition_ still holds the place last reported, so this has to come before
    // ReportIfChanged. At dt 0.02 the blend takes a fifth of the new speed, which smooths jitter
    // and lets a pointer held still bleed the velocity away.
    Vector2 newVelocity = (c->anchoredPosition() - prevPosition_) / dt;
    velocity_ = Vector2::Lerp(velocity_, newVelocity, dt * 10.0f);
  }
  ReportIfChanged();
  scrolling_ = false;
}

void ScrollRect::LateUpdate() { StepMovement(Time::unscaledDeltaTime()); }

void ScrollRect::OnEnable() {
  // Dropping the baseline makes ReportIfChanged record a fresh one and return, so enabling raises
  // no event.
  hasPrev_ = false;
  ReportIfChanged();
}

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = Vector2::zero();
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left) return;
  velocity_ = Vector2::zero();
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !content.Get()) return;
  EnsurePrev();
  UpdateBounds();
  Canvas* canvas = gameObject()->GetComponentInParent<Canvas>();
  Vector2 local;
  RectTransformUtility::ScreenPointToLocalPointInRectangle(*viewRect(), e.position,
                                                           canvas ? canvas->eventCamera() : nullptr, local);
  // Both start points are kept so that OnDrag can place the content from the total pointer travel
  // instead of adding up small steps.
  pointerStartLocalCursor_ = local;
  contentStartPosition_ = content->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !content.Get()) return;
  Canvas* canvas = gameObject()->GetComponentInParent<Canvas>();
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*viewRect(), e.position,
                                                                canvas ? canvas->eventCamera() : nullptr, local))
    return;
  UpdateBounds();
  Vector2 position = contentStartPosition_ + (local - pointerStartLocalCursor_);
  Vector2 offset = CalculateOffset(position - content->anchoredPosition());
  // The position is first brought to the edge; Elastic then gives back the damped part of the
  // overshoot. Subtracting does this because RubberDelta has the sign of the offset, which points
  // back inside.
  position += offset;
  if (movementType == MovementType::Elastic) {
    for (int axis = 0; axis < 2; ++axis)
      if (offset[axis] != 0.0f) position[axis] -= RubberDelta(offset[axis], viewBounds_.size()[axis]);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left) return;
  // velocity_ is kept, so with inertia StepMovement coasts on from the drag's speed.
  dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
  if (!isActiveAndEnabled() || !content.Get()) return;
  EnsurePrev();
  UpdateBounds();
  Vector2 delta = e.scrollDelta;
  delta.y *= -1.0f;
  // With a single axis enabled, stronger wheel motion across it drives it instead: for vertical
  // alone, a scroll of (3, 1) ends as y = 3.
  if (vertical && !horizontal && std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
  if (horizontal && !vertical && std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
  if (!horizontal) delta.x = 0.0f;
  if (!vertical) delta.y = 0.0f;
  Vector2 position = content->anchoredPosition() + delta * scrollSensitivity;
  if (movementType == MovementType::Clamped) position += CalculateOffset(position - content->anchoredPosition());
  SetContentAnchoredPosition(position);
  scrolling_ = true;
}

}  // namespace cv
