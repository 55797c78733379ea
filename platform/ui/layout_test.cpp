#include <gtest/gtest.h>

#include "platform/render/screen.h"
#include "platform/scene/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace cv {
namespace {

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetResolution(1000, 800);
    GameObject* go = GameObject::Create("Canvas");
    root = go->AddComponent<RectTransform>();
    go->AddComponent<Canvas>();
  }
  RectTransform* Child(const std::string& name, Transform* parent, Vector2 size = {100, 100}) {
    GameObject* go = GameObject::Create(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetSizeDelta(size);
    return rt;
  }
  Runtime runtime;
  RectTransform* root = nullptr;
};

TEST_F(LayoutTest, RectTransformAnchorsOffsetsAndReparenting) {
  EXPECT_FLOAT_EQ(root->rect().width, 1000.0f);
  RectTransform* panel = Child("Panel", root->transform());
  panel->SetAnchors({0, 0}, {1, 1});
  panel->SetOffsetMin({10, 20});
  panel->SetOffsetMax({-30, -40});
  EXPECT_FLOAT_EQ(panel->rect().width, 960.0f);
  EXPECT_FLOAT_EQ(panel->rect().height, 740.0f);
  auto corners = panel->GetWorldCorners();
  EXPECT_NEAR(corners[0].x, 10.0f, 1e-3f);
  EXPECT_NEAR(corners[0].y, 20.0f, 1e-3f);
  EXPECT_NEAR(corners[2].x, 970.0f, 1e-3f);
  EXPECT_NEAR(corners[2].y, 760.0f, 1e-3f);

  RectTransform* badge = Child("Badge", root->transform(), {50, 50});
  badge->SetAnchors({1, 1}, {1, 1});
  badge->SetPivot({1, 1});
  badge->SetAnchoredPosition({-5, -5});
  EXPECT_NEAR(badge->position().x, 995.0f, 1e-3f);
  EXPECT_NEAR(badge->position().y, 795.0f, 1e-3f);
  // Keeping the world place recomputes the anchored position in the new parent.
  badge->SetParent(panel->transform(), true);
  EXPECT_NEAR(badge->position().x, 995.0f, 1e-3f);
  EXPECT_NEAR(badge->anchoredPosition().x, 25.0f, 1e-3f);
  // Keeping the local values keeps the anchored position instead.
  badge->SetParent(root->transform(), false);
  EXPECT_NEAR(badge->anchoredPosition().x, 25.0f, 1e-3f);
  EXPECT_NEAR(badge->position().x, 1025.0f, 1e-3f);
  // Moving the Transform directly is seen by the anchored position.
  badge->transform()->SetPosition({900, 700, 0});
  EXPECT_NEAR(badge->anchoredPosition().x, -100.0f, 1e-3f);
  // A screen change resizes the canvas and moves anchored children with it.
  Screen::SetResolution(2000, 800);
  Canvas::ForceUpdateCanvases();
  EXPECT_NEAR(badge->position().x, 1900.0f, 1e-3f);
}

