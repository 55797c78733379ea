/*
 * Converts between store product ids and lootbox qualities by plain text handling.
 */
#include "app/helpers/lootbox_utils.h"

#include <stdexcept>

namespace cv {

const LootboxQuality& LootboxUtils::QualityFromProductId(std::string_view productId) {
  const std::size_t dot = productId.find('.');
  if (dot == std::string_view::npos)
    throw std::invalid_argument("Not a lootbox product id: " + std::string(productId));
  std::string_view second = productId.substr(dot + 1);
  // Without a further dot find gives npos and the whole rest is kept; "lootbox.gold.x" yields
  // "gold".
  second = second.substr(0, second.find('.'));
  return LootboxQuality::FromString(second);
}

std::string LootboxUtils::ProductIdFromQualityId(std::string_view qualityId) {
  std::string id = "lootbox.";
  // Only ASCII capitals change, whatever the locale.
  for (char c : qualityId) id += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return id;
}

}  // namespace cv
