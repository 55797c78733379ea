#pragma once
// Text labels. The string is kept as given, rich-text markup included
// (<color=#RRGGBB[AA]>, <size=N>, <b>, <i>, <sprite name="x" tint=1>, ...).
// Everything between <noparse> and the next </noparse> is shown as typed.
//
// Measuring uses a fixed metric so that layouts are the same everywhere:
// every UTF-16 unit outside markup advances 0.5 x its font size, a sprite
// tag advances 1 x the font size, and a line is 1.2 x the largest font size
// on it x lineSpacing high. Lines wrap at blanks (a word wider than the line
// breaks between characters); "\n" breaks a line.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/vector2.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout_element.h"

namespace cv {

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic, Strikethrough };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

struct TextGenerationSettings {
  int fontSize = 14;
  float lineSpacing = 1.0f;
  bool richText = true;
  float scaleFactor = 1.0f;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  TextAnchor textAnchor = TextAnchor::UpperLeft;
  FontStyle fontStyle = FontStyle::Normal;
  Vector2 generationExtents;
  Vector2 pivot{0.5f, 0.5f};
};

class TextGenerator {
 public:
  static constexpr float kAdvancePerUnit = 0.5f;
  static constexpr float kSpriteAdvance = 1.0f;
  static constexpr float kLineHeight = 1.2f;

  // Width of the widest line with no wrapping.
  static float GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings);
  // Height wrapped at settings.generationExtents.x (when wrapping).
  static float GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings);
  static int GetLineCount(std::string_view text, const TextGenerationSettings& settings);

  // The drawing back end's measure of a text's wrapped height with its real
  // font, installed while it draws. Layouts keep the fixed metric; what must
  // hold drawn text exactly (rows sized to their text) asks MeasureHeight.
  using HeightMeasure = std::function<float(std::string_view, const TextGenerationSettings&)>;
  static void SetHeightMeasure(HeightMeasure measure);
  // The installed measure's height, else GetPreferredHeight.
  static float MeasureHeight(std::string_view text, const TextGenerationSettings& settings);
  // The same for the widest line with no wrapping: what a box sized to its
  // text on one line asks (the installed measure's, else GetPreferredWidth).
  using WidthMeasure = std::function<float(std::string_view, const TextGenerationSettings&)>;
  static void SetWidthMeasure(WidthMeasure measure);
  static float MeasureWidth(std::string_view text, const TextGenerationSettings& settings);
};

// A stretch of text with one style, as the markup gives it. A sprite tag is
// a run of its own with `sprite` set and no text.
struct RichTextRun {
  std::string text;
  float size = 14.0f;
  bool bold = false;
  bool italic = false;
  bool hasColor = false;
  Color color = Color::white();
  float alpha = 1.0f;
  std::string sprite;
  bool spriteTint = false;
};

// Rich-text markup helpers.
class RichText {
 public:
  // The text cut into styled runs (one run when richText is off).
  static std::vector<RichTextRun> Runs(std::string_view text, float fontSize, FontStyle style, bool richText);
  // The text without the tags the label understands.
  static std::string Strip(std::string_view text);
  // Text that a rich-text label shows as typed: every '<' stands inside
  // <noparse>, so no tag of it takes effect and nothing else is added to it.
  static std::string Escape(std::string_view text);
  // Length in UTF-16 units, as the engine counts characters.
  static int Utf16Length(std::string_view utf8);
};

class Text : public MaskableGraphic, public ILayoutElement {
 public:
  const std::string& text() const { return text_; }
  void SetText(std::string text);
  std::string fontName = "Default";
  int fontSize() const { return fontSize_; }
  void SetFontSize(int size);
  FontStyle fontStyle = FontStyle::Normal;
  float lineSpacing = 1.0f;
  bool supportRichText = true;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  bool resizeTextForBestFit = false;

  // The settings of this label for a box of the given size.
  TextGenerationSettings GetGenerationSettings(const Vector2& extents) const;
  // Height for the label's current width.
  float preferredHeight() const override;
  float preferredWidth() const override;
  // Height the text would take at `width`.
  float GetPreferredHeightForWidth(float width) const;

 private:
  std::string text_;
  int fontSize_ = 14;
  // The last preferredWidth: it depends only on the text, the font size and
  // whether markup counts, and markers ask for it every frame.
  mutable float widthKnown_ = -1.0f;
  mutable int widthFontSize_ = 0;
  mutable bool widthRichText_ = false;
};

}  // namespace cv
