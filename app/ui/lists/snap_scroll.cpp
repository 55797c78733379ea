/*
 * Moves scroll content to discrete places in three ways. SnapScroll starts a routine at a drag's
 * release that eases the normalized position to a stop, and the next drag cancels it.
 * ScrollViewSelection keeps a target position and a pending flag: a click or release that changes
 * the item sets both, Update glides the content to the target while no drag is on, and
 * ItemSelected is raised a frame after arrival. Carousel marks itself stale when pages are added
 * or cleared, sizes its content in the next Update, and turns pages by setting the normalized
 * position.
 */
#include "app/ui/lists/snap_scroll.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "platform/math/mathf.h"
#include "platform/scene/time.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"

namespace cv {

// SnapScroll

void SnapScroll::OnBeginDrag(PointerEventData&) {
  // The user's drag is not fought.
  if (snap_ != 0) StopRoutine(snap_);
  snap_ = 0;
}

// Relies on OnBeginDrag having stopped an earlier snap, because the stored id is overwritten here.
void SnapScroll::OnEndDrag(PointerEventData&) { snap_ = StartRoutine(SnapRect()); }

// The stops divide the normalized range 0 to 1 evenly. With 5 items the step is 0.25, so a start
// of 0.6 gives 2.4 steps, rounds to 2 and ends at 0.5; at speed 1 that takes 0.1 s.
Routine SnapScroll::SnapRect() {
  if (!scrollRect) throw std::runtime_error("Scroll Rect can not be null");
  if (itemCount == 0) throw std::runtime_error("Item count can not be zero");
  // std::functions, not closures: a closure type in a coroutine's frame is a
  // -Wsubobject-linkage warning in unity batches.
  const std::function<float()> read = [this] {
    return direction == SnapDirection::Horizontal ? scrollRect->horizontalNormalizedPosition()
                                                  : scrollRect->verticalNormalizedPosition();
  };
  const std::function<void(float)> write = [this](float v) {
    if (direction == SnapDirection::Horizontal) {
      scrollRect->SetHorizontalNormalizedPosition(v);
    } else {
      scrollRect->SetVerticalNormalizedPosition(v);
    }
  };
  float start = read();
  // A single stop has no step: it sits at the start of the range.
  float end = 0.0f;
  if (itemCount > 1) {
    float step = 1.0f / static_cast<float>(itemCount - 1);
    // In the default rounding mode a tie goes to the even stop: of two stops, 0.5 goes to 0.
    end = step * std::nearbyint(start / step);
  }
  float duration = std::fabs((end - start) / speed);
  float t = 0.0f;
  do {
    // Already on a stop the duration is 0; going straight to 1 avoids dividing by it and still
    // writes once.
    t = duration > 0.0f ? std::min(1.0f, t + Time::deltaTime() / duration) : 1.0f;
    // The clamp keeps an overshooting curve between start and end. The curve has to give 1 at time
    // 1 for the scroll to finish on the stop.
    float eased = std::clamp(curve.Evaluate(t), 0.0f, 1.0f);
    // The scroll view can go away while the routine waits for the end of a frame, so it is tested
    // again before each write.
    if (!scrollRect) co_return;
    write(start + (end - start) * eased);
    co_await WaitForEndOfFrame();
  } while (t < 1.0f);
}

// ScrollViewSelection

Vector2 ScrollViewSelection::TargetPositionOf(RectTransform* target) const {
  // The content's position less the target's, both in the scroll view's space, is where the
  // content must be for the target to sit at the origin. The present scroll cancels out: content
  // at -100 with an item at 600 gives -700. Using the result as an anchored position requires the
  // content's anchors to be at that origin. Callers check the references first.
  Transform* space = scrollRect->transform();
  Vector3 c = space->InverseTransformPoint(content->position());
  Vector3 t = space->InverseTransformPoint(target->position());
  return Vector2{c.x, c.y} - Vector2{t.x, t.y};
}

void ScrollViewSelection::SetUp(std::vector<RectTransform*> rects, int item) {
  listItemsRects_.clear();
  for (RectTransform* r : rects) listItemsRects_.emplace_back(r);
  int count = static_cast<int>(listItemsRects_.size());
  // The previous selection decides: one the new list cannot hold starts it at 0.
  currentItem_ = (currentItem_ < 0 || currentItem_ >= count) ? 0 : item;
  // An empty list, or an item outside it, leaves the content and the target as they were.
  if (currentItem_ >= 0 && currentItem_ < count) SnapTo(listItemsRects_[static_cast<std::size_t>(currentItem_)].Get());
}

void ScrollViewSelection::SelectedOnClick(int item) {
  // Choosing the current item again neither glides nor reports.
  if (item == currentItem_) return;
  if (item < 0 || item >= static_cast<int>(listItemsRects_.size())) return;
  currentItem_ = item;
  ScrollTo(listItemsRects_[static_cast<std::size_t>(item)].Get());
  finishThreshold_ = finishThresholdOnClick;
  scrollSpeed_ = scrollSpeedOnClick;
}

// Moves without a report. The target is stored as well, so that Update does not pull the content
// back to the old one.
void ScrollViewSelection::InstantScrollTo(RectTransform* target) {
  if (!target || !content || !scrollRect) return;
  targetPosition_ = TargetPositionOf(target);
  content->SetAnchoredPosition(targetPosition_);
}

void ScrollViewSelection::SnapTo(RectTransform* target) {
  if (!target || !content || !scrollRect) return;
  // Pending layout is applied first, since the target is computed from the rects' positions.
  Canvas::ForceUpdateCanvases();
  targetPosition_ = TargetPositionOf(target);
  content->SetAnchoredPosition(targetPosition_);
  StartSelectCurrent();
}

void ScrollViewSelection::ScrollTo(RectTransform* target) {
  if (!target || !content || !scrollRect) return;
  Canvas::ForceUpdateCanvases();
  targetPosition_ = TargetPositionOf(target);
  // Leaves the movement to Update, which reports the item once the content arrives.
  select_ = true;
}

void ScrollViewSelection::SelectedOnDrag() {
  ScrollTo(listItemsRects_[static_cast<std::size_t>(currentItem_)].Get());
  finishThreshold_ = finishThresholdOnDrag;
  scrollSpeed_ = scrollSpeedOnDrag;
}

void ScrollViewSelection::StartSelectCurrent() {
  if (!isActiveAndEnabled()) return;
  // The component is passed as an argument because the coroutine keeps its parameters, while a
  // capture would die with the temporary lambda. The item is read after the wait, so a change made
  // in between is what gets reported.
  StartRoutine([](ScrollViewSelection* self) -> Routine {
    co_await NextFrame();
    if (!self->ItemSelected.Empty()) self->ItemSelected.Raise(self->currentItem_);
  }(this));
}

void ScrollViewSelection::DragStarted() {
  if (scrollRect) scrollRect->inertia = true;
  dragging_ = true;
}

void ScrollViewSelection::Dragging() {
  if (!content) return;
  Vector3 position = content->position();
  Vector3 delta = position - prevDragPos_;
  // The sign comes from x alone, negative when the content moves left; the size is the length of
  // the whole move, not divided by time.
  dragSpeed_ = (delta.x > 0.0f ? 1.0f : delta.x < 0.0f ? -1.0f : 0.0f) * delta.magnitude();
  prevDragPos_ = position;
  timeDrag_ = 0.0f;
}

void ScrollViewSelection::DragReleased() {
  dragging_ = false;
  if (listItemsRects_.empty()) return;
  enum class Fling { None, Forward, Backward };
  // More than 0.2 s without a Dragging call means the content was held still before release, so it
  // is no fling.
  Fling fling = timeDrag_ > 0.2f ? Fling::None : dragSpeed_ < 0.0f ? Fling::Forward : Fling::Backward;

  float selectorX = selector ? selector->position().x : 0.0f;
  int nearest = 0;
  float nearestD = 0.0f;
  for (std::size_t i = 0; i < listItemsRects_.size(); ++i) {
    if (!listItemsRects_[i]) continue;
    float d = listItemsRects_[i]->position().x - selectorX;
    // The strict comparison gives a tie to the lower index.
    if (i == 0 || std::fabs(d) < std::fabs(nearestD)) {
      nearest = static_cast<int>(i);
      nearestD = d;
    }
  }
  int result = nearest;
  int last = static_cast<int>(listItemsRects_.size()) - 1;
  // A fling goes one item further only when the nearest has already passed the selector in the
  // direction of travel. Moving left with item 1 at -30 selects item 2; with item 1 still at +30
  // it stays 1.
  if (momentum) {
    if (fling == Fling::Backward && nearestD > 0.0f && nearest > 0) result = nearest - 1;
    if (fling == Fling::Forward && nearestD < 0.0f && nearest < last) result = nearest + 1;
  }
  // With the same item chosen, the earlier target, threshold and speed stay in force.
  if (result != currentItem_) {
    currentItem_ = result;
    SelectedOnDrag();
  }
}

void ScrollViewSelection::Update() {
  if (!content) return;
  float dt = Time::deltaTime();
  if (dragging_) {
    timeDrag_ += dt;
    // An empty strip has no first item to clamp against.
    if (listItemsRects_.empty() || !listItemsRects_.front()) return;
    // Keeps the scroll view's origin between the centres of the first and last items, taking all
    // to be as wide as the first: items of 200 in a content of 1000 allow x from -900 to -100.
    float w0 = listItemsRects_.front()->rect().width;
    float width = content->rect().width;
    Vector2 p = content->anchoredPosition();
    if (p.x > -w0 / 2.0f) {
      content->SetAnchoredPosition({-w0 / 2.0f, p.y});
    } else if (p.x < w0 / 2.0f - width) {
      content->SetAnchoredPosition({w0 / 2.0f - width, p.y});
    }
    return;
  }
  Vector2 current = content->anchoredPosition();
  // Only x decides arrival. The remaining distance is jumped, and once the flag is cleared a
  // content resting within the threshold is left alone.
  if (std::fabs(current.x - targetPosition_.x) <= finishThreshold_) {
    if (select_) {
      content->SetAnchoredPosition(targetPosition_);
      if (scrollRect) scrollRect->inertia = false;
      StartSelectCurrent();
      select_ = false;
    }
    return;
  }
  Vector2 step{scrollSpeed_ * dt, 0.0f};
  // Each step is cut to the gap that is left, so the glide cannot overshoot and swing back.
  if (current.x > targetPosition_.x) {
    Vector2 gap = current - targetPosition_;
    content->SetAnchoredPosition(current - Vector2{std::min(step.x, gap.x), std::min(step.y, gap.y)});
  } else if (current.x < targetPosition_.x) {
    Vector2 gap = targetPosition_ - current;
    content->SetAnchoredPosition(current + Vector2{std::min(step.x, gap.x), std::min(step.y, gap.y)});
  }
}

// Carousel

Transform* Carousel::contentTransform() const { return content ? content->transform() : nullptr; }

void Carousel::Awake() {
  if (!rectTransform) rectTransform = GetComponent<RectTransform>();
  // The callback holds this component's pointer, so OnDestroy has to remove it. A button assigned
  // after Awake is not listened to.
  if (advanceButton) advanceToken_ = advanceButton->onClick.AddListener([this] { Advance(); });
}

void Carousel::OnDestroy() {
  if (advanceButton && advanceToken_ != 0) advanceButton->onClick.RemoveListener(advanceToken_);
  advanceToken_ = 0;
}

void Carousel::Clear() {
  if (Transform* t = contentTransform()) {
    // From the last child down, so the indexes still to visit hold even if a child leaves at once.
    for (int i = t->childCount() - 1; i >= 0; --i) Destroy(t->GetChild(i)->gameObject());
  }
  needsUpdate_ = true;
}

void Carousel::Update() {
  if (!needsUpdate_) return;
  Resize();
  needsUpdate_ = false;
}

// With both x anchors on the left edge, the width is the difference of the x offsets: 4 pages of
// 400 give 1600. The old lower offset is read before the anchors change and put back, which keeps
// the content's place.
void Carousel::Resize() {
  if (!content || !rectTransform) return;
  float w = rectTransform->rect().width;
  float n = static_cast<float>(content->transform()->childCount());
  Vector2 o = content->offsetMin();
  content->SetAnchors({0.0f, 0.0f}, {0.0f, 1.0f});
  content->SetOffsetMin(o);
  content->SetOffsetMax(Vector2{w * n, 0.0f} + o);
}

void Carousel::Advance() {
  if (!content || !scrollRect) return;
  int n = content->transform()->childCount();
  // One page stays where it is; none has nowhere to go.
  if (n < 2) return;
  // The position times n - 1 is the page index, and the modulo wraps the last page to the first.
  // With 4 pages, 1/3 is page 1 and leads to 2/3, while 1 is page 3 and leads to 0.
  int page = static_cast<int>(std::nearbyint(scrollRect->horizontalNormalizedPosition() * static_cast<float>(n - 1)));
  int next = (page + 1) % n;
  scrollRect->SetHorizontalNormalizedPosition(static_cast<float>(next) / static_cast<float>(n - 1));
}

}  // namespace cv