// The canvas lays out, by the frame's end, what reached its tree without a
// layout setter: a node parented through its Transform, a parent whose
// rectangle came after its children, a new screen size. A frame without such
// a change keeps what was moved directly.
TEST_F(LayoutTest, TheFrameLaysOutWhatTheHierarchyChanged) {
  runtime.Step(0.016);
  RectTransform* panel = Child("Panel", root->transform());
  panel->SetAnchors({0, 0}, {1, 1});
  panel->SetOffsetMin({10, 20});
  panel->SetOffsetMax({-30, -40});  // corners (10, 20) and (970, 760)
  RectTransform* label = Child("Label", root->transform(), {40, 20});
  label->SetAnchors({1, 1}, {1, 1});
  label->SetPivot({1, 1});
  label->SetAnchoredPosition({-5, -5});
  runtime.Step(0.016);
  EXPECT_NEAR(label->transform()->position().x, 995.0f, 1e-3f);

  // Parented through the Transform, keeping its local values: its anchors now
  // hang on the panel's corner.
  label->transform()->SetParent(panel->transform(), false);
  runtime.Step(0.016);
  EXPECT_NEAR(label->transform()->position().x, 965.0f, 1e-3f);
  EXPECT_NEAR(label->transform()->position().y, 755.0f, 1e-3f);

  // A node moved directly stays where it was put over quiet frames.
  label->transform()->SetPosition({900, 700, 0});
  runtime.Step(0.016);
  runtime.Step(0.016);
  EXPECT_NEAR(label->transform()->position().x, 900.0f, 1e-3f);
  EXPECT_NEAR(label->anchoredPosition().x, -70.0f, 1e-3f);

  // A parent that gets its rectangle after its child: the child follows it.
  GameObject* frame = GameObject::Create("Frame", root->transform());
  GameObject* corner = GameObject::Create("Corner", frame->transform());
  auto* cornerRect = corner->AddComponent<RectTransform>();
  cornerRect->SetAnchors({0, 0}, {0, 0});
  auto* frameRect = frame->AddComponent<RectTransform>();
  frameRect->SetSizeDelta({200, 100});
  runtime.Step(0.016);
  EXPECT_NEAR(corner->transform()->position().x, 400.0f, 1e-3f);  // the frame's left edge, centred on 500
  EXPECT_NEAR(corner->transform()->position().y, 350.0f, 1e-3f);

  // A new screen size reaches the tree at the frame's end.
  Screen::SetResolution(2000, 800);
  runtime.Step(0.016);
  EXPECT_NEAR(panel->transform()->position().x, 990.0f, 1e-3f);
  EXPECT_NEAR(label->transform()->position().x, 1900.0f, 1e-3f);
}

// The root canvas is put back on the screen every frame: turned, scaled or
// moved by someone, it and the tree below it read their places again.
TEST_F(LayoutTest, TheRootCanvasIsPutBackOnTheScreenEveryFrame) {
  RectTransform* badge = Child("Badge", root->transform(), {50, 50});
  badge->SetAnchors({1, 1}, {1, 1});
  badge->SetPivot({1, 1});
  badge->SetAnchoredPosition({-5, -5});
  runtime.Step(0.016);
  ASSERT_NEAR(badge->transform()->position().x, 995.0f, 1e-3f);
  Transform* t = root->transform();
  struct Case {
    const char* what;
    void (*disturb)(Transform&);
  };
  for (const Case& c : {Case{"turned", [](Transform& r) { r.SetRotation(Quaternion::Euler(0, 0, 30)); }},
                        Case{"scaled", [](Transform& r) { r.SetLocalScale({2, 2, 2}); }},
                        Case{"moved", [](Transform& r) { r.SetPosition({10, 10, 0}); }}}) {
    c.disturb(*t);
    runtime.Step(0.016);
    const Quaternion q = t->localRotation();
    EXPECT_EQ(q.x, 0.0f) << c.what;
    EXPECT_EQ(q.z, 0.0f) << c.what;
    EXPECT_EQ(q.w, 1.0f) << c.what;
    EXPECT_EQ(t->localScale().x, 1.0f) << c.what;
    EXPECT_NEAR(t->position().x, 500.0f, 1e-3f) << c.what;
    EXPECT_NEAR(t->position().y, 400.0f, 1e-3f) << c.what;
    EXPECT_NEAR(badge->transform()->position().x, 995.0f, 1e-3f) << c.what;
    EXPECT_NEAR(badge->transform()->position().y, 795.0f, 1e-3f) << c.what;
  }
}

