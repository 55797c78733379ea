#pragma once
// Text for the drawing passes: FreeType rasterises glyphs into one atlas,
// HarfBuzz shapes (joined Arabic forms, ligatures, marks), fribidi orders
// mixed left-to-right and right-to-left text. Lines wrap at blanks inside the
// label's width with the real advances; the rich-text runs give size, colour,
// bold, italic and inline sprites. Internal to platform/draw.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <epoxy/gl.h>

#include "platform/math/color.h"
#include "platform/math/rect.h"
#include "platform/ui/text.h"

namespace cv::draw {

struct TextQuad {
  Rect position;  // in the label's local units
  Rect uv;        // in the atlas (glyphs) or the sprite's texture
  Color color;
  std::string sprite;  // set for inline sprites
  unsigned glyph = 0;  // the font's glyph index
  int character = 0;   // index of the first code point it shows (markup left out)
};

class TextEngine {
 public:
  TextEngine();
  ~TextEngine();
  TextEngine(const TextEngine&) = delete;
  TextEngine& operator=(const TextEngine&) = delete;

  bool ok() const { return !faces_.empty(); }
  // Glyphs of `label` in its rectangle, rasterised at `pixelsPerUnit` pixels
  // per local unit (the canvas scale). With `fits` set, says whether the
  // whole text fits the rectangle: no line dropped, no word broken between
  // letters, no ink past its edges.
  std::vector<TextQuad> Layout(const Text& label, const Rect& rect, float pixelsPerUnit, bool* fits = nullptr);
  // Height of `text` wrapped at the settings' width with the real advances,
  // no line cut (the fixed estimate when no font loaded).
  float MeasureHeight(std::string_view text, const TextGenerationSettings& settings);
  // Width of the widest line of `text` on lines broken only at "\n", with
  // the real advances (the fixed estimate when no font loaded).
  float MeasureWidth(std::string_view text, const TextGenerationSettings& settings);
  GLuint atlas() const { return atlas_; }
  // Glyphs rasterised so far (cached across frames).
  int glyphCount() const { return static_cast<int>(glyphs_.size()); }

 private:
  struct Face;
  struct AtlasGlyph {
    Rect uv;
    float width = 0, height = 0, left = 0, top = 0;
  };
  // Lays the text out; with `height` set, only measures it into *height.
  std::vector<TextQuad> LayOut(std::string_view text, const TextGenerationSettings& settings, const Text* label,
                               const Rect& rect, float pixelsPerUnit, float* height, bool* fits = nullptr,
                               float* width = nullptr);
  const AtlasGlyph& Glyph(int face, unsigned glyphIndex, int pixelSize);
  void ResetAtlas();

  std::vector<std::unique_ptr<Face>> faces_;  // regular, bold, italic, bold italic
  void* library_ = nullptr;
  GLuint atlas_ = 0;
  int atlasSize_ = 2048;
  int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
  std::map<std::tuple<int, unsigned, int>, AtlasGlyph> glyphs_;
};

}  // namespace cv::draw
