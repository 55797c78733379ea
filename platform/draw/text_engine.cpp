/*
 * Turns rich text into textured quads for drawing, or just into a height and width. LayOut splits
 * the text into styled runs, then takes each paragraph through bidi levels, shaping, line breaking
 * and visual reordering, and finally places the lines in the rectangle. Glyph is called while
 * quads are placed and rasterises into the shared atlas on first use, so measuring leaves the
 * atlas untouched. Advances and pen positions are in pixels until they are divided by
 * pixelsPerUnit, while font sizes and line heights stay in the label's local units. The
 * constructor, destructor and atlas calls need a current OpenGL context.
 */
#include "platform/draw/text_engine.h"

#include <algorithm>
#include <cmath>

#include <fribidi.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include "platform/core/console.h"
#include "platform/ui/rect_transform.h"

namespace cv::draw {

// One font file as seen by both FreeType and HarfBuzz. The two share the FT_Face, so a size change
// has to reach both, or advances would not match the rasterised glyphs.
struct TextEngine::Face {
  FT_Face ft = nullptr;
  hb_font_t* hb = nullptr;
  int pixelSize = 0;
  float ascender = 0.93f;  // of the em
  float descender = 0.24f;

  // Sizes are switched on demand, since one face serves every size in use. HarfBuzz keeps its own
  // scale for the font, so it has to be told after FreeType's size changes.
  void SetSize(int px) {
    if (px == pixelSize) return;
    pixelSize = px;
    FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(px));
    hb_ft_font_changed(hb);
  }
};

namespace {

constexpr std::uint32_t kObject = 0xFFFC;  // stands for an inline sprite

// A glyph after shaping and before placement. Its advance and offsets are in pixels at pixelSize,
// and style is an index into the rich-text runs, from which colour and sprite are read later.
struct Shaped {
  unsigned glyph = 0;
  int cluster = 0;  // index into the paragraph
  float advance = 0, offsetX = 0, offsetY = 0;
  int face = 0;
  int pixelSize = 0;
  int style = 0;
  int character = 0;  // in the whole text
};

// Standard bidi reordering of a line's segments by their levels.
template <typename T>
void ReorderByLevel(std::vector<T>& items, const std::vector<int>& levels) {
  // Needs one level per item. An empty list has to leave here, because max_element would return an
  // end iterator that must not be read.
  if (items.empty()) return;
  int maxLevel = *std::max_element(levels.begin(), levels.end());
  // With no odd level this stays at 255, above the highest level, so the loop below does not run
  // and left-to-right lines keep their order.
  int minOdd = 255;
  for (int l : levels)
    if (l % 2 == 1) minOdd = std::min(minOdd, l);
  std::vector<int> lv = levels;
  // Works from the highest level down to the lowest odd one, reversing each stretch at or above
  // the current level. Items A B C D E with levels 0 1 2 2 1 become A B D C E at level 2, then A E
  // C D B at level 1.
  for (int level = maxLevel; level >= minOdd && level > 0; --level) {
    std::size_t i = 0;
    while (i < items.size()) {
      if (lv[i] < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < items.size() && lv[j] >= level) ++j;
      std::reverse(items.begin() + static_cast<std::ptrdiff_t>(i), items.begin() + static_cast<std::ptrdiff_t>(j));
      // The levels move with their items, so that the next, lower pass still reads the right level
      // for each position.
      std::reverse(lv.begin() + static_cast<std::ptrdiff_t>(i), lv.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
}

bool IsBlank(std::uint32_t c) { return c == ' ' || c == '\t'; }

}  // namespace

TextEngine::TextEngine() {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib)) {
    Console::LogError("[Text] FreeType does not start");
    return;
  }
  library_ = lib;
  const std::string dir = CORVANTIS_FONT_DIR;
  // The order matters: faceOf in LayOut computes the index as 1 for bold plus 2 for italic, so
  // bold italic is 3.
  for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}) {
    auto face = std::make_unique<Face>();
    if (FT_New_Face(lib, (dir + "/" + file).c_str(), 0, &face->ft)) {
      // A missing style falls back to the regular face.
      if (faces_.empty()) {
        // Only the first file, the regular face, can get here with the list empty. Leaving faces_
        // empty makes ok() false: LayOut then returns no quads and the measuring calls use
        // TextGenerator's estimates.
        Console::LogError("[Text] Font " + dir + "/" + file + " is not found; text is not drawn");
        return;
      }
      Console::LogWarning(std::string("[Text] Font ") + file + " is not found; using the regular face");
      // The null entry holds the place of the missing style, so the faces after it keep their
      // indices.
      faces_.push_back(nullptr);
      continue;
    }
    // A size is set before the HarfBuzz font is made, because that font takes its scale from the
    // face. SetSize cannot be used yet, as it also updates the HarfBuzz font.
    FT_Set_Pixel_Sizes(face->ft, 0, 32);
    face->pixelSize = 32;
    face->hb = hb_ft_font_create_referenced(face->ft);
    const float em = static_cast<float>(face->ft->units_per_EM);
    face->ascender = static_cast<float>(face->ft->ascender) / em;
    // FreeType gives the descender as a negative number of font units below the baseline; it is
    // stored here as a positive share of the em.
    face->descender = -static_cast<float>(face->ft->descender) / em;
    faces_.push_back(std::move(face));
  }
  glGenTextures(1, &atlas_);
  ResetAtlas();
}

