#pragma once
// An immediate-mode GUI: components draw it from OnGUI, once a frame, by
// calling the widgets in order; a widget's answer (a press, an edit) comes
// back from the call. The runtime calls OnGUI after LateUpdate, between the
// current GUI's BeginFrame and EndFrame.
//
// Without a drawing back end the current GUI is a recorder: it keeps what
// each frame drew and answers presses and edits that a test queued, so the
// widgets are tested the way a player uses them.
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/color.h"

namespace cv {

struct GuiRect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

// How the widgets after SetStyle look, in screen pixels from the top left.
struct GuiStyle {
  Color background{0.0f, 0.0f, 0.0f, 1.0f};
  Color text{1.0f, 1.0f, 1.0f, 1.0f};
  int fontSize = 14;
  // Text of text areas and text fields centred in their rectangle.
  bool centreText = false;
};

class ImmediateGui {
 public:
  virtual ~ImmediateGui() = default;

  virtual void BeginFrame() {}
  virtual void EndFrame() {}
  virtual void SetStyle(const GuiStyle& style) = 0;
  // Text shown as a text area (not edited here).
  virtual void TextArea(const GuiRect& rect, std::string_view text) = 0;
  // A one-line field editing `text`; true when it changed this frame.
  virtual bool TextField(const GuiRect& rect, std::string& text) = 0;
  // True in the frame the button is pressed.
  virtual bool Button(const GuiRect& rect, std::string_view label) = 0;

  // The GUI OnGUI draws to: the one installed, else the process's recorder.
  static ImmediateGui& Current();
  // Installs a GUI (a drawing back end's); null goes back to the recorder.
  static void Install(ImmediateGui* gui);
};

// The headless GUI: what the last frame drew, and presses for the next.
class RecordingGui final : public ImmediateGui {
 public:
  enum class Kind { TextArea, TextField, Button };
  struct Widget {
    Kind kind;
    GuiRect rect;
    std::string text;  // the label, or the field's text as drawn
    GuiStyle style;
  };

  static RecordingGui& Instance();

  void BeginFrame() override;
  void EndFrame() override;
  void SetStyle(const GuiStyle& style) override { style_ = style; }
  void TextArea(const GuiRect& rect, std::string_view text) override;
  bool TextField(const GuiRect& rect, std::string& text) override;
  bool Button(const GuiRect& rect, std::string_view label) override;

  // The widgets of the last frame that ran OnGUI, in call order.
  const std::vector<Widget>& LastFrame() const { return last_; }
  const Widget* Find(std::string_view text) const;
  // The next frame's button with this label reports a press.
  void Press(std::string label) { presses_.push_back(std::move(label)); }
  // The next frame's field whose text is `current` reads `replacement`.
  void Type(std::string current, std::string replacement);
  void Clear();

 private:
  struct Edit {
    std::string current, replacement;
  };
  GuiStyle style_;
  std::vector<Widget> frame_;
  std::vector<Widget> last_;
  std::vector<std::string> presses_;
  std::vector<Edit> edits_;
};

}  // namespace cv
