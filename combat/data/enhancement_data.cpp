/*
 * Turns the enhancement list of a document into checked records and finds them by id. LoadJson
 * admits a list only when ParseEnhancementType knows every Type.
 */
#include "combat/data/enhancement_data.h"

namespace cv {

std::optional<EnhancementType> ParseEnhancementType(std::string_view type) {
  if (type.empty()) return std::nullopt;
  std::string name(type);
  // Only the first letter is raised, so heal matches but HEAL does not.
  if (name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  if (name == "Attack") return EnhancementType::Attack;
  if (name == "Defense") return EnhancementType::Defense;
  if (name == "Heal") return EnhancementType::Heal;
  return std::nullopt;
}

const Enhancement* EnhancementData::GetEnhancementById(std::string_view id) const {
  for (const Enhancement& e : EnhancementsList())
    if (e.ConsumableId == id) return &e;
  return nullptr;
}

CV_JSON_READ_FIELDS(Enhancement, ConsumableId, EffectTime, CooldownTime, Modifier, Type, MaxPerMatch, PurchaseInfo)

void EnhancementData::LoadJson(const OrderedJson& token) {
  std::vector<Enhancement> records = token.get<std::vector<Enhancement>>();
  // Checked before Load, so a throw leaves the current list untouched.
  for (const Enhancement& e : records)
    if (!ParseEnhancementType(e.Type))
      throw Json::other_error::create(501, "enhancement " + e.ConsumableId + " has an unknown Type " + e.Type, &token);
  Load(std::move(records));
}

}  // namespace cv