TextEngine::~TextEngine() {
  for (auto& f : faces_)
    if (f) {
      // The HarfBuzz font holds its own reference to the face, so both references are released.
      // The library goes last, since the faces belong to it.
      hb_font_destroy(f->hb);
      FT_Done_Face(f->ft);
    }
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
  if (atlas_) glDeleteTextures(1, &atlas_);
}

// Empties the texture, the glyph map and the shelf position together. A map entry left behind
// would point at texels that are now blank or soon hold another glyph.
void TextEngine::ResetAtlas() {
  std::vector<std::uint8_t> zero(static_cast<std::size_t>(atlasSize_) * static_cast<std::size_t>(atlasSize_), 0);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlasSize_, atlasSize_, 0, GL_RED, GL_UNSIGNED_BYTE, zero.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glyphs_.clear();
  shelfX_ = shelfY_ = shelfHeight_ = 0;
}

// Finds a glyph in the atlas or rasterises it there. Glyphs are packed left to right on shelves,
// each as tall as its tallest glyph. The returned reference lasts until the atlas is reset, which
// a later call may do, so use it before asking for another glyph.
const TextEngine::AtlasGlyph& TextEngine::Glyph(int faceIndex, unsigned glyphIndex, int pixelSize) {
  // Glyph indices belong to one font file and bitmaps to one size, so all three parts are needed
  // to tell entries apart.
  auto key = std::make_tuple(faceIndex, glyphIndex, pixelSize);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  Face& face = *faces_[static_cast<std::size_t>(faceIndex)];
  face.SetSize(pixelSize);
  // Stays at zero size when the glyph has no ink, as with a space, or fails to load or fit. It is
  // cached all the same, so the load is not tried again on each use, and LayOut draws no quad for
  // it.
  AtlasGlyph g;
  if (!FT_Load_Glyph(face.ft, glyphIndex, FT_LOAD_RENDER)) {
    const FT_Bitmap& bm = face.ft->glyph->bitmap;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    if (w > 0 && h > 0 && w + 2 <= atlasSize_ && h + 2 <= atlasSize_) {
      // One texel is left free after each glyph and shelf, so that linear filtering does not pick
      // up a neighbour. In a 2048 atlas with shelfX_ at 2040, a glyph 10 wide needs 2051 and opens
      // a new shelf.
      if (shelfX_ + w + 1 > atlasSize_) {
        shelfX_ = 0;
        shelfY_ += shelfHeight_ + 1;
        shelfHeight_ = 0;
      }
      if (shelfY_ + h + 1 > atlasSize_) {
        // Full: start over; the glyphs in use come back as they are asked for.
        ResetAtlas();
        // This recurses once at most: the size test above ensures that the glyph fits an empty
        // atlas.
        return Glyph(faceIndex, glyphIndex, pixelSize);
      }
      // Copied into tightly packed rows, since the bitmap's pitch, its step from row to row, can
      // be larger than its width.
      std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
      // The atlas is stored bottom row first, like every texture here.
      for (int y = 0; y < h; ++y)
        std::copy_n(bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch, w, &rows[static_cast<std::size_t>((h - 1 - y) * w)]);
      glBindTexture(GL_TEXTURE_2D, atlas_);
      // Rows are w bytes long with no padding. OpenGL's default alignment of 4 would misread
      // widths that are not multiples of 4.
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexSubImage2D(GL_TEXTURE_2D, 0, shelfX_, shelfY_, w, h, GL_RED, GL_UNSIGNED_BYTE, rows.data());
      const float s = static_cast<float>(atlasSize_);
      g.uv = Rect(static_cast<float>(shelfX_) / s, static_cast<float>(shelfY_) / s, static_cast<float>(w) / s,
                  static_cast<float>(h) / s);
      g.width = static_cast<float>(w);
      g.height = static_cast<float>(h);
      g.left = static_cast<float>(face.ft->glyph->bitmap_left);
      g.top = static_cast<float>(face.ft->glyph->bitmap_top);
      shelfX_ += w + 1;
      shelfHeight_ = std::max(shelfHeight_, h);
    }
  }
  return glyphs_.emplace(key, g).first->second;
}

