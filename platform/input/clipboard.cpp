#include "platform/input/clipboard.h"

namespace cv {

namespace {

struct State {
  Clipboard::Backend backend;
  std::string text;
};

State& S() {
  static State state;
  return state;
}

}  // namespace

void Clipboard::SetText(const std::string& text) {
  if (S().backend.set) S().backend.set(text);
  else S().text = text;
}

std::string Clipboard::GetText() { return S().backend.get ? S().backend.get() : S().text; }

void Clipboard::SetBackend(Backend backend) { S().backend = std::move(backend); }

}  // namespace cv
