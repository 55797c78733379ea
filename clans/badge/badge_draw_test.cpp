// The layered badge drawn offscreen: without a shape sprite the shape layer
// is the plain white texture (the whole quad in the shape colour), with one
// the layer follows the sprite's alpha and the outline rings it; a colour
// change recolours without rendering the composite again.
#include <gtest/gtest.h>

#include "clans/badge/badge.h"
#include "platform/draw/drawer.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace cv {
namespace {

const Color kSky{0.25f, 0.75f, 1.0f, 1.0f};

class BadgeDrawTest : public draw::DrawTest {
 protected:
  // Centred on the 320 x 240 screen.
  Badge* AddBadge(Canvas* canvas, Vector2 size) {
    return Node("Badge", canvas->transform(), {0, 0}, size)->gameObject()->AddComponent<Badge>();
  }
};

TEST_F(BadgeDrawTest, WithoutAShapeSpriteTheShapeLayerIsWhite) {
  Badge* badge = AddBadge(MakeCanvas(), {100, 100});
  badge->SetShapeColor(kSky);
  badge->SetOutlineWidth(0.0f);
  draw::Picture p = Frame();
  // The quad is 105 wide: x 107.5..212.5, y 67.5..172.5.
  for (auto [x, y] : {std::pair{160, 120}, {110, 70}, {210, 170}})
    EXPECT_TRUE(draw::Near(At(p, x, y), Color32(kSky))) << x << "," << y;
  EXPECT_TRUE(draw::Near(At(p, 104, 120), Color32{0, 0, 0, 255})) << "nothing outside the quad";
  EXPECT_EQ(badge->rawBadge()->blitCount, 1);

  badge->SetShapeColor(Color::red());
  p = Frame();
  EXPECT_TRUE(draw::Near(At(p, 160, 120), Color32{255, 0, 0, 255}));
  EXPECT_EQ(badge->rawBadge()->blitCount, 1) << "a recolour renders nothing";
}

TEST_F(BadgeDrawTest, AShapeSpriteShapesTheLayerAndTheOutlineRingsIt) {
  // The round shape of the authored art: a disc of radius 0.88.
  Badge* badge = AddBadge(MakeCanvas(), {160, 160});
  badge->SetShapeSprite(Sprite::Create("badge_shape_round", 128, 128));
  badge->SetShapeColor(kSky);
  badge->SetOutlineColor(Color::yellow());
  badge->SetOutlineWidth(1.0f);
  const draw::Picture p = Frame();
  EXPECT_TRUE(draw::Near(At(p, 160, 120), Color32(kSky)));
  // Quad half-width 84: the disc ends at 0.88 x 84 = 74 from the centre; the
  // outline reaches a tenth of the quad (16.8 px) beyond it.
  EXPECT_TRUE(draw::Near(At(p, 160 + 80, 120), Color32(Color::yellow()), 40));
  EXPECT_TRUE(draw::Near(At(p, 160 + 83, 120 + 83), Color32{0, 0, 0, 255})) << "the corner stays empty";
  draw::SaveUnderBuild(p, "badge_graphic.png");
}

}  // namespace
}  // namespace cv