std::vector<TextQuad> TextEngine::Layout(const Text& label, const Rect& rect, float pixelsPerUnit, bool* fits) {
  return LayOut(label.text(), label.GetGenerationSettings(rect.size()), &label, rect, pixelsPerUnit, nullptr, fits);
}

float TextEngine::MeasureWidth(std::string_view text, const TextGenerationSettings& settings) {
  if (!ok()) return TextGenerator::GetPreferredWidth(text, settings);
  TextGenerationSettings oneLine = settings;
  // Without wrapping, lines end only at newlines, so the width of the extents has no effect on the
  // result.
  oneLine.horizontalOverflow = HorizontalWrapMode::Overflow;
  float height = 0.0f, width = 0.0f;
  // LayOut gives nothing for a scale of zero or less, so an unset scale is measured at one pixel
  // per unit.
  const float pixelsPerUnit = settings.scaleFactor > 0.0f ? settings.scaleFactor : 1.0f;
  // The height pointer is what selects measuring, and the width is filled in only in that mode, so
  // it is passed even though the height is not used.
  LayOut(text, oneLine, nullptr, Rect({0.0f, 0.0f}, settings.generationExtents), pixelsPerUnit, &height, nullptr, &width);
  return width;
}

float TextEngine::MeasureHeight(std::string_view text, const TextGenerationSettings& settings) {
  if (!ok()) return TextGenerator::GetPreferredHeight(text, settings);
  // Has to start at zero: LayOut returns for empty text before it writes the height.
  float height = 0.0f;
  const float pixelsPerUnit = settings.scaleFactor > 0.0f ? settings.scaleFactor : 1.0f;
  LayOut(text, settings, nullptr, Rect({0.0f, 0.0f}, settings.generationExtents), pixelsPerUnit, &height);
  return height;
}

