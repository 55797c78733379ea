// Labels drawn through FreeType and HarfBuzz: where the ink goes, shaping and
// direction, and the rich-text tags.
#include <algorithm>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include "platform/draw/testing/draw_fixture.h"
#include "platform/draw/text_engine.h"
#include "platform/render/sprite.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace cv::draw {
namespace {

const Color32 kBlack{0, 0, 0, 255};

using TextDrawTest = DrawTest;

Text* Label(RectTransform* rt, const std::string& s, int size) {
  auto* t = rt->gameObject()->AddComponent<Text>();
  t->SetText(s);
  t->SetFontSize(size);
  t->SetColor(Color::white());
  return t;
}

TEST_F(TextDrawTest, InkStaysInsideTheLabelsRect) {
  Canvas* canvas = MakeCanvas();
  // x 80..240, y 90..150: two or three wrapped lines fit, the rest is cut.
  RectTransform* rt = Node("Label", canvas->transform(), {0, 0}, {160, 60});
  Label(rt, "The convoy sails at dawn; every pilot to the hangar before the second bell rings twice over", 16);
  Picture p = Frame();
  SaveUnderBuild(p, "text_wrapped.png");
  EXPECT_GT(CountDiffering(p, 80, 90, 240, 150, kBlack, true), 300);
  EXPECT_EQ(CountDiffering(p, 80, 90, 240, 150, kBlack, false), 0);
  // Upper left: the first line's ink starts at the left edge and the top.
  EXPECT_GT(CountDiffering(p, 80, 130, 100, 150, kBlack, true), 10);
}

// While a drawer lives, text sized to what it draws is measured with the
// real advances: wide letters the fixed estimate fits on one line wrap.
TEST_F(TextDrawTest, TheTextMeasureUsesTheDrawnFont) {
  TextGenerationSettings settings;
  settings.fontSize = 20;
  settings.generationExtents = {150.0f, 0.0f};
  const std::string wide = "WWWWWW WWWWWW";
  const float line = 20.0f * TextGenerator::kLineHeight;
  EXPECT_FLOAT_EQ(TextGenerator::GetPreferredHeight(wide, settings), line);
  EXPECT_FLOAT_EQ(TextGenerator::MeasureHeight(wide, settings), 2.0f * line);
  // No cut by the label's height, and nothing to measure for no text.
  settings.generationExtents = {60.0f, 10.0f};
  EXPECT_GE(TextGenerator::MeasureHeight(wide, settings), 4.0f * line);
  EXPECT_FLOAT_EQ(TextGenerator::MeasureHeight("", settings), 0.0f);
}

TEST_F(TextDrawTest, AlignmentPlacesTheLine) {
  Canvas* canvas = MakeCanvas();
  RectTransform* rt = Node("Label", canvas->transform(), {0, 0}, {300, 200});
  Text* t = Label(rt, "OK", 20);
  struct Case {
    TextAnchor anchor;
    int x0, y0, x1, y1;  // where the ink must be, inside x 10..310, y 20..220
  };
  for (const Case& c : {Case{TextAnchor::UpperLeft, 10, 190, 60, 220}, Case{TextAnchor::MiddleCenter, 135, 105, 185, 135},
                        Case{TextAnchor::LowerRight, 260, 20, 310, 50}}) {
    t->alignment = c.anchor;
    t->SetVerticesDirty();
    Picture p = Frame();
    EXPECT_GT(CountDiffering(p, c.x0, c.y0, c.x1, c.y1, kBlack, true), 20) << static_cast<int>(c.anchor);
    EXPECT_EQ(CountDiffering(p, c.x0, c.y0, c.x1, c.y1, kBlack, false), 0) << static_cast<int>(c.anchor);
  }
}

TEST_F(TextDrawTest, ColourTagsColourTheirRun) {
  Canvas* canvas = MakeCanvas();
  RectTransform* rt = Node("Label", canvas->transform(), {0, 0}, {300, 60});
  Text* t = Label(rt, "<color=#FF0000>IIII</color><b><color=#00FF00>IIII</color></b>", 40);
  t->alignment = TextAnchor::MiddleLeft;
  Picture p = Frame();
  int red = 0, green = 0, redRight = 0;
  for (int y = 90; y < 150; ++y)
    for (int x = 10; x < 310; ++x) {
      const Color32 c = At(p, x, y);
      if (c.r > 200 && c.g < 60) {
        ++red;
        redRight = std::max(redRight, x);
      }
      if (c.g > 200 && c.r < 60) ++green;
    }
  EXPECT_GT(red, 100);
  EXPECT_GT(green, 100);
  // The red run comes first, on the left.
  for (int y = 90; y < 150; ++y)
    for (int x = 10; x <= redRight; ++x) {
      const Color32 c = At(p, x, y);
      EXPECT_FALSE(c.g > 200 && c.r < 60) << x << "," << y;
    }
}

TEST_F(TextDrawTest, InlineSpritesDrawTheirArtOrThePlaceholder) {
  auto coin = std::make_shared<Texture2D>(4, 4, true);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) coin->SetPixel(x, y, Color::red());
  SpriteRegistry::Register("coin", Sprite::Create(coin, Rect(0, 0, 4, 4)));
  Canvas* canvas = MakeCanvas();
  RectTransform* rt = Node("Label", canvas->transform(), {0, 0}, {300, 60});
  // The coin comes first, a 32-pixel square at the left; the tint is off, so
  // it stays red under the label's green.
  Text* t = Label(rt, "<sprite name=\"coin\"> 250", 32);
  t->SetColor(Color::green());
  t->alignment = TextAnchor::MiddleLeft;
  Picture p = Frame();
  EXPECT_TRUE(Near(At(p, 10 + 16, 120), Color32{255, 0, 0, 255}));
  int green = CountDiffering(p, 50, 90, 310, 150, kBlack, true);
  EXPECT_GT(green, 50);

