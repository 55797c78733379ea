#pragma once
// Every clan badge of the screens: the shape image tinted with the badge
// colour, the symbol image untinted on top. An empty badge is derived from
// the clan id, so a clan shows the same badge everywhere.
#include <string>

#include "hangar/menu/menu_stand_ins.h"
#include "platform/math/color.h"
#include "platform/math/vector2.h"
#include "platform/render/sprite.h"
#include "platform/scene/object.h"
#include "platform/ui/graphic.h"
#include "shell/text/clan_badge_collection.h"

namespace cv {

class ClanBadgeView final : public ClanBadgeDisplay {
 public:
  Ref<Image> shapeImage;
  Ref<Image> symbolImage;
  // What was last shown; writing one changes nothing on screen.
  std::string Shape;
  // Upper-case RRGGBB.
  std::string ShapeColor;
  std::string Symbol;

  // Shows `badge`, or the badge derived from `clanId` when it is empty. A
  // name the catalogue does not hold shows its first image, while the name
  // is kept.
  void Setup(const std::string& clanId, const ClanBadgeInfo& badge, const ClanBadgeCollection* badges) override;
  void SetShape(const std::string& name, SpritePtr sprite);
  void SetSymbol(const std::string& name, SpritePtr sprite);
  void SetShapeColor(const Color& color);
};

// A badge view on `node`: "Shape" and, over it, "Symbol", both filling it.
ClanBadgeView* AddClanBadgeView(RectTransform* node);
// Makes AddClanBadge (the hub, the profile) build ClanBadgeViews.
void RegisterClanBadgeView();
// The shapes and symbols authored for the badges (art under assets/sprites),
// in their authored order; the palette stays the default one.
void AuthorClanBadges(ClanBadgeCollection& badges);

}  // namespace cv
