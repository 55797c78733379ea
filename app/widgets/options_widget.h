#pragma once
// A previous/next selector over a list of option titles.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

// Filled by the owner.
struct OptionsWidgetData {
  std::vector<std::string> OptionTitles;
  // Kept for the owner; the widget takes its index from SetupWithData.
  std::int32_t SelectedOptionIndex = 0;
  bool IsCyclic = false;
  std::function<void(std::int32_t)> OnChooseOption;
};

class OptionsWidget : public Component {
 public:
  Ref<Text> titleText;
  Ref<Button> previousButton;
  Ref<Button> nextButton;
  OptionsWidgetData data;
  std::int32_t idx = 0;

  std::int32_t SelectedIndex() const { return idx; }
  void SetupWithData(OptionsWidgetData widgetData, std::int32_t selectedIdx);
  // An index past the last option changes nothing.
  void SetSelectedIndex(std::int32_t index);
  void HandlePrevious();
  void HandleNext();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Setup();
  std::int32_t LastIndex() const { return static_cast<std::int32_t>(data.OptionTitles.size()) - 1; }

  EventToken previousToken_ = 0;
  EventToken nextToken_ = 0;
};

}  // namespace cv
