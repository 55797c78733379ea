/*
 * Declares three independent components whose references are assigned from outside. SnapScroll
 * reacts to the drag events it handles itself. ScrollViewSelection has to be given its items
 * through SetUp, and then told of a drag by DragStarted, Dragging for each move and DragReleased.
 * Carousel needs its button assigned before Awake, where it starts to listen.
 */
#pragma once
// Paging and selection on top of the scroll view:
//   SnapScroll eases a released scroll view to the nearest of evenly spaced stops;
//   ScrollViewSelection glides a horizontal strip until the chosen item sits at
//     the scroll view's origin and then reports it;
//   Carousel pages through its content's children, one carousel wide each.
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "platform/math/animation_curve.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"
#include "platform/ui/event_system.h"

namespace cv {

class Button;
class RectTransform;
class ScrollRect;

enum class SnapDirection { Horizontal = 0, Vertical = 1 };

class SnapScroll : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
 public:
  Ref<ScrollRect> scrollRect;
  SnapDirection direction = SnapDirection::Horizontal;
  // The number of stops, both ends included; a snap with 0 raises an error.
  int itemCount = 0;
  AnimationCurve curve = AnimationCurve::Linear(0, 0, 1, 1);
  // Normalized range per second, so 1 crosses the whole content in a second. It must not be 0,
  // since the duration is the distance divided by it.
  float speed = 1.0f;

  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData&) override {}
  void OnEndDrag(PointerEventData& e) override;
  // The id is kept after the routine ends, so a nonzero id alone does not mean a snap is running.
  bool IsSnapping() const { return snap_ != 0 && IsRoutineRunning(snap_); }

 private:
  Routine SnapRect();
  RoutineId snap_ = 0;
};

class ScrollViewSelection : public Component {
 public:
  Ref<RectTransform> content;
  // Its world x is what a release measures the items against; 0 is used when unset.
  Ref<RectTransform> selector;
  Ref<ScrollRect> scrollRect;
  bool momentum = false;
  // Distance from the target at which the glide jumps the rest of the way.
  float finishThresholdOnClick = 50.0f;
  float finishThresholdOnDrag = 20.0f;
  float scrollSpeedOnClick = 1500.0f;
  float scrollSpeedOnDrag = 800.0f;
  // Carries the item's index, and is also raised after SetUp snaps to an item.
  Event<int> ItemSelected;

  RectTransform* Content() const { return content.Get(); }
  int currentItem() const { return currentItem_; }
  Vector2 targetPosition() const { return targetPosition_; }
  bool dragging() const { return dragging_; }

  void SetUp(std::vector<RectTransform*> rects, int item);
  void SelectedOnClick(int item);
  void InstantScrollTo(RectTransform* target);
  void DragStarted();
  void Dragging();
  void DragReleased();

 protected:
  void Update() override;

 private:
  Vector2 TargetPositionOf(RectTransform* target) const;
  void SnapTo(RectTransform* target);
  void ScrollTo(RectTransform* target);
  void SelectedOnDrag();
  void StartSelectCurrent();

  std::vector<Ref<RectTransform>> listItemsRects_;
  int currentItem_ = 0;
  Vector2 targetPosition_;
  bool dragging_ = false;
  float finishThreshold_ = 0.0f;
  float scrollSpeed_ = 0.0f;
  // True while an arrival still has to be reported; cleared by Update when it reports.
  bool select_ = true;
  // World position at the last Dragging call. It is kept between drags, so a drag's first move is
  // measured from it.
  Vector3 prevDragPos_;
  float dragSpeed_ = 0.0f;
  // Seconds since the last Dragging call, counted by Update only during a drag.
  float timeDrag_ = 0.0f;
};

class Carousel : public Component {
 public:
  Ref<RectTransform> content;
  Ref<Button> advanceButton;
  Ref<ScrollRect> scrollRect;
  Ref<RectTransform> rectTransform;

  bool NeedsUpdate() const { return needsUpdate_; }
  void SetNeedsUpdate(bool value) { needsUpdate_ = value; }

  // Copies the template under the content and runs the setup on the copy at once; the content gets
  // its new width only in the next Update.
  template <typename T>
  T* AddCard(const T* cardTemplate, const std::function<void(T*)>& setup = {}) {
    T* card = Instantiate<T>(cardTemplate, contentTransform());
    if (setup) setup(card);
    needsUpdate_ = true;
    return card;
  }
  void Clear();
  void Advance();

 protected:
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

 private:
  Transform* contentTransform() const;
  void Resize();

  bool needsUpdate_ = false;
  // 0 while no listener is registered.
  EventToken advanceToken_ = 0;
};

}  // namespace cv
