/*
 * Finds badge shapes and symbols by asset name, giving the first picture when a name is unknown.
 * Initialize fills the two lookups that Get searches.
 */
#include "metagame/data/clan_badge_collection.h"

namespace cv {

namespace {
const std::string& NameOf(const SpritePtr& sprite) {
  // Static because a reference to it is returned.
  static const std::string none;
  return sprite ? sprite->name() : none;
}
}  // namespace

bool ClanBadgeCollection::Initialize() {
  // Both lookups are built before the results are combined, so a repeated shape name does not
  // leave the symbols unbuilt.
  const bool shapesUnique = shapes_.Build(shapeSprites, NameOf, "ClanBadgeCollection");
  const bool symbolsUnique = symbols_.Build(symbolSprites, NameOf, "ClanBadgeCollection");
  return shapesUnique && symbolsUnique;
}

SpritePtr ClanBadgeCollection::Get(const AuthoredLookup<SpritePtr>& lookup, const std::vector<SpritePtr>& list,
                                   std::string_view name) {
  if (const SpritePtr* found = lookup.Find(name)) return *found;
  return list.empty() ? nullptr : list.front();
}

}  // namespace cv
