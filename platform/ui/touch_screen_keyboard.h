#pragma once
// The on-screen keyboard stand-in: input fields open it when it is supported
// (off on desktop); tests set its area and visibility directly.
#include <string>

#include "platform/math/rect.h"

namespace cv {

enum class TouchScreenKeyboardType { Default, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, EmailAddress };

class TouchScreenKeyboard {
 public:
  static bool isSupported();
  static void SetSupported(bool supported);
  static bool visible();
  static void SetVisible(bool visible);
  // Screen pixels covered while visible; empty while hidden.
  static Rect area();
  static void SetArea(const Rect& area);
  static void Open(const std::string& text, TouchScreenKeyboardType type = TouchScreenKeyboardType::Default);
  static void Hide();
  static const std::string& text();
  static TouchScreenKeyboardType type();
  static void Reset();
};

}  // namespace cv
