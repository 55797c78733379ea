/*
 * Turns typed text, clicks and selection into edits of a UTF-8 string. Changes go through Apply,
 * which clips, stores and shows the text before it raises onValueChanged. ActivateInputField takes
 * the focus and EndEdit gives it up, whether the cause is a submit, a deselection or a disable.
 */
#include "platform/ui/input_field.h"

#include <cctype>

#include "platform/scene/game_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace cv {
namespace {

// Splits UTF-8 into whole code points (kept as byte strings).
std::vector<std::string> CodePoints(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 0xC3 shifted right by 5 is 6, so two bytes. A byte that fits
    // no pattern counts as one, so the loop still advances.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + n > s.size()) n = s.size() - i;
    out.emplace_back(s.substr(i, n));
    i += n;
  }
  return out;
}

char32_t First(const std::string& cp) {
  unsigned char c = static_cast<unsigned char>(cp[0]);
  return cp.size() == 1 ? static_cast<char32_t>(c) : 0x80;  // non-ASCII: only its class matters here
}

std::string ClipUtf16(const std::string& s, int limit) {
  if (limit <= 0) return s;
  std::string out;
  int units = 0;
  for (const auto& cp : CodePoints(s)) {
    // A four-byte code point takes two UTF-16 units. With a limit of 3, "ab" and an emoji would
    // need 4, so the result is "ab".
    int u = cp.size() == 4 ? 2 : 1;
    if (units + u > limit) break;
    units += u;
    out += cp;
  }
  return out;
}

}  // namespace

bool InputField::Accepts(char32_t c, const std::string& current) const {
  switch (contentType) {
    case ContentType::Standard:
    case ContentType::Password:
    case ContentType::Name:
    case ContentType::EmailAddress:
      return true;
    case ContentType::IntegerNumber:
      return (c >= '0' && c <= '9') || (c == '-' && current.empty());
    case ContentType::DecimalNumber:
      return (c >= '0' && c <= '9') || (c == '-' && current.empty()) ||
             (c == '.' && current.find('.') == std::string::npos);
    case ContentType::Alphanumeric:
      return c < 0x80 && std::isalnum(static_cast<int>(c));
  }
  return true;
}

void InputField::Apply(std::string text, bool notify) {
  text = ClipUtf16(text, characterLimit);
  // Unchanged text raises no event.
  if (text == text_) return;
  text_ = std::move(text);
  if (Text* t = textComponent.Get()) t->SetText(text_);
  if (Graphic* p = placeholder.Get()) p->SetEnabled(text_.empty());
  if (notify) onValueChanged.Invoke(text_);
}

void InputField::SetText(std::string text) { Apply(std::move(text), true); }
void InputField::SetTextWithoutNotify(std::string text) { Apply(std::move(text), false); }

void InputField::ActivateInputField() {
  if (!IsActive() || !IsInteractable() || focused_) return;
  focused_ = true;
  if (TouchScreenKeyboard::isSupported()) TouchScreenKeyboard::Open(text_, keyboardType);
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  EndEdit(false);
}

void InputField::EndEdit(bool submitted) {
  // Cleared before the callbacks, so a handler that calls DeactivateInputField returns early and
  // does not end the edit twice.
  focused_ = false;
  if (TouchScreenKeyboard::isSupported()) TouchScreenKeyboard::Hide();
  onEndEdit.Invoke(text_);
  if (submitted) onSubmit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left) return;
  ActivateInputField();
}

void InputField::OnSelect(BaseEventData& e) {
  Selectable::OnSelect(e);
  ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& e) {
  DeactivateInputField();
  Selectable::OnDeselect(e);
}

void InputField::OnSubmit(BaseEventData&) {
  if (focused_ && lineType != LineType::MultiLineNewline) EndEdit(true);
}

void InputField::OnTextInput(std::string_view input) {
  if (!focused_ || readOnly || !IsActive() || !IsInteractable()) return;
  std::string next = text_;
  for (const auto& cp : CodePoints(input)) {
    char32_t c = First(cp);
    if (c == '\b') {
      auto cps = CodePoints(next);
      // Drops a whole code point, since cutting one byte could leave broken UTF-8.
      if (!cps.empty()) next.resize(next.size() - cps.back().size());
      continue;
    }
    if (c == '\n' || c == '\r') {
      if (lineType == LineType::MultiLineNewline) {
        next += '\n';
        continue;
      }
      // Stores pending removals first, so the end-edit handlers get the final text. Input after
      // the line break is dropped.
      Apply(next, true);
      EndEdit(true);
      return;
    }
    if (!Accepts(c, next)) continue;
    // Skips only this character; a later one that takes fewer units may still fit.
    if (characterLimit > 0 && RichText::Utf16Length(next + cp) > characterLimit) continue;
    next += cp;
    // One change per character, as typing raises it per keystroke.
    Apply(next, true);
  }
  // Needed for trailing backspaces, which the loop does not apply; otherwise the text is equal and
  // nothing happens.
  Apply(next, true);
}

void InputField::OnDisable() {
  if (focused_) EndEdit(false);
  Selectable::OnDisable();
}

}  // namespace cv
