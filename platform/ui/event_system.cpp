/*
 * Turns pointer positions, typed text and submit into handler calls on scene objects. The pointer
 * calls store the position in a record kept per pointer id and raycast for the front object;
 * PointerDown then notes the press, click and drag targets, PointerMove advances a drag, and
 * PointerUp delivers click, drop and end of drag before clearing them. Hover is tracked in the
 * same record, as a chain of entered objects. Selection belongs to the whole system and decides
 * who gets text and submit.
 */
#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/scene/runtime.h"
#include "platform/scene/time.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/physics_raycaster.h"
#include "platform/ui/rect_transform.h"

namespace cv {
namespace {

std::vector<EventSystem*>& Systems() {
  static std::vector<EventSystem*> list;
  return list;
}

// Sibling indices from the root down: later paths draw on top.
std::vector<int> HierarchyPath(const Transform* t) {
  // The root adds 0 whatever its place, so separate root objects tie on this element. The second
  // child of a root's first child gives {0, 0, 1}.
  std::vector<int> path;
  for (; t; t = t->parent()) path.push_back(t->parent() ? t->GetSiblingIndex() : 0);
  std::reverse(path.begin(), path.end());
  return path;
}

// The walk starts at the graphic itself, so its own mask counts too, and the point has to lie
// inside every enabled mask on the way up. A mask without a RectTransform limits nothing.
bool InsideMasks(const GameObject* go, const Vector2& point, const Camera* camera) {
  for (const Transform* t = go->transform(); t; t = t->parent()) {
    GameObject* g = t->gameObject();
    auto* rm = g->GetComponent<RectMask2D>();
    auto* m = g->GetComponent<Mask>();
    bool masks = (rm && rm->isActiveAndEnabled()) || (m && m->isActiveAndEnabled());
    if (!masks) continue;
    auto* rt = g->GetComponent<RectTransform>();
    if (rt && !RectTransformUtility::RectangleContainsScreenPoint(*rt, point, camera)) return false;
  }
  return true;
}

bool HasRaycaster(const GameObject* go) {
  for (const Transform* t = go->transform(); t; t = t->parent()) {
    auto* r = t->gameObject()->GetComponent<GraphicRaycaster>();
    if (r && r->isActiveAndEnabled()) return true;
  }
  return false;
}

// Finds the nearest shared ancestor, where an object counts as its own ancestor: for a parent and
// its child the answer is the parent. Null when either is null or they sit in separate trees.
GameObject* FindCommonRoot(GameObject* a, GameObject* b) {
  if (!a || !b) return nullptr;
  for (Transform* t1 = a->transform(); t1; t1 = t1->parent())
    for (Transform* t2 = b->transform(); t2; t2 = t2->parent())
      if (t1 == t2) return t1->gameObject();
  return nullptr;
}

}  // namespace

EventSystem* EventSystem::current() {
  auto& list = Systems();
  return list.empty() ? nullptr : list.back();
}

void EventSystem::OnEnable() { Systems().push_back(this); }

// Once this system is gone, the most recently enabled of those left becomes current again.
void EventSystem::OnDisable() {
  auto& list = Systems();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
  // A select or deselect handler that tries to change the selection from inside its callback is
  // ignored, which prevents recursion.
  if (selecting_) return;
  if (selected_.Get() == go) return;
  selecting_ = true;
  BaseEventData data;
  if (GameObject* old = selected_.Get()) ExecuteEvents::Execute<IDeselectHandler>(old, [&](IDeselectHandler& h) { h.OnDeselect(data); });
  // Changed between the two callbacks: OnDeselect still sees the old selection, OnSelect already
  // sees the new one.
  selected_ = go;
  data.selectedObject = go;
  if (go) ExecuteEvents::Execute<ISelectHandler>(go, [&](ISelectHandler& h) { h.OnSelect(data); });
  selecting_ = false;
}

std::vector<RaycastResult> EventSystem::RaycastAll(const Vector2& screenPosition) const {
  Canvas::ForceUpdateCanvases();
  struct Hit {
    RaycastResult result;
    bool overlay;
    std::vector<int> path;
  };
  std::vector<Hit> hits;
  for (Graphic* g : Graphic::registered()) {
    if (!g->isActiveAndEnabled() || !g->raycastTarget) continue;
    Canvas* canvas = g->canvas();
    if (!canvas || !canvas->isActiveAndEnabled() || !HasRaycaster(g->gameObject())) continue;
    Camera* cam = canvas->eventCamera();
    if (!g->Raycast(screenPosition, cam)) continue;
    if (!InsideMasks(g->gameObject(), screenPosition, cam)) continue;
    Hit h;
    h.result.gameObject = g->gameObject();
    h.result.sortingOrder = canvas->renderOrder();
    h.result.screenPosition = screenPosition;
    // Read from the root canvas, so a nested canvas ranks with its root; every mode but WorldSpace
    // counts as overlay. The sorting order above comes from the graphic's own canvas.
    h.overlay = canvas->rootCanvas()->renderMode() != RenderMode::WorldSpace;
    h.path = HierarchyPath(g->transform());
    hits.push_back(std::move(h));
  }
  // The stable sort leaves full ties, such as graphics on two separate roots, in the order in
  // which they were enabled.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.overlay != b.overlay) return a.overlay;
    if (a.result.sortingOrder != b.result.sortingOrder) return a.result.sortingOrder > b.result.sortingOrder;
    // Paths compare element by element: {0, 2} is in front of {0, 1, 5}. With an equal start the
    // longer path is greater, so a child {0, 1, 0} is in front of its parent {0, 1}.
    return a.path > b.path;
  });
  std::vector<RaycastResult> out;
  // Counts down from the number of graphics hit: three hits get 3, 2 and 1, front-most first.
  int depth = static_cast<int>(hits.size());
  for (auto& h : hits) {
    h.result.depth = depth--;
    out.push_back(h.result);
  }
  for (const PhysicsRaycaster* raycaster : PhysicsRaycaster::active()) raycaster->Raycast(screenPosition, out);
  return out;
}