// A node's rectangle is kept between reads: every change above it that moves
// its rectangle or its parent's must still reach it, whichever way the change
// came (a layout setter, the Transform, a rectangle made or destroyed). Each
// case reads the rectangle first, so a stale one is what it would return.
TEST_F(LayoutTest, AKeptRectangleFollowsEveryChangeAbove) {
  struct Tree {
    RectTransform* panel;
    RectTransform* other;
    GameObject* plain;  // a node without a rectangle
    RectTransform* leaf;
  };
  struct Case {
    const char* what;
    void (*change)(Tree&);
    float width, height;   // the leaf's rectangle after the change
    float worldX;          // the leaf's lower-left corner in the world
  };
  // The panel (400 x 300, centred on the 1000 x 800 canvas) holds the leaf,
  // which stretches over it less 20 x 10; the other panel is 200 x 100.
  const Case cases[] = {
      {"the panel resized", [](Tree& t) { t.panel->SetSizeDelta({600, 300}); }, 580, 290, 210},
      {"the panel's anchors", [](Tree& t) { t.panel->SetAnchors({0, 0}, {0.5f, 1}); }, 880, 1090, -190},
      {"the panel's pivot", [](Tree& t) { t.panel->SetPivot({0, 0}); }, 380, 290, 510},
      {"the panel's offsets", [](Tree& t) { t.panel->SetOffsetMax(t.panel->offsetMax() + Vector2(100, 0)); }, 480, 290,
       310},
      {"the root's size", [](Tree& t) {
         t.panel->SetAnchors({0, 0}, {1, 1});
         t.panel->SetSizeDelta({0, 0});
         Screen::SetResolution(2000, 800);
         Canvas::ForceUpdateCanvases();
       }, 1980, 790, 10},
      {"moved under the other panel by its Transform",
       [](Tree& t) { t.leaf->transform()->SetParent(t.other->transform(), false); }, 180, 90, 410},
      {"detached to the root", [](Tree& t) { t.leaf->transform()->SetParent(nullptr, false); }, -20, -10, 10},
      {"under a node without a rectangle", [](Tree& t) { t.leaf->transform()->SetParent(t.plain->transform(), false); },
       -20, -10, 510},
      {"that node given a rectangle", [](Tree& t) {
         t.leaf->transform()->SetParent(t.plain->transform(), false);
         (void)t.leaf->rect();
         t.plain->AddComponent<RectTransform>()->SetSizeDelta({50, 40});
       }, 30, 30, 485},
      {"the panel's rectangle destroyed", [](Tree& t) { DestroyImmediate(t.panel); }, -20, -10, 510},
  };
  for (const Case& c : cases) {
    Screen::SetResolution(1000, 800);
    Canvas::ForceUpdateCanvases();
    Tree t{};
    t.panel = Child("Panel", root->transform(), {400, 300});
    t.other = Child("Other", root->transform(), {200, 100});
    t.plain = GameObject::Create("Plain", root->transform());
    t.leaf = Child("Leaf", t.panel->transform(), {-20, -10});
    t.leaf->SetAnchors({0, 0}, {1, 1});
    t.leaf->SetAnchoredPosition({0, 0});
    const std::vector<GameObject*> made = {t.panel->gameObject(), t.other->gameObject(), t.plain, t.leaf->gameObject()};
    ASSERT_FLOAT_EQ(t.leaf->rect().width, 380.0f) << c.what;
    c.change(t);
    const Rect r = t.leaf->rect();
    EXPECT_FLOAT_EQ(r.width, c.width) << c.what;
    EXPECT_FLOAT_EQ(r.height, c.height) << c.what;
    EXPECT_NEAR(t.leaf->GetWorldCorners()[0].x, c.worldX, 1e-3f) << c.what;
    for (GameObject* go : made) DestroyImmediate(go);
  }
}

TEST_F(LayoutTest, CanvasScalerMatchesTheReferenceResolution) {
  auto* scaler = root->gameObject()->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {500, 400};
  scaler->matchWidthOrHeight = 1.0f;
  Screen::SetResolution(1000, 1600);
  scaler->Refresh();
  EXPECT_FLOAT_EQ(root->gameObject()->GetComponent<Canvas>()->scaleFactor(), 4.0f);
  EXPECT_FLOAT_EQ(root->rect().width, 250.0f);
  EXPECT_FLOAT_EQ(root->rect().height, 400.0f);
  EXPECT_FLOAT_EQ(scaler->scaleFactor, 1.0f);
}

