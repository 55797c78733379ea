#include "combat/health/enhancement_data.h"

#include <cctype>

namespace cv {

std::optional<EnhancementType> ParseEnhancementType(std::string_view type) {
  if (type.empty()) return std::nullopt;
  std::string name(type);
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  if (name == "Attack") return EnhancementType::Attack;
  if (name == "Defense") return EnhancementType::Defense;
  if (name == "Heal") return EnhancementType::Heal;
  return std::nullopt;
}

std::optional<EnhancementType> Enhancement::GetEnhancementType() const { return ParseEnhancementType(Type); }

const Enhancement* EnhancementData::GetEnhancementById(std::string_view id) const {
  for (const auto& e : enhancements)
    if (e.ConsumableId == id) return &e;
  return nullptr;
}

}  // namespace cv
