#pragma once
// The UI event system: hit tests against the graphics of canvases that carry
// a GraphicRaycaster, and pointer, drag, selection and text events delivered
// to the handler interfaces of the components hit.
//
// Front-most first: overlay canvases before the others, then higher canvas
// sorting order, then later in the hierarchy; then the 3D colliders that
// PhysicsRaycasters on cameras find (physics_raycaster.h). A graphic is skipped when its
// raycastTarget is off, a canvas group above it does not block raycasts, or
// it lies outside a mask above it. Events go to the first object from the hit
// upwards that has an active, enabled handler; a handler that is not
// interactable (a Selectable) ignores the event, so it does not reach the
// parents either.
//
// Input arrives through the Pointer* calls (a touch or mouse back end, or the
// test helpers) and is handled at once, on the main thread.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/vector2.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"

namespace cv {

class Graphic;

struct RaycastResult {
  Ref<GameObject> gameObject;
  int sortingOrder = 0;
  int depth = 0;
  Vector2 screenPosition;
  // A collider hit by a PhysicsRaycaster (after every interface hit), at
  // this distance along the camera's ray; false for interface graphics.
  bool worldObject = false;
  float distance = 0.0f;
  bool isValid() const { return gameObject.IsAlive(); }
};

class BaseEventData {
 public:
  virtual ~BaseEventData() = default;
  bool used = false;
  void Use() { used = true; }
  Ref<GameObject> selectedObject;
};

class PointerEventData final : public BaseEventData {
 public:
  enum class InputButton { Left, Right, Middle };
  int pointerId = 0;
  InputButton button = InputButton::Left;
  Vector2 position;
  Vector2 delta;
  Vector2 pressPosition;
  Vector2 scrollDelta;
  Ref<GameObject> pointerEnter;
  Ref<GameObject> pointerPress;
  Ref<GameObject> rawPointerPress;
  Ref<GameObject> pointerClick;
  Ref<GameObject> pointerDrag;
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  std::vector<Ref<GameObject>> hovered;
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;
  int clickCount = 0;
  float clickTime = 0.0f;
  bool IsPointerMoving() const { return delta.sqrMagnitude() > 0.0f; }
};

class IEventSystemHandler {
 public:
  virtual ~IEventSystemHandler() = default;
};
class IPointerEnterHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IPointerDownHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IDropHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnDrop(PointerEventData& e) = 0;
};
class IScrollHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnScroll(PointerEventData& e) = 0;
};
class ISelectHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnSelect(BaseEventData& e) = 0;
};
class IDeselectHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnDeselect(BaseEventData& e) = 0;
};
class ISubmitHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnSubmit(BaseEventData& e) = 0;
};
// Typed text for the selected object (an input field).
class ITextInputHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnTextInput(std::string_view text) = 0;
};

class ExecuteEvents {
 public:
  // Runs `fn` on every active, enabled handler T on `go`; true when one ran.
  template <typename T, typename F>
  static bool Execute(GameObject* go, F&& fn) {
    if (!go || !go->IsAlive()) return false;
    bool any = false;
    for (T* h : go->GetComponents<T>()) {
      auto* c = dynamic_cast<Component*>(h);
      if (c && !c->isActiveAndEnabled()) continue;
      fn(*h);
      any = true;
      if (!go->IsAlive()) break;
    }
    return any;
  }
  template <typename T>
  static bool CanHandle(GameObject* go) {
    if (!go) return false;
    for (T* h : go->GetComponents<T>()) {
      auto* c = dynamic_cast<Component*>(h);
      if (!c || c->isActiveAndEnabled()) return true;
    }
    return false;
  }
  // The object itself or its nearest parent that can handle T.
  template <typename T>
  static GameObject* GetEventHandler(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
      if (CanHandle<T>(t->gameObject())) return t->gameObject();
    return nullptr;
  }
  template <typename T, typename F>
  static GameObject* ExecuteHierarchy(GameObject* go, F&& fn) {
    GameObject* target = GetEventHandler<T>(go);
    if (target) Execute<T>(target, std::forward<F>(fn));
    return target;
  }
};

class EventSystem final : public Component {
 public:
  // The enabled event system (the last enabled one).
  static EventSystem* current();

  int pixelDragThreshold = 10;
  GameObject* currentSelectedGameObject() const { return selected_.Get(); }
  void SetSelectedGameObject(GameObject* go);
  bool alreadySelecting() const { return selecting_; }

  // Front-most first.
  std::vector<RaycastResult> RaycastAll(const Vector2& screenPosition) const;
  bool IsPointerOverGameObject(int pointerId = 0) const;

  // Pointer input (a touch: enter on press, exit on release).
  void PointerDown(const Vector2& screenPosition, int pointerId = 0);
  void PointerMove(const Vector2& screenPosition, int pointerId = 0);
  void PointerUp(const Vector2& screenPosition, int pointerId = 0);
  // Mouse-like hover without a press.
  void PointerHover(const Vector2& screenPosition, int pointerId = 0);
  void Scroll(const Vector2& screenPosition, const Vector2& scrollDelta, int pointerId = 0);
  // Text for the selected object, and the submit key.
  void TypeText(std::string_view text);
  void Submit();

  PointerEventData* GetPointerData(int pointerId);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  PointerEventData& Pointer(int pointerId);
  void Raycast(PointerEventData& data);
  void HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnter);
  void ProcessDrag(PointerEventData& data);
  void DeselectIfSelectionChanged(GameObject* current);

  Ref<GameObject> selected_;
  bool selecting_ = false;
  std::map<int, PointerEventData> pointers_;
};

}  // namespace cv
