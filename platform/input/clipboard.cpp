/*
 * Passes clipboard text to the installed backend's functions, or keeps it in a string in this
 * process; set and get fall back separately when either is empty.
 */
#include "platform/input/clipboard.h"

namespace cv {

namespace {

struct ClipboardState {
  Clipboard::Backend backend;
  std::string text;
};

ClipboardState& Clip() {
  static ClipboardState state;
  return state;
}

}  // namespace

void Clipboard::SetText(const std::string& text) {
  if (Clip().backend.set) Clip().backend.set(text);
  else Clip().text = text;
}

std::string Clipboard::GetText() { return Clip().backend.get ? Clip().backend.get() : Clip().text; }

void Clipboard::SetBackend(Backend backend) { Clip().backend = std::move(backend); }

}  // namespace cv
