/*
 * Implements the state and look of interactive controls, and the button, toggle, toggle group and
 * slider behaviour. Pointer and selection handlers set flags, currentSelectionState reduces them
 * to one state, and DoStateTransition shows it as a tint, a sprite or an animator trigger. A
 * toggle that turns on tells its group through NotifyToggleOn, which switches the other members
 * off. A slider stores one clamped value that setters and drags feed, and UpdateVisuals derives
 * the fill and handle anchors from it.
 */
#include "platform/ui/selectable.h"

#include <algorithm>
#include <cmath>

#include "platform/math/mathf.h"
#include "platform/render/animator.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace cv {

// --- Selectable ---

void Selectable::SetInteractable(bool value) {
  if (interactable_ == value) return;
  interactable_ = value;
  if (!value) {
    EventSystem* es = EventSystem::current();
    if (es && es->currentSelectedGameObject() == gameObject()) es->SetSelectedGameObject(nullptr);
  }
  DoStateTransition();
}

bool Selectable::IsInteractable() const { return interactable_ && CanvasGroup::EffectiveInteractable(gameObject()); }

// The order of the checks is the priority: a control that is held, selected and hovered at once
// reads as Pressed, and one that is not interactable reads as Disabled whatever the flags say.
Selectable::SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pointerDown_) return SelectionState::Pressed;
  if (hasSelection_) return SelectionState::Selected;
  if (pointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::Select() {
  EventSystem* es = EventSystem::current();
  if (es && !es->alreadySelecting()) es->SetSelectedGameObject(gameObject());
}

void Selectable::DoStateTransition() {
  if (!gameObject()) return;
  SelectionState s = currentSelectionState();
  switch (transition) {
    case Transition::None:
      break;
    case Transition::ColorTint: {
      if (Graphic* g = targetGraphic.Get()) {
        Color c = s == SelectionState::Disabled      ? colors.disabledColor
                  : s == SelectionState::Pressed     ? colors.pressedColor
                  : s == SelectionState::Selected    ? colors.selectedColor
                  : s == SelectionState::Highlighted ? colors.highlightedColor
                                                     : colors.normalColor;
        g->tintColor = c * colors.colorMultiplier;
      }
      break;
    }
    case Transition::SpriteSwap: {
      if (auto* img = dynamic_cast<Image*>(targetGraphic.Get())) {
        SpritePtr sp = s == SelectionState::Disabled      ? spriteState.disabledSprite
                       : s == SelectionState::Pressed     ? spriteState.pressedSprite
                       : s == SelectionState::Selected    ? spriteState.selectedSprite
                       : s == SelectionState::Highlighted ? spriteState.highlightedSprite
                                                          : nullptr;
        img->SetOverrideSprite(sp);
      }
      break;
    }
    case Transition::Animation: {
      if (auto* anim = gameObject()->GetComponent<Animator>()) {
        static const char* kTriggers[] = {"Normal", "Highlighted", "Pressed", "Selected", "Disabled"};
        // Clearing all the triggers first keeps one that the animator has not yet consumed from
        // firing later. kTriggers is indexed by the state's numeric value, so its order has to
        // match SelectionState.
        for (const char* t : kTriggers) anim->ResetTrigger(t);
        anim->SetTrigger(kTriggers[static_cast<int>(s)]);
      }
      break;
    }
  }
}

void Selectable::OnEnable() { DoStateTransition(); }

void Selectable::OnDisable() {
  pointerDown_ = false;
  pointerInside_ = false;
  hasSelection_ = false;
  DoStateTransition();
}

void Selectable::OnPointerDown(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left) return;
  if (IsInteractable() && selectOnPress) Select();
  // Recorded even when the control is not interactable; the Disabled state hides the press until
  // the control can be used again.
  pointerDown_ = true;
  DoStateTransition();
}

void Selectable::OnPointerUp(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left) return;
  pointerDown_ = false;
  DoStateTransition();
}

void Selectable::OnPointerEnter(PointerEventData&) {
  pointerInside_ = true;
  DoStateTransition();
}

void Selectable::OnPointerExit(PointerEventData&) {
  pointerInside_ = false;
  DoStateTransition();
}