// Answers from the last hover update without a new raycast. PointerUp ends the hover, so this is
// false after a release until the pointer enters something again.
bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it != pointers_.end() && it->second.pointerEnter.IsAlive();
}

// Creates the record on first use. std::map keeps references valid when other ids are added, so
// callers can hold the result while handlers run.
PointerEventData& EventSystem::Pointer(int pointerId) {
  auto& d = pointers_[pointerId];
  d.pointerId = pointerId;
  return d;
}

PointerEventData* EventSystem::GetPointerData(int pointerId) {
  auto it = pointers_.find(pointerId);
  return it == pointers_.end() ? nullptr : &it->second;
}

void EventSystem::Raycast(PointerEventData& data) {
  auto results = RaycastAll(data.position);
  data.pointerCurrentRaycast = results.empty() ? RaycastResult{} : results.front();
}

// Moves the hover from the old target to the new one. Objects above both keep their hover and hear
// nothing: going from button A to button B in one panel sends exit to A and enter to B, and the
// panel gets neither.
void EventSystem::HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnter) {
  // With no new target, or no living old one to walk up from, the hovered list is what tells who
  // still needs an exit.
  if (!newEnter || !data.pointerEnter.IsAlive()) {
    // Iterates over a copy, because an exit handler could change data.hovered through another
    // pointer call.
    auto hovered = data.hovered;
    for (auto& h : hovered)
      if (GameObject* go = h.Get()) ExecuteEvents::Execute<IPointerExitHandler>(go, [&](IPointerExitHandler& x) { x.OnPointerExit(data); });
    data.hovered.clear();
    if (!newEnter) {
      data.pointerEnter = nullptr;
      return;
    }
  }
  if (data.pointerEnter.Get() == newEnter && newEnter) return;
  GameObject* commonRoot = FindCommonRoot(data.pointerEnter.Get(), newEnter);
  if (GameObject* old = data.pointerEnter.Get()) {
    for (Transform* t = old->transform(); t; t = t->parent()) {
      // When the pointer goes from a parent into its child, the parent is the common root and this
      // stops at once, so the parent gets no exit.
      if (commonRoot && commonRoot->transform() == t) break;
      GameObject* go = t->gameObject();
      ExecuteEvents::Execute<IPointerExitHandler>(go, [&](IPointerExitHandler& x) { x.OnPointerExit(data); });
      data.hovered.erase(std::remove_if(data.hovered.begin(), data.hovered.end(),
                                        [go](const Ref<GameObject>& r) { return r.Get() == go || !r.IsAlive(); }),
                         data.hovered.end());
    }
  }
  data.pointerEnter = newEnter;
  // Enter events run from the innermost object outwards. Without a common root they reach the top
  // of the tree.
  for (Transform* t = newEnter->transform(); t; t = t->parent()) {
    GameObject* go = t->gameObject();
    if (go == commonRoot) break;
    ExecuteEvents::Execute<IPointerEnterHandler>(go, [&](IPointerEnterHandler& x) { x.OnPointerEnter(data); });
    data.hovered.emplace_back(go);
  }
}

