/*
 * Declares widgets that react to pointer, selection and submit events. Button, Toggle and Slider
 * derive from Selectable, which holds the shared press, hover and selection flags, and each adds
 * the handler interfaces it needs for clicks or drags. Toggle and Slider send their plain and
 * WithoutNotify setters into one private Set, whose flag tells a notifying change from a silent
 * one. Toggle and ToggleGroup refer to each other through Ref, and the group calls
 * EnsureValidState on both Start and OnEnable.
 */
#pragma once
// Interactive widgets: the Selectable base (interactable state and colour
// transitions), Button, Toggle with ToggleGroup, and Slider.
//
// `enabled` and `interactable` are apart: a disabled component receives no
// events at all (they pass to its parents); an enabled one that is not
// interactable (itself or through a canvas group) receives them and ignores
// them.
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/math/color.h"
#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/ui/event_system.h"

namespace cv {

class Graphic;
class RectTransform;

// A listener list with the engine's names.
template <typename... Args>
class UIEvent {
 public:
  // Keep the returned token if the listener must be removed singly: RemoveListener takes the token
  // because two std::function values cannot be compared.
  EventToken AddListener(std::function<void(Args...)> f) { return event_.Add(std::move(f)); }
  bool RemoveListener(EventToken token) { return event_.Remove(token); }
  void RemoveAllListeners() { event_.Clear(); }
  void Invoke(Args... args) const { event_.Raise(args...); }
  std::size_t GetListenerCount() const { return event_.Count(); }

 private:
  Event<Args...> event_;
};

// By default highlighted and selected share one shade, and pressed and disabled share another, so
// disabled differs from pressed only in its alpha of about 0.5.
struct ColorBlock {
  Color normalColor = Color::white();
  Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
  Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1.0f};
  Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
  Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
  float colorMultiplier = 1.0f;
  float fadeDuration = 0.1f;
};

// There is no entry for the normal state here, whereas ColorBlock has a colour for it.
struct SpriteState {
  SpritePtr highlightedSprite;
  SpritePtr pressedSprite;
  SpritePtr selectedSprite;
  SpritePtr disabledSprite;
};

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
 public:
  enum class Transition { None, ColorTint, SpriteSwap, Animation };
  enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

  bool interactable() const { return interactable_; }
  void SetInteractable(bool value);
  // Interactable itself and through every canvas group above it.
  bool IsInteractable() const;
  // Does not consult interactable_, so check IsInteractable as well before treating the widget as
  // usable.
  bool IsActive() const { return isActiveAndEnabled(); }

  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  SpriteState spriteState;
  Ref<Graphic> targetGraphic;
  // Whether a press selects it in the event system.
  bool selectOnPress = true;

  // No SelectionState is stored in the class, so there is no second copy to keep in step with the
  // flags below.
  SelectionState currentSelectionState() const;
  void Select();

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnSelect(BaseEventData& e) override;
  void OnDeselect(BaseEventData& e) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void DoStateTransition();

 private:
  // The widget's own setting only; IsInteractable is the one that also takes canvas groups into
  // account.
  bool interactable_ = true;
  // Kept apart from pointerInside_ and hasSelection_ because these conditions can overlap: a press
  // can still be held after the pointer has left.
  bool pointerDown_ = false;
  bool pointerInside_ = false;
  bool hasSelection_ = false;
};

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
 public:
  UIEvent<> onClick;
  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit(BaseEventData& e) override;
};

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
 public:
  bool isOn() const { return isOn_; }
  // Both setters share Set and differ only in whether a callback is asked for, so a rule added to
  // Set covers both.
  void SetIsOn(bool value) { Set(value, true); }
  void SetIsOnWithoutNotify(bool value) { Set(value, false); }
  ToggleGroup* group() const { return group_.Get(); }
  void SetGroup(ToggleGroup* group);
  // The checkmark, shown while on.
  Ref<Graphic> graphic;
  UIEvent<bool> onValueChanged;

  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit(BaseEventData& e) override;

 protected:
  // These replace Selectable's overrides, and C++ does not chain virtual calls, so the base
  // version runs only where it is called explicitly.
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Gives the group access to the private Set, isOn_ and group_.
  friend class ToggleGroup;
  void Set(bool value, bool sendCallback);
  void InternalToggle();
  void PlayEffect();
  bool isOn_ = false;
  Ref<ToggleGroup> group_;
};

// At most one toggle of the group is on; with allowSwitchOff none need be.
class ToggleGroup final : public Component {
 public:
  bool allowSwitchOff = false;
  void RegisterToggle(Toggle* toggle);
  void UnregisterToggle(Toggle* toggle);
  void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
  bool AnyTogglesOn() const;
  // Returns a fresh vector of raw pointers, so changing the result leaves the group's own list as
  // it was.
  std::vector<Toggle*> ActiveToggles() const;
  Toggle* GetFirstActiveToggle() const;
  void SetAllTogglesOff(bool sendCallback = true);
  void EnsureValidState();

 protected:
  void Start() override { EnsureValidState(); }
  void OnEnable() override { EnsureValidState(); }

 private:
  std::vector<Ref<Toggle>> toggles_;
};

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  void SetMinValue(float v);
  void SetMaxValue(float v);
  bool wholeNumbers() const { return wholeNumbers_; }
  void SetWholeNumbers(bool v);
  float value() const { return value_; }
  void SetValue(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float normalizedValue() const;
  void SetNormalizedValue(float v);
  // This and the two rects are plain fields: assigning one runs no slider code, unlike the range
  // and value, which go through setters.
  Direction direction = Direction::LeftToRight;
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  UIEvent<float> onValueChanged;

  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  // Clears the threshold flag on the event itself, so that small movements of the handle can count
  // as a drag.
  void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }

 private:
  void Set(float v, bool sendCallback);
  float ClampValue(float v) const;
  void UpdateVisuals();
  void UpdateDrag(const PointerEventData& e);
  float minValue_ = 0.0f;
  float maxValue_ = 1.0f;
  bool wholeNumbers_ = false;
  float value_ = 0.0f;
};

}  // namespace cv
