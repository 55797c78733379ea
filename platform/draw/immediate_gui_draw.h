#pragma once
// The immediate-mode GUI drawn for real, with Dear ImGui: the runtime's
// OnGUI pass builds the frame (BeginFrame ... EndFrame), the drawer draws it
// over everything else, and a window feeds it the mouse and keyboard.
//
// Programs install it (ImmediateGui::Install) around their drawing loop;
// headless programs keep the recorder.
#include <memory>
#include <string>

#include "platform/ui/immediate_gui.h"

namespace cv::draw {

class DrawnImmediateGui final : public ImmediateGui {
 public:
  DrawnImmediateGui();
  ~DrawnImmediateGui() override;
  DrawnImmediateGui(const DrawnImmediateGui&) = delete;
  DrawnImmediateGui& operator=(const DrawnImmediateGui&) = delete;

  void BeginFrame() override;
  void EndFrame() override;
  void SetStyle(const GuiStyle& style) override;
  void TextArea(const GuiRect& rect, std::string_view text) override;
  bool TextField(const GuiRect& rect, std::string& text) override;
  bool Button(const GuiRect& rect, std::string_view label) override;

  // The drawing back end's side (window.cpp, drawer.cpp).
  static DrawnImmediateGui* Active();
  void AttachWindow(void* sdlWindow, void* glContext);
  void DetachWindow();
  // Takes an SDL event; true when the GUI wants the mouse or keyboard.
  bool HandleEvent(const void* sdlEvent);
  void Render(int width, int height);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cv::draw