void Selectable::OnSelect(BaseEventData&) {
  hasSelection_ = true;
  DoStateTransition();
}

void Selectable::OnDeselect(BaseEventData&) {
  hasSelection_ = false;
  DoStateTransition();
}

// --- Button ---

void Button::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left) return;
  if (!IsActive() || !IsInteractable()) return;
  onClick.Invoke();
}

void Button::OnSubmit(BaseEventData&) {
  if (!IsActive() || !IsInteractable()) return;
  onClick.Invoke();
}

// --- Toggle ---

void Toggle::SetGroup(ToggleGroup* group) {
  if (ToggleGroup* old = group_.Get()) old->UnregisterToggle(this);
  group_ = group;
  if (group && isActiveAndEnabled()) {
    group->RegisterToggle(this);
    if (isOn_) group->NotifyToggleOn(this);
  }
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (ToggleGroup* g = group_.Get()) {
    g->RegisterToggle(this);
    // Enabling a toggle that is already on switches the others off without their callbacks.
    if (isOn_ && g->isActiveAndEnabled()) g->NotifyToggleOn(this, false);
  }
  PlayEffect();
}

void Toggle::OnDisable() {
  if (ToggleGroup* g = group_.Get()) g->UnregisterToggle(this);
  Selectable::OnDisable();
}

void Toggle::Set(bool value, bool sendCallback) {
  if (isOn_ == value) return;
  isOn_ = value;
  ToggleGroup* g = group_.Get();
  if (g && g->isActiveAndEnabled() && IsActive()) {
    // isOn_ has already changed here, so AnyTogglesOn sees the new state. Turning off the sole lit
    // toggle of a group without allowSwitchOff therefore sets it back to on, and the callback
    // reports true. When turning on, the others find this one lit and can go off.
    if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
      isOn_ = true;
      g->NotifyToggleOn(this, sendCallback);
    }
  }
  PlayEffect();
  if (sendCallback) onValueChanged.Invoke(isOn_);
}

void Toggle::PlayEffect() {
  if (Graphic* g = graphic.Get()) {
    Color c = g->color();
    c.a = isOn_ ? 1.0f : 0.0f;
    g->SetColor(c);
  }
}

void Toggle::InternalToggle() {
  if (!IsActive() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left) return;
  InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) { InternalToggle(); }

// --- ToggleGroup ---

void ToggleGroup::RegisterToggle(Toggle* toggle) {
  // SetGroup and OnEnable can both register the same toggle, so a repeat is ignored.
  for (auto& t : toggles_)
    if (t.Get() == toggle) return;
  toggles_.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
  toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(),
                                [toggle](const Ref<Toggle>& t) { return t.Get() == toggle || !t.IsAlive(); }),
                 toggles_.end());
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
  // Works on a copy because a callback may disable a toggle or change its group, which edits
  // toggles_ during the loop.
  auto list = toggles_;
  for (auto& t : list) {
    Toggle* other = t.Get();
    if (!other || other == toggle) continue;
    if (sendCallback) {
      other->SetIsOn(false);
    } else {
      other->SetIsOnWithoutNotify(false);
    }
  }
}

bool ToggleGroup::AnyTogglesOn() const {
  for (auto& t : toggles_)
    if (t.Get() && t->isOn()) return true;
  return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (auto& t : toggles_)
    if (t.Get() && t->isOn()) out.push_back(t.Get());
  return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
  auto list = ActiveToggles();
  return list.empty() ? nullptr : list.front();
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  bool old = allowSwitchOff;
  // Without this, Toggle::Set would turn the last lit toggle back on. The earlier setting is
  // restored after the loop.
  allowSwitchOff = true;
  auto list = toggles_;
  for (auto& t : list) {
    if (!t.Get()) continue;
    if (sendCallback) {
      t->SetIsOn(false);
    } else {
      t->SetIsOnWithoutNotify(false);
    }
  }
  allowSwitchOff = old;
}

void ToggleGroup::EnsureValidState() {
  // Registration order decides: with none lit the first entry is switched on, and with the first
  // and third lit the third goes off.
  if (!allowSwitchOff && !AnyTogglesOn() && !toggles_.empty()) {
    if (Toggle* first = toggles_.front().Get()) first->SetIsOn(true);
  }
  auto on = ActiveToggles();
  if (on.size() > 1) {
    Toggle* keep = GetFirstActiveToggle();
    for (Toggle* t : on)
      if (t != keep) t->SetIsOn(false);
  }
}

