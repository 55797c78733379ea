/*
 * Steps an index on button clicks and shows the matching text, with FlooredModulo bringing the
 * index back into range before it is used as a subscript. ChoiceSetting lets clicks push the index
 * out of range and repairs it in the next Update, while RegionSetting wraps and relabels within
 * the step itself. Region names are handed in from outside; UIRegionName supplies localized ones,
 * and the automatic entry embeds the closest region's own name.
 */
#include "menus/settings/setting_pickers.h"

#include <array>
#include <cmath>

#include "shell/text/localization.h"
#include "metagame/requestors/closest_game_server_region_finder.h"

namespace cv {

std::int32_t FlooredModulo(std::int32_t a, std::int32_t b) {
  if (b == 0) return 0;
  // The remainder takes the sign of a: -1 % 3 is -1, whose sign differs from b, so adding 3 gives
  // 2. 7 % 3 is 1 and stays.
  const std::int32_t r = a % b;
  return r != 0 && ((r < 0) != (b < 0)) ? r + b : r;
}

void ChoiceSetting::OnEnable() {
  if (previousButton) previousToken_ = previousButton->onClick.AddListener([this] { --index; });
  if (nextButton) nextToken_ = nextButton->onClick.AddListener([this] { ++index; });
}

void ChoiceSetting::OnDisable() {
  if (previousButton) previousButton->onClick.RemoveListener(previousToken_);
  if (nextButton) nextButton->onClick.RemoveListener(nextToken_);
  previousToken_ = nextToken_ = 0;
}

void ChoiceSetting::Update() {
  if (values.empty()) return;
  index = FlooredModulo(index, static_cast<std::int32_t>(values.size()));
  if (label) label->SetText(values[static_cast<std::size_t>(index)]);
}

void RegionSetting::Awake() {
  if (previousButton) previousToken_ = previousButton->onClick.AddListener([this] { Step(-1); });
  if (nextButton) nextToken_ = nextButton->onClick.AddListener([this] { Step(1); });
}

void RegionSetting::OnDestroy() {
  if (previousButton) previousButton->onClick.RemoveListener(previousToken_);
  if (nextButton) nextButton->onClick.RemoveListener(nextToken_);
  previousToken_ = nextToken_ = 0;
}

// Leaves label and index alone; the new names show at the next step or SetIndex.
void RegionSetting::SetRegionNames(std::vector<std::string> names) {
  regionNames = std::move(names);
  hasRegionNames = !regionNames.empty();
}

void RegionSetting::Step(std::int32_t by) {
  index += by;
  UpdateLabel();
}

void RegionSetting::UpdateLabel() {
  // Without names the index keeps its raw steps, to be wrapped once names exist.
  if (!hasRegionNames || regionNames.empty()) return;
  index = FlooredModulo(index, static_cast<std::int32_t>(regionNames.size()));
  if (label) label->SetText(regionNames[static_cast<std::size_t>(index)]);
}

std::string UIRegionName::GetRegionName(GameplayRegion region) {
  switch (region) {
    case GameplayRegion::NorthAmerica: return LocalizationService::Localize("regionNorthAmerica");
    case GameplayRegion::AsiaPacific: return LocalizationService::Localize("regionAsiaPacific");
    case GameplayRegion::Automatic: break;
  }
  // The finder never reports Automatic; without one the region it starts from.
  const ClosestGameServerRegionFinder* finder = ClosestGameServerRegionFinder::Instance();
  const GameplayRegion closest = finder ? finder->ClosestRegion() : GameplayRegion::NorthAmerica;
  // Turning Automatic into NorthAmerica ends the recursion after one level.
  const std::array<FormatArg, 1> args{FormatArg(GetRegionName(closest == GameplayRegion::Automatic
                                                                   ? GameplayRegion::NorthAmerica
                                                                   : closest))};
  return LocalizationService::Localize("regionAutomatic", LocalizationPreprocess::None, args);
}

}  // namespace cv
