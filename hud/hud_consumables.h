#pragma once
// What the HUD shows of a consumable (icons, flat colour, localised name),
// looked up by id. The match screen hands the HUD its consumable catalogue
// through ConsumableCatalogueLookup; tests use a table.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/math/color.h"
#include "platform/render/sprite.h"

namespace cv {

class ConsumableCollection;

struct HudConsumable {
  SpritePtr icon;
  SpritePtr flatIcon;
  Color flatColor;
  std::string localizedName;
};

class IHudConsumables {
 public:
  virtual ~IHudConsumables() = default;
  // None for an id the catalogue does not hold.
  virtual std::optional<HudConsumable> Find(std::string_view id) const = 0;
};

// Over the game's consumable catalogue (which must outlive it).
class ConsumableCatalogueLookup final : public IHudConsumables {
 public:
  explicit ConsumableCatalogueLookup(const ConsumableCollection* collection) : collection_(collection) {}
  std::optional<HudConsumable> Find(std::string_view id) const override;

 private:
  const ConsumableCollection* collection_;
};

class TableHudConsumables final : public IHudConsumables {
 public:
  std::map<std::string, HudConsumable, std::less<>> entries;
  std::optional<HudConsumable> Find(std::string_view id) const override {
    auto found = entries.find(id);
    if (found == entries.end()) return std::nullopt;
    return found->second;
  }
};

inline std::optional<HudConsumable> FindHudConsumable(const IHudConsumables* consumables, std::string_view id) {
  return consumables ? consumables->Find(id) : std::nullopt;
}

}  // namespace cv