// --- Slider ---

float Slider::ClampValue(float v) const {
  // The limits may be given in either order, so 10 and 0 clamp like 0 and 10. Rounding comes last
  // and sends halves away from zero, so 2.5 becomes 3.
  float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
  v = Mathf::Clamp(v, lo, hi);
  if (wholeNumbers_) v = std::round(v);
  return v;
}

void Slider::Set(float v, bool sendCallback) {
  float nv = ClampValue(v);
  if (value_ == nv) return;
  value_ = nv;
  UpdateVisuals();
  if (sendCallback) onValueChanged.Invoke(value_);
}

void Slider::SetMinValue(float v) {
  minValue_ = v;
  Set(value_, true);
  // Set returns early when the value still fits, yet its place in the range has moved: with a
  // maximum of 10, the value 5 goes from 0.5 to 0.75 when the minimum drops from 0 to -10. The
  // visuals are therefore refreshed here as well.
  UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
  maxValue_ = v;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::SetWholeNumbers(bool v) {
  wholeNumbers_ = v;
  Set(value_, true);
  UpdateVisuals();
}

float Slider::normalizedValue() const {
  // Equal limits leave no range to divide by, so they read as 0.
  if (Mathf::Approximately(minValue_, maxValue_)) return 0.0f;
  return Mathf::InverseLerp(minValue_, maxValue_, value_);
}

void Slider::SetNormalizedValue(float v) { SetValue(Mathf::Lerp(minValue_, maxValue_, v)); }

// Anchors are fractions of the parent's rectangle, so the normalised value can be written straight
// into them. At 0.25 the fill spans 0 to 0.25, or 0.75 to 1 when reversed; the handle's two
// anchors meet at 0.25 or 0.75 and stay stretched across the other axis.
void Slider::UpdateVisuals() {
  int axis = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
  bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  float n = normalizedValue();
  if (RectTransform* fill = fillRect.Get()) {
    Vector2 amin = Vector2::zero(), amax = Vector2::one();
    if (reverse) {
      amin[axis] = 1.0f - n;
    } else {
      amax[axis] = n;
    }
    fill->SetAnchors(amin, amax);
  }
  if (RectTransform* handle = handleRect.Get()) {
    Vector2 amin = Vector2::zero(), amax = Vector2::one();
    amin[axis] = amax[axis] = reverse ? 1.0f - n : n;
    handle->SetAnchors(amin, amax);
  }
}

void Slider::UpdateDrag(const PointerEventData& e) {
  RectTransform* area = nullptr;
  // The handle's parent is measured because the handle's anchors are fractions of that rectangle;
  // the slider's own rectangle is the fallback.
  if (RectTransform* h = handleRect.Get()) area = h->parentRect();
  if (!area) area = gameObject()->GetComponent<RectTransform>();
  if (!area) return;
  Canvas* canvas = gameObject()->GetComponentInParent<Canvas>();
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, e.position, canvas ? canvas->eventCamera() : nullptr,
                                                                local))
    return;
  int axis = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
  bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  Rect r = area->rect();
  float size = axis == 0 ? r.width : r.height;
  if (size <= 0.0f) return;
  // The local point is relative to the pivot, so the rectangle's near edge is subtracted first.
  // With x -100, width 200 and a point at 50 this gives 0.75, stored as 0.25 when reversed. Points
  // outside the area clamp to an end.
  float t = Mathf::Clamp01((local[axis] - (axis == 0 ? r.x : r.y)) / size);
  SetNormalizedValue(reverse ? 1.0f - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  // The base call comes before the checks so that the pressed state is tracked even on a disabled
  // slider. The value then jumps to the pressed point without waiting for a drag.
  Selectable::OnPointerDown(e);
  if (!IsActive() || !IsInteractable() || e.button != PointerEventData::InputButton::Left) return;
  UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
  if (!IsActive() || !IsInteractable() || e.button != PointerEventData::InputButton::Left) return;
  UpdateDrag(e);
}

}  // namespace cv
