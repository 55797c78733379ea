#pragma once
// Two small filter widgets of the clan search set: a privacy filter button
// with a title, and a language choice over a dropdown.
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class PrivacyFilter final : public Component {
 public:
  Ref<Button> button;
  Ref<Text> titleText;

  Event<> OnClick;

  std::string Title() const;
  void SetTitle(const std::string& title);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  EventToken clickToken_ = 0;
};

class LanguageFilter final : public Component {
 public:
  Ref<Dropdown> dropdown;

  // Replaces the options by these texts, in order.
  void SetLanguages(const std::vector<std::string>& languages);
  void SetSelectedLanguageIndex(int index);
  // The selected option's text; empty without options.
  std::string SelectedLanguage() const;
};

}  // namespace cv
