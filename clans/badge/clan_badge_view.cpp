/*
 * Shows a clan's badge as two stacked images and supplies the sprites they are chosen from. Setup
 * decides which badge to show and hands its parts to three setters, each of which records the
 * value and then updates its image if there is one. Registration installs AddClanBadgeView as the
 * maker, so other screens get these views through the ClanBadgeDisplay interface.
 */
#include "clans/badge/clan_badge_view.h"

#include "app/ui/templates/view_template.h"
#include "shell/text/clan_utils.h"
#include "shell/text/color_utils.h"

namespace cv {

void ClanBadgeView::Setup(const std::string& clanId, const ClanBadgeInfo& badge, const ClanBadgeCollection* badges) {
  ClanBadgeInfo shown = badge;
  // Only a badge with every field empty is replaced; a partly filled one is shown as given.
  // Without a catalogue the names are still recorded, but both sprites are null.
  if (badge == ClanBadgeInfo{} && badges) shown = ClanUtils::GenerateBadgeFromClanId(clanId, *badges);
  SetShape(shown.Shape, badges ? badges->GetShape(shown.Shape) : nullptr);
  SetShapeColor(ColorUtils::ToColor(shown.ShapeColor));
  SetSymbol(shown.Symbol, badges ? badges->GetSymbol(shown.Symbol) : nullptr);
}

void ClanBadgeView::SetShape(const std::string& name, SpritePtr sprite) {
  Shape = name;
  if (shapeImage) shapeImage->SetSprite(std::move(sprite));
}

void ClanBadgeView::SetSymbol(const std::string& name, SpritePtr sprite) {
  Symbol = name;
  if (symbolImage) symbolImage->SetSprite(std::move(sprite));
}

void ClanBadgeView::SetShapeColor(const Color& color) {
  // Written back from the parsed colour, so "#FFA54F" and "ffa54f" are both recorded as "FFA54F".
  ShapeColor = ColorUtils::ToHex(color);
  if (shapeImage) shapeImage->SetColor(color);
}

ClanBadgeView* AddClanBadgeView(RectTransform* node) {
  if (!node) return nullptr;
  auto* view = node->gameObject()->AddComponent<ClanBadgeView>();
  const Vector2 size = node->sizeDelta();
  view->shapeImage = ViewTemplate::AddImage("Shape", node->transform(), {0.0f, 0.0f}, size);
  // On a node 100 wide the symbol is 60 wide.
  view->symbolImage = ViewTemplate::AddImage("Symbol", node->transform(), {0.0f, 0.0f}, size * 0.6f);
  // A badge is a picture: touches reach whatever holds it.
  view->shapeImage->raycastTarget = false;
  view->symbolImage->raycastTarget = false;
  return view;
}

void AuthorClanBadges(ClanBadgeCollection& badges) {
  // A derived badge picks its entry by remainder over the list's length, so adding or reordering
  // names changes the badge of clans that have none of their own.
  static const char* const kShapes[] = {"badge_shape_shield", "badge_shape_round", "badge_shape_hexagon",
                                        "badge_shape_diamond"};
  static const char* const kSymbols[] = {"badge_symbol_star", "badge_symbol_wings", "badge_symbol_bolt"};
  badges.shapeSprites.clear();
  badges.symbolSprites.clear();
  for (const char* name : kShapes) badges.shapeSprites.push_back(Sprite::Create(name, 128, 128));
  for (const char* name : kSymbols) badges.symbolSprites.push_back(Sprite::Create(name, 128, 128));
  badges.Initialize();
}

void RegisterClanBadgeView() {
  SetClanBadgeMaker([](RectTransform* node) -> ClanBadgeDisplay* { return AddClanBadgeView(node); });
}

}  // namespace cv
