#pragma once
// A single- or multi-line text input. Typed text arrives through the event
// system while the field is focused (selected); a click or selection focuses
// it, a deselection or the submit key ends the edit.
#include <string>
#include <string_view>

#include "platform/ui/selectable.h"
#include "platform/ui/touch_screen_keyboard.h"

namespace cv {

class Text;

class InputField : public Selectable, public IPointerClickHandler, public ISubmitHandler, public ITextInputHandler {
 public:
  enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress, Password };
  enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };

  const std::string& text() const { return text_; }
  // Clipped to the character limit; raises onValueChanged when it changes.
  void SetText(std::string text);
  void SetTextWithoutNotify(std::string text);
  // In UTF-16 units; 0 is no limit.
  int characterLimit = 0;
  ContentType contentType = ContentType::Standard;
  LineType lineType = LineType::SingleLine;
  TouchScreenKeyboardType keyboardType = TouchScreenKeyboardType::Default;
  bool readOnly = false;
  Ref<Text> textComponent;
  Ref<Graphic> placeholder;

  UIEvent<const std::string&> onValueChanged;
  UIEvent<const std::string&> onEndEdit;
  UIEvent<const std::string&> onSubmit;

  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();

  void OnPointerClick(PointerEventData& e) override;
  void OnSelect(BaseEventData& e) override;
  void OnDeselect(BaseEventData& e) override;
  void OnSubmit(BaseEventData& e) override;
  // Appends the text; '\b' removes the last character, '\n' submits a
  // single-line field.
  void OnTextInput(std::string_view text) override;

 protected:
  void OnDisable() override;

 private:
  bool Accepts(char32_t c, const std::string& current) const;
  void Apply(std::string text, bool notify);
  void EndEdit(bool submitted);
  std::string text_;
  bool focused_ = false;
};

}  // namespace cv