// A press on a child of the selected object resolves to that object and keeps the selection; a
// press elsewhere or on nothing clears it. PointerDown calls this before OnPointerDown, so a
// handler that selects something there is not undone.
void EventSystem::DeselectIfSelectionChanged(GameObject* current) {
  GameObject* selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(current);
  if (selectHandler != selected_.Get()) SetSelectedGameObject(nullptr);
}

void EventSystem::PointerDown(const Vector2& screenPosition, int pointerId) {
  PointerEventData& data = Pointer(pointerId);
  data.delta = Vector2::zero();
  data.position = screenPosition;
  data.used = false;
  Raycast(data);
  GameObject* current = data.pointerCurrentRaycast.gameObject.Get();
  HandlePointerExitAndEnter(data, current);

  data.eligibleForClick = true;
  data.dragging = false;
  data.useDragThreshold = true;
  data.pressPosition = screenPosition;
  data.pointerPressRaycast = data.pointerCurrentRaycast;
  DeselectIfSelectionChanged(current);

  GameObject* newPressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
      current, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
  GameObject* newClick = ExecuteEvents::GetEventHandler<IPointerClickHandler>(current);
  // An object that handles clicks but not presses still counts as the pressed one.
  if (!newPressed) newPressed = newClick;
  float now = Runtime::Current() ? Time::unscaledTime() : 0.0f;
  if (newPressed && newPressed == data.pointerPress.Get() && now - data.clickTime < 0.3f) {
    ++data.clickCount;
  } else {
    data.clickCount = 1;
  }
  data.clickTime = now;
  data.pointerPress = newPressed;
  data.rawPointerPress = current;
  data.pointerClick = newClick;
  // Just a candidate: dragging stays false until ProcessDrag sees enough movement.
  data.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(current);
  if (GameObject* drag = data.pointerDrag.Get())
    ExecuteEvents::Execute<IInitializePotentialDragHandler>(
        drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data); });
}

void EventSystem::ProcessDrag(PointerEventData& data) {
  if (!data.IsPointerMoving() || !data.pointerDrag.IsAlive()) return;
  if (!data.dragging) {
    float threshold = static_cast<float>(pixelDragThreshold);
    // Measures the total offset from the press, not the last step, and compares squares to avoid a
    // root. With the threshold of 10, an offset of (6, 8) gives 100 and starts the drag; (6, 7)
    // gives 85 and does not.
    bool beyond = !data.useDragThreshold || (data.pressPosition - data.position).sqrMagnitude() >= threshold * threshold;
    if (beyond) {
      // Runs while dragging is still false. The same move then goes on to deliver the first
      // OnDrag.
      ExecuteEvents::Execute<IBeginDragHandler>(data.pointerDrag.Get(), [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
      data.dragging = true;
    }
  }
  // If one object takes both press and drag, the press is kept and a click can still follow on
  // release. Otherwise clearing pointerPress also keeps PointerUp from sending a second
  // OnPointerUp.
  if (data.dragging) {
    // A drag takes the press away from a different handler: no click follows.
    if (data.pointerPress.Get() != data.pointerDrag.Get()) {
      if (GameObject* press = data.pointerPress.Get())
        ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
      data.eligibleForClick = false;
      data.pointerPress = nullptr;
      data.rawPointerPress = nullptr;
    }
    if (GameObject* drag = data.pointerDrag.Get())
      ExecuteEvents::Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(data); });
  }
}