  t->SetText("<sprite=\"no_such_icon\">");
  p = Frame();
  const Color32 c = At(p, 10 + 8, 120);
  EXPECT_TRUE(Near(c, Color32{255, 0, 255, 255}) || Near(c, kBlack));
  EXPECT_EQ(drawer->drawer().missingArt().count("no_such_icon"), 1u);
  SpriteRegistry::Remove("coin");
}

// The font's own glyph for a presentation form (DejaVu maps each contextual
// form of a letter to the glyph of its presentation-form code point).
unsigned GlyphOf(std::uint32_t codePoint) {
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  FT_New_Face(lib, CORVANTIS_FONT_DIR "/DejaVuSans.ttf", 0, &face);
  unsigned g = FT_Get_Char_Index(face, codePoint);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return g;
}

TEST_F(TextDrawTest, ArabicComesOutRightToLeftInJoinedForms) {
  Canvas* canvas = MakeCanvas();
  RectTransform* rt = Node("Label", canvas->transform(), {0, 0}, {300, 60});
  // kaf, teh, beh: "he wrote".
  Text* t = Label(rt, "\u0643\u062A\u0628", 32);
  t->alignment = TextAnchor::MiddleRight;
  TextEngine engine;
  auto quads = engine.Layout(*t, rt->rect(), 1.0f);
  ASSERT_EQ(quads.size(), 3u);
  std::sort(quads.begin(), quads.end(), [](const TextQuad& a, const TextQuad& b) { return a.position.x > b.position.x; });
  // Right to left: the first letter is rightmost ...
  EXPECT_EQ(quads[0].character, 0);
  EXPECT_EQ(quads[1].character, 1);
  EXPECT_EQ(quads[2].character, 2);
  // ... in its initial, medial and final forms, not the isolated ones.
  EXPECT_EQ(quads[0].glyph, GlyphOf(0xFEDB));
  EXPECT_EQ(quads[1].glyph, GlyphOf(0xFE98));
  EXPECT_EQ(quads[2].glyph, GlyphOf(0xFE90));
  EXPECT_NE(quads[0].glyph, GlyphOf(0x0643));

  // Mixed in a left-to-right sentence, the Arabic word keeps its own order.
  t->SetText("Jet \u0643\u062A\u0628 go");
  quads = engine.Layout(*t, rt->rect(), 1.0f);
  auto xOf = [&](int character) {
    for (const auto& q : quads)
      if (q.character == character) return q.position.x;
    return -1.0f;
  };
  EXPECT_LT(xOf(0), xOf(6));  // "J" left of the last Arabic letter
  EXPECT_LT(xOf(6), xOf(4));  // beh left of kaf
  EXPECT_LT(xOf(4), xOf(8));  // the word left of "go"

  Picture p = Frame();
  SaveUnderBuild(p, "text_arabic.png");
  EXPECT_GT(CountDiffering(p, 10, 90, 310, 150, kBlack, true), 50);
}

// Whether a label's whole text fits its box, as the drawing lays it out: a
// line cut off, a word broken between letters or ink past an edge does not.
TEST_F(TextDrawTest, ALabelFitsOnlyWhenItsWholeTextLiesInsideItsBox) {
  struct Case {
    const char* what;
    Vector2 box;
    const char* text;
    HorizontalWrapMode horizontal;
    VerticalWrapMode vertical;
    bool fits;
  };
  const Case cases[] = {
      {"one short line", {200, 30}, "Battle", HorizontalWrapMode::Wrap, VerticalWrapMode::Truncate, true},
      {"wrapped at blanks into the height", {120, 80}, "Start the battle now", HorizontalWrapMode::Wrap,
       VerticalWrapMode::Truncate, true},
      // At this width a blank fills a line to its edge: the break falls between words.
      {"wrapped where a blank filled the line", {107, 200}, "Start the battle now and win", HorizontalWrapMode::Wrap,
       VerticalWrapMode::Truncate, true},
      {"lines cut off below", {120, 24}, "Start the battle now", HorizontalWrapMode::Wrap, VerticalWrapMode::Truncate,
       false},
      {"a word broken between letters", {60, 80}, "Leaderboards", HorizontalWrapMode::Wrap, VerticalWrapMode::Overflow,
       false},
      {"running past the right edge", {60, 30}, "Leaderboards", HorizontalWrapMode::Overflow,
       VerticalWrapMode::Truncate, false},
      {"running past the bottom", {120, 24}, "Start the battle now", HorizontalWrapMode::Wrap,
       VerticalWrapMode::Overflow, false},
  };
  Canvas* canvas = MakeCanvas();
  TextEngine engine;
  for (const Case& c : cases) {
    RectTransform* rt = Node(c.what, canvas->transform(), {0, 0}, c.box);
    Text* t = Label(rt, c.text, 20);
    t->horizontalOverflow = c.horizontal;
    t->verticalOverflow = c.vertical;
    bool fits = !c.fits;
    engine.Layout(*t, rt->rect(), 1.0f, &fits);
    EXPECT_EQ(fits, c.fits) << c.what;
  }
  // The drawer reports the same of each label it drew, with its glyphs.
  drawer->drawer().RecordLabels(true);
  Frame();
  drawer->drawer().RecordLabels(false);
  const auto& drawn = drawer->drawer().drawnLabels();
  ASSERT_EQ(drawn.size(), std::size(cases));
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_EQ(drawn[i].fits, cases[i].fits) << cases[i].what;
    EXPECT_FALSE(drawn[i].ink.empty()) << cases[i].what;
  }
}


}  // namespace
}  // namespace cv::draw
