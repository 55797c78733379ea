#pragma once
// A drop-down choice. Headless there is no list object: Show() opens it,
// and choosing an option (SelectOption, as a list row would) sets the value
// and closes it.
#include <string>
#include <vector>

#include "platform/render/sprite.h"
#include "platform/ui/selectable.h"

namespace cv {

class Text;
class Image;

class Dropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler {
 public:
  struct OptionData {
    std::string text;
    SpritePtr image;
  };

  std::vector<OptionData> options;
  Ref<Text> captionText;
  Ref<Image> captionImage;
  UIEvent<int> onValueChanged;

  int value() const { return value_; }
  // Clamped to the options; raises onValueChanged when it changes.
  void SetValue(int value);
  void SetValueWithoutNotify(int value);
  void AddOptions(const std::vector<std::string>& texts);
  void AddOptions(const std::vector<OptionData>& list);
  void ClearOptions();
  void RefreshShownValue();

  bool IsExpanded() const { return expanded_; }
  void Show();
  void Hide();
  void SelectOption(int index);

  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit(BaseEventData& e) override;

 private:
  void Set(int value, bool notify);
  int value_ = 0;
  bool expanded_ = false;
};

}  // namespace cv
