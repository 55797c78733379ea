// The clan badge view: the tint whatever the colour's spelling, magenta for
// a colour that does not parse, the first image for an unknown name (the
// name kept), the badge derived from the clan id, and a catalogue with
// empty parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/testing/logged_console.h"
#include "app/testing/screen_test_fixture.h"
#include "clans/badge/clan_badge_view.h"
#include "platform/scene/game_object.h"
#include "platform/ui/rect_transform.h"
#include "shell/text/clan_utils.h"
#include "shell/text/color_utils.h"

namespace cv {
namespace {

// Four shapes and three symbols: the different lengths give different remainders, so a mix-up of
// the two lists would show in the derived badges.
class ClanBadgeViewTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    for (int i = 0; i < 4; ++i) badges.shapeSprites.push_back(Sprite::Create("shape" + std::to_string(i)));
    for (int i = 0; i < 3; ++i) badges.symbolSprites.push_back(Sprite::Create("symbol" + std::to_string(i)));
    badges.Initialize();
    GameObject* node = GameObject::Create("Badge");
    node->AddComponent<RectTransform>()->SetSizeDelta({100.0f, 100.0f});
    view = AddClanBadgeView(node->GetComponent<RectTransform>());
  }
  ClanBadgeCollection badges;
  ClanBadgeView* view = nullptr;
};

TEST_F(ClanBadgeViewTest, TheColourTintsAlikeInEverySpellingAndIsRememberedUpperCase) {
  struct Case {
    const char* color;
    const char* remembered;
  };
  // One view goes through all the cases, so each Setup must also replace what the case before it
  // left behind.
  for (const Case& c : {Case{"FFA54F", "FFA54F"}, Case{"#FFA54F", "FFA54F"}, Case{"ffa54f", "FFA54F"},
                        Case{"not a colour", "FF00FF"}, Case{"", "FF00FF"}}) {
    SCOPED_TRACE(c.color);
    view->Setup("clan", {"shape2", c.color, "symbol1"}, &badges);
    EXPECT_EQ(view->ShapeColor, c.remembered);
    // The tint is compared with the remembered text parsed again, which ties the recorded colour
    // to the one on screen.
    EXPECT_EQ(view->shapeImage->color(), ColorUtils::ToColor(c.remembered));
    EXPECT_EQ(view->symbolImage->color(), Color::white()) << "the symbol is never tinted";
  }
}

TEST_F(ClanBadgeViewTest, AnUnknownNameShowsTheFirstImageAndKeepsTheName) {
  // Only the shape is unknown here and only the symbol in the second half, which shows that each
  // part falls back on its own.
  view->Setup("clan", {"gone-shape", "FFFFFF", "symbol2"}, &badges);
  EXPECT_EQ(view->Shape, "gone-shape");
  EXPECT_EQ(view->shapeImage->sprite(), badges.shapeSprites[0]);
  EXPECT_EQ(view->symbolImage->sprite(), badges.symbolSprites[2]);

  view->Setup("clan", {"shape3", "FFFFFF", "gone-symbol"}, &badges);
  EXPECT_EQ(view->shapeImage->sprite(), badges.shapeSprites[3]);
  EXPECT_EQ(view->Symbol, "gone-symbol");
  EXPECT_EQ(view->symbolImage->sprite(), badges.symbolSprites[0]);
}

TEST_F(ClanBadgeViewTest, AClanWithoutABadgeShowsTheOneItsIdGives) {
  // Slices reading 5, 3 and 14: shape 5 % 4, symbol 3 % 3, colour 14 % 12.
  const std::string id = "00000005-00000003-x0000000e";
  // The empty braces make a badge with no fields set, which is what sends Setup to the clan id.
  view->Setup(id, {}, &badges);
  // 5 % 4 = 1 picks the second shape, 3 % 3 = 0 the first symbol, and 14 % 12 = 2 the third colour
  // of the default palette.
  EXPECT_EQ(view->Shape, "shape1");
  EXPECT_EQ(view->Symbol, "symbol0");
  EXPECT_EQ(view->ShapeColor, "40BEFF");
  EXPECT_EQ(view->shapeImage->sprite(), badges.shapeSprites[1]);
  EXPECT_EQ(view->shapeImage->color(), ColorUtils::ToColor("40BEFF"));

  // Another view of the same clan shows the same badge.
  GameObject* other = GameObject::Create("Other");
  // This node is given no size, as the derived badge depends on the id and the catalogue alone.
  other->AddComponent<RectTransform>();
  ClanBadgeView* second = AddClanBadgeView(other->GetComponent<RectTransform>());
  second->Setup(id, {}, &badges);
  EXPECT_EQ(ClanBadgeInfo({second->Shape, second->ShapeColor, second->Symbol}),
            ClanBadgeInfo({view->Shape, view->ShapeColor, view->Symbol}));
}

TEST_F(ClanBadgeViewTest, ACatalogueWithoutAPartLeavesThatPartEmptyAndSaysSoOnce) {
  // Created before the empty catalogue is initialised, so the counts further down cover that step
  // and each use after it.
  LoggedConsole console;
  ClanBadgeCollection empty;
  // A new collection brings a default palette, so the colours have to be cleared by hand; its
  // shape and symbol lists start out empty.
  empty.Colors.clear();
  empty.Initialize();
  // An empty list has no length to take a remainder by, so its part must come back as an empty
  // string whatever the id holds.
  EXPECT_EQ(ClanUtils::GenerateBadgeFromClanId("ffffffff-ffffffff-xffffffff", empty), ClanBadgeInfo{});
  EXPECT_EQ(ClanUtils::RandomizeBadge(empty), ClanBadgeInfo{});
  view->Setup("ffffffff-ffffffff-xffffffff", {}, &empty);
  EXPECT_EQ(view->shapeImage->sprite(), nullptr);
  EXPECT_EQ(view->symbolImage->sprite(), nullptr);
  for (const char* part : {"no shapes", "no symbols", "no colours"}) {
    const auto& lines = console.capture.Lines();
    // The same catalogue has been initialised, derived from, randomised and shown by now, yet each
    // missing part may have been reported only once.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const auto& line) { return line.text.find(part) != std::string::npos; }),
              1)
        << part;
  }

  // Shapes only: the shape is still derived from the id.
  ClanBadgeCollection shapesOnly;
  shapesOnly.Colors.clear();
  shapesOnly.shapeSprites = badges.shapeSprites;
  shapesOnly.Initialize();
  // The shape is still 5 % 4 = 1, while the empty symbol and colour lists leave their fields
  // blank.
  EXPECT_EQ(ClanUtils::GenerateBadgeFromClanId("00000005-00000003-x0000000e", shapesOnly),
            ClanBadgeInfo({"shape1", "", ""}));
}

}  // namespace
}  // namespace cv
