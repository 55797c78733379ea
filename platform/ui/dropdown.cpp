/*
 * Holds a selected index into an option list and mirrors that option into an optional caption text
 * and image. Value changes from callers and from list choices meet in Set, which clamps, refreshes
 * the caption and then notifies, so listeners find the caption up to date. Clicks and submit work
 * on the open state alone.
 */
#include "platform/ui/dropdown.h"

#include <algorithm>

#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace cv {

void Dropdown::Set(int value, bool notify) {
  int max = static_cast<int>(options.size()) - 1;
  // The inner max keeps the bounds valid for an empty list: with 3 options 7 becomes 2, with none
  // it becomes 0.
  value = std::clamp(value, 0, std::max(max, 0));
  if (value == value_) return;
  value_ = value;
  RefreshShownValue();
  if (notify) onValueChanged.Invoke(value_);
}

void Dropdown::SetValue(int value) { Set(value, true); }
void Dropdown::SetValueWithoutNotify(int value) { Set(value, false); }

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const auto& t : texts) options.push_back({t, nullptr});
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<OptionData>& list) {
  options.insert(options.end(), list.begin(), list.end());
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options.clear();
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  const OptionData* o = value_ >= 0 && value_ < static_cast<int>(options.size()) ? &options[static_cast<std::size_t>(value_)] : nullptr;
  if (Text* t = captionText.Get()) t->SetText(o ? o->text : std::string());
  if (Image* i = captionImage.Get()) {
    i->SetSprite(o ? o->image : nullptr);
    i->SetEnabled(o && o->image);
  }
}

void Dropdown::Show() {
  if (IsActive() && IsInteractable()) expanded_ = true;
}

void Dropdown::Hide() { expanded_ = false; }

void Dropdown::SelectOption(int index) {
  if (!expanded_) return;
  // Closed before the value is set, so onValueChanged listeners see a collapsed dropdown.
  Hide();
  SetValue(index);
}

void Dropdown::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left) return;
  if (expanded_) {
    Hide();
  } else {
    Show();
  }
}

void Dropdown::OnSubmit(BaseEventData&) { Show(); }

}  // namespace cv
