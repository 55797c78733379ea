/*
 * Looks up decals and paint jobs by id through dictionaries that Initialize builds from the
 * authored lists, so it must run before the lookups.
 */
#include "metagame/data/customisation_collections.h"

#include "shell/text/localization.h"

namespace cv {

namespace {
template <typename Asset>
const std::string& IdOf(const Asset& a) {
  return a.id;
}
}  // namespace

bool DecalCollection::Initialize() { return decalsDict_.Build(decals, IdOf<Decal>, "DecalCollection"); }

std::vector<const Decal*> DecalCollection::BuildListByIds(const std::vector<std::string>& decalIds) const {
  std::vector<const Decal*> out;
  out.reserve(decalIds.size());
  // Unknown ids are pushed as null, never skipped, which keeps positions equal to those in
  // decalIds.
  for (const std::string& id : decalIds) out.push_back(GetById(id));
  return out;
}

std::string PaintJobAsset::GetNameLocalized() const { return LocalizationService::Localize("paintJobName_" + id); }

bool PaintJobCollection::Initialize() {
  // Kept apart from the return so that a repeated pattern id does not stop the skins from being
  // built.
  const bool patternsUnique = patternsDict_.Build(patterns, IdOf<Pattern>, "PaintJobCollection");
  const bool skinsUnique = skinsDict_.Build(skins, IdOf<Skin>, "PaintJobCollection");
  return patternsUnique && skinsUnique;
}

SpritePtr PaintJobCollection::GetPaintJobSpriteById(std::string_view paintJobId) const {
  // Patterns are asked first, so a pattern wins if a skin has the same id.
  if (const Pattern* pattern = GetPatternById(paintJobId)) return pattern->icon;
  if (const Skin* skin = GetSkinById(paintJobId)) return skin->icon;
  return nullptr;
}

}  // namespace cv
