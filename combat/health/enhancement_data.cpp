/*
 * Turns catalogue JSON into enhancement records, finds a record by id and maps a record's type
 * text to its kind. The JSON path refuses text the parser does not know, while records filled in
 * directly can still carry it, so users of the kind must handle none.
 */
#include "combat/health/enhancement_data.h"

namespace cv {

std::optional<EnhancementType> ParseEnhancementType(std::string_view type) {
  if (type.empty()) return std::nullopt;
  std::string name(type);
  // Only the first letter changes: "heal" matches as "Heal", while "HEAL" matches nothing.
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

void from_json(const OrderedJson& j, Enhancement& e) {
  if (!j.is_object()) throw Json::type_error::create(302, "an enhancement must be an object", &j);
  json_detail::Read(j, "ConsumableId", e.ConsumableId);
  json_detail::Read(j, "EffectTime", e.EffectTime);
  json_detail::Read(j, "CooldownTime", e.CooldownTime);
  json_detail::Read(j, "Modifier", e.Modifier);
  json_detail::Read(j, "Type", e.Type);
  json_detail::Read(j, "MaxPerMatch", e.MaxPerMatch);
  json_detail::Read(j, "PurchaseInfo", e.PurchaseInfo);
  // Checked after the reads so that the message can name the record's id.
  if (!ParseEnhancementType(e.Type))
    throw Json::other_error::create(501, "enhancement " + e.ConsumableId + " has an unknown Type " + e.Type, &j);
}

}  // namespace cv
