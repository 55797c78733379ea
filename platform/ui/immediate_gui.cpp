/*
 * Keeps the current GUI and, when none is installed, answers with a process-wide recorder. Widget
 * calls append to the frame being drawn and consume presses or edits queued earlier. EndFrame
 * copies that frame to the one Find searches.
 */
#include "platform/ui/immediate_gui.h"

#include <algorithm>

namespace cv {

namespace {
ImmediateGui* gInstalledGui = nullptr;
}

ImmediateGui& ImmediateGui::Current() { return gInstalledGui ? *gInstalledGui : RecordingGui::Instance(); }

void ImmediateGui::Install(ImmediateGui* gui) { gInstalledGui = gui; }

RecordingGui& RecordingGui::Instance() {
  static RecordingGui recorder;
  return recorder;
}

void RecordingGui::BeginFrame() {
  frame_.clear();
  // A style set in one frame must not carry over into the next.
  style_ = GuiStyle{};
}

void RecordingGui::EndFrame() { last_ = frame_; }

void RecordingGui::TextArea(const GuiRect& rect, std::string_view text) {
  frame_.push_back({Kind::TextArea, rect, std::string(text), style_});
}

bool RecordingGui::TextField(const GuiRect& rect, std::string& text) {
  bool changed = false;
  // The edit is matched by the field's text and erased once used. With "Ada" queued to become
  // "Grace", a field holding "Ada" is recorded as "Grace" and returns true.
  auto it = std::find_if(edits_.begin(), edits_.end(), [&](const Edit& e) { return e.current == text; });
  if (it != edits_.end()) {
    changed = text != it->replacement;
    text = it->replacement;
    edits_.erase(it);
  }
  frame_.push_back({Kind::TextField, rect, text, style_});
  return changed;
}

bool RecordingGui::Button(const GuiRect& rect, std::string_view label) {
  frame_.push_back({Kind::Button, rect, std::string(label), style_});
  auto it = std::find(presses_.begin(), presses_.end(), label);
  if (it == presses_.end()) return false;
  presses_.erase(it);
  return true;
}

const RecordingGui::Widget* RecordingGui::Find(std::string_view text) const {
  // The returned pointer lasts until the next EndFrame or Clear.
  for (const Widget& w : last_)
    if (w.text == text) return &w;
  return nullptr;
}

void RecordingGui::Type(std::string current, std::string replacement) {
  edits_.push_back({std::move(current), std::move(replacement)});
}

void RecordingGui::Clear() {
  frame_.clear();
  last_.clear();
  presses_.clear();
  edits_.clear();
}

}  // namespace cv