TEST_F(LayoutTest, GridRebuildPlacesCellsByColumnsAndFitsItsHeight) {
  RectTransform* grid = Child("Grid", root->transform(), {400, 10});
  grid->SetAnchors({0, 1}, {0, 1});
  grid->SetPivot({0, 1});
  auto* layout = grid->gameObject()->AddComponent<GridLayoutGroup>();
  layout->cellSize = {100, 50};
  layout->spacing = {10, 5};
  layout->padding.left = 5;
  layout->padding.top = 7;
  layout->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  layout->constraintCount = 3;
  auto* fitter = grid->gameObject()->AddComponent<ContentSizeFitter>();
  fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  std::vector<RectTransform*> cells;
  for (int i = 0; i < 7; ++i) cells.push_back(Child("Cell" + std::to_string(i), grid->transform(), {1, 1}));
  Child("Hidden", grid->transform())->gameObject()->SetActive(false);

  LayoutRebuilder::ForceRebuildLayoutImmediate(grid);

  EXPECT_FLOAT_EQ(grid->rect().height, 7 + 3 * 55 - 5);
  for (int i = 0; i < 7; ++i) {
    int col = i % 3, row = i / 3;
    EXPECT_EQ(cells[i]->sizeDelta(), Vector2(100, 50)) << i;
    EXPECT_NEAR(cells[i]->anchoredPosition().x, 5 + 110 * col + 50, 1e-3f) << i;
    EXPECT_NEAR(cells[i]->anchoredPosition().y, -(7 + 55 * row) - 25, 1e-3f) << i;
  }
  // Centred alignment shifts the block of three columns inside the width.
  layout->childAlignment = TextAnchor::UpperCenter;
  LayoutRebuilder::ForceRebuildLayoutImmediate(grid);
  float surplus = 400 - (5 + 3 * 100 + 2 * 10);
  EXPECT_NEAR(cells[0]->anchoredPosition().x, 5 + surplus * 0.5f + 50, 1e-3f);
}

TEST_F(LayoutTest, VerticalGroupStacksChildrenAndSizesTextToItsPreferredHeight) {
  RectTransform* column = Child("Column", root->transform(), {200, 0});
  auto* group = column->gameObject()->AddComponent<VerticalLayoutGroup>();
  group->spacing = 10;
  group->padding = {4, 4, 6, 6};
  group->childForceExpandHeight = false;
  auto* fitter = column->gameObject()->AddComponent<ContentSizeFitter>();
  fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  RectTransform* a = Child("Label", column->transform());
  auto* text = a->gameObject()->AddComponent<Text>();
  text->SetFontSize(20);
  text->SetText("aaaa bbbb cccc dddd eeee");  // 10 per character: two lines in 192
  RectTransform* b = Child("Spacer", column->transform());
  b->gameObject()->AddComponent<LayoutElement>()->SetPreferredHeight(30);

  LayoutRebuilder::ForceRebuildLayoutImmediate(column);

  EXPECT_FLOAT_EQ(a->rect().width, 192.0f);
  EXPECT_FLOAT_EQ(a->rect().height, 48.0f);
  EXPECT_FLOAT_EQ(b->rect().height, 30.0f);
  EXPECT_FLOAT_EQ(column->rect().height, 6 + 48 + 10 + 30 + 6);
  EXPECT_NEAR(b->position().y - b->rect().height * 0.5f, column->GetWorldCorners()[0].y + 6, 1e-3f);
}

TEST(TextMetricTest, MarkupIsExcludedAndLinesWrapAtBlanks) {
  TextGenerationSettings s;
  s.fontSize = 20;
  s.generationExtents = {100, 0};
  EXPECT_FLOAT_EQ(TextGenerator::GetPreferredHeight("aaaa bbbb cccc", s), 48.0f);
  EXPECT_FLOAT_EQ(TextGenerator::GetPreferredHeight("<color=#FF0000AA>aaaa</color> <b>bbbb</b> cccc", s), 48.0f);
  EXPECT_FLOAT_EQ(TextGenerator::GetPreferredWidth("<size=40>ab</size>c", s), 50.0f);
  EXPECT_FLOAT_EQ(TextGenerator::GetPreferredHeight("<size=40>ab</size>\nc", s), 48.0f + 24.0f);
  EXPECT_FLOAT_EQ(TextGenerator::GetPreferredWidth("<sprite name=\"coin\" tint=1> 5", s), 20.0f + 20.0f);
  // A word wider than the line breaks between characters.
  EXPECT_EQ(TextGenerator::GetLineCount("abcdefghijkl", s), 2);
  EXPECT_FLOAT_EQ(TextGenerator::GetPreferredHeight("", s), 0.0f);
  // Unknown tags are text; rich text off keeps every tag as text.
  EXPECT_EQ(RichText::Strip("<b>x</b> <nope>"), "x <nope>");
  s.richText = false;
  EXPECT_FLOAT_EQ(TextGenerator::GetPreferredWidth("<b>", s), 30.0f);
  EXPECT_EQ(RichText::Utf16Length("a\xF0\x9F\x98\x80"), 3);
}