std::vector<TextQuad> TextEngine::LayOut(std::string_view text, const TextGenerationSettings& settings,
                                         const Text* label, const Rect& rect, float pixelsPerUnit, float* height,
                                         bool* fits, float* width) {
  std::vector<TextQuad> out;
  if (fits) *fits = true;
  if (!ok() || text.empty() || pixelsPerUnit <= 0.0f) return out;
  bool brokeWord = false;
  const auto runs = RichText::Runs(text, static_cast<float>(settings.fontSize), settings.fontStyle, settings.richText);

  // The whole text as code points, each with the run it came from.
  std::vector<std::uint32_t> cps;
  // Runs parallel to cps, one run index per code point. Both cover the whole text, newlines
  // included, so paragraph positions need p0 added before they are looked up here.
  std::vector<int> styleOf;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (!runs[r].sprite.empty()) {
      cps.push_back(kObject);
      styleOf.push_back(static_cast<int>(r));
      continue;
    }
    // UTF-8 spends at least one byte on each code point, so the byte count is enough room for the
    // decoded text.
    std::vector<FriBidiChar> u(runs[r].text.size() + 1);
    FriBidiStrIndex n = fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_UTF8, runs[r].text.data(),
                                                   static_cast<FriBidiStrIndex>(runs[r].text.size()), u.data());
    for (FriBidiStrIndex i = 0; i < n; ++i) {
      cps.push_back(u[static_cast<std::size_t>(i)]);
      styleOf.push_back(static_cast<int>(r));
    }
  }
  auto faceOf = [&](int style) {
    const RichTextRun& run = runs[static_cast<std::size_t>(style)];
    int f = (run.bold ? 1 : 0) + (run.italic ? 2 : 0);
    return f < static_cast<int>(faces_.size()) && faces_[static_cast<std::size_t>(f)] ? f : 0;
  };
  // Rounds to whole pixels, with 1 as the floor. A size of 13 at 1.25 pixels per unit is 16.25 and
  // becomes 16, used for both shaping and rasterising.
  auto pixelSizeOf = [&](int style) {
    return std::max(1, static_cast<int>(std::lround(runs[static_cast<std::size_t>(style)].size * pixelsPerUnit)));
  };

  const bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap;
  const float maxWidth = rect.width * pixelsPerUnit;

  struct Line {
    std::vector<Shaped> glyphs;  // visual order
    float width = 0;
    float maxSize = 0;  // largest font size, local units
  };
  std::vector<Line> lines;

  std::size_t p0 = 0;
  // The test is <= so that text ending in a newline gets a last, empty line: for "a\n" the second
  // pass starts at 2, the size of cps, with length 0.
  while (p0 <= cps.size()) {
    std::size_t p1 = p0;
    while (p1 < cps.size() && cps[p1] != '\n') ++p1;
    const int len = static_cast<int>(p1 - p0);
    const std::uint32_t* para = cps.data() + p0;

    // Embedding levels (the paragraph's direction from its first strong letter).
    std::vector<FriBidiCharType> types(static_cast<std::size_t>(len));
    std::vector<FriBidiBracketType> brackets(static_cast<std::size_t>(len));
    std::vector<FriBidiLevel> levels(static_cast<std::size_t>(len));
    FriBidiParType base = FRIBIDI_PAR_ON;
    if (len > 0) {
      fribidi_get_bidi_types(para, len, types.data());
      fribidi_get_bracket_types(para, len, types.data(), brackets.data());
      // 0 is fribidi's failure (out of memory): the paragraph is then drawn
      // left to right as it stands.
      if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &base, levels.data()) == 0)
        std::fill(levels.begin(), levels.end(), FriBidiLevel{0});
    }

    // Shape each stretch of one level and one run, with the whole paragraph
    // as context so that letters join across style changes.
    std::vector<std::vector<Shaped>> segments;
    // Kept in step with segments, so that each line can reorder its pieces by level.
    std::vector<int> segmentLevels;
    // Width in pixels by code point, for line breaking. A ligature's whole advance falls on the
    // first code point of its cluster, and the others keep 0.
    std::vector<float> advance(static_cast<std::size_t>(len), 0.0f);
    int s0 = 0;
    while (s0 < len) {
      int s1 = s0 + 1;
      const int style = styleOf[p0 + static_cast<std::size_t>(s0)];
      while (s1 < len && levels[static_cast<std::size_t>(s1)] == levels[static_cast<std::size_t>(s0)] &&
             styleOf[p0 + static_cast<std::size_t>(s1)] == style && para[s1] != kObject && para[s0] != kObject)
        ++s1;
      std::vector<Shaped> seg;
      const int px = pixelSizeOf(style);
      if (para[s0] == kObject) {
        // Inline sprites advance one em, as the layout measures them.
        Shaped g;
        g.cluster = s0;
        g.advance = static_cast<float>(px);
        g.style = style;
        g.pixelSize = px;
        seg.push_back(g);
      } else {
        const int faceIndex = faceOf(style);
        Face& face = *faces_[static_cast<std::size_t>(faceIndex)];
        face.SetSize(px);
        hb_buffer_t* buf = hb_buffer_create();
        hb_buffer_add_codepoints(buf, para, len, static_cast<unsigned>(s0), s1 - s0);
        // Set before the guess, which fills in only what is unset. HarfBuzz returns right-to-left
        // glyphs already in visual order, so later reordering moves whole segments and not the
        // glyphs inside them.
        hb_buffer_set_direction(buf, levels[static_cast<std::size_t>(s0)] % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buf);
        hb_shape(face.hb, buf, nullptr, 0);
        unsigned count = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
        for (unsigned i = 0; i < count; ++i) {
          Shaped g;
          g.glyph = info[i].codepoint;
          // HarfBuzz numbers clusters from the start of the array it was given, here the whole
          // paragraph, so no s0 has to be added.
          g.cluster = static_cast<int>(info[i].cluster);
          // Positions come in 64ths of a pixel.
          g.advance = static_cast<float>(pos[i].x_advance) / 64.0f;
          g.offsetX = static_cast<float>(pos[i].x_offset) / 64.0f;
          g.offsetY = static_cast<float>(pos[i].y_offset) / 64.0f;
          g.face = faceIndex;
          g.pixelSize = px;
          g.style = style;
          seg.push_back(g);
        }
        hb_buffer_destroy(buf);
      }
      for (Shaped& g : seg) g.character = static_cast<int>(p0) + g.cluster;
      for (const Shaped& g : seg)
        if (g.cluster >= 0 && g.cluster < len) advance[static_cast<std::size_t>(g.cluster)] += g.advance;
      segments.push_back(std::move(seg));
      segmentLevels.push_back(levels[static_cast<std::size_t>(s0)]);
      s0 = s1;
    }

    // Line breaks in logical order: at blanks, else between letters.
    std::vector<std::pair<int, int>> ranges;
    int a = 0;
    float width = 0;
    int lastBreak = -1;
    // With letters and blanks 10 wide and a limit of 50, "aaa bbb" reaches 60 at its second b. The
    // break goes to index 4, after the blank, and the new line starts with width 10 for the first
    // b before the second is added.
    for (int i = 0; i < len; ++i) {
      const float adv = advance[static_cast<std::size_t>(i)];
      // A blank does not force a break; it may hang past the edge. The width > 0 test keeps at
      // least one letter on a line, even when that letter alone is wider than the box.
      if (wrap && maxWidth > 0 && width + adv > maxWidth && width > 0 && !IsBlank(para[i])) {
        // A line filled by the blank before this letter breaks there, between
        // words: only a line with no blank at all breaks a word.
        const bool atBlank = lastBreak > a;
        const int cut = atBlank ? lastBreak : i;
        if (!atBlank) brokeWord = true;
        ranges.emplace_back(a, cut);
        a = cut;
        width = 0;
        for (int k = a; k < i; ++k) width += advance[static_cast<std::size_t>(k)];
        lastBreak = -1;
      }
      width += adv;
      if (IsBlank(para[i])) lastBreak = i + 1;
    }
    ranges.emplace_back(a, len);

    for (auto [r0, r1] : ranges) {
      // Blanks at the wrap point take no room.
      int end = r1;
      while (end > r0 && IsBlank(para[end - 1]) && r1 != len) --end;
      // Glyphs are picked by cluster, as their order within a right-to-left segment is not the
      // logical one. Reordering is done per line, because the visual order depends on where the
      // line was cut.
      Line line;
      std::vector<std::vector<Shaped>> parts;
      std::vector<int> partLevels;
      for (std::size_t s = 0; s < segments.size(); ++s) {
        std::vector<Shaped> part;
        for (const Shaped& g : segments[s])
          if (g.cluster >= r0 && g.cluster < end) part.push_back(g);
        if (part.empty()) continue;
        parts.push_back(std::move(part));
        partLevels.push_back(segmentLevels[s]);
      }
      ReorderByLevel(parts, partLevels);
      for (auto& part : parts)
        for (auto& g : part) {
          line.width += g.advance;
          line.glyphs.push_back(g);
        }
      // An empty line still looks at one position, its newline, and takes the size of that run. At
      // the very end of the text there is no such code point, and the settings' font size is used.
      for (int i = r0; i < std::max(r1, r0 + 1) && i <= len; ++i) {
        int style = i < len ? styleOf[p0 + static_cast<std::size_t>(i)]
                            : (p0 + static_cast<std::size_t>(i) < styleOf.size() ? styleOf[p0 + static_cast<std::size_t>(i)] : -1);
        float size = style >= 0 ? runs[static_cast<std::size_t>(style)].size : static_cast<float>(settings.fontSize);
        line.maxSize = std::max(line.maxSize, size);
      }
      if (line.maxSize <= 0) line.maxSize = static_cast<float>(settings.fontSize);
      lines.push_back(std::move(line));
    }
    if (p1 >= cps.size()) break;
    p0 = p1 + 1;
  }

  // Lines that do not fit the height are dropped when truncating.
  const float spacing = TextGenerator::kLineHeight * settings.lineSpacing;
  if (height) {
    // Measuring: every line counts, however the label would cut them.
    *height = 0.0f;
    for (const Line& line : lines) *height += line.maxSize * spacing;
    if (width) {
      *width = 0.0f;
      for (const Line& line : lines) *width = std::max(*width, line.width / pixelsPerUnit);
    }
    return out;
  }
  float total = 0;
  std::size_t kept = 0;
  for (; kept < lines.size(); ++kept) {
    const float h = lines[kept].maxSize * spacing;
    // The first line is kept even when it is too tall, and is clipped further down. With a height
    // of 40 and lines of 18, two lines make 36 and the third, at 54, is dropped.
    if (settings.verticalOverflow == VerticalWrapMode::Truncate && kept > 0 && total + h > rect.height + 0.01f) break;
    total += h;
  }
  const bool droppedLines = kept < lines.size();
  lines.resize(kept);

  const int anchor = static_cast<int>(settings.textAnchor);
  // Relies on anchors numbered row by row from the top left: 5 gives column 2 and row 1, the right
  // edge at middle height. Local y grows upwards, so lines are placed from top downwards.
  const int column = anchor % 3, row = anchor / 3;
  float top = rect.yMax();
  if (row == 1) top = rect.center().y + total * 0.5f;
  if (row == 2) top = rect.yMin() + total;
  const Face& regular = *faces_[0];
  const Color base = label ? label->color() * label->tintColor : Color::white();
  for (const Line& line : lines) {
    const float lineHeight = line.maxSize * spacing;
    // Splits the spare line height evenly above and below the text. For a line height of 24, size
    // 20, ascender 0.93 and descender 0.24, the gap is 0.3 and the baseline lies 18.9 below the
    // top. The regular face's metrics serve all styles, so mixed styles share one baseline.
    const float gap = (lineHeight - line.maxSize * (regular.ascender + regular.descender)) * 0.5f;
    const float baseline = top - gap - line.maxSize * regular.ascender;
    const float lineWidth = line.width / pixelsPerUnit;
    float x = rect.xMin();
    if (column == 1) x = rect.center().x - lineWidth * 0.5f;
    if (column == 2) x = rect.xMax() - lineWidth;
    float pen = 0;  // pixels
    for (const Shaped& g : line.glyphs) {
      const RichTextRun& run = runs[static_cast<std::size_t>(g.style)];
      // A run's own colour replaces the label's, but its alpha is multiplied by the label's, so a
      // faded label fades its coloured words too.
      Color c = run.hasColor ? Color(run.color.r, run.color.g, run.color.b, run.color.a * base.a) : base;
      c.a *= run.alpha;
      if (!run.sprite.empty()) {
        TextQuad q;
        const float em = static_cast<float>(g.pixelSize) / pixelsPerUnit;
        // The em square starts one descender below the baseline, so the sprite lines up with the
        // letters around it.
        q.position = Rect(x + pen / pixelsPerUnit, baseline - em * regular.descender, em, em);
        q.uv = Rect(0, 0, 1, 1);
        q.color = run.spriteTint ? c : Color(1, 1, 1, c.a);
        q.sprite = run.sprite;
        q.character = g.character;
        out.push_back(q);
      } else {
        const AtlasGlyph& ag = Glyph(g.face, g.glyph, g.pixelSize);
        if (ag.width > 0) {
          TextQuad q;
          const float gx = x + (pen + g.offsetX + ag.left) / pixelsPerUnit;
          // FreeType measures a bitmap's top upwards from the baseline, so it is added here and
          // the quad hangs down from it.
          const float gTop = baseline + (g.offsetY + ag.top) / pixelsPerUnit;
          q.position = Rect(gx, gTop - ag.height / pixelsPerUnit, ag.width / pixelsPerUnit, ag.height / pixelsPerUnit);
          q.uv = ag.uv;
          q.color = c;
          q.glyph = g.glyph;
          q.character = g.character;
          out.push_back(q);
        }
      }
      pen += g.advance;
    }
    top -= lineHeight;
  }
  // Judged before the clipping below, which would cut off the very overflow this looks for.
  if (fits) {
    // A pixel and a half of antialiasing and side bearing past an edge is no
    // overflow.
    const float slack = 1.5f / pixelsPerUnit;
    bool inside = true;
    for (const TextQuad& q : out)
      inside = inside && q.position.xMin() >= rect.xMin() - slack && q.position.xMax() <= rect.xMax() + slack &&
               q.position.yMin() >= rect.yMin() - slack && q.position.yMax() <= rect.yMax() + slack;
    *fits = inside && !droppedLines && !brokeWord;
  }
  // Antialiased edges and side bearings reach a pixel past the pen; a label
  // that wraps (or truncates) keeps every bit of ink inside its box.
  const bool clipX = wrap, clipY = settings.verticalOverflow == VerticalWrapMode::Truncate;
  if (clipX || clipY) {
    std::vector<TextQuad> kept;
    for (TextQuad q : out) {
      const Rect& p = q.position;
      const float x0 = clipX ? std::max(p.xMin(), rect.xMin()) : p.xMin();
      const float x1 = clipX ? std::min(p.xMax(), rect.xMax()) : p.xMax();
      const float y0 = clipY ? std::max(p.yMin(), rect.yMin()) : p.yMin();
      const float y1 = clipY ? std::min(p.yMax(), rect.yMax()) : p.yMax();
      // Drops quads with nothing left inside. It also keeps zero-sized quads away from the
      // divisions by width and height below.
      if (x1 <= x0 || y1 <= y0) continue;
      const Rect uv = q.uv;
      auto u = [&](float x) { return uv.x + (x - p.x) / p.width * uv.width; };
      auto v = [&](float y) { return uv.y + (y - p.y) / p.height * uv.height; };
      // Texture coordinates shrink in proportion: a quad from 95 to 105 cut at 100 keeps half of
      // its u range. They must be set before the position, because p refers to q.position and both
      // lambdas read it.
      q.uv = Rect::MinMaxRect(u(x0), v(y0), u(x1), v(y1));
      q.position = Rect::MinMaxRect(x0, y0, x1, y1);
      kept.push_back(q);
    }
    out = std::move(kept);
  }
  return out;
}

}  // namespace cv::draw
