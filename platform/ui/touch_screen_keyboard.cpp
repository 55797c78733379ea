/*
 * Keeps the on-screen keyboard's state in one record shared by the whole program, which the static
 * methods read and write. Open stores the text and type and marks it visible, while Hide clears
 * only that flag, so both stay readable afterwards.
 */
#include "platform/ui/touch_screen_keyboard.h"

namespace cv {
namespace {
struct KeyboardState {
  bool supported = false;
  bool visible = false;
  Rect area;
  std::string text;
  TouchScreenKeyboardType type = TouchScreenKeyboardType::Default;
};
KeyboardState& K() {
  static KeyboardState k;
  return k;
}
}  // namespace

bool TouchScreenKeyboard::isSupported() { return K().supported; }
void TouchScreenKeyboard::SetSupported(bool supported) { K().supported = supported; }
bool TouchScreenKeyboard::visible() { return K().visible; }
void TouchScreenKeyboard::SetVisible(bool visible) { K().visible = visible; }
// The stored area survives hiding and is reported again once the keyboard is visible.
Rect TouchScreenKeyboard::area() { return K().visible ? K().area : Rect(); }
void TouchScreenKeyboard::SetArea(const Rect& area) { K().area = area; }
void TouchScreenKeyboard::Open(const std::string& text, TouchScreenKeyboardType type) {
  K().text = text;
  K().type = type;
  K().visible = true;
}
void TouchScreenKeyboard::Hide() { K().visible = false; }
const std::string& TouchScreenKeyboard::text() { return K().text; }
TouchScreenKeyboardType TouchScreenKeyboard::type() { return K().type; }
// Clears support as well, so SetSupported has to be called again.
void TouchScreenKeyboard::Reset() { K() = KeyboardState(); }

}  // namespace cv