// A label's preferred width, however often asked, is the one of its text,
// size and markup setting as they are now.
TEST(TextTest, APreferredWidthFollowsTheTextTheSizeAndTheMarkup) {
  Runtime runtime;
  GameObject* go = GameObject::Create("Label");
  auto* label = go->AddComponent<Text>();
  struct Case {
    const char* what;
    void (*change)(Text&);
  };
  for (const Case& c : {Case{"text", [](Text& t) { t.SetText("<b>Pilot</b>"); }},
                        Case{"the same text", [](Text& t) { t.SetText("<b>Pilot</b>"); }},
                        Case{"size", [](Text& t) { t.SetFontSize(30); }},
                        Case{"markup off", [](Text& t) { t.supportRichText = false; }},
                        Case{"markup on", [](Text& t) { t.supportRichText = true; }},
                        Case{"longer text", [](Text& t) { t.SetText("<b>Pilot of the north</b>"); }},
                        Case{"no text", [](Text& t) { t.SetText(""); }}}) {
    label->preferredWidth();  // asked before the change as well
    c.change(*label);
    TextGenerationSettings s;
    s.fontSize = label->fontSize();
    s.richText = label->supportRichText;
    EXPECT_FLOAT_EQ(label->preferredWidth(), TextGenerator::GetPreferredWidth(label->text(), s)) << c.what;
  }
}

TEST(TextTest, NoparseStretchIsShownAsTyped) {
  TextGenerationSettings s;
  s.fontSize = 20;
  // Tags inside are text and take room; the closer is case-blind; an
  // unclosed stretch runs to the end.
  EXPECT_FLOAT_EQ(TextGenerator::GetPreferredWidth("<noparse><b></noparse>", s), 30.0f);
  EXPECT_FLOAT_EQ(TextGenerator::GetPreferredWidth("<noparse><size=400>a</NOPARSE>b", s), 120.0f);
  EXPECT_EQ(RichText::Strip("<b>x</b><noparse><b>y</noparse></b>"), "x<b>y");
  EXPECT_EQ(RichText::Strip("<noparse><i>open"), "<i>open");

  auto runs = RichText::Runs("<b>a<noparse><size=400></b></noparse>c</b>", 14.0f, FontStyle::Normal, true);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "a<size=400></b>c");
  EXPECT_TRUE(runs[0].bold);
  EXPECT_FLOAT_EQ(runs[0].size, 14.0f);

  // A sprite inside is not a sprite.
  runs = RichText::Runs("<noparse><sprite name=\"x\"></noparse>", 14.0f, FontStyle::Normal, true);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(runs[0].sprite.empty());
  EXPECT_EQ(runs[0].text, "<sprite name=\"x\">");
}

// Typed text put into a label's markup keeps its characters and none of its
// tags takes effect, also a closing </noparse> of its own.
TEST(TextMetricTest, EscapedTextShowsAsTyped) {
  for (const std::string typed : {"<size=200>x</size>", "a</noparse><b>b</b>", "<<>>", "plain"}) {
    const std::string shown = "<color=#FF0000>" + RichText::Escape(typed) + "</color>";
    EXPECT_EQ(RichText::Strip(shown), typed);
    std::string runText;
    for (const RichTextRun& run : RichText::Runs(shown, 20.0f, FontStyle::Normal, true)) {
      EXPECT_FLOAT_EQ(run.size, 20.0f) << typed;
      EXPECT_FALSE(run.bold) << typed;
      EXPECT_TRUE(run.hasColor) << typed;
      runText += run.text;
    }
    EXPECT_EQ(runText, typed);
    TextGenerationSettings s;
    s.fontSize = 20;
    EXPECT_FLOAT_EQ(TextGenerator::GetPreferredWidth(shown, s),
                    10.0f * static_cast<float>(RichText::Utf16Length(typed)))
        << typed;
  }
}

}  // namespace
}  // namespace cv