void EventSystem::PointerMove(const Vector2& screenPosition, int pointerId) {
  PointerEventData& data = Pointer(pointerId);
  // Taken before position is overwritten. A zero delta makes ProcessDrag return without doing
  // anything.
  data.delta = screenPosition - data.position;
  data.position = screenPosition;
  Raycast(data);
  HandlePointerExitAndEnter(data, data.pointerCurrentRaycast.gameObject.Get());
  ProcessDrag(data);
}

void EventSystem::PointerUp(const Vector2& screenPosition, int pointerId) {
  PointerEventData& data = Pointer(pointerId);
  // A release at a new place is first played as a move, so the last stretch can still start or
  // advance a drag.
  if (!(data.position == screenPosition)) PointerMove(screenPosition, pointerId);
  data.delta = Vector2::zero();
  Raycast(data);
  GameObject* current = data.pointerCurrentRaycast.gameObject.Get();

  if (GameObject* press = data.pointerPress.Get())
    ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
  GameObject* upHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(current);
  // Press and release need not hit the same graphic, just resolve to the same click handler:
  // pressing a button's label and releasing on its icon is a click.
  if (data.pointerClick.Get() && data.pointerClick.Get() == upHandler && data.eligibleForClick)
    ExecuteEvents::Execute<IPointerClickHandler>(upHandler, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
  // Drop comes before end of drag, while pointerDrag is still set, so the receiver can read what
  // was dragged.
  if (data.pointerDrag.IsAlive() && data.dragging)
    ExecuteEvents::ExecuteHierarchy<IDropHandler>(current, [&](IDropHandler& h) { h.OnDrop(data); });
  data.eligibleForClick = false;
  data.pointerPress = nullptr;
  data.rawPointerPress = nullptr;
  data.pointerClick = nullptr;
  if (data.pointerDrag.IsAlive() && data.dragging)
    ExecuteEvents::Execute<IEndDragHandler>(data.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(data); });
  data.dragging = false;
  data.pointerDrag = nullptr;
  // Release ends the hover as for a lifted finger: the hovered objects get their exit.
  HandlePointerExitAndEnter(data, nullptr);
}

// Like PointerMove but without ProcessDrag, so a drag in progress does not advance.
void EventSystem::PointerHover(const Vector2& screenPosition, int pointerId) {
  PointerEventData& data = Pointer(pointerId);
  data.delta = screenPosition - data.position;
  data.position = screenPosition;
  Raycast(data);
  HandlePointerExitAndEnter(data, data.pointerCurrentRaycast.gameObject.Get());
}

void EventSystem::Scroll(const Vector2& screenPosition, const Vector2& scrollDelta, int pointerId) {
  PointerEventData& data = Pointer(pointerId);
  data.position = screenPosition;
  data.scrollDelta = scrollDelta;
  Raycast(data);
  ExecuteEvents::ExecuteHierarchy<IScrollHandler>(data.pointerCurrentRaycast.gameObject.Get(),
                                                  [&](IScrollHandler& h) { h.OnScroll(data); });
  // Reset after delivery, so later events on this pointer do not carry an old scroll amount.
  data.scrollDelta = Vector2::zero();
}

// Text goes to the selected object itself and does not climb to its parents; with no selection it
// is dropped. Submit follows the same rule.
void EventSystem::TypeText(std::string_view text) {
  if (GameObject* go = selected_.Get())
    ExecuteEvents::Execute<ITextInputHandler>(go, [&](ITextInputHandler& h) { h.OnTextInput(text); });
}

void EventSystem::Submit() {
  BaseEventData data;
  if (GameObject* go = selected_.Get())
    ExecuteEvents::Execute<ISubmitHandler>(go, [&](ISubmitHandler& h) { h.OnSubmit(data); });
}

}  // namespace cv
