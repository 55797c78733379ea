#pragma once
// Cyclic pickers of the settings screen (a previous and a next button around
// a label) and the display names of the gameplay regions.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/settings/settings.h"
#include "platform/scene/component.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

// a - b * floor(a / b): stepping back from 0 lands on the last entry.
std::int32_t FlooredModulo(std::int32_t a, std::int32_t b);

// Steps through authored values; wired while enabled.
class ChoiceSetting : public Component {
 public:
  Ref<Button> previousButton;
  Ref<Button> nextButton;
  Ref<Text> label;
  std::vector<std::string> values;
  std::int32_t index = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  EventToken previousToken_ = 0, nextToken_ = 0;
};

// Steps through region names; wired for its whole life.
class RegionSetting : public Component {
 public:
  Ref<Button> previousButton;
  Ref<Button> nextButton;
  Ref<Text> label;
  std::int32_t index = 0;
  bool hasRegionNames = false;
  std::vector<std::string> regionNames;

  std::int32_t Index() const { return index; }
  void SetIndex(std::int32_t value) {
    index = value;
    UpdateLabel();
  }
  void SetRegionNames(std::vector<std::string> names);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void Step(std::int32_t by);
  void UpdateLabel();
  EventToken previousToken_ = 0, nextToken_ = 0;
};

struct UIRegionName {
  // Automatic names the region the region finder measured as closest.
  static std::string GetRegionName(GameplayRegion region);
};

}  // namespace cv
